/*
 * Turns the reader's clock and stored-record bytes into values and text, and page input into bytes
 * to send. A batch reply goes through parseBatch, which cuts it into records; their time stays raw
 * until timeText decodes it. For setting the clock, checkClock must accept the input before
 * clockBytes encodes it, since the encoder reports no errors. The functions share no state.
 */
#include "reading/StoredRecords.h"

#include <climits>

#include "connection/SessionCalls.h"
#include "foundation/TextIds.h"

namespace stored {

// Two decimal digits, one per nibble: 59 gives 0x59. Negative values give 0, and hundreds are
// dropped.
uint8_t toBcd(int value) {
    const int v = value < 0 ? 0 : value % 100;
    return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

// Never fails on nibbles above 9: 0x59 gives 59, 0x5A only its high digit 5, and 0xA5 gives 0.
int fromBcd(uint8_t byte) {
    const int high = byte >> 4;
    const int low = byte & 0x0F;
    if (high > 9) {
        return 0;
    }
    if (low > 9) {
        return high;
    }
    return high * 10 + low;
}

// 1 is Sunday, 7 Saturday. For 2024-01-01, y is 2023, doy 306 and doe 8706, so days is 19723 and
// the result 2, a Monday.
int dayOfWeek(int year, int month, int day) {
    // Days since 1970-01-01 by the civil-days formula.
    const int y = month <= 2 ? year - 1 : year;
    // Division truncates toward zero, so negative years are shifted first to round down.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Counting months from March puts the leap day at the end of the counted year, so no month
    // offset depends on it.
    const int mp = (month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468;  // 1970-01-01 = 0
    // 1970-01-01 was a Thursday (5 in 1 = Sunday counting).
    const long long w = ((days % 7) + 7 + 4) % 7;  // 0 = Sunday
    return static_cast<int>(w) + 1;
}

ReaderClock ReaderClock::fromBytes(const uint8_t* bytes) {
    ReaderClock c;
    c.seconds = fromBcd(bytes[0]);
    c.minutes = fromBcd(bytes[1]);
    c.hours = fromBcd(bytes[2]);
    c.dayOfWeek = fromBcd(bytes[3]);
    c.day = fromBcd(bytes[4]);
    c.month = fromBcd(bytes[5]);
    c.year = 2000 + fromBcd(bytes[6]);
    return c;
}

ClockBytes ReaderClock::toBytes() const {
    return {toBcd(seconds), toBcd(minutes), toBcd(hours),      toBcd(dayOfWeek),
            toBcd(day),     toBcd(month),   toBcd(year - 2000)};
}

bool ReaderClock::hasCalendarDate() const {
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

QString ReaderClock::text() const {
    return QString::asprintf("%d-%02d-%02d %02d:%02d:%02d", year, month, day, hours, minutes,
                             seconds);
}

// An empty box counts as 0; nothing is returned only for text that is refused.
std::optional<int> clockField(const QString& text, int max) {
    if (text.isEmpty()) {
        return 0;
    }
    // The boxes take two characters: a pasted or scripted "000" is no time of day.
    if (text.size() > kClockFieldChars) {
        return std::nullopt;
    }
    return orvel::decimalInRange(text, 0, max);
}

// Gives the text id of the first refused field, or nothing when all pass.
std::optional<int> checkClock(const ClockInput& input) {
    if (input.year < 2000 || input.year > 2099) {
        return IDS_YEAR_RANGE;
    }
    if (!clockField(input.hours, kMaxHours)) {
        return IDS_HOUR_RANGE;
    }
    if (!clockField(input.minutes, kMaxMinutes)) {
        return IDS_MINUTE_RANGE;
    }
    if (!clockField(input.seconds, kMaxSeconds)) {
        return IDS_SECOND_RANGE;
    }
    return std::nullopt;
}

ClockInput clockInputAt(const QDateTime& at) {
    ClockInput input;
    input.year = at.date().year();
    input.month = at.date().month();
    input.day = at.date().day();
    input.hours = QString::number(at.time().hour());
    input.minutes = QString::number(at.time().minute());
    input.seconds = QString::number(at.time().second());
    return input;
}

// A field that does not parse silently becomes 0 here.
ClockBytes clockBytes(const ClockInput& input) {
    ReaderClock c;
    c.year = input.year;
    c.month = input.month;
    c.day = input.day;
    c.dayOfWeek = dayOfWeek(input.year, input.month, input.day);
    c.hours = clockField(input.hours, kMaxHours).value_or(0);
    c.minutes = clockField(input.minutes, kMaxMinutes).value_or(0);
    c.seconds = clockField(input.seconds, kMaxSeconds).value_or(0);
    return c.toBytes();
}

StoredRecord StoredRecord::fromBytes(const uint8_t* bytes) {
    StoredRecord r;
    r.tagNumber = recordCount(bytes);
    for (size_t i = 0; i < r.time.size(); ++i) {
        r.time[i] = bytes[4 + i];
    }
    return r;
}

QString StoredRecord::key() const {
    return QString::number(tagNumber);
}

QString StoredRecord::timeText() const {
    return ReaderClock::fromBytes(time.data()).text();
}

// A count byte, then that many fixed-size records. A count of 0 gives an empty list, unlike the
// nothing of a malformed reply; bytes past the last record are ignored.
std::optional<std::vector<StoredRecord>> parseBatch(const uint8_t* bytes, int length) {
    if (length < 1) {
        return std::nullopt;
    }
    const int n = bytes[0];
    if (n > kMaxBatchRecords || length < 1 + n * kRecordBytes) {
        return std::nullopt;
    }
    std::vector<StoredRecord> records;
    records.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        records.push_back(StoredRecord::fromBytes(bytes + 1 + i * kRecordBytes));
    }
    return records;
}

// Big-endian: 00 00 01 02 gives 258. Widening before the shift keeps a high first byte out of
// int's sign bit.
uint32_t recordCount(const uint8_t* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
           uint32_t(bytes[3]);
}

// Nothing means not a number; an oversized number becomes INT_MAX, so checkFilterTime refuses it
// as out of range instead.
std::optional<int> parseFilterTime(const QString& text) {
    if (!orvel::isDecimalText(text)) {
        return std::nullopt;
    }
    // Digits past any range stay past it.
    return orvel::decimalInRange(text, 0, INT_MAX).value_or(INT_MAX);
}

std::optional<int> checkFilterTime(int value) {
    if (value < 1 || value > 255) {
        return IDS_FILTER_TIME_RANGE;
    }
    return std::nullopt;
}

}  // namespace stored
