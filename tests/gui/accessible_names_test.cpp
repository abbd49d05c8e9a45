// Every control of every window, page and dialog carries an accessible name of its own, as a
// screen reader gets it through QAccessible, so that it finds each one: the main window with all
// its pages, each tag dialog and the connection dialogs. Labels that show a value read the value
// they show at that moment.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>
#include <functional>

#include "connection/ui/CConnectingDlg.h"
#include "connection/ui/CWaitingDlg.h"
#include "mainwin_fixture.h"
#include "mainwindow/ui/CAboutDlg.h"
#include "readerconfig/ui/COpParaDlg.h"
#include "reading/TagReport.h"
#include "reading/TagTables.h"
#include "reading/ui/CExFlashDlg.h"
#include "reading/ui/CShowFun.h"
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

// The editor of an editable combo box: a screen reader reaches it as a control of its own.
bool isComboEditor(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) != nullptr &&
           qobject_cast<const QComboBox*>(w->parentWidget()) != nullptr;
}

// Parts Qt builds inside a control (a spin box's edit, a table's headers and scroll bars, a tab
// bar's arrows) or around a scroll area are named by the control itself.
bool isInnerPart(const QWidget* w, const QWidget* root) {
    if (isComboEditor(w)) {
        return false;
    }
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

// What a screen reader is told a widget is called. A combo box is the exception: on Linux Qt
// gives its current item as its name (and its label by relation), elsewhere its name.
QString nameOf(const QWidget* w) {
    if (qobject_cast<const QComboBox*>(w) != nullptr) {
        return w->accessibleName().trimmed();
    }
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
    return iface != nullptr ? iface->text(QAccessible::Name).trimmed() : QString();
}

// What it is told a label shows: its name, or its value where it has one.
QString readOf(const QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
    if (iface == nullptr) {
        return {};
    }
    const QString value = iface->text(QAccessible::Value);
    return value.isEmpty() ? iface->text(QAccessible::Name) : value;
}

// The controls under root without an accessible name, and how many controls were looked at;
// names shared by two controls (a combo box and its editor count as one).
// Controls for which skip is true are left out.
QStringList unnamed(const QWidget* root, int* count, QStringList* shared,
                    const std::function<bool(const QWidget*)>& skip) {
    QStringList missing;
    QHash<QString, QStringList> byName;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!isControl(w) || isInnerPart(w, root) || (skip && skip(w))) {
            continue;
        }
        ++*count;
        const QString name = nameOf(w);
        if (name.isEmpty()) {
            missing << describe(w);
        } else if (!isComboEditor(w)) {
            byName[name] << describe(w);
        }
    }
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        if (it.value().size() > 1) {
            *shared << QStringLiteral("\"%1\" (%2)")
                           .arg(it.key(), it.value().join(QStringLiteral(", ")));
        }
    }
    shared->sort();
    return missing;
}

void verifyAllNamed(const QWidget* root, int atLeast,
                    const std::function<bool(const QWidget*)>& skip = {}) {
    int count = 0;
    QStringList shared;
    const QStringList missing = unnamed(root, &count, &shared, skip);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1: no accessible name: %2")
                                               .arg(root->objectName(), missing.join(", "))));
    QVERIFY2(shared.isEmpty(), qPrintable(QStringLiteral("%1: names not their own: %2")
                                              .arg(root->objectName(), shared.join("; "))));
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
        // What the window shows with each page: its own controls and that page's.
        for (int t = 0; t < COrvelDlg::TabCount; ++t) {
            const QWidget* shown = window.page(t);
            verifyAllNamed(&window, t == COrvelDlg::TabReading ? 30 : 15, [&](const QWidget* w) {
                for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
                    if (qobject_cast<const PageBase*>(p) != nullptr) {
                        return p != shown;
                    }
                }
                return false;
            });
        }
    }

    // The counters and the status panes read what they show after it changed, not what they
    // showed when the texts were applied; the pictures and lists have names of their own.
    void valueLabelsReadWhatTheyShow() {
        COrvelDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CShowFun* page = window.readingPage();
        auto* distinct = page->findChild<QLabel*>(QStringLiteral("distinctCounter"));
        auto* total = page->findChild<QLabel*>(QStringLiteral("totalCounter"));
        QVERIFY(distinct && total);
        for (uint32_t tag : {4000000001u, 4000000002u, 4000000001u}) {
            TagReport r;
            r.tagNumber = tag;
            r.reportType = 0;
            page->tables().fileReport(r);
        }
        page->refreshList();
        QCOMPARE(distinct->text(), QStringLiteral("2"));
        QCOMPARE(total->text(), QStringLiteral("3"));
        QCOMPARE(readOf(distinct), QStringLiteral("2"));
        QCOMPARE(readOf(total), QStringLiteral("3"));

        auto* clock = window.findChild<QLabel*>(QStringLiteral("paneClock"));
        auto* pane = window.findChild<QLabel*>(QStringLiteral("paneName"));
        QVERIFY(clock && pane);
        QTRY_VERIFY_WITH_TIMEOUT(clock->text() != QStringLiteral("time"), 5000);
        QCOMPARE(readOf(clock), clock->text());
        // The help page works unconnected: its tab puts its name into the pane.
        QTabBar* bar = mainwin_test::tabBar(&window);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(COrvelDlg::TabHelp).center());
        QCoreApplication::processEvents();
        QCOMPARE(pane->text(), QStringLiteral("帮助"));
        QCOMPARE(readOf(pane), QStringLiteral("帮助"));

        auto* banner = window.findChild<QLabel*>(QStringLiteral("bannerLabel"));
        QVERIFY(banner);
        QVERIFY(!nameOf(banner).isEmpty());
        // The lists are not named after the buttons beside them.
        auto* log = window.findChild<QWidget*>(QStringLiteral("logList"));
        auto* clear = window.findChild<QAbstractButton*>(QStringLiteral("clearLogButton"));
        auto* record = window.findChild<QAbstractButton*>(QStringLiteral("recordBox"));
        QVERIFY(log && clear && record);
        QCOMPARE(nameOf(log), QStringLiteral("操作记录"));
        QCOMPARE(nameOf(page->tagList()), QStringLiteral("标签列表"));
        QCOMPARE(nameOf(clear), QStringLiteral("清除操作记录"));
        QCOMPARE(nameOf(record), QStringLiteral("读卡记录"));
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
        const QString before = nameOf(edit);
        QCOMPARE(before, label->text().simplified());
        QTest::mouseClick(write, Qt::LeftButton, {}, QPoint(4, write->height() / 2));
        QVERIFY(write->isChecked());
        QVERIFY(nameOf(edit) != before);
        QCOMPARE(nameOf(edit), label->text().simplified());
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
        COpParaDlg table;
        table.show();
        verifyAllNamed(&table, 4);
        CExFlashDlg records;
        records.show();
        verifyAllNamed(&records, 2);
    }

private:
    mainwin_test::Env m_env;
};

QTEST_MAIN(AccessibleNamesTest)
#include "accessible_names_test.moc"
