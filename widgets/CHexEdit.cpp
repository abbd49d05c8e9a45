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
    hexinput::keyPress(event, m_digitsOnly, [this](QKeyEvent* e) { QLineEdit::keyPressEvent(e); });
}

void CHexEdit::inputMethodEvent(QInputMethodEvent* event) {
    hexinput::inputMethod(event, m_digitsOnly,
                          [this](QInputMethodEvent* e) { QLineEdit::inputMethodEvent(e); });
}

void CHexEdit::contextMenuEvent(QContextMenuEvent* event) {
    hexinput::popupMenu(createStandardContextMenu(), event->globalPos());
}

void CHexEdit::mouseReleaseEvent(QMouseEvent* event) {
    // Where the platform has a selection clipboard, the middle button pastes from it.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
