/*
 * Sends made-up key, input method, menu, drag and mouse events to the single-line and the
 * multi-line hex box and checks which text is left in them. Most tests take the form of the box
 * from their data table, build a fresh box for each row and reach it through helper functions that
 * cast to the actual class, so one test body serves both forms. Events go straight to the widget
 * and are handled before the next statement runs. The clipboard is the one state that outlives a
 * test, so each test that depends on it fills it first.
 */
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "widgets/CHexEdit.h"
#include "widgets/CHexTextEdit.h"

namespace {

// One key press: key, modifiers and the text it types.
struct Press {
    int key;
    Qt::KeyboardModifiers modifiers;
    // Empty for keys that type nothing, such as Left; a control code for keys such as Backspace
    // and for Ctrl with a letter.
    QString text;
};

// Lowercase letters are counted from Key_A, so 'c' gives Key_A + 2. Other characters use their
// uppercase code, which is also their Qt key number: 'F' gives 0x46, Key_F. Shift is set for
// capital letters only, so '+' arrives without it.
Press ch(char c) {
    const int key =
        (c >= 'a' && c <= 'z') ? Qt::Key_A + (c - 'a') : int(QChar(c).toUpper().unicode());
    const Qt::KeyboardModifiers mods = (c >= 'A' && c <= 'Z') ? Qt::ShiftModifier : Qt::NoModifier;
    return {key, mods, QString(QChar(c))};
}

// The control code travels as the event's text, as with Ctrl+B and 0x02, so the box has a
// character to refuse and not just a key to ignore.
Press ctrl(int key, char16_t controlChar) {
    return {key, Qt::ControlModifier, QString(QChar(controlChar))};
}

// sendEvent returns after the event is handled, so the events may live on the stack and the text
// can be compared right away. The widget needs no focus. A key press it leaves unaccepted goes on
// to its parent.
void press(QWidget* w, const Press& p) {
    QKeyEvent down(QEvent::KeyPress, p.key, p.modifiers, p.text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, p.key, p.modifiers, p.text);
    QApplication::sendEvent(w, &up);
}

// The single-line and the multi-line box run through the same tables.
enum class Form { Line, MultiLine };

// The caller owns the box. If a parent is given as well, the caller must release the pointer, so
// that the parent is the only owner left.
std::unique_ptr<QWidget> makeBox(Form form, QWidget* parent = nullptr) {
    if (form == Form::Line) {
        return std::make_unique<CHexEdit>(parent);
    }
    return std::make_unique<CHexTextEdit>(parent);
}

QString textOf(QWidget* box) {
    if (auto* line = qobject_cast<CHexEdit*>(box)) {
        return line->text();
    }
    // The cast is not checked: a widget passed to these helpers must be one of the two box
    // classes.
    return qobject_cast<CHexTextEdit*>(box)->text();
}

// Sets the text with the caret at its end.
void setTextOf(QWidget* box, const QString& text) {
    if (auto* line = qobject_cast<CHexEdit*>(box)) {
        line->setText(text);
        line->setCursorPosition(static_cast<int>(text.size()));
        return;
    }
    // No caret call is needed here: setText of this class leaves the caret after the text, which
    // multiLineProgramTextIsKept checks.
    qobject_cast<CHexTextEdit*>(box)->setText(text);
}

void selectAllOf(QWidget* box) {
    if (auto* line = qobject_cast<CHexEdit*>(box)) {
        line->selectAll();
    } else {
        qobject_cast<CHexTextEdit*>(box)->selectAll();
    }
}

void setDigitsOnlyOf(QWidget* box, bool on) {
    if (auto* line = qobject_cast<CHexEdit*>(box)) {
        line->setDigitsOnly(on);
    } else {
        qobject_cast<CHexTextEdit*>(box)->setDigitsOnly(on);
    }
}

// Mouse, menu and drop events of the multi-line box arrive at its viewport.
QWidget* mouseTarget(QWidget* box) {
    if (auto* text = qobject_cast<CHexTextEdit*>(box)) {
        return text->viewport();
    }
    return box;
}

// Serves as the whole data table of tests that differ only by form. The column name must match the
// one in their QFETCH.
void addForms() {
    QTest::addColumn<Form>("form");
    QTest::newRow("line") << Form::Line;
    QTest::newRow("multi-line") << Form::MultiLine;
}

// Exposes what a drag or a copy of the multi-line box would carry.
class ProbedTextEdit : public CHexTextEdit {
public:
    using CHexTextEdit::createMimeDataFromSelection;
};

}  // namespace

