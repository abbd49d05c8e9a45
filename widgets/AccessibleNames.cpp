/*
 * Derives screen reader names from visible captions in three passes over all descendants of root,
 * which itself is not named.
 */
#include "widgets/AccessibleNames.h"

#include <QAbstractButton>
#include <QGroupBox>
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
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->text().isEmpty()) {
            button->setAccessibleName(plain(button->text()));
        }
    }
    for (QGroupBox* group : root->findChildren<QGroupBox*>()) {
        if (!group->title().isEmpty()) {
            group->setAccessibleName(plain(group->title()));
        }
    }
    // Labels come last, so a button or group that is a label's buddy ends up with the label's
    // text.
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            label->setAccessibleName(plain(label->text()));
            if (QWidget* buddy = label->buddy()) {
                buddy->setAccessibleName(plain(label->text()));
            }
        }
    }
}

}  // namespace accessible
