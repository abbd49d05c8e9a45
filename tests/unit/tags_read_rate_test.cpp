// The read-rate meter fed at the page's tick: rates over the last second, one point a second for
// ten minutes, seconds in which nothing was read, a cleared list, reconnections.
#include <gtest/gtest.h>

#include <cstdint>

#include "reading/ReadRateMeter.h"

namespace {

// Feeds the meter every tickMs from fromMs to toMs (exclusive), at the given rates.
struct Feeder {
    ReadRateMeter& meter;
    uint64_t reports = 0;
    uint64_t tags = 0;
    void run(int64_t fromMs, int64_t toMs, int tickMs, uint64_t reportsPerTick,
             uint64_t tagsPerTick) {
        for (int64_t t = fromMs; t < toMs; t += tickMs) {
            reports += reportsPerTick;
            tags += tagsPerTick;
            meter.sample(t, reports, tags);
        }
    }
};

TEST(ReadRateMeter, RatesOverTheLastSecondAndOnePointASecond) {
    ReadRateMeter meter;
    Feeder feed{meter};
    EXPECT_EQ(meter.reportsPerSecond(), 0.0);
    // 50 ms ticks: 60 reports and 1 new tag a tick = 1200 reports/s, 20 new tags/s.
    feed.run(10'000, 13'000, 50, 60, 1);
    EXPECT_NEAR(meter.reportsPerSecond(), 1200.0, 1e-9);
    EXPECT_NEAR(meter.newTagsPerSecond(), 20.0, 1e-9);
    // Seconds 10 and 11 have ended (12 is still open).
    ASSERT_EQ(meter.series().size(), 2u);
    for (const auto& p : meter.series()) {
        EXPECT_EQ(p.reports, 1200u) << p.second;
        EXPECT_EQ(p.newTags, 20u) << p.second;
    }
    EXPECT_EQ(meter.series().front().second, 10);
    EXPECT_EQ(meter.series().back().second, 11);
}

TEST(ReadRateMeter, SecondsWithoutSamplesCountNothingAndTheRateFollows) {
    ReadRateMeter meter;
    Feeder feed{meter};
    feed.run(0, 2'000, 100, 10, 0);
    // Reading stopped for five seconds, then goes on at half the rate.
    feed.run(7'000, 10'000, 100, 5, 0);
    EXPECT_NEAR(meter.reportsPerSecond(), 50.0, 1e-9);
    const auto& s = meter.series();
    ASSERT_EQ(s.size(), 9u);  // seconds 0..8
    const uint64_t want[] = {100, 100, 0, 0, 0, 0, 0, 50, 50};
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(s[i].second, static_cast<int64_t>(i));
        // The sample that opens a second ends the last one: second 1 ends with the first
        // sample of second 7, which carries one tick's 5.
        EXPECT_EQ(s[i].reports, i == 1 ? 95u : want[i]) << i;
    }
}

TEST(ReadRateMeter, ACountThatFallsWasClearedAndCountsOnFromItsNewValue) {
    ReadRateMeter meter;
    meter.sample(0, 1000, 500);
    meter.sample(500, 2000, 600);
    meter.sample(1000, 30, 3);  // "清读卡记录": the counters start again
    meter.sample(1500, 130, 8);
    meter.sample(2000, 230, 13);
    // The first sample is where counting starts; the sample that opens second 1 (30 after the
    // clear) ends second 0.
    ASSERT_EQ(meter.series().size(), 2u);
    EXPECT_EQ(meter.series()[0].reports, 1000u + 30u);
    EXPECT_EQ(meter.series()[0].newTags, 100u + 3u);
    EXPECT_EQ(meter.series()[1].reports, 200u);
    EXPECT_EQ(meter.series()[1].newTags, 10u);
    EXPECT_NEAR(meter.reportsPerSecond(), 200.0, 1e-9);
}

TEST(ReadRateMeter, KeepsTenMinutesAndTheReconnectionsWithinThem) {
    ReadRateMeter meter;
    Feeder feed{meter};
    feed.run(0, 100'000, 250, 1, 0);
    meter.markReconnection(50'000);
    meter.markReconnection(99'000);
    feed.run(100'000, 700'000, 1000, 4, 1);
    EXPECT_EQ(meter.series().size(), static_cast<size_t>(ReadRateMeter::kSeriesSeconds));
    // The last sample, at 699 s, opened second 699: seconds 99..698 have ended.
    EXPECT_EQ(meter.series().front().second, 698 - ReadRateMeter::kSeriesSeconds + 1);
    ASSERT_EQ(meter.reconnections().size(), 1u);
    EXPECT_EQ(meter.reconnections().front(), 99'000);
    // A gap longer than the whole span leaves only zeros after the last second read.
    feed.run(2'000'000, 2'000'001, 1000, 1, 0);
    EXPECT_EQ(meter.series().size(), static_cast<size_t>(ReadRateMeter::kSeriesSeconds));
    EXPECT_EQ(meter.series().back().second, 1'999);
    EXPECT_EQ(meter.series().back().reports, 0u);
    EXPECT_TRUE(meter.reconnections().empty());
}

TEST(ReadRateMeter, TheVersionChangesOnlyWithANewSecondOrReconnection) {
    ReadRateMeter meter;
    meter.sample(0, 1, 1);
    const uint64_t v0 = meter.version();
    meter.sample(400, 5, 1);
    meter.sample(900, 9, 2);
    EXPECT_EQ(meter.version(), v0);
    meter.sample(1000, 10, 2);
    const uint64_t v1 = meter.version();
    EXPECT_NE(v1, v0);
    meter.markReconnection(1100);
    EXPECT_NE(meter.version(), v1);
    const uint64_t v2 = meter.version();
    meter.reset();
    EXPECT_NE(meter.version(), v2);
    EXPECT_TRUE(meter.series().empty());
    EXPECT_TRUE(meter.reconnections().empty());
    EXPECT_EQ(meter.reportsPerSecond(), 0.0);
}

}  // namespace
