#include "connection/SessionOutcome.h"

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

QString Outcome::line() const {
    if (kind != Kind::Failed) {
        return text;
    }
    if (why.code == 0 && !why.text.isEmpty()) {
        return ReaderError::truncate(text + QStringLiteral(": ") + why.text);
    }
    return ReaderError::format(text, why.code, why.text);
}

Outcome Outcome::done(int textId) {
    return Outcome{Kind::Done, textId, Text(textId), {}};
}

Outcome Outcome::failed(int textId, Reason why) {
    return Outcome{Kind::Failed, textId, Text(textId), std::move(why)};
}

Outcome Outcome::refusedBy(int textId, const QString& text) {
    return Outcome{Kind::Refused, textId, text, {}};
}

void logOutcome(const Outcome& outcome) {
    switch (outcome.kind) {
        case Outcome::Kind::Done:
            OperationLog::instance().appendLog(outcome.line());
            break;
        case Outcome::Kind::Failed:
            OperationLog::instance().appendFailure(outcome.line());
            break;
        case Outcome::Kind::Refused:
            break;
    }
}

bool reportCall(const OutcomeSink& sink, ReaderLibrary& lib, ReaderHandle handle, bool ok,
                int doneTextId, int failedTextId) {
    report(sink, ok ? Outcome::done(doneTextId)
                    : Outcome::failed(failedTextId, libraryReason(lib, handle)));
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
