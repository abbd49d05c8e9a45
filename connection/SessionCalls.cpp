#include "connection/SessionCalls.h"

#include "connection/ReaderError.h"
#include "connection/ReaderLibrary.h"
#include "foundation/OperationLog.h"
#include "foundation/Texts.h"

namespace orvel {

void sendQueryByte(ReaderLibrary& lib, ReaderHandle handle) {
    const uint8_t raw = kQueryByte;
    lib.rawSendData(handle, &raw, 1);
}

Reason libraryReason(ReaderLibrary& lib, ReaderHandle handle) {
    Reason why;
    char text[ReaderError::kMessageBufferSize] = {};
    lib.getErrorMessage(handle, text, sizeof text);
    text[sizeof text - 1] = '\0';
    lib.getErrorCode(handle, &why.code);
    why.text = QString::fromUtf8(text);
    return why;
}

Reason shortReply(int got, int want) {
    return Reason{0, FormatText(IDS_REPLY_TOO_SHORT, {got, want})};
}

Outcome outcomeDone(int textId) {
    return Outcome{true, textId, Text(textId), {}, false};
}

Outcome outcomeFailed(int textId, Reason why) {
    return Outcome{false, textId, Text(textId), std::move(why), false};
}

Outcome outcomeRefused(int textId, const QString& text) {
    return Outcome{false, textId, text, {}, true};
}

void logOutcome(const Outcome& outcome) {
    if (outcome.ok) {
        OperationLog::instance().appendLog(outcome.line());
    } else if (!outcome.refused) {
        OperationLog::instance().appendFailure(outcome.line());
    }
}

bool reportCall(const OutcomeSink& sink, ReaderLibrary& lib, ReaderHandle handle, bool ok,
                int doneTextId, int failedTextId) {
    report(sink,
           ok ? outcomeDone(doneTextId) : outcomeFailed(failedTextId, libraryReason(lib, handle)));
    return ok;
}

bool isDecimalText(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

std::optional<int> decimalInRange(const QString& text, int min, int max) {
    if (!isDecimalText(text)) {
        return std::nullopt;
    }
    long long value = 0;
    for (const QChar c : text) {
        value = value * 10 + (c.unicode() - '0');
        if (value > max) {
            return std::nullopt;
        }
    }
    if (value < min) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

}  // namespace orvel
