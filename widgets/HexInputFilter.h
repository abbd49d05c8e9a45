// The typing rules of the hexadecimal entry boxes, shared by the single-line and the multi-line
// form so that both refuse exactly the same input.
#pragma once

#include <QChar>
#include <QString>
#include <functional>

class QInputMethodEvent;
class QKeyEvent;
class QMenu;
class QPoint;

namespace hexinput {

// True for the characters typing may bring in (backspace aside): 0-9, and A-F / a-f unless
// digitsOnly is on.
bool accepts(QChar c, bool digitsOnly);

// What a box does with one key press.
enum class KeyAction {
    Edit,      // hand it to the edit: backspace, caret keys, Delete, accepted characters
    Drop,      // swallow it: refused characters, control characters, clipboard shortcuts
               // (select all is the edit's)
    ToParent,  // not for the edit, but the dialog needs it: Enter, Return, Escape
};
KeyAction classify(const QKeyEvent& event, bool digitsOnly);

// The accepted characters of text, in order: what composed (input method) text may commit.
QString acceptedText(const QString& text, bool digitsOnly);

// Greys the cut, copy and paste entries of an edit's standard context menu.
void disableClipboardEntries(QMenu* menu);

// The boxes' event handlers, each given the base class's handler to call.
// A key press: edited, swallowed, or left for the dialog (Enter, Return, Escape).
void keyPress(QKeyEvent* event, bool digitsOnly, const std::function<void(QKeyEvent*)>& edit);
// Composed text is typed text too: only the accepted characters are committed.
void inputMethod(QInputMethodEvent* event, bool digitsOnly,
                 const std::function<void(QInputMethodEvent*)>& edit);
// Shows the edit's standard menu with its clipboard entries greyed; the menu deletes itself.
void popupMenu(QMenu* standardMenu, const QPoint& globalPos);

}  // namespace hexinput
