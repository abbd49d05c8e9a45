// What the pages' sessions report: each outcome of a command as it happens (a normal line, a
// failure line with the reason, or a refused input that sent nothing), and the one-byte frame
// the pages send before their queries. Shared by the pages and the command-line tool.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "rfidapi/rfidapi.h"

class ReaderLibrary;

namespace orvel {

// The frame sent before a page's queries; the reader's answer is not taken and its result not
// checked.
inline constexpr uint8_t kQueryByte = 0x03;
void sendQueryByte(ReaderLibrary& lib, ReaderHandle handle);

// Why a call failed: the library's error code and text, read right after it; for a reply the
// library took but that is shorter than its fixed length, code 0 and the text saying so.
struct Reason {
    uint32_t code = 0;
    QString text;
};

// The library's reason for the last failed call on handle.
Reason libraryReason(ReaderLibrary& lib, ReaderHandle handle);
// A reply of got bytes where want are needed.
Reason shortReply(int got, int want);

struct Outcome {
    enum class Kind { Done, Failed, Refused };
    Kind kind = Kind::Done;
    int textId = 0;
    QString text;  // the line without the reason
    Reason why;

    bool ok() const { return kind == Kind::Done; }
    bool refused() const { return kind == Kind::Refused; }
    // The whole line: the text, or for a failure the text with its reason.
    QString line() const;

    static Outcome done(int textId);
    static Outcome failed(int textId, Reason why);
    static Outcome refusedBy(int textId, const QString& text);
};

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
