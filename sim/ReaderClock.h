// The reader's real-time clock: 7 BCD bytes (seconds, minutes, hours, weekday 1 = Sunday, day,
// month, year - 2000), kept as an offset from the host's local time so that it keeps running.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace orvel::sim {

using ClockBytes = std::array<uint8_t, 7>;

uint8_t toBcd(int value);                  // 0..99
std::optional<int> fromBcd(uint8_t byte);  // nullopt when a nibble is above 9

// Days since 1970-01-01 of a proleptic Gregorian date (months and days out of range carry over).
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day);

// Seconds since 1970-01-01 00:00:00 of the host's local wall-clock time.
int64_t localCivilSeconds();

// The BCD bytes of a civil time given as seconds since 1970-01-01 00:00:00.
ClockBytes clockBytesAt(int64_t civilSeconds);

// Parses and checks BCD clock bytes (s, min 0..59, h 0..23, weekday 1..7, day 1 to the days of
// its month, month 1..12, year 0..99 for 2000..2099); the weekday byte is checked but the date
// decides the weekday.
std::optional<int64_t> civilSecondsOf(const ClockBytes& bytes);

class ReaderClock {
public:
    ClockBytes now() const;
    bool set(const ClockBytes& bytes);  // false when a byte is not valid

private:
    int64_t m_offset = 0;  // reader time minus local time, seconds
};

}  // namespace orvel::sim
