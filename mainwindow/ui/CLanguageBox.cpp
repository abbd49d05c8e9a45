#include "mainwindow/ui/CLanguageBox.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

CLanguageBox::CLanguageBox(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentTextChanged, this, &CLanguageBox::updateToolTip);
}

int CLanguageBox::textRoom() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The label is drawn one pixel in from each side of the field.
    return std::max(0, field.width() - 2);
}

QString CLanguageBox::shownText() const {
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, textRoom());
}

void CLanguageBox::updateToolTip() {
    setToolTip(shownText() == currentText() ? QString() : currentText());
}

void CLanguageBox::showPopup() {
    // Not every style widens the list to its entries; the view's minimum width does in all: the
    // room a closed box would need for the longest name, or what a plain list's rows ask for.
    QAbstractItemView* list = view();
    int widest = 0;
    for (int row = 0; row < count(); ++row) {
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(itemText(row)));
    }
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const int boxNeeds =
        style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, 0), this).width();
    int width = std::max(boxNeeds, list->sizeHintForColumn(0) + 2 * list->frameWidth());
    if (count() > maxVisibleItems()) {
        width += list->verticalScrollBar()->sizeHint().width();
    }
    list->setMinimumWidth(width);
    QComboBox::showPopup();
}

void CLanguageBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CLanguageBox::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    updateToolTip();
}

void CLanguageBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateToolTip();
    }
}
