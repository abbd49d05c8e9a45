// Pieces every tag dialog shares: the ID type selector, digit-only boxes, the EAS flag boxes,
// input messages and the one log line per library call.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "tagops/TagAddressing.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

namespace tagdialog {

// "BID" and "EID" (not translated), starting on "BID".
void fillIdTypes(QComboBox* combo);
uint8_t idTypeOf(const QComboBox* combo);

// Only decimal digits can be typed or pasted.
void setDigitsOnly(QLineEdit* edit);

// A message box owned by the dialog, captioned with the application title.
void showMessage(QWidget* owner, const QString& text);

// A normal line with done's text, or a failure line with failed's text (the log adds the
// library's error code and text).
void logOutcome(bool ok, int doneTextId, int failedTextId);

// The 32-bit tag number of a typed text; a number outside the accepted range is refused with a
// message box, so that nothing is sent to another tag than the one typed.
std::optional<uint32_t> tagNumberFromText(QWidget* owner, const QString& text);
// The TagId of a typed tag number, refused as above.
std::optional<TagId> tagIdFromText(QWidget* owner, const QString& text);

// The eight EAS flag boxes, box "1" (bit 7) first.
using EasBoxes = std::array<QCheckBox*, 8>;
// The boxes of a form whose EAS boxes are easBit1Check to easBit8Check.
template <typename Form>
EasBoxes easBoxesOf(const Form& form) {
    return {form.easBit1Check, form.easBit2Check, form.easBit3Check, form.easBit4Check,
            form.easBit5Check, form.easBit6Check, form.easBit7Check, form.easBit8Check};
}
uint8_t easFlagsOf(const EasBoxes& boxes);
// Checks the box of every 1 bit; boxes of 0 bits keep their state.
void checkEasBits(const EasBoxes& boxes, uint8_t flags);

}  // namespace tagdialog
