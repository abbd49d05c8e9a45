#include "widgets/CHexEdit.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "widgets/HexInputFilter.h"

CHexEdit::CHexEdit(QWidget* parent) : QLineEdit(parent) {
    // Dropped text would bypass the filter just like pasted text.
    setAcceptDrops(false);
}

bool CHexEdit::accepts(QChar c) const {
    return hexinput::accepts(c, m_digitsOnly);
}

void CHexEdit::keyPressEvent(QKeyEvent* event) {
    switch (hexinput::classify(*event, m_digitsOnly)) {
        case hexinput::KeyAction::Edit:
            QLineEdit::keyPressEvent(event);
            break;
        case hexinput::KeyAction::Drop:
            event->accept();
            break;
        case hexinput::KeyAction::ToParent:
            // The dialog still needs them for its default and cancel buttons.
            event->ignore();
            break;
    }
}

void CHexEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Composed text is typed text too: keep only the characters the filter lets through.
    QInputMethodEvent replacement(event->preeditString(), event->attributes());
    replacement.setCommitString(hexinput::acceptedText(event->commitString(), m_digitsOnly),
                                event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&replacement);
    event->setAccepted(replacement.isAccepted());
}

void CHexEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The menu keeps undo, delete and select all; its clipboard entries stay greyed.
    QMenu* menu = createStandardContextMenu();
    hexinput::disableClipboardEntries(menu);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CHexEdit::mouseReleaseEvent(QMouseEvent* event) {
    // Where the platform has a selection clipboard, the middle button pastes from it.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
