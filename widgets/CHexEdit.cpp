#include "widgets/CHexEdit.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>
#include <iterator>

CHexEdit::CHexEdit(QWidget* parent) : QLineEdit(parent) {
    // Dropped text would bypass the filter just like pasted text.
    setAcceptDrops(false);
}

bool CHexEdit::accepts(QChar c) const {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return true;
    }
    if (m_digitsOnly) {
        return false;
    }
    return (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

void CHexEdit::keyPressEvent(QKeyEvent* event) {
    // Clipboard shortcuts bring in or take out text without typing it: they do nothing here,
    // whichever key combination the platform binds to them.
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Copy) ||
        event->matches(QKeySequence::Paste)) {
        event->accept();
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Backspace) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    if (text.isEmpty() || key == Qt::Key_Delete) {
        // Keys that type nothing (caret movement, Delete) are not characters: the edit keeps them.
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        // Not for the edit, but the dialog still needs them for its default and cancel buttons.
        event->ignore();
        return;
    }
    for (const QChar c : text) {
        if (!accepts(c)) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void CHexEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Composed text is typed text too: keep only the characters the filter lets through.
    QString filtered;
    for (const QChar c : event->commitString()) {
        if (accepts(c)) {
            filtered.append(c);
        }
    }
    if (filtered == event->commitString()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent replacement(event->preeditString(), event->attributes());
    replacement.setCommitString(filtered, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&replacement);
    event->accept();
}

void CHexEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The menu keeps undo, delete and select all; its clipboard entries stay greyed. The
    // standard entries are recognised by the shortcut shown after the tab in their text, which
    // does not depend on the interface language.
    const QString clipboardKeys[] = {
        QKeySequence(QKeySequence::Cut).toString(QKeySequence::NativeText),
        QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText),
        QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText),
    };
    QMenu* menu = createStandardContextMenu();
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
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
