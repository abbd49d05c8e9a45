#include "widgets/HexInputFilter.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <algorithm>
#include <iterator>

namespace hexinput {

bool accepts(QChar c, bool digitsOnly) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return true;
    }
    if (digitsOnly) {
        return false;
    }
    return (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

KeyAction classify(const QKeyEvent& event, bool digitsOnly) {
    // Clipboard shortcuts bring in or take out text without typing it: they do nothing here,
    // whichever key combination the platform binds to them.
    if (event.matches(QKeySequence::Cut) || event.matches(QKeySequence::Copy) ||
        event.matches(QKeySequence::Paste)) {
        return KeyAction::Drop;
    }
    // Select all types nothing (its text is a control character) and is the edit's own.
    if (event.matches(QKeySequence::SelectAll)) {
        return KeyAction::Edit;
    }
    const int key = event.key();
    if (key == Qt::Key_Backspace) {
        return KeyAction::Edit;
    }
    const QString text = event.text();
    if (text.isEmpty() || key == Qt::Key_Delete) {
        // Keys that type nothing (caret movement, Delete) are not characters: the edit keeps them.
        return KeyAction::Edit;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        return KeyAction::ToParent;
    }
    const bool allPass =
        std::all_of(text.begin(), text.end(), [&](QChar c) { return accepts(c, digitsOnly); });
    return allPass ? KeyAction::Edit : KeyAction::Drop;
}

QString acceptedText(const QString& text, bool digitsOnly) {
    QString kept;
    for (const QChar c : text) {
        if (accepts(c, digitsOnly)) {
            kept.append(c);
        }
    }
    return kept;
}

void disableClipboardEntries(QMenu* menu) {
    // The standard entries are recognised by the shortcut shown after the tab in their text,
    // which does not depend on the interface language, or by their object name.
    const QString clipboardKeys[] = {
        QKeySequence(QKeySequence::Cut).toString(QKeySequence::NativeText),
        QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText),
        QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText),
    };
    for (QAction* action : menu->actions()) {
        const QString shown = action->text().section(QLatin1Char('\t'), 1);
        const QString name = action->objectName();
        const bool clipboardEntry =
            (!shown.isEmpty() && std::find(std::begin(clipboardKeys), std::end(clipboardKeys),
                                           shown) != std::end(clipboardKeys)) ||
            name == QLatin1String("edit-cut") || name == QLatin1String("edit-copy") ||
            name == QLatin1String("edit-paste");
        if (clipboardEntry) {
            action->setEnabled(false);
        }
    }
}

void keyPress(QKeyEvent* event, bool digitsOnly, const std::function<void(QKeyEvent*)>& edit) {
    switch (classify(*event, digitsOnly)) {
        case KeyAction::Edit:
            edit(event);
            break;
        case KeyAction::Drop:
            event->accept();
            break;
        case KeyAction::ToParent:
            // The dialog still needs them for its default and cancel buttons.
            event->ignore();
            break;
    }
}

void inputMethod(QInputMethodEvent* event, bool digitsOnly,
                 const std::function<void(QInputMethodEvent*)>& edit) {
    QInputMethodEvent replacement(event->preeditString(), event->attributes());
    replacement.setCommitString(acceptedText(event->commitString(), digitsOnly),
                                event->replacementStart(), event->replacementLength());
    edit(&replacement);
    event->setAccepted(replacement.isAccepted());
}

void popupMenu(QMenu* standardMenu, const QPoint& globalPos) {
    // The menu keeps undo, delete and select all; its clipboard entries stay greyed.
    disableClipboardEntries(standardMenu);
    standardMenu->setAttribute(Qt::WA_DeleteOnClose);
    standardMenu->popup(globalPos);
}

}  // namespace hexinput
