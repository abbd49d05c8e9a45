// The emulated flash store as filled at start (--stored-records) and from the in-process API,
// read back over the wire in batches of 20.
#include <gtest/gtest.h>

#include "core/SimWireClient.h"
#include "sim/Emulator.h"
#include "sim/ReaderClock.h"
#include "sim/StoredReads.h"

namespace {

using orvel::protocol::Command;
using orvel::protocol::Status;
using orvel::sim::Emulator;
using orvel::sim::EmulatorOptions;
using orvel::sim::StoredRead;
using orvel::testing::SimWireClient;

// Fills the emulated store in two ways, by the stored count in the options and by storeRecords(),
// then checks it in process or over TCP. The options built here differ only in model and start
// fill; port 0 takes a free TCP port and UDP stays off. Only the test that reads over the wire
// calls start(), so the other tests rely on the fill being done once the emulator is constructed.
EmulatorOptions options(const std::string& model, int stored) {
    EmulatorOptions o;
    o.model = model;
    o.tcpPort = 0;
    o.udpPort = -1;
    o.tags = 3;
    o.storedRecords = stored;
    return o;
}

// Most significant byte first; at + 3 must lie inside v.
uint32_t u32(const std::vector<uint8_t>& v, size_t at) {
    return (uint32_t(v[at]) << 24) | (uint32_t(v[at + 1]) << 16) | (uint32_t(v[at + 2]) << 8) |
           v[at + 3];
}

TEST(SimStoredReads, MadeReadsCycleTheTagsOneSecondApart) {
    // Whole days times 86400, plus 28976 seconds for 08:02:56.
    const int64_t end = orvel::sim::daysFromCivil(2012, 4, 26) * 86400 + 8 * 3600 + 2 * 60 + 56;
    const auto reads = orvel::sim::makeStoredReads({7, 9}, 3, end);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].tagNumber, 7u);
    EXPECT_EQ(reads[1].tagNumber, 9u);
    EXPECT_EQ(reads[2].tagNumber, 7u);
    // 2012-04-26 (a Thursday) 08:02:56 for the last one, two seconds earlier for the first.
    EXPECT_EQ(reads[2].time, (std::array<uint8_t, 7>{0x56, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12}));
    // BCD in the order second, minute, hour, weekday, day, month, year. Thursday is 5 because
    // Sunday counts as 1.
    EXPECT_EQ(reads[0].time, (std::array<uint8_t, 7>{0x54, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12}));
    // With no tags to cycle through, the second read is numbered 2.
    EXPECT_EQ(orvel::sim::makeStoredReads({}, 2, end)[1].tagNumber, 2u);
    EXPECT_TRUE(orvel::sim::makeStoredReads({1}, 0, end).empty());
}

TEST(SimStoredReads, StartFillExistsOnlyOnModelsWithStoredRecords) {
    Emulator with(options("Q730BG", 45));
    Emulator without(options("Q730B ", 45));
    EXPECT_EQ(with.storedRecordCount(), 45u);
    EXPECT_EQ(without.storedRecordCount(), 0u);
    const auto tags = with.tagNumbers();
    const auto stored = with.storedRecords();
    ASSERT_EQ(stored.size(), 45u);
    // 45 reads over 3 tags wrap around 15 times; read 44, for example, has tags[2].
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].tagNumber, tags[i % tags.size()]) << i;
    }
}

TEST(SimStoredReads, StoredReadsComeBackInBatchesOfTwenty) {
    Emulator emulator(options("Q730AG", 0));
    std::vector<StoredRead> reads;
    // Consecutive numbers from 1000 to 1042 make a lost, repeated or swapped read visible.
    for (uint32_t i = 0; i < 43; ++i) {
        reads.push_back({1000 + i, {0x56, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12}});
    }
    emulator.storeRecords(reads);
    ASSERT_TRUE(emulator.start());
    auto client = SimWireClient::connectTcp(emulator.tcpPort());
    ASSERT_TRUE(client);
    const auto count = client->call(Command::FlashTotalCountQuery);
    ASSERT_TRUE(count && count->status == uint8_t(Status::Ok));
    EXPECT_EQ(u32(count->payload, 0), 43u);

    std::vector<uint32_t> seen;
    uint8_t cont = 0;
    for (int batch = 0; batch < 10; ++batch) {  // 3 batches and the empty one are enough
        const auto reply = client->call(Command::FlashDataQuery, {cont});
        ASSERT_TRUE(reply && reply->status == uint8_t(Status::Ok));
        const auto& p = reply->payload;
        ASSERT_FALSE(p.empty());
        const size_t n = p[0];
        ASSERT_EQ(p.size(), 1 + 11 * n);
        if (n == 0) {
            break;
        }
        for (size_t i = 0; i < n; ++i) {
            seen.push_back(u32(p, 1 + 11 * i));
            // The seconds byte directly follows the four-byte number, so this also shows that
            // records lie 11 bytes apart.
            EXPECT_EQ(p[1 + 11 * i + 4], 0x56);
        }
        // From the second request on, ask for the batch after the last one; 43 reads come as 20,
        // 20 and 3.
        cont = 1;
    }
    ASSERT_EQ(seen.size(), 43u);
    for (uint32_t i = 0; i < 43; ++i) {
        EXPECT_EQ(seen[i], 1000 + i);
    }
}

TEST(SimStoredReads, TheStoreKeepsAtMostItsCapacity) {
    Emulator emulator(options("Q730VC", 100000));
    // The start fill has already taken all 100000 places, so one more read must leave the count as
    // it is.
    emulator.storeRecords({{1, {}}});
    EXPECT_EQ(emulator.storedRecordCount(), 100000u);
}

}  // namespace
