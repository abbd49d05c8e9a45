// Pieces every tag dialog shares: the ID type selector, digit-only boxes, the EAS flag boxes,
// input messages and the one log line per library call.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "connection/RunAside.h"
#include "tagops/TagAddressing.h"
#include "tagops/TagSession.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace tagdialog {

// "BID" and "EID" (not translated), starting on "BID".
void fillIdTypes(QComboBox* combo);
uint8_t idTypeOf(const QComboBox* combo);

// Only decimal digits can be typed or pasted.
void setDigitsOnly(QLineEdit* edit);

// A session call on a helper thread while the window goes on painting (orvel::runAside); gives
// its result.
template <typename Work>
auto aside(Work work) {
    decltype(work()) result{};
    orvel::runAside([&] {
        result = work();
        return true;
    });
    return result;
}

// A message box owned by the dialog, captioned with the application title.
void showMessage(QWidget* owner, const QString& text);

// A reader call's log line: a normal line, or a failure line (the log adds the library's error
// code and text).
void logOutcome(const tagops::Outcome& outcome);

// A refused input as its dialog shows it: a message box owned by owner, the status line, a
// normal log line, or nothing.
void showRefusal(QWidget* owner, const tagops::Refusal& refusal, QLabel* statusLine = nullptr);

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
