#include "widgets/AccessibleNames.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace accessible {

namespace {

QString plain(QString text) {
    // "&Read  tag" becomes "Read tag": the mnemonic mark goes, then runs of whitespace shrink to
    // one space.
    text.remove(QLatin1Char('&'));
    return text.simplified();
}

}  // namespace

void nameControls(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        QWidget* buddy = label->buddy();
        if (buddy != nullptr && !label->text().isEmpty()) {
            buddy->setAccessibleName(plain(label->text()));
        }
    }
}

void nameAfter(QAbstractButton* button, const QString& what) {
    button->setAccessibleName(plain(button->text()) + QLatin1Char(' ') + plain(what));
}

}  // namespace accessible
