#include "tagops/TagOperations.h"

#include <QByteArray>
#include <cstdio>

#include "connection/ReaderLibrary.h"
#include "foundation/Texts.h"
#include "tagops/TagAddressing.h"

std::optional<QString> CheckLockRange(int64_t start, int64_t length) {
    if (length <= 0) {
        return Text(IDS_LENGTH_MUST_BE_POSITIVE);
    }
    if (start < 0) {
        return Text(IDS_START_ADDRESS_NOT_NEGATIVE);
    }
    // Start 500 with length 12 just passes; length 13 is refused.
    if (start + length > kUserAreaLimit) {
        return Text(IDS_USER_AREA_LIMIT_512);
    }
    return std::nullopt;
}

std::optional<int64_t> ParseExactDecimal(const QString& text) {
    if (text.isEmpty() || text.size() > 10) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

std::optional<QString> CheckUserDataRange(int64_t start, int64_t length) {
    if (start + length > kUserDataBlockSize) {
        return FormatText(IDS_ADDRESS_LENGTH_LIMIT, {kUserDataBlockSize});
    }
    return std::nullopt;
}

uint8_t HexPiece(const QString& piece) {
    // The formatted-input conversion itself, so odd pieces (blanks, signs, "0x") convert exactly
    // as the password pieces do.
    const QByteArray bytes = piece.left(2).toLatin1();
    unsigned value = 0;
    // An empty piece makes sscanf return EOF, which also ends in 0.
    if (std::sscanf(bytes.constData(), "%2x", &value) != 1) {
        return 0;
    }
    return static_cast<uint8_t>(value & 0xFFu);
}

std::optional<std::vector<uint8_t>> UserDataBytes(const QString& text, int32_t length) {
    // Widening length before doubling avoids 32-bit overflow, and testing for a negative one first
    // protects the vector size below.
    if (length < 0 || text.size() != 2 * static_cast<qsizetype>(length)) {
        return std::nullopt;
    }
    std::vector<uint8_t> data(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        data[static_cast<size_t>(i)] = HexPiece(text.mid(2 * i, 2));
    }
    return data;
}

QString UserDataText(const uint8_t* bytes, int count, const QString& separator) {
    QString text;
    text.reserve(count * (2 + separator.size()));
    for (int i = 0; i < count; ++i) {
        // Padding to two digits keeps pairs aligned: 10 becomes "0a".
        text += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0'));
        text += separator;
    }
    return text;
}

bool ConfigureTagSelection(ReaderLibrary& lib, ReaderHandle handle, uint32_t number) {
    const TagId data = MakeTagId(number);
    return lib.tagOpParaSet(handle, kTagSelectionRule, data.data(),
                            static_cast<uint8_t>(data.size())) != 0;
}
