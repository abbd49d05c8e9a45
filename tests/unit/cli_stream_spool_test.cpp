// The streamer's on-disk spool: records come back oldest first and stay until acknowledged, a
// reopened spool holds exactly what was not acknowledged, a record torn by a crash is dropped
// with nothing after it, the budget bounds all spools together, and the report numbers of a
// reader never repeat across runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/StreamSpool.h"
#include "core/ScopedTempDir.h"

namespace {

using orvel::cli::ReaderSpool;
using orvel::cli::SpoolBudget;

std::string record(int n) {
    return "{\"seq\":" + std::to_string(n) + ",\"pad\":\"" + std::string(n % 50, 'x') + "\"}";
}

std::vector<std::string> readAll(ReaderSpool& spool, ReaderSpool::Position& end) {
    std::vector<std::string> out;
    while (spool.read(7, out, end) > 0) {
    }
    return out;
}

TEST(StreamSpool, OldestFirstAndKeptUntilAcknowledged) {
    orvel::test::ScopedTempDir dir;
    const std::string folder = dir.str() + "/r-a";
    SpoolBudget budget(1 << 30);
    {
        ReaderSpool spool(folder, budget);
        std::string why;
        ASSERT_TRUE(spool.open(&why)) << why;
        for (int n = 1; n <= 100; ++n) {
            ASSERT_TRUE(spool.append(record(n)));
        }
        EXPECT_EQ(spool.unread(), 100u);
        std::vector<std::string> got;
        ReaderSpool::Position end;
        ASSERT_EQ(spool.read(30, got, end), 30u);
        EXPECT_EQ(got.front(), record(1));
        EXPECT_EQ(got.back(), record(30));
        spool.acknowledge(end, 30);
        got.clear();
        ASSERT_EQ(spool.read(10, got, end), 10u);  // read, never acknowledged
        EXPECT_EQ(got.front(), record(31));
        EXPECT_EQ(spool.held(), 70u);
        EXPECT_TRUE(spool.sync(100));
    }
    // Reopened: what was not acknowledged, from where it was, and numbering after 100.
    ReaderSpool again(folder, budget);
    std::string why;
    ASSERT_TRUE(again.open(&why)) << why;
    EXPECT_EQ(again.held(), 70u);
    EXPECT_EQ(again.firstSeq(), 100u);
    ReaderSpool::Position end;
    const auto got = readAll(again, end);
    ASSERT_EQ(got.size(), 70u);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i], record(static_cast<int>(31 + i)));
    }
    again.acknowledge(end, 70);
    EXPECT_EQ(again.held(), 0u);
}

TEST(StreamSpool, TornRecordEndsItsSegmentAndPrependGoesFirst) {
    orvel::test::ScopedTempDir dir;
    const std::string folder = dir.str() + "/r-b";
    SpoolBudget budget(1 << 30);
    {
        ReaderSpool spool(folder, budget);
        std::string why;
        ASSERT_TRUE(spool.open(&why)) << why;
        for (int n = 1; n <= 10; ++n) {
            ASSERT_TRUE(spool.append(record(n)));
        }
        spool.sync(10);
    }
    // A crash in the middle of the eleventh record's write.
    std::string segment;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".seg") {
            segment = entry.path().string();
        }
    }
    ASSERT_FALSE(segment.empty());
    {
        const int fd = ::open(segment.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        const char torn[] = {40, 0, 0, 0, 1, 2, 3, 4, '{', '"'};
        ASSERT_EQ(::write(fd, torn, sizeof torn), ssize_t(sizeof torn));
        ::close(fd);
    }
    ReaderSpool spool(folder, budget);
    std::string why;
    ASSERT_TRUE(spool.open(&why)) << why;
    EXPECT_EQ(spool.held(), 10u);
    // Messages that were on their way go before everything held; appending goes on after.
    ASSERT_TRUE(spool.prepend({record(0)}));
    ASSERT_TRUE(spool.append(record(11)));
    ReaderSpool::Position end;
    const auto got = readAll(spool, end);
    ASSERT_EQ(got.size(), 12u);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i], record(static_cast<int>(i)));
    }
}

TEST(StreamSpool, BudgetBoundsAllReadersAndIsGivenBack) {
    orvel::test::ScopedTempDir dir;
    SpoolBudget budget(4096);
    ReaderSpool a(dir.str() + "/r-a", budget);
    ReaderSpool b(dir.str() + "/r-b", budget);
    std::string why;
    ASSERT_TRUE(a.open(&why) && b.open(&why)) << why;
    const std::string big(1000, 'r');
    int taken = 0;
    std::string full;
    while (a.append(big, &full) && b.append(big, &full)) {
        taken += 2;
    }
    EXPECT_EQ(full, "the spool is full");
    EXPECT_LE(budget.used(), budget.limit());
    EXPECT_GE(taken, 2);
    std::vector<std::string> got;
    ReaderSpool::Position end;
    a.read(100, got, end);
    a.acknowledge(end, got.size());
    EXPECT_TRUE(b.append(big)) << "room again once a's records were taken";
}

TEST(StreamSpool, NumbersNeverRepeatAfterACrash) {
    orvel::test::ScopedTempDir dir;
    SpoolBudget budget(1 << 20);
    {
        ReaderSpool spool(dir.str() + "/r-c", budget);
        std::string why;
        ASSERT_TRUE(spool.open(&why)) << why;
        for (uint64_t seq = 1; seq <= 5; ++seq) {
            spool.reserve(seq);
        }
        // No sync: the process died here.
    }
    ReaderSpool spool(dir.str() + "/r-c", budget);
    std::string why;
    ASSERT_TRUE(spool.open(&why)) << why;
    EXPECT_GE(spool.firstSeq(), 5u);
}

}  // namespace
