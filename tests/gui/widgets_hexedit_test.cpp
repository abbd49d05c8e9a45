#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "widgets/CHexEdit.h"

namespace {

// One key press: key, modifiers and the text it types.
struct Press {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

Press ch(char c) {
    const int key =
        (c >= 'a' && c <= 'z') ? Qt::Key_A + (c - 'a') : int(QChar(c).toUpper().unicode());
    const Qt::KeyboardModifiers mods = (c >= 'A' && c <= 'Z') ? Qt::ShiftModifier : Qt::NoModifier;
    return {key, mods, QString(QChar(c))};
}

Press ctrl(int key, char16_t controlChar) {
    return {key, Qt::ControlModifier, QString(QChar(controlChar))};
}

void press(QWidget* w, const Press& p) {
    QKeyEvent down(QEvent::KeyPress, p.key, p.modifiers, p.text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, p.key, p.modifiers, p.text);
    QApplication::sendEvent(w, &up);
}

}  // namespace

Q_DECLARE_METATYPE(QList<Press>)

class HexEditTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filtersTypedCharacters_data();
    void filtersTypedCharacters();
    void clipboardShortcutsDoNothing();
    void enterStillReachesTheDialog();
    void digitsOnlyRejectsLetters();
    void composedTextIsFiltered();
    void contextMenuHasNoClipboardEntries();
};

void HexEditTest::filtersTypedCharacters_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QList<Press>>("presses");
    QTest::addColumn<QString>("expected");

    const Press backspace{Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b")};
    const Press left{Qt::Key_Left, Qt::NoModifier, QString()};
    const Press del{Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f")};
    const Press space{Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")};
    const Press tabChar{Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")};

    QTest::newRow("a F 0 9 pass as typed")
        << QString() << QList<Press>{ch('a'), ch('F'), ch('0'), ch('9')} << QStringLiteral("aF09");
    QTest::newRow("every hex digit")
        << QString()
        << QList<Press>{ch('0'), ch('1'), ch('2'), ch('3'), ch('4'), ch('5'), ch('6'), ch('7'),
                        ch('8'), ch('9'), ch('A'), ch('b'), ch('C'), ch('d'), ch('E'), ch('f')}
        << QStringLiteral("0123456789AbCdEf");
    QTest::newRow("g is dropped") << QStringLiteral("12") << QList<Press>{ch('g')}
                                  << QStringLiteral("12");
    QTest::newRow("space is dropped")
        << QStringLiteral("12") << QList<Press>{space} << QStringLiteral("12");
    QTest::newRow("letters after F and punctuation")
        << QString() << QList<Press>{ch('G'), ch('z'), ch('x'), ch('-'), ch('.'), ch('+')}
        << QString();
    QTest::newRow("mixed keeps only hex")
        << QString() << QList<Press>{ch('1'), ch('g'), ch('A'), space, ch('f')}
        << QStringLiteral("1Af");
    QTest::newRow("backspace passes")
        << QStringLiteral("ABC") << QList<Press>{backspace} << QStringLiteral("AB");
    QTest::newRow("control character dropped")
        << QStringLiteral("AB") << QList<Press>{ctrl(Qt::Key_A, 0x01), ch('1')}
        << QStringLiteral("AB1");
    QTest::newRow("tab character dropped")
        << QStringLiteral("AB") << QList<Press>{tabChar} << QStringLiteral("AB");
    QTest::newRow("caret keys and delete still edit")
        << QStringLiteral("ABC") << QList<Press>{left, left, del, ch('9')} << QStringLiteral("A9C");
}

void HexEditTest::filtersTypedCharacters() {
    QFETCH(QString, initial);
    QFETCH(QList<Press>, presses);
    QFETCH(QString, expected);

    CHexEdit edit;
    edit.setText(initial);
    edit.setCursorPosition(initial.size());
    for (const Press& p : presses) {
        press(&edit, p);
    }
    QCOMPARE(edit.text(), expected);
}

void HexEditTest::clipboardShortcutsDoNothing() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("zz"));
    CHexEdit edit;
    edit.setText(QStringLiteral("ABCD"));
    edit.selectAll();

    const Press copy{Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03")};
    const Press cut{Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18")};
    const Press paste{Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")};
    const Press shiftInsert{Qt::Key_Insert, Qt::ShiftModifier, QString()};
    const Press shiftDelete{Qt::Key_Delete, Qt::ShiftModifier, QString()};
    for (const Press& p : {copy, cut, paste, shiftInsert, shiftDelete}) {
        press(&edit, p);
        QCOMPARE(edit.text(), QStringLiteral("ABCD"));
        QCOMPARE(clipboard->text(), QStringLiteral("zz"));
    }
}

void HexEditTest::enterStillReachesTheDialog() {
    // Enter is not for the edit, but it must still press the dialog's default button.
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new CHexEdit(&dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    layout->addWidget(edit);
    layout->addWidget(ok);
    ok->setDefault(true);
    dialog.show();  // not exec(): nothing here waits for the dialog
    edit->setText(QStringLiteral("A1"));
    QSignalSpy clicked(ok, &QPushButton::clicked);
    press(edit, {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")});
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(edit->text(), QStringLiteral("A1"));
}

void HexEditTest::digitsOnlyRejectsLetters() {
    CHexEdit edit;
    edit.setDigitsOnly(true);
    for (const Press& p : {ch('1'), ch('a'), ch('F'), ch('7'), ch('g')}) {
        press(&edit, p);
    }
    QCOMPARE(edit.text(), QStringLiteral("17"));
}

void HexEditTest::composedTextIsFiltered() {
    CHexEdit edit;
    QInputMethodEvent compose;
    compose.setCommitString(QStringLiteral("1x2 cG"));
    QApplication::sendEvent(&edit, &compose);
    QCOMPARE(edit.text(), QStringLiteral("12c"));
}

void HexEditTest::contextMenuHasNoClipboardEntries() {
    // Whatever the menu offers, no entry may move text through the clipboard.
    CHexEdit edit;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("12"));
    const auto reset = [&] {
        edit.setText(QStringLiteral("AB"));
        edit.selectAll();
    };
    reset();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), edit.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&edit, &event);

    QMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) {
            menu = m;
        }
    }
    QVERIFY(menu != nullptr);
    int triggered = 0;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isEnabled()) {
            continue;
        }
        reset();
        action->trigger();
        ++triggered;
        QVERIFY2(clipboard->text() == QStringLiteral("12"), qPrintable(action->text()));
        QVERIFY2(!edit.text().contains(QStringLiteral("12")), qPrintable(action->text()));
    }
    QVERIFY(triggered >= 1);  // delete stays available for the selected text
    menu->close();
}

QTEST_MAIN(HexEditTest)
#include "widgets_hexedit_test.moc"
