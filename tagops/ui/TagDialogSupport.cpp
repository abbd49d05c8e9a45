/*
 * Small helpers that move values between the tag dialogs' widgets and the tagops types, and route
 * messages to the prompt box, a status label or the operation log. They keep no state of their
 * own; the log and the prompts are shared instances.
 */
#include "tagops/ui/TagDialogSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "foundation/OperationLog.h"
#include "foundation/Prompts.h"
#include "foundation/Texts.h"

namespace tagdialog {

void fillIdTypes(QComboBox* combo) {
    combo->clear();
    combo->addItem(QStringLiteral("BID"));
    combo->addItem(QStringLiteral("EID"));
    combo->setCurrentIndex(0);
}

uint8_t idTypeOf(const QComboBox* combo) {
    // The index decides the type, not the text, so the order of items in fillIdTypes has to agree
    // with IdTypeFromIndex.
    return IdTypeFromIndex(combo->currentIndex());
}

void setDigitsOnly(QLineEdit* edit) {
    // The pattern also matches an empty text, so an empty box has to be handled where the text is
    // used. The edit owns the validator.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

void showMessage(QWidget* owner, const QString& text) {
    Prompts::instance().message(owner, text);
}

void logOutcome(const tagops::Outcome& outcome) {
    OperationLog::instance().appendLog(Text(outcome.textId), !outcome.ok);
}

void showRefusal(QWidget* owner, const tagops::Refusal& refusal, QLabel* statusLine) {
    switch (refusal.shown) {
        case tagops::Refusal::Shown::MessageBox:
            showMessage(owner, refusal.message);
            break;
        case tagops::Refusal::Shown::StatusLine:
            if (statusLine != nullptr) {
                statusLine->setText(refusal.message);
            }
            break;
        case tagops::Refusal::Shown::LogLine:
            OperationLog::instance().appendLog(refusal.message, false);
            break;
        case tagops::Refusal::Shown::Nothing:
            break;
    }
}

uint8_t easFlagsOf(const EasBoxes& boxes) {
    uint8_t flags = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i]->isChecked()) {
            // Box 0 gives 0x80 and box 7 gives 0x01, so boxes 0 and 2 together give 0xA0.
            flags |= static_cast<uint8_t>(0x80u >> i);
        }
    }
    return flags;
}

void checkEasBits(const EasBoxes& boxes, uint8_t flags) {
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (flags & (0x80u >> i)) {
            boxes[i]->setChecked(true);
        }
    }
}

}  // namespace tagdialog
