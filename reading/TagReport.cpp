/*
 * Turns tag numbers, report values and clock times into short decimal texts held in fixed buffers.
 * putDecimal writes no terminator, so its callers either start from a zeroed buffer or add the end
 * themselves. makeTexts builds on makeValueTexts, which copies the raw values and takes their
 * texts from ValueTexts::of, and then adds the key's text.
 */
#include "reading/TagReport.h"

namespace {

// Decimal digits of value into out (no terminator); returns the count. Plain loops: the texts
// are made for every report and snprintf would dominate the filing.
int putDecimal(uint32_t value, char* out) {
    // Ten digits hold the largest value, 4294967295.
    char reversed[10];
    int n = 0;
    // The body runs once even for 0, which gives "0" and not an empty text.
    do {
        reversed[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < n; ++i) {
        out[i] = reversed[n - 1 - i];
    }
    return n;
}

void putTwoDigits(int value, char* out) {
    out[0] = char('0' + value / 10 % 10);
    out[1] = char('0' + value % 10);
}

}  // namespace

TagKey TagKey::fromNumber(uint32_t number) {
    TagKey key;
    putDecimal(number, key.text);
    return key;
}

std::optional<TagKey> TagKey::fromText(std::string_view text) {
    // The length limit also keeps the sum below far inside 64 bits; "0" passes, "007" does not.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + uint64_t(c - '0');
    }
    // Ten digits can still be too large: 4294967296 is refused here instead of wrapping to key
    // "0".
    if (value > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    return fromNumber(uint32_t(value));
}

uint32_t TagKey::number() const {
    uint32_t value = 0;
    for (const char* p = text; *p != '\0' && p < text + sizeof text; ++p) {
        value = value * 10 + uint32_t(*p - '0');
    }
    return value;
}

TimeText TimeText::fromClock(int hour, int minute, int second) {
    TimeText t;
    putTwoDigits(hour, t.text);
    // Offsets 3 and 6 skip the colons, which stay from the default "00:00:00".
    putTwoDigits(minute, t.text + 3);
    putTwoDigits(second, t.text + 6);
    return t;
}

TimeText TimeText::fromSecondOfDay(uint32_t second) {
    // 3661 gives 1, 61 % 60 = 1 and 1: "01:01:01".
    return fromClock(int(second / 3600), int(second / 60 % 60), int(second % 60));
}

TagTexts makeTexts(const TagReport& report, const TimeText& now) {
    TagTexts texts = makeValueTexts(report, now);
    texts.key = TagKey::fromNumber(report.tagNumber);
    return texts;
}

ValueTexts ValueTexts::of(uint8_t type, uint8_t a, uint8_t b) {
    ValueTexts texts;
    if (type == 1) {
        // "%d.%02d": value B always shows at least two digits (25 and 5 give 25.05).
        int n = putDecimal(a, texts.temperature);
        texts.temperature[n++] = '.';
        if (b < 10) {
            texts.temperature[n++] = '0';
        }
        n += putDecimal(b, texts.temperature + n);
        texts.temperature[n] = '\0';
    } else if (type == 2) {
        // The digits overwrite the "-", and the returned count places the terminator: 255 fills
        // all four bytes.
        texts.address[putDecimal(a, texts.address)] = '\0';
        texts.fieldStrength[putDecimal(b, texts.fieldStrength)] = '\0';
    }
    return texts;
}

TagTexts makeValueTexts(const TagReport& report, const TimeText& now) {
    TagTexts texts;
    texts.tagNumber = report.tagNumber;
    texts.lastReadTime = now;
    texts.reportType = report.reportType;
    texts.valueA = report.valueA;
    texts.valueB = report.valueB;
    const ValueTexts values = ValueTexts::of(report.reportType, report.valueA, report.valueB);
    std::memcpy(texts.temperature, values.temperature, sizeof texts.temperature);
    std::memcpy(texts.address, values.address, sizeof texts.address);
    std::memcpy(texts.fieldStrength, values.fieldStrength, sizeof texts.fieldStrength);
    return texts;
}
