#include "tagops/TagAddressing.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "foundation/Settings.h"
#include "foundation/Texts.h"

TagNumber ParseTagNumber(const QString& text) {
    qsizetype i = 0;
    const auto isBlank = [](QChar c) {
        return c == QLatin1Char(' ') || (c.unicode() >= u'\t' && c.unicode() <= u'\r');
    };
    while (i < text.size() && isBlank(text.at(i))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Saturates well beyond the 32-bit ranges, so any length of digits stays out of range.
    constexpr int64_t kCap = int64_t(1) << 40;
    int64_t value = 0;
    // The first character that is not a digit ends the number without an error: "12abc" gives 12.
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') {
            break;
        }
        // Capping at every step keeps the product near 1.1e13 at most, far from overflowing 64
        // bits.
        value = std::min<int64_t>(value * 10 + (c - u'0'), kCap);
    }
    TagNumber result;
    result.value = negative ? -value : value;
    result.inRange = result.value >= std::numeric_limits<int32_t>::min() &&
                     result.value <= std::numeric_limits<uint32_t>::max();
    return result;
}

std::optional<TagNumber> ParseExactTagNumber(const QString& text) {
    const qsizetype first =
        !text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))
            ? 1
            : 0;
    if (text.size() == first) {
        return std::nullopt;
    }
    for (qsizetype i = first; i < text.size(); ++i) {
        if (text.at(i).unicode() < u'0' || text.at(i).unicode() > u'9') {
            return std::nullopt;
        }
    }
    return ParseTagNumber(text);
}

ShortTagId MakeShortTagId(uint32_t number) {
    // Each cast keeps the low eight bits of the shifted value: 258 gives {0, 0, 1, 2}.
    return {static_cast<uint8_t>(number >> 24), static_cast<uint8_t>(number >> 16),
            static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)};
}

TagId MakeTagId(uint32_t number) {
    const ShortTagId s = MakeShortTagId(number);
    return {0, 0, 0, 0, s[0], s[1], s[2], s[3]};
}

bool IsHexDigits(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    });
}

QString DefaultTagPassword() {
    const QString value = Settings::readSetting(QString::fromLatin1(kTagDefaultPasswordKey));
    const bool valid = value.size() == kPasswordChars && IsHexDigits(value);
    return valid ? value.toUpper() : QString::fromLatin1(kFactoryTagPassword);
}

TagPassword ParsePassword(const QString& text) {
    TagPassword out{};
    for (int i = 0; i < 4; ++i) {
        // The third element stays zero and ends the string for sscanf. Missing characters are zero
        // too, so "7E3" gives 7E, 03, 00, 00.
        char piece[3] = {};
        for (int k = 0; k < 2; ++k) {
            const qsizetype at = 2 * i + k;
            if (at < text.size()) {
                const char16_t c = text.at(at).unicode();
                piece[k] = c < 0x80 ? static_cast<char>(c) : '?';  // no byte of it is a digit
            }
        }
        unsigned int value = 0;
        // "1G" converts its first digit and gives 1; "G1" converts nothing and leaves the byte 0.
        if (std::sscanf(piece, "%02x", &value) == 1) {
            out[i] = static_cast<uint8_t>(value & 0xFFu);
        }
    }
    return out;
}

std::optional<QString> CheckPasswordLength(PasswordCheck check, const QString& text) {
    // Only the number of characters is tested, not whether they are hexadecimal digits.
    const qsizetype length = text.size();
    switch (check) {
        case PasswordCheck::WriteEid:
            return length == kPasswordChars ? std::nullopt
                                            : std::optional(Text(IDS_PASSWORD_MUST_BE_4_BYTES));
        case PasswordCheck::OldPassword:
            return length == kPasswordChars ? std::nullopt
                                            : std::optional(Text(IDS_OLD_PASSWORD_TOO_SHORT));
        case PasswordCheck::NewPassword:
            return length == kPasswordChars ? std::nullopt
                                            : std::optional(Text(IDS_NEW_PASSWORD_TOO_SHORT));
        case PasswordCheck::UserData:
            return length == kPasswordChars ? std::nullopt
                                            : std::optional(Text(IDS_PASSWORD_TOO_SHORT));
        case PasswordCheck::EasFlag:
            // Empty text is tested first because it has a message of its own here.
            if (length == 0) {
                return Text(IDS_ACCESS_PASSWORD_EMPTY);
            }
            return length == kPasswordChars ? std::nullopt
                                            : std::optional(Text(IDS_ACCESS_PASSWORD_NOT_4_BYTES));
    }
    // Reached only for a value that is none of the enumerators, as each case above returns.
    return std::nullopt;
}

std::optional<QString> CheckPassword(PasswordCheck check, const QString& text) {
    if (auto refusal = CheckPasswordLength(check, text)) {
        return refusal;
    }
    if (!IsHexDigits(text)) {
        return Text(IDS_PASSWORD_NOT_HEX);
    }
    return std::nullopt;
}

std::optional<QString> CheckTagIdNotEmpty(const QString& text) {
    return text.isEmpty() ? std::optional(Text(IDS_TAG_ID_EMPTY)) : std::nullopt;
}

std::optional<QString> CheckTagNumberRange(const TagNumber& number) {
    return number.inRange ? std::nullopt : std::optional(Text(IDS_TAG_NUMBER_OUT_OF_RANGE));
}

bool WriteEidNumberValid(const TagNumber& number) {
    // Narrower than CheckTagNumberRange(): 0 and -1 pass there but not here.
    return number.value >= 1 && number.value <= 2147483646;
}
