// Every control of every window, page and dialog carries an accessible name, so a screen reader
// finds it: the main window with all its pages, each tag dialog and the connection dialogs.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

#include "connection/ui/CConnectingDlg.h"
#include "connection/ui/CWaitingDlg.h"
#include "mainwin_fixture.h"
#include "mainwindow/ui/CAboutDlg.h"
#include "tagops_cases.h"
#include "widgets/PageBase.h"

namespace {

bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QProgressBar*>(w) || qobject_cast<const QTabWidget*>(w) ||
           qobject_cast<const QTabBar*>(w);
}

// Parts Qt builds inside a control (a spin box's edit, a table's headers and scroll bars, a tab
// bar's arrows) or around a scroll area are named by the control itself.
bool isInnerPart(const QWidget* w, const QWidget* root) {
    for (const QWidget* p = w; p != nullptr && p != root; p = p->parentWidget()) {
        if (p->objectName().startsWith(QLatin1String("qt_"))) {
            return true;
        }
        if (p != w && isControl(p)) {
            return true;
        }
    }
    return false;
}

QString describe(const QWidget* w) {
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) {
        text += QLatin1Char(' ') + w->objectName();
    }
    const QVariant id = w->property("controlId");
    if (id.isValid()) {
        text += QStringLiteral(" #%1").arg(id.toInt());
    }
    return text;
}

// The controls under root without an accessible name, and how many controls were looked at.
QStringList unnamed(const QWidget* root, int* count) {
    QStringList missing;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!isControl(w) || isInnerPart(w, root)) {
            continue;
        }
        ++*count;
        if (w->accessibleName().trimmed().isEmpty()) {
            missing << describe(w);
        }
    }
    return missing;
}

void verifyAllNamed(const QWidget* root, int atLeast) {
    int count = 0;
    const QStringList missing = unnamed(root, &count);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1: no accessible name: %2")
                                               .arg(root->objectName(), missing.join(", "))));
    // The walk must actually have met the window's controls.
    QVERIFY2(count >= atLeast,
             qPrintable(QStringLiteral("%1: only %2 controls").arg(root->objectName()).arg(count)));
}

}  // namespace

class AccessibleNamesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        WindowMessenger::init();
        QVERIFY(m_env.start());
        Prompts::setInstance(&m_env.prompts);
    }

    void cleanupTestCase() { WindowMessenger::processPending(); }

    void mainWindowAndAllPages() {
        COrvelDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        verifyAllNamed(&window, 60);
        for (int t = 0; t < COrvelDlg::TabCount; ++t) {
            verifyAllNamed(window.page(t), 0);  // a page still to be built has none
        }
    }

    void tagDialogs_data() {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < tagops_test::cases().size(); ++i) {
            QTest::newRow(tagops_test::cases()[i].name) << static_cast<int>(i);
        }
    }

    void tagDialogs() {
        QFETCH(int, index);
        auto dlg = tagops_test::cases()[static_cast<size_t>(index)].make();
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        verifyAllNamed(dlg.get(), 2);
    }

    // A label that changes with the operator's choice takes its control's name along.
    void dataDialogNamesFollowMode() {
        YDataOpDlg dlg(QStringLiteral("5"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* label = dlg.findChild<QLabel*>(QStringLiteral("passwordLabel"));
        auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
        auto* write = dlg.findChild<QRadioButton*>(QStringLiteral("writeRadio"));
        QVERIFY(label && edit && write);
        const QString before = edit->accessibleName();
        QCOMPARE(before, label->text().simplified());
        QTest::mouseClick(write, Qt::LeftButton, {}, QPoint(4, write->height() / 2));
        QVERIFY(write->isChecked());
        QVERIFY(edit->accessibleName() != before);
        QCOMPARE(edit->accessibleName(), label->text().simplified());
        verifyAllNamed(&dlg, 2);
    }

    void otherDialogs() {
        CAboutDlg about;
        about.show();
        verifyAllNamed(&about, 1);
        CConnectingDlg connecting([] { return false; });
        verifyAllNamed(&connecting, 1);
        CWaitingDlg waiting;
        waiting.show();
        verifyAllNamed(&waiting, 1);
        waiting.finish();
    }

private:
    mainwin_test::Env m_env;
};

QTEST_MAIN(AccessibleNamesTest)
#include "accessible_names_test.moc"
