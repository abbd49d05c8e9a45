// What the configuration pages' sessions share: the one-byte frame sent before their queries,
// the outcome of a reader call with its reason, the pages' log of an outcome, and the whole-text
// rule of a decimal box. Shared by the pages and the command-line tool.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "connection/SessionOutcome.h"
#include "rfidapi/rfidapi.h"

class ReaderLibrary;

namespace orvel {

// The frame sent before a page's queries; the reader's answer is not taken and its result not
// checked.
inline constexpr uint8_t kQueryByte = 0x03;
void sendQueryByte(ReaderLibrary& lib, ReaderHandle handle);

using Reason = config::Reason;
using Outcome = config::Outcome;

// The library's reason for the last failed call on handle.
Reason libraryReason(ReaderLibrary& lib, ReaderHandle handle);
// A reply of got bytes where want are needed: no library reason, the text says so.
Reason shortReply(int got, int want);

Outcome outcomeDone(int textId);
Outcome outcomeFailed(int textId, Reason why);
// A refused input: its message, nothing sent.
Outcome outcomeRefused(int textId, const QString& text);
// A failure of the reader library's (not a refused input).
inline bool isFailure(const Outcome& o) {
    return !o.ok && !o.refused;
}

using OutcomeSink = std::function<void(const Outcome&)>;

inline void report(const OutcomeSink& sink, const Outcome& outcome) {
    if (sink) {
        sink(outcome);
    }
}

// The pages' sink: a done outcome as a normal line, a failure as a failure line of the
// operation log; a refusal is the page's own message box and is not logged.
void logOutcome(const Outcome& outcome);

// A reader call's outcome: its success text, or its failure text with the library's reason.
bool reportCall(const OutcomeSink& sink, ReaderLibrary& lib, ReaderHandle handle, bool ok,
                int doneTextId, int failedTextId);

// A whole decimal number: digits only (no sign, blank or point), its value within min..max.
bool isDecimalText(const QString& text);
std::optional<int> decimalInRange(const QString& text, int min, int max);

}  // namespace orvel
