#include "widgets/CHexTextEdit.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>
#include <algorithm>

#include "widgets/HexInputFilter.h"

CHexTextEdit::CHexTextEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptDrops(false);
    setAcceptRichText(false);
    // Tab moves on to the next control, as it does from the line edit.
    setTabChangesFocus(true);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setLineWrapMode(QTextEdit::WidgetWidth);
}

bool CHexTextEdit::accepts(QChar c) const {
    return hexinput::accepts(c, m_digitsOnly);
}

void CHexTextEdit::setText(const QString& text) {
    setPlainText(text);
    setCursorPosition(static_cast<int>(text.size()));
}

int CHexTextEdit::cursorPosition() const {
    return textCursor().position();
}

void CHexTextEdit::setCursorPosition(int position) {
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(position, 0, static_cast<int>(toPlainText().size())));
    setTextCursor(cursor);
}

void CHexTextEdit::keyPressEvent(QKeyEvent* event) {
    hexinput::keyPress(event, m_digitsOnly, [this](QKeyEvent* e) { QTextEdit::keyPressEvent(e); });
}

void CHexTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    hexinput::inputMethod(event, m_digitsOnly,
                          [this](QInputMethodEvent* e) { QTextEdit::inputMethodEvent(e); });
}

void CHexTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    hexinput::popupMenu(createStandardContextMenu(event->pos()), event->globalPos());
}

bool CHexTextEdit::canInsertFromMimeData(const QMimeData*) const {
    return false;
}

void CHexTextEdit::insertFromMimeData(const QMimeData*) {
    // Paste, drop and the middle button's selection paste all end here: nothing is typed.
}

QMimeData* CHexTextEdit::createMimeDataFromSelection() const {
    // Copy, cut and drags take their text from here: they carry none.
    return new QMimeData;
}
