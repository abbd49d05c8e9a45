// One decoded tag report of the read loop, and the texts that the tag tables keep for it. The
// texts live in small fixed buffers so that filing a report for a known tag never allocates.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include <QString>

// The out-values of one report call, in the order of the call's parameters after the handle.
struct TagReport {
    uint8_t reportType = 0xFF;  // 1: temperature, 2: address and field strength, else identity
    uint32_t tagNumber = 0;
    uint8_t status = 0;  // not used
    uint8_t valueA = 0;  // type 1: whole degrees; type 2: address
    uint8_t valueB = 0;  // type 1: hundredths of a degree; type 2: field strength
};

// The key of both tag tables: the tag number as unsigned decimal text. The text is zero padded,
// so comparing the whole array byte by byte orders keys exactly like their texts ("10" < "9").
struct TagKey {
    char text[12] = {};  // at most ten digits; the rest is zero

    static TagKey fromNumber(uint32_t number);
    // Only the canonical text of a 32-bit number ("%u": digits, no leading zero) is a key.
    static std::optional<TagKey> fromText(std::string_view text);

    // A number that orders like the key of number byte-wise ("10" before "9"), in 38 bits: the
    // number scaled to ten digits, then its digit count, so that a text comes right before the
    // longer texts it begins. Sorting these is sorting keys without reading them.
    static uint64_t orderOf(uint32_t number) {
        static constexpr uint64_t kScale[] = {
            0, 1000000000, 100000000, 10000000, 1000000, 100000, 10000, 1000, 100, 10, 1};
        const int digits = 1 + int(number >= 10) + int(number >= 100) + int(number >= 1000) +
                           int(number >= 10000) + int(number >= 100000) + int(number >= 1000000) +
                           int(number >= 10000000) + int(number >= 100000000) +
                           int(number >= 1000000000);
        return (number * kScale[digits]) << 4 | uint64_t(digits);
    }

    // The same order from the text, without reading the number: each of the ten places as a
    // 4-bit digit + 1 (0 past the end), 40 bits in all, so that a text comes before the longer
    // texts it begins. Sorting these is sorting keys.
    uint64_t order() const {
        uint64_t v = 0;
        for (int i = 0; i < 10; ++i) {
            const auto c = uint8_t(text[i]);
            v = v << 4 | uint64_t(c == 0 ? 0 : c - '0' + 1);
        }
        return v;
    }

    std::string_view view() const { return std::string_view(text, std::strlen(text)); }
    QString toString() const { return QString::fromLatin1(text); }
    uint32_t number() const;

    friend bool operator<(const TagKey& a, const TagKey& b) {
        // Byte-wise order as two big-endian words: the comparison runs for every tree level.
        const uint64_t a0 = high(a), b0 = high(b);
        return a0 != b0 ? a0 < b0 : low(a) < low(b);
    }
    friend bool operator==(const TagKey& a, const TagKey& b) {
        return std::memcmp(a.text, b.text, sizeof a.text) == 0;
    }

private:
    static uint64_t high(const TagKey& k) {
        uint64_t v;
        std::memcpy(&v, k.text, 8);
        if constexpr (std::endian::native == std::endian::little) {
            v = __builtin_bswap64(v);
        }
        return v;
    }
    static uint32_t low(const TagKey& k) {
        uint32_t v;
        std::memcpy(&v, k.text + 8, 4);
        if constexpr (std::endian::native == std::endian::little) {
            v = __builtin_bswap32(v);
        }
        return v;
    }
};

// A read count. 64 bits, so that it never wraps in use (2^31 reads take minutes at full rate),
// kept as two 32-bit words so that the rows holding one keep 4-byte alignment and their size.
class ReadCount {
public:
    constexpr ReadCount(int64_t value = 0)
        : m_low(uint32_t(uint64_t(value))), m_high(uint32_t(uint64_t(value) >> 32)) {}
    constexpr operator int64_t() const { return int64_t(uint64_t(m_high) << 32 | m_low); }
    ReadCount& operator++() {
        m_high += uint32_t(++m_low == 0);
        return *this;
    }
    ReadCount& operator+=(int64_t n) { return *this = ReadCount(int64_t(*this) + n); }

private:
    uint32_t m_low;
    uint32_t m_high;
};

// "%H:%M:%S", always eight characters.
struct TimeText {
    char text[9] = "00:00:00";

    static TimeText fromClock(int hour, int minute, int second);
    // The same time as seconds since midnight, and back: four bytes instead of nine.
    static TimeText fromSecondOfDay(uint32_t second);
    uint32_t secondOfDay() const {
        const auto digit = [this](int i) { return uint32_t(text[i] - '0'); };
        return (digit(0) * 10 + digit(1)) * 3600 + (digit(3) * 10 + digit(4)) * 60 + digit(6) * 10 +
               digit(7);
    }
    std::string_view view() const { return std::string_view(text, 8); }
};

// The value texts of a report of type with values a and b. "-" stands for a value the report does
// not carry.
struct ValueTexts {
    char temperature[8] = "-";    // "%d.%02d" of value A, value B: up to "255.255"
    char address[4] = "-";        // "%d" of value A
    char fieldStrength[4] = "-";  // "%d" of value B

    static ValueTexts of(uint8_t type, uint8_t a, uint8_t b);
};

// Everything filed for one report. "-" stands for a value the report does not carry.
struct TagTexts {
    TagKey key;
    uint32_t tagNumber = 0;       // the number the key stands for
    char temperature[8] = "-";    // "%d.%02d" of value A, value B: up to "255.255"
    char address[4] = "-";        // "%d" of value A
    char fieldStrength[4] = "-";  // "%d" of value B
    TimeText lastReadTime;
    uint8_t reportType = 0xFF;
    uint8_t valueA = 0;  // the values the texts were made of
    uint8_t valueB = 0;
};

TagTexts makeTexts(const TagReport& report, const TimeText& now);
// The same without the key's text (left empty): all a known key's row takes.
TagTexts makeValueTexts(const TagReport& report, const TimeText& now);
