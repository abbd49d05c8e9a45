// The reader's clock and its stored reads without any window: the BCD clock bytes, the checks
// of a clock to set with their messages, stored records and batches as the reader returns them,
// and their texts. The command-line tool uses the same functions.
#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace stored {

// The reader's clock bytes: seconds, minutes, hours, day of week (1 = Sunday), day, month,
// year - 2000, each BCD.
using ClockBytes = std::array<uint8_t, 7>;

// A value 0..99 as BCD (its decimal digits read as hexadecimal).
uint8_t toBcd(int value);
// A BCD byte as a number: its two hexadecimal digits read as decimal, up to the first digit that
// is not decimal (0x1A gives 1, 0xA1 gives 0).
int fromBcd(uint8_t byte);

// Day of the week of a date, 1 = Sunday .. 7 = Saturday.
int dayOfWeek(int year, int month, int day);

struct ReaderClock {
    int year = 2000;  // four digits
    int month = 1;
    int day = 1;
    int dayOfWeek = 1;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;

    static ReaderClock fromBytes(const uint8_t* bytes);
    ClockBytes toBytes() const;
    // Month 1..12 and day 1..31 (what the date picker takes).
    bool hasCalendarDate() const;
    // "%d-%02d-%02d %02d:%02d:%02d"
    QString text() const;
};

// A clock to set from the date picker and the three edits: each edit's whole text decimal digits
// (empty text 0; "ab", "+5" or " 5" are no number). The first failing check gives its message's
// text number: year 2000..2099, hours 0..23, minutes and seconds 0..59 (a reader's clock keeps
// no 60th minute or second and refuses one).
struct ClockInput {
    int year = 2000;
    int month = 1;
    int day = 1;
    QString hours;
    QString minutes;
    QString seconds;
};
inline constexpr int kMaxHours = 23;
inline constexpr int kClockFieldChars = 2;  // the clock boxes' length
inline constexpr int kMaxMinutes = 59;
inline constexpr int kMaxSeconds = 59;
std::optional<int> checkClock(const ClockInput& input);
// One edit's value under those rules, nullopt when it breaks them.
std::optional<int> clockField(const QString& text, int max);
// The bytes of a checked input, with the day of the week of its date.
ClockBytes clockBytes(const ClockInput& input);
// The input that sets a moment: its date, and its time of day as the three edits would hold it.
ClockInput clockInputAt(const QDateTime& at);

inline constexpr int kRecordBytes = 11;
inline constexpr int kMaxBatchRecords = 20;
inline constexpr int kBatchBufferBytes = 255;
inline constexpr int kCountBufferBytes = 7;
inline constexpr int kClockBufferBytes = 200;
// A clock reply must hold all seven clock bytes, a count reply its four.
inline constexpr int kClockReplyBytes = 7;
inline constexpr int kCountReplyBytes = 4;

// One stored read: tag number (bytes 0..3, most significant first) and the time of the read in
// the clock layout.
struct StoredRecord {
    uint32_t tagNumber = 0;
    ClockBytes time{};

    static StoredRecord fromBytes(const uint8_t* bytes);
    QString key() const;       // "%u"
    QString timeText() const;  // "%d-%02d-%02d %02d:%02d:%02d"; the day of the week is not used

    bool operator==(const StoredRecord&) const = default;
};

// A batch as the reader returned it: byte 0 the number n of records, then n records. nullopt for
// a malformed batch: n above 20, or fewer bytes than n records need (length = the reply's length
// byte).
std::optional<std::vector<StoredRecord>> parseBatch(const uint8_t* bytes, int length);

// The record count: bytes 0..3, most significant first.
uint32_t recordCount(const uint8_t* bytes);

// Filter time of the tag filter: decimal digits only, no sign or blank (else "请输入一个整数。"),
// in 1..255 (else "标签过滤时间范围为1~255").
std::optional<int> parseFilterTime(const QString& text);
std::optional<int> checkFilterTime(int value);

// Parameter numbers and the flash-cache place in the parameter table.
inline constexpr uint8_t kTagFilterParam = 2;
inline constexpr uint8_t kFilterTimeParam = 3;
inline constexpr uint8_t kFlashCacheAddress = 0xF9;
inline constexpr int kFlashCacheSetBytes = 8;

}  // namespace stored
