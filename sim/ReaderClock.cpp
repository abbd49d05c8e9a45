/*
 * Converts between civil seconds and BCD clock bytes, and keeps the reader's time as a distance
 * from host time. set() turns valid bytes into seconds and stores how far they lie from local
 * time; now() adds that distance back and formats the sum, so no timer is needed. Both directions
 * use one day count from 1970-01-01 with no time zone in it.
 */
#include "sim/ReaderClock.h"

#include <ctime>

namespace orvel::sim {

uint8_t toBcd(int value) {
    // Negative values become 0 and large ones keep their last two digits: 59 gives 0x59, 123 gives
    // 0x23.
    const int v = value < 0 ? 0 : value % 100;
    return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

std::optional<int> fromBcd(uint8_t byte) {
    const int hi = byte >> 4;
    const int lo = byte & 0x0F;
    if (hi > 9 || lo > 9) {
        return std::nullopt;
    }
    return hi * 10 + lo;
}

int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Carry months beyond 1..12 into the year first; days carry by plain arithmetic.
    year += (month - 1) >= 0 ? (month - 1) / 12 : -((12 - month) / 12);
    month = ((month - 1) % 12 + 12) % 12 + 1;
    // Years start in March here, which puts the leap day last. 1970-01-01 is then day 306 of 1969
    // and day 135080 of era 4: 4 * 146097 + 135080 - 719468 = 0.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

namespace {

struct Civil {
    int64_t year;
    int month;
    int day;
};

Civil civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the era's leap days so far, so that dividing by 365 gives the right year near its
    // end too.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {y + (m <= 2), m, d};
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

int64_t localCivilSeconds() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return daysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) * 86400 + tm.tm_hour * 3600 +
           tm.tm_min * 60 + tm.tm_sec;
}

ClockBytes clockBytesAt(int64_t civilSeconds) {
    // Rounding down keeps the seconds in 0..86399 before 1970 as well: -1 is day -1, second 86399,
    // or 23:59:59.
    const int64_t days = floorDiv(civilSeconds, 86400);
    const int64_t secs = civilSeconds - days * 86400;
    const Civil c = civilFromDays(days);
    const int weekday = static_cast<int>(((days % 7) + 11) % 7);  // 0 = Sunday; 1970-01-01 Thu
    return {toBcd(static_cast<int>(secs % 60)),
            toBcd(static_cast<int>(secs / 60 % 60)),
            toBcd(static_cast<int>(secs / 3600)),
            toBcd(weekday + 1),
            toBcd(c.day),
            toBcd(c.month),
            toBcd(static_cast<int>(c.year - 2000))};
}

std::optional<int64_t> civilSecondsOf(const ClockBytes& bytes) {
    static constexpr int kMin[7] = {0, 0, 0, 1, 1, 1, 0};
    static constexpr int kMax[7] = {59, 59, 23, 7, 31, 12, 99};
    int v[7];
    for (int i = 0; i < 7; ++i) {
        const auto value = fromBcd(bytes[static_cast<size_t>(i)]);
        // Must come before the day test, which uses the month as an array index.
        if (!value || *value < kMin[i] || *value > kMax[i]) {
            return std::nullopt;
        }
        v[i] = *value;
    }
    // The day must exist in its month: no 31 February, 29 February only in leap years.
    if (v[4] > daysInMonth(2000 + v[6], v[5])) {
        return std::nullopt;
    }
    return daysFromCivil(2000 + v[6], v[5], v[4]) * 86400 + v[2] * 3600 + v[1] * 60 + v[0];
}

ClockBytes ReaderClock::now() const {
    return clockBytesAt(localCivilSeconds() + m_offset);
}

bool ReaderClock::set(const ClockBytes& bytes) {
    const auto seconds = civilSecondsOf(bytes);
    // Refused bytes leave the old offset, and so the running time, as it was.
    if (!seconds) {
        return false;
    }
    m_offset = *seconds - localCivilSeconds();
    return true;
}

}  // namespace orvel::sim
