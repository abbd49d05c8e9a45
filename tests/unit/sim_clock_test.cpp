// The emulated reader's BCD clock arithmetic.
#include <gtest/gtest.h>

#include "sim/ReaderClock.h"

using orvel::sim::ClockBytes;

namespace {

// Each hex digit of a BCD byte holds one decimal digit, so 59 is stored as 0x59, not 0x3B. The
// pairs run in both directions to show that toBcd and fromBcd undo each other.
TEST(SimClock, BcdConversions) {
    const struct {
        int value;
        uint8_t bcd;
    } cases[] = {{0, 0x00}, {9, 0x09}, {10, 0x10}, {59, 0x59}, {60, 0x60}, {99, 0x99}};
    for (const auto& c : cases) {
        EXPECT_EQ(orvel::sim::toBcd(c.value), c.bcd) << c.value;
        EXPECT_EQ(orvel::sim::fromBcd(c.bcd), c.value) << c.value;
    }
    // The result converts to false when a digit is above 9. 0x1A breaks the low digit and 0xA1 the
    // high one, so dropping either check shows up here.
    EXPECT_FALSE(orvel::sim::fromBcd(0x1A));
    EXPECT_FALSE(orvel::sim::fromBcd(0xA1));
}

// The bytes run second, minute, hour, weekday, day, month, two-digit year.
TEST(SimClock, BytesOfKnownDates) {
    const struct {
        int year, month, day, hour, minute, second;
        ClockBytes bytes;
    } cases[] = {
        // 2012-04-26 was a Thursday (weekday 5 with 1 = Sunday).
        {2012, 4, 26, 8, 2, 56, {0x56, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12}},
        {2000, 1, 1, 0, 0, 0, {0x00, 0x00, 0x00, 0x07, 0x01, 0x01, 0x00}},  // Saturday
        {2024, 2, 29, 23, 59, 59, {0x59, 0x59, 0x23, 0x05, 0x29, 0x02, 0x24}},
        {2026, 12, 20, 12, 0, 0, {0x00, 0x00, 0x12, 0x01, 0x20, 0x12, 0x26}},  // Sunday
    };
    for (const auto& c : cases) {
        // The time of day is added to whole days: 08:02:56 gives 28800 + 120 + 56 = 28976 seconds.
        const int64_t seconds = orvel::sim::daysFromCivil(c.year, c.month, c.day) * 86400 +
                                c.hour * 3600 + c.minute * 60 + c.second;
        EXPECT_EQ(orvel::sim::clockBytesAt(seconds), c.bytes) << c.year << "-" << c.month;
        // The way back ignores the century, so year byte 0x00 has to read as 2000 for the sums to
        // agree.
        EXPECT_EQ(orvel::sim::civilSecondsOf(c.bytes), seconds);
    }
}

TEST(SimClock, RefusesBytesOutOfRange) {
    const ClockBytes good = {0x56, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12};
    // The unchanged bytes must pass first, otherwise the refusals below would prove nothing about
    // the altered byte.
    ASSERT_TRUE(orvel::sim::civilSecondsOf(good));
    const struct {
        size_t index;
        uint8_t value;
    } bad[] = {{0, 0x60}, {0, 0x61}, {1, 0x60}, {1, 0x61}, {2, 0x24}, {3, 0x00},
               {3, 0x08}, {4, 0x00}, {4, 0x32}, {5, 0x00}, {5, 0x13}, {6, 0x9A}};
    for (const auto& b : bad) {
        // A fresh copy keeps each case to one wrong byte.
        ClockBytes bytes = good;
        bytes[b.index] = b.value;
        EXPECT_FALSE(orvel::sim::civilSecondsOf(bytes)) << b.index << " " << int(b.value);
    }
    // Days that do not exist in their month; the last day that does.
    const struct {
        uint8_t day, month, year;
        bool exists;
    } dates[] = {{0x31, 0x02, 0x26, false}, {0x30, 0x02, 0x24, false}, {0x29, 0x02, 0x25, false},
                 {0x29, 0x02, 0x24, true},  {0x29, 0x02, 0x00, true},  {0x31, 0x04, 0x26, false},
                 {0x30, 0x04, 0x26, true},  {0x31, 0x12, 0x99, true}};
    for (const auto& d : dates) {
        // The weekday byte stays 5 for all these dates. 2000-02-29 was a Tuesday and is still
        // accepted, so the weekday is checked for range but not against the date.
        ClockBytes bytes = good;
        bytes[4] = d.day;
        bytes[5] = d.month;
        bytes[6] = d.year;
        EXPECT_EQ(orvel::sim::civilSecondsOf(bytes).has_value(), d.exists)
            << std::hex << int(d.day) << "." << int(d.month) << "." << int(d.year);
    }
}

TEST(SimClock, SetMovesTheClockAndItKeepsRunning) {
    orvel::sim::ReaderClock clock;
    ASSERT_TRUE(clock.set({0x00, 0x00, 0x10, 0x01, 0x01, 0x06, 0x30}));
    const ClockBytes now = clock.now();
    // The seconds are taken from the reading itself because the clock may have ticked since set.
    // Weekday 1 was sent and 7 comes back, so it is worked out from the date.
    EXPECT_EQ(ClockBytes({now[0], 0x00, 0x10, 0x07, 0x01, 0x06, 0x30}), now);  // 2030-06-01 Sat
    EXPECT_FALSE(clock.set({0x00, 0x00, 0x25, 0x01, 0x01, 0x06, 0x30}));
}

}  // namespace
