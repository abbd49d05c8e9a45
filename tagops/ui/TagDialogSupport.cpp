/*
 * Holds the steps the tag dialogs have in common, between their widgets and the values the library
 * calls take. Typed text passes through tagNumberFromText, which reports a refusal itself, so
 * callers only need to return on an empty result. The flag functions turn eight boxes into one
 * byte and back.
 */
#include "tagops/ui/TagDialogSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "foundation/OperationLog.h"
#include "foundation/Prompts.h"
#include "foundation/Texts.h"

namespace tagdialog {

// The order matters: idTypeOf works from the index, not the text. Clearing first keeps a second
// call from doubling the entries.
void fillIdTypes(QComboBox* combo) {
    combo->clear();
    combo->addItem(QStringLiteral("BID"));
    combo->addItem(QStringLiteral("EID"));
    combo->setCurrentIndex(0);
}

uint8_t idTypeOf(const QComboBox* combo) {
    return IdTypeFromIndex(combo->currentIndex());
}

void setDigitsOnly(QLineEdit* edit) {
    // The edit becomes the validator's parent and so deletes it. The pattern also accepts an empty
    // box, so callers still have to deal with that.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

void showMessage(QWidget* owner, const QString& text) {
    Prompts::instance().message(owner, text);
}

void logOutcome(bool ok, int doneTextId, int failedTextId) {
    // The log's second argument marks a failure, hence the negation.
    OperationLog::instance().appendLog(Text(ok ? doneTextId : failedTextId), !ok);
}

std::optional<uint32_t> tagNumberFromText(QWidget* owner, const QString& text) {
    const TagNumber number = ParseTagNumber(text);
    if (const auto refusal = CheckTagNumberRange(number)) {
        showMessage(owner, *refusal);
        return std::nullopt;
    }
    return number.number();
}

std::optional<TagId> tagIdFromText(QWidget* owner, const QString& text) {
    const std::optional<uint32_t> number = tagNumberFromText(owner, text);
    if (!number) {
        return std::nullopt;
    }
    return MakeTagId(*number);
}

uint8_t easFlagsOf(const EasBoxes& boxes) {
    uint8_t flags = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i]->isChecked()) {
            // Box 0 gives 0x80 and box 7 gives 0x01, so checking only the first and third boxes
            // gives 0xA0.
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