// A whole key sequence is one cell of the typing table, and QTest keeps its cells by meta type.
Q_DECLARE_METATYPE(QList<Press>)
Q_DECLARE_METATYPE(Form)

class HexEditTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest pairs a test with its table by the _data suffix, so both names must change together.
    void filtersTypedCharacters_data();
    void filtersTypedCharacters();
    void clipboardShortcutsDoNothing_data() { addForms(); }
    void clipboardShortcutsDoNothing();
    void enterAndEscapeStillReachTheDialog_data();
    void enterAndEscapeStillReachTheDialog();
    void digitsOnlyRejectsLetters_data() { addForms(); }
    void digitsOnlyRejectsLetters();
    void composedTextIsFiltered_data() { addForms(); }
    void composedTextIsFiltered();
    void contextMenuHasNoClipboardEntries_data() { addForms(); }
    void contextMenuHasNoClipboardEntries();
    void droppedTextIsRefused_data() { addForms(); }
    void droppedTextIsRefused();
    void middleButtonDoesNotPasteSelection_data() { addForms(); }
    void middleButtonDoesNotPasteSelection();
    // This test and the next have no table: they run once, on the multi-line box alone.
    void multiLineSelectionCarriesNoText();
    void multiLineProgramTextIsKept();
};

void HexEditTest::filtersTypedCharacters_data() {
    QTest::addColumn<Form>("form");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QList<Press>>("presses");
    QTest::addColumn<QString>("expected");

    // Backspace and Delete carry control characters as text, so a filter that looked at the text
    // alone would swallow them along with the tab.
    const Press backspace{Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b")};
    const Press left{Qt::Key_Left, Qt::NoModifier, QString()};
    const Press del{Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f")};
    const Press space{Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")};
    const Press tabChar{Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")};
    const Press ret{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
    const Press shiftRet{Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r")};
    const Press enter{Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r")};
    const Press lineFeed{Qt::Key_J, Qt::ControlModifier, QStringLiteral("\n")};

    struct Row {
        const char* name;
        QString initial;
        QList<Press> presses;
        QString expected;
    };
    // A row gives the starting text with the caret at its end, the presses and the final text. In
    // the caret row "ABC" goes to A|BC after two Lefts, Delete takes the B, and 9 makes "A9C". In
    // the ctrl+a row the 1 replaces the selection; without a selection the result would be "AB1".
    const Row rows[] = {
        {"a F 0 9 pass as typed", {}, {ch('a'), ch('F'), ch('0'), ch('9')}, "aF09"},
        {"every hex digit",
         {},
         {ch('0'), ch('1'), ch('2'), ch('3'), ch('4'), ch('5'), ch('6'), ch('7'), ch('8'), ch('9'),
          ch('A'), ch('b'), ch('C'), ch('d'), ch('E'), ch('f')},
         "0123456789AbCdEf"},
        {"g is dropped", "12", {ch('g')}, "12"},
        {"space is dropped", "12", {space}, "12"},
        {"letters after F and punctuation",
         {},
         {ch('G'), ch('z'), ch('x'), ch('-'), ch('.'), ch('+'), ch(',')},
         {}},
        {"mixed keeps only hex", {}, {ch('1'), ch('g'), ch('A'), space, ch('f')}, "1Af"},
        {"backspace passes", "ABC", {backspace}, "AB"},
        {"control character dropped", "AB", {ctrl(Qt::Key_B, 0x02), ch('1')}, "AB1"},
        {"ctrl+a selects all", "AB", {ctrl(Qt::Key_A, 0x01), ch('1')}, "1"},
        {"tab character dropped", "AB", {tabChar}, "AB"},
        {"caret keys and delete still edit", "ABC", {left, left, del, ch('9')}, "A9C"},
        {"return, shift+return and enter break no line",
         "AB",
         {ret, shiftRet, enter, ch('c')},
         "ABc"},
        {"line feed dropped", "AB", {lineFeed}, "AB"},
    };
    // Each row is added once per form, under names such as "line: g is dropped", so a failure
    // tells which box is wrong.
    for (const Form form : {Form::Line, Form::MultiLine}) {
        for (const Row& r : rows) {
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(
                form == Form::Line ? "line" : "multi-line", QLatin1String(r.name))))
                << form << r.initial << r.presses << r.expected;
        }
    }
}

void HexEditTest::filtersTypedCharacters() {
    QFETCH(Form, form);
    QFETCH(QString, initial);
    QFETCH(QList<Press>, presses);
    QFETCH(QString, expected);

    const auto box = makeBox(form);
    setTextOf(box.get(), initial);
    for (const Press& p : presses) {
        press(box.get(), p);
    }
    QCOMPARE(textOf(box.get()), expected);
}

// The box and the clipboard hold different texts, so a move either way shows: a copy would put
// "ABCD" on the clipboard, and a cut would also empty the box.
void HexEditTest::clipboardShortcutsDoNothing() {
    QFETCH(Form, form);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("zz"));
    const auto box = makeBox(form);
    setTextOf(box.get(), QStringLiteral("ABCD"));
    selectAllOf(box.get());

    const Press copy{Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03")};
    const Press cut{Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18")};
    const Press paste{Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")};
    const Press shiftInsert{Qt::Key_Insert, Qt::ShiftModifier, QString()};
    const Press ctrlInsert{Qt::Key_Insert, Qt::ControlModifier, QString()};
    const Press shiftDelete{Qt::Key_Delete, Qt::ShiftModifier, QString()};
    // Both texts are compared after every press, since a later shortcut could hide what an earlier
    // one did.
    for (const Press& p : {copy, cut, paste, shiftInsert, ctrlInsert, shiftDelete}) {
        press(box.get(), p);
        QCOMPARE(textOf(box.get()), QStringLiteral("ABCD"));
        QCOMPARE(clipboard->text(), QStringLiteral("zz"));
    }
}

void HexEditTest::enterAndEscapeStillReachTheDialog_data() {
    QTest::addColumn<Form>("form");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("clicks");     // of the default button
    QTest::addColumn<bool>("rejected");  // the dialog closed as cancelled
    for (const Form form : {Form::Line, Form::MultiLine}) {
        const char* name = form == Form::Line ? "line" : "multi-line";
        QTest::addRow("%s: return", name) << form << int(Qt::Key_Return) << 1 << false;
        QTest::addRow("%s: enter", name) << form << int(Qt::Key_Enter) << 1 << false;
        QTest::addRow("%s: escape", name) << form << int(Qt::Key_Escape) << 0 << true;
    }
}

// The box has to leave these keys unaccepted: only then do they pass to the dialog, whose own key
// handling clicks the default button or rejects.
void HexEditTest::enterAndEscapeStillReachTheDialog() {
    // Not for the edit, but they must still press the default button or cancel the dialog.
    QFETCH(Form, form);
    QFETCH(int, key);
    QFETCH(int, clicks);
    QFETCH(bool, rejected);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    // The dialog deletes its children, so the unique pointer gives the box up here.
    QWidget* box = makeBox(form, &dialog).release();
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    layout->addWidget(box);
    layout->addWidget(ok);
    ok->setDefault(true);
    dialog.show();  // not exec(): nothing here waits for the dialog
    setTextOf(box, QStringLiteral("A1"));
    // The spies must exist before the press, as they count only signals sent after they are made.
    QSignalSpy clicked(ok, &QPushButton::clicked);
    QSignalSpy cancelled(&dialog, &QDialog::rejected);
    const QString typed = key == Qt::Key_Escape ? QStringLiteral("\x1b") : QStringLiteral("\r");
    press(box, {key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier, typed});
    // Both counts are checked for every key, so Escape must not click OK and Return must not
    // cancel.
    QCOMPARE(clicked.count(), clicks);
    QCOMPARE(cancelled.count(), rejected ? 1 : 0);
    QCOMPARE(textOf(box), QStringLiteral("A1"));
}

// 'a' and 'F' are the telling presses, as they pass in the normal hex mode; 'g' is refused in both
// modes. Of 1, a, F, 7 and g only "17" remains.
void HexEditTest::digitsOnlyRejectsLetters() {
    QFETCH(Form, form);
    const auto box = makeBox(form);
    setDigitsOnlyOf(box.get(), true);
    for (const Press& p : {ch('1'), ch('a'), ch('F'), ch('7'), ch('g')}) {
        press(box.get(), p);
    }
    QCOMPARE(textOf(box.get()), QStringLiteral("17"));
}

// An input method commits a whole string without any key press, so this text takes another way
// into the box. Unfit characters are taken out one by one and the rest is kept: "1x2 cG" with its
// line feed leaves "12c".
void HexEditTest::composedTextIsFiltered() {
    QFETCH(Form, form);
    const auto box = makeBox(form);
    QInputMethodEvent compose;
    compose.setCommitString(QStringLiteral("1x2 cG\n"));
    QApplication::sendEvent(box.get(), &compose);
    QCOMPARE(textOf(box.get()), QStringLiteral("12c"));
}

void HexEditTest::contextMenuHasNoClipboardEntries() {
    // Whatever the menu offers, no entry may move text through the clipboard.
    QFETCH(Form, form);
    const auto box = makeBox(form);
    box->resize(200, 80);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Hex digits on purpose: a paste entry would get them past the character filter, and they
    // would show in the box.
    clipboard->setText(QStringLiteral("12"));
    // Run before every action as well, because an action such as delete changes the text and the
    // selection that the next one needs.
    const auto reset = [&] {
        setTextOf(box.get(), QStringLiteral("AB"));
        selectAllOf(box.get());
    };
    reset();
    QWidget* target = mouseTarget(box.get());
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            target->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(target, &event);

    // The menu is found among the visible top-level windows after the event has been handled. This
    // relies on the box opening it without waiting; a menu run with exec() would hold up the
    // sendEvent above.
    QMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) {
            menu = m;
        }
    }
    QVERIFY(menu != nullptr);
    int triggered = 0;
    for (QAction* action : menu->actions()) {
        // Triggering a disabled action does nothing, so it would prove nothing and must not count.
        if (action->isSeparator() || !action->isEnabled()) {
            continue;
        }
        reset();
        action->trigger();
        ++triggered;
        QVERIFY2(clipboard->text() == QStringLiteral("12"), qPrintable(action->text()));
        // Only the clipboard's digits are looked for, as an entry may change the text in other
        // ways, such as deleting it.
        QVERIFY2(!textOf(box.get()).contains(QStringLiteral("12")), qPrintable(action->text()));
    }
    QVERIFY(triggered >= 1);  // delete stays available for the selected text
    menu->close();
}

void HexEditTest::droppedTextIsRefused() {
    QFETCH(Form, form);
    const auto box = makeBox(form);
    box->resize(200, 80);
    box->show();
    setTextOf(box.get(), QStringLiteral("AB"));
    QWidget* target = mouseTarget(box.get());
    QMimeData mime;
    // Starts with two hex digits, so a box that filtered the drop instead of refusing it would
    // still gain "12" and fail.
    mime.setText(QStringLiteral("12zz"));
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // A drop counts as refused if it is left unaccepted or if its action was set to ignore.
    QVERIFY(!drop.isAccepted() || drop.dropAction() == Qt::IgnoreAction);
    QCOMPARE(textOf(box.get()), QStringLiteral("AB"));
}

void HexEditTest::middleButtonDoesNotPasteSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Without a selection clipboard the middle button has nothing to paste, and the test would
    // pass without checking anything.
    if (!clipboard->supportsSelection()) {
        QSKIP("this platform has no selection clipboard");
    }
    QFETCH(Form, form);
    clipboard->setText(QStringLiteral("12zz"), QClipboard::Selection);
    const auto box = makeBox(form);
    box->resize(200, 80);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    setTextOf(box.get(), QStringLiteral("AB"));
    QTest::mouseClick(mouseTarget(box.get()), Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(textOf(box.get()), QStringLiteral("AB"));
}

void HexEditTest::multiLineSelectionCarriesNoText() {
    // A drag or a copy out of the box takes this data: it must hold none of the text.
    ProbedTextEdit box;
    box.setText(QStringLiteral("A1B2"));
    box.selectAll();
    // With nothing selected, empty data would prove nothing about the box.
    QVERIFY(box.textCursor().hasSelection());
    // The caller owns the returned data. It must be an object without any format, not a null
    // pointer.
    const std::unique_ptr<QMimeData> data(box.createMimeDataFromSelection());
    QVERIFY(data != nullptr);
    QVERIFY(!data->hasText());
    QVERIFY(data->formats().isEmpty());
}

void HexEditTest::multiLineProgramTextIsKept() {
    // Text set by the program is not filtered, and the caret ends up after it.
    CHexTextEdit box;
    const QString shown = QStringLiteral("01,ab,ff,");
    box.setText(shown);
    QCOMPARE(box.text(), shown);
    QCOMPARE(box.cursorPosition(), static_cast<int>(shown.size()));
    box.setCursorPosition(3);
    // Position 3 is just after the first comma, so the 7 lands before "ab" and the commas around
    // it stay.
    press(&box, ch('7'));
    QCOMPARE(box.text(), QStringLiteral("01,7ab,ff,"));
    // A position past the end is cut down to the text length, here 10.
    box.setCursorPosition(1000);
    QCOMPARE(box.cursorPosition(), static_cast<int>(box.text().size()));
}

// Creates the QApplication that the widgets and the clipboard need, then runs the test slots.
QTEST_MAIN(HexEditTest)
#include "widgets_hexedit_test.moc"
