#include "gui/LayoutCheck.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>

namespace orvel::test {

namespace {

// The room a control needs. A label's own hint takes in the minimum size it was given (a
// status pane's fixed width) and keeps it after that changes, so a label is measured by a
// stand-in that shows the same thing with the same font, frame and margins.
QSize leastSize(QWidget* c) {
    auto* label = qobject_cast<QLabel*>(c);
    if (label == nullptr) {
        return c->minimumSizeHint();
    }
    QLabel probe;
    probe.setFont(label->font());
    probe.setFrameStyle(label->frameStyle());
    probe.setLineWidth(label->lineWidth());
    probe.setMidLineWidth(label->midLineWidth());
    probe.setMargin(label->margin());
    probe.setIndent(label->indent());
    probe.setContentsMargins(label->contentsMargins());
    probe.setWordWrap(label->wordWrap());
    probe.setTextFormat(label->textFormat());
    probe.setAlignment(label->alignment());
    probe.setStyleSheet(label->styleSheet());
    if (!label->pixmap().isNull()) {
        probe.setPixmap(label->pixmap());
    } else {
        probe.setText(label->text());
    }
    return probe.minimumSizeHint();
}

}  // namespace

QStringList layoutFaults(QWidget* page) {
    QStringList out;
    QList<QWidget*> controls;
    for (QWidget* c : page->findChildren<QWidget*>()) {
        const bool control =
            qobject_cast<QAbstractButton*>(c) != nullptr ||
            qobject_cast<QLineEdit*>(c) != nullptr || qobject_cast<QComboBox*>(c) != nullptr ||
            qobject_cast<QLabel*>(c) != nullptr || qobject_cast<QGroupBox*>(c) != nullptr;
        // Parts of Qt's own compound controls (a date edit's line edit) are not controls.
        if (control && c->isVisibleTo(page) && !c->objectName().startsWith(QLatin1String("qt_"))) {
            controls << c;
        }
    }
    const auto where = [page](QWidget* c) {
        return QRect(c->mapTo(page, QPoint(0, 0)), c->size());
    };
    for (QWidget* c : controls) {
        const QSize least = leastSize(c);
        if (c->width() < least.width() || c->height() < least.height()) {
            out << QStringLiteral("%1 is %2x%3, needs %4x%5")
                       .arg(c->objectName())
                       .arg(c->width())
                       .arg(c->height())
                       .arg(least.width())
                       .arg(least.height());
        }
        if (!c->parentWidget()->rect().contains(c->geometry())) {
            out << QStringLiteral("%1 reaches outside %2")
                       .arg(c->objectName(), c->parentWidget()->objectName());
        }
        auto* box = qobject_cast<QComboBox*>(c);
        if (box != nullptr && !box->isEditable()) {
            QStyleOptionComboBox option;
            option.initFrom(box);
            const int room = box->style()
                                 ->subControlRect(QStyle::CC_ComboBox, &option,
                                                  QStyle::SC_ComboBoxEditField, box)
                                 .width() -
                             2;  // the label's inset
            for (int i = 0; i < box->count(); ++i) {
                const int width = box->fontMetrics().horizontalAdvance(box->itemText(i));
                if (width > room) {
                    out << QStringLiteral("%1 shows %2 cut (%3 in %4)")
                               .arg(box->objectName(), box->itemText(i))
                               .arg(width)
                               .arg(room);
                }
            }
        }
    }
    // Every tab of a tab bar in view, none behind scroll arrows, and a bar that can never be
    // given less room than its tabs take (with scroll arrows its least width is far less, and
    // how much the window then leaves it depends on the fonts).
    for (QTabBar* bar : page->findChildren<QTabBar*>()) {
        if (!bar->isVisibleTo(page)) {
            continue;
        }
        int tabs = 0;
        for (int i = 0; i < bar->count(); ++i) {
            tabs += bar->tabRect(i).width();
        }
        if (bar->minimumSizeHint().width() < tabs) {
            out << QStringLiteral("%1 may be given %2, its tabs take %3")
                       .arg(bar->objectName())
                       .arg(bar->minimumSizeHint().width())
                       .arg(tabs);
        }
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->rect().contains(bar->tabRect(i))) {
                out << QStringLiteral("%1 shows tab %2 cut")
                           .arg(bar->objectName(), bar->tabText(i));
            }
        }
    }
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            if (!a->isAncestorOf(b) && !b->isAncestorOf(a) && where(a).intersects(where(b))) {
                out << QStringLiteral("%1 overlaps %2").arg(a->objectName(), b->objectName());
            }
        }
    }
    return out;
}

}  // namespace orvel::test
