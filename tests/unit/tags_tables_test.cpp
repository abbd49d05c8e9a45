// Tag reports, their texts, both tag tables, the counters and the lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <thread>

#include "foundation/Clock.h"
#include "reading/TagTables.h"

// Counting allocations of this thread, to show that filing a known key does not allocate.
namespace {
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (t_counting) {
        ++t_allocations;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
// The no-throw forms too (the standard library's temporary buffers use them): every form of
// new and delete must come from the same pair of functions.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (t_counting) {
        ++t_allocations;
    }
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// A clock that moves only when told, and counts how often the local time was asked for.
class ManualClock : public Clock {
public:
    explicit ManualClock(QTime start) : m_time(QDate(2026, 12, 18), start) {}
    uint32_t tickCount() const override {
        ++m_tickCalls;
        return m_tick;
    }
    QDateTime localTime() const override {
        ++m_localTimeCalls;
        return m_time;
    }
    void advance(int ms) {
        m_tick += uint32_t(ms);
        m_time = m_time.addMSecs(ms);
    }
    void setTick(uint32_t tick) { m_tick = tick; }
    void setTime(QTime time) { m_time = QDateTime(m_time.date(), time); }
    int localTimeCalls() const { return m_localTimeCalls; }
    int tickCalls() const { return m_tickCalls; }

private:
    std::atomic<uint32_t> m_tick{1000};
    QDateTime m_time;
    mutable std::atomic<int> m_localTimeCalls{0};
    mutable std::atomic<int> m_tickCalls{0};
};

// The last read time the record table's next block shows for tag; the block's counts are given
// back. The caller holds the tables lock.
std::string recordedTime(RecordTable& records, uint32_t tag) {
    records.take();
    records.sortTaken();
    std::string time = "<not listed>";
    for (size_t n = 0; n < records.takenRows(); ++n) {
        const RecordTable::Line line = records.takenLine(n);
        if (line.tag == tag) {
            time = std::string(TimeText::fromSecondOfDay(line.lastReadSecond).view());
        }
    }
    records.giveBack(0, records.takenRows());
    return time;
}

class TagTablesTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(&clock); }
    void TearDown() override { Clock::setInstance(nullptr); }

    static TagReport report(uint32_t tag, uint8_t type = 0, uint8_t a = 0, uint8_t b = 0) {
        TagReport r;
        r.reportType = type;
        r.tagNumber = tag;
        r.valueA = a;
        r.valueB = b;
        return r;
    }

    ManualClock clock{QTime(12, 34, 56, 0)};
    TagTables tables;
};

struct TextCase {
    uint8_t type;
    uint8_t a;
    uint8_t b;
    const char* temperature;
    const char* address;
    const char* fieldStrength;
};

TEST(TagTexts, FormsFollowTheReportType) {
    const TextCase cases[] = {
        {1, 25, 5, "25.05", "-", "-"},  {1, 0, 0, "0.00", "-", "-"},
        {1, 3, 99, "3.99", "-", "-"},   {1, 255, 255, "255.255", "-", "-"},
        {1, 37, 10, "37.10", "-", "-"}, {2, 3, 200, "-", "3", "200"},
        {2, 0, 0, "-", "0", "0"},       {2, 255, 9, "-", "255", "9"},
        {0, 25, 5, "-", "-", "-"},      {3, 1, 2, "-", "-", "-"},
        {0xFF, 7, 8, "-", "-", "-"},
    };
    const TimeText time = TimeText::fromClock(9, 5, 7);
    for (const TextCase& c : cases) {
        TagReport r;
        r.reportType = c.type;
        r.tagNumber = 42;
        r.valueA = c.a;
        r.valueB = c.b;
        const TagTexts t = makeTexts(r, time);
        SCOPED_TRACE(testing::Message()
                     << "type " << int(c.type) << " a " << int(c.a) << " b " << int(c.b));
        EXPECT_STREQ(t.temperature, c.temperature);
        EXPECT_STREQ(t.address, c.address);
        EXPECT_STREQ(t.fieldStrength, c.fieldStrength);
        EXPECT_EQ(t.key.view(), "42");
        EXPECT_EQ(t.lastReadTime.view(), "09:05:07");
        EXPECT_EQ(t.reportType, c.type);
    }
}

TEST(TagKeyTest, UnsignedDecimalTextRoundTrips) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0u, "0"},
        {9u, "9"},
        {10u, "10"},
        {305419896u, "305419896"},
        {2147483648u, "2147483648"},
        {4294967295u, "4294967295"},
    };
    for (const auto& [number, text] : cases) {
        const TagKey key = TagKey::fromNumber(number);
        EXPECT_EQ(key.view(), text);
        EXPECT_EQ(key.number(), number);
        EXPECT_EQ(key.toString(), QString::fromLatin1(text));
        const auto parsed = TagKey::fromText(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, key);
    }
    for (const char* bad : {"", "01", "-1", "4294967296", "99999999999", "12a", " 1", "+5"}) {
        EXPECT_FALSE(TagKey::fromText(bad).has_value()) << bad;
    }
}

TEST_F(TagTablesTest, KeysAreOrderedByteWise) {
    // Against the plain byte-wise order of the texts, over fixed and random numbers.
    std::vector<uint32_t> numbers = {9, 10, 100, 2, 4294967295u, 0, 1, 19, 1000000000u, 99};
    std::mt19937 random(7);
    for (int i = 0; i < 500; ++i) {
        numbers.push_back(random() >> (random() % 32));
    }
    for (uint32_t n : numbers) {
        tables.fileReport(report(n));
    }
    std::vector<std::string> expected;
    for (uint32_t n : numbers) {
        expected.push_back(std::to_string(n));
    }
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());

    auto guard = tables.lock();
    std::vector<std::string> actual;
    for (const TagTable::Entry* entry : tables.display().inKeyOrder()) {
        actual.emplace_back(entry->first.view());
    }
    EXPECT_EQ(actual, expected);
    // The record table's block order, also with keys added after a first block.
    RecordTable& records = tables.records();
    records.take();
    records.sortTaken();
    records.clearTaken();
    guard.unlock();
    for (uint32_t n : {5u, 4294967295u, 55u, 1000000000u, 3u}) {
        tables.fileReport(report(n));
        expected.push_back(std::to_string(n));
    }
    guard.lock();
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    records.take();
    records.sortTaken();
    actual.clear();
    for (size_t n = 0; n < records.takenRows(); ++n) {
        actual.push_back(std::to_string(records.takenLine(n).tag));
    }
    records.clearTaken();
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(expected.front(), "0");
    EXPECT_LT(std::find(expected.begin(), expected.end(), "10"),
              std::find(expected.begin(), expected.end(), "9"));
}

TEST_F(TagTablesTest, UpsertCountsAndReplacesTexts) {
    DisplayTable table;
    const TimeText first = TimeText::fromClock(1, 2, 3);
    const TimeText second = TimeText::fromClock(1, 2, 4);
    EXPECT_TRUE(table.upsert(makeTexts(report(7, 1, 25, 5), first)));
    EXPECT_FALSE(table.upsert(makeTexts(report(7, 2, 3, 200), second)));
    const TagRow* row = table.find(TagKey::fromNumber(7));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->readCount, 2);
    EXPECT_EQ(row->reportType, 2);
    EXPECT_STREQ(row->texts().temperature, "-");
    EXPECT_STREQ(row->texts().address, "3");
    EXPECT_STREQ(row->texts().fieldStrength, "200");
    EXPECT_EQ(row->lastReadTime().view(), "01:02:04");
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.find(TagKey::fromNumber(8)), nullptr);
}

TEST_F(TagTablesTest, LookupHoldsAcrossGrowthAndAlikeNumbers) {
    // Numbers that differ only in their high bits, or only in their low bits, and the extremes.
    std::vector<uint32_t> numbers = {0u, 4294967295u, 2147483648u};
    for (uint32_t i = 1; i < 20000; ++i) {
        numbers.push_back(i << 16);
        numbers.push_back(i);
    }
    RecordTable table;
    const TimeText time = TimeText::fromClock(0, 0, 0);
    for (uint32_t n : numbers) {
        TagReport r;
        r.tagNumber = n;
        EXPECT_TRUE(table.upsert(makeTexts(r, time)));
    }
    for (uint32_t n : numbers) {
        TagReport r;
        r.tagNumber = n;
        EXPECT_FALSE(table.upsert(makeTexts(r, time)));
    }
    ASSERT_EQ(table.size(), numbers.size());
    for (uint32_t n : numbers) {
        EXPECT_EQ(table.readCount(TagKey::fromNumber(n)), 2) << n;
    }
    for (uint32_t absent : {20000u << 16, 20000u, 4294967294u, 3u << 30}) {
        EXPECT_EQ(table.readCount(TagKey::fromNumber(absent)), std::nullopt) << absent;
    }
}

TEST_F(TagTablesTest, CountersAndClearKeepTheRecordTable) {
    tables.fileReport(report(4294967295u, 1, 25, 5));
    tables.fileReport(report(5));
    tables.fileReport(report(5, 2, 1, 2));
    {
        auto guard = tables.lock();
        EXPECT_EQ(tables.distinctTags(), 2);
        EXPECT_EQ(tables.totalReads(), 3);
        ASSERT_NE(tables.display().find(TagKey::fromNumber(4294967295u)), nullptr);
        EXPECT_STREQ(tables.display().find(TagKey::fromNumber(4294967295u))->texts().temperature,
                     "25.05");
        EXPECT_EQ(tables.display().find(TagKey::fromNumber(5))->readCount, 2);
        EXPECT_EQ(tables.records().readCount(TagKey::fromNumber(5)), 2);
        tables.clearDisplay();
        EXPECT_EQ(tables.distinctTags(), 0);
        EXPECT_EQ(tables.totalReads(), 0);
        EXPECT_TRUE(tables.display().empty());
        EXPECT_TRUE(tables.display().changed().empty());
        EXPECT_EQ(tables.records().size(), 2u);
        EXPECT_EQ(tables.records().readCount(TagKey::fromNumber(5)), 2);
    }
    // After a clear a key counts as new again in the display table, and on in the records.
    tables.fileReport(report(5));
    auto guard = tables.lock();
    EXPECT_EQ(tables.distinctTags(), 1);
    EXPECT_EQ(tables.totalReads(), 1);
    EXPECT_EQ(tables.display().find(TagKey::fromNumber(5))->readCount, 1);
    EXPECT_EQ(tables.records().readCount(TagKey::fromNumber(5)), 3);
}

TEST_F(TagTablesTest, ChangedSetListsEachChangedRowOnce) {
    for (uint32_t tag : {3u, 1u, 3u, 2u, 3u}) {
        tables.fileReport(report(tag));
    }
    auto guard = tables.lock();
    DisplayTable& display = tables.display();
    std::vector<std::string> changed;
    for (const uint32_t index : display.changed()) {
        changed.emplace_back(display.entry(index).first.view());
    }
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (std::vector<std::string>{"1", "2", "3"}));
    display.takeChanged();
    EXPECT_TRUE(display.changed().empty());
    guard.unlock();
    tables.fileReport(report(2));
    guard.lock();
    ASSERT_EQ(display.changed().size(), 1u);
    EXPECT_EQ(display.entry(display.changed().front()).first.view(), "2");
}

TEST_F(TagTablesTest, TimeTextIsFormattedAtMostOnceASecond) {
    clock.setTime(QTime(12, 34, 56, 900));
    tables.fileReport(report(1));
    const int calls = clock.localTimeCalls();
    EXPECT_EQ(calls, 1);
    for (int i = 0; i < 50; ++i) {
        clock.advance(1);  // 12:34:56.950 at the end
        tables.fileReport(report(1));
    }
    EXPECT_EQ(clock.localTimeCalls(), calls);
    {
        auto guard = tables.lock();
        EXPECT_EQ(tables.display().find(TagKey::fromNumber(1))->lastReadTime().view(), "12:34:56");
    }
    // The text turns with the local second, not a second after the first formatting.
    clock.advance(50);  // 12:34:57.000
    tables.fileReport(report(1));
    EXPECT_EQ(clock.localTimeCalls(), calls + 1);
    auto guard = tables.lock();
    EXPECT_EQ(tables.display().find(TagKey::fromNumber(1))->lastReadTime().view(), "12:34:57");
    EXPECT_EQ(recordedTime(tables.records(), 1), "12:34:57");
}

// The read loop reads the tick once a pass and hands it in: filing then reads no clock of its
// own, and the tick handed in decides when the text turns.
TEST_F(TagTablesTest, FilingWithTheLoopsTickReadsNoTick) {
    clock.setTime(QTime(12, 34, 56, 900));
    const uint32_t tick = clock.tickCount();
    const int tickCalls = clock.tickCalls();
    for (int i = 0; i < 100; ++i) {
        tables.fileReport(report(uint32_t(i % 7)), tick + uint32_t(i));
    }
    EXPECT_EQ(clock.tickCalls(), tickCalls);
    EXPECT_EQ(clock.localTimeCalls(), 1);  // all within the second
    {
        auto guard = tables.lock();
        EXPECT_EQ(tables.totalReads(), 100);
        EXPECT_EQ(tables.display().find(TagKey::fromNumber(0))->lastReadTime().view(), "12:34:56");
    }
    clock.advance(100);  // 12:34:57.000: the text turns at the tick handed in
    tables.fileReport(report(1), tick + 100);
    EXPECT_EQ(clock.localTimeCalls(), 2);
    auto guard = tables.lock();
    EXPECT_EQ(tables.display().find(TagKey::fromNumber(1))->lastReadTime().view(), "12:34:57");
    EXPECT_EQ(recordedTime(tables.records(), 1), "12:34:57");
}

TEST_F(TagTablesTest, TimeTextSurvivesTheTickWrap) {
    clock.setTime(QTime(23, 59, 59, 0));
    clock.setTick(0xFFFFFF00u);
    EXPECT_EQ(tables.now().view(), "23:59:59");
    clock.advance(999);  // the tick wraps past zero, still within the second
    EXPECT_EQ(tables.now().view(), "23:59:59");
    EXPECT_EQ(clock.localTimeCalls(), 1);
    clock.advance(1);
    EXPECT_EQ(tables.now().view(), "00:00:00");
    EXPECT_EQ(clock.localTimeCalls(), 2);
}

TEST_F(TagTablesTest, FilingAKnownKeyDoesNotAllocate) {
    for (uint32_t tag = 0; tag < 1000; ++tag) {
        tables.fileReport(report(tag * 7919u));
    }
    {
        auto guard = tables.lock();
        tables.display().takeChanged();  // the list took them
    }
    t_allocations = 0;
    t_counting = true;
    for (int pass = 0; pass < 3; ++pass) {
        for (uint32_t tag = 0; tag < 1000; ++tag) {
            tables.fileReport(report(tag * 7919u, uint8_t(pass), 25, 5));
        }
    }
    t_counting = false;
    EXPECT_EQ(t_allocations, 0);
    // The counter does see allocations: new keys take room (a few dozen fill storage blocks).
    t_counting = true;
    for (uint32_t tag = 1; tag <= 64; ++tag) {
        tables.fileReport(report(tag));
    }
    t_counting = false;
    EXPECT_GT(t_allocations, 0);
    auto guard = tables.lock();
    EXPECT_EQ(tables.totalReads(), 4064);
}

// A filing that finds the lock taken records how long it waited; one that gets it at once
// records nothing.
TEST_F(TagTablesTest, LongestFilingWaitIsRecorded) {
    tables.fileReport(report(1));
    EXPECT_EQ(tables.longestFilingWaitNs(), 0);
    std::thread loop;
    {
        auto guard = tables.lock();
        loop = std::thread([&] { tables.fileReport(report(2)); });
        // Waits (bounded, 10 s) for the filing to be waiting for the lock.
        for (int i = 0; i < 10000 && tables.filingsWaiting() == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(tables.filingsWaiting(), 1) << "the filing never waited for the lock";
        // Held on after that: at least this long the filing waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    loop.join();
    EXPECT_GE(tables.longestFilingWaitNs(), 20'000'000);
    tables.resetFilingWait();
    EXPECT_EQ(tables.longestFilingWaitNs(), 0);
    auto guard = tables.lock();
    EXPECT_EQ(tables.totalReads(), 2);
}

TEST_F(TagTablesTest, ClearWhileFilingLosesNoReport) {
    // The read loop files while the window thread clears; every report is either counted
    // before a clear or after it, and the record table has every one of them.
    constexpr int kReports = 200000;
    constexpr uint32_t kTags = 5000;
    std::atomic<bool> done{false};
    std::atomic<int> clears{0};
    std::thread loop([&] {
        for (int i = 0; i < kReports; ++i) {
            tables.fileReport(report(uint32_t(i) % kTags));
            if (i == kReports / 2) {
                // Make sure the clears overlap the filing, even on a busy machine.
                for (int spin = 0; spin < 50000000 && clears.load() == 0; ++spin) {
                    std::this_thread::yield();
                }
            }
        }
        done = true;
    });
    int64_t countedBeforeClears = 0;
    while (!done.load() && clears < 100000) {
        auto guard = tables.lock();
        int64_t rows = 0;
        for (const auto& [key, row] : tables.display()) {
            rows += row.readCount;
        }
        EXPECT_EQ(rows, tables.totalReads());
        EXPECT_EQ(int64_t(tables.display().size()), tables.distinctTags());
        countedBeforeClears += tables.totalReads();
        tables.clearDisplay();
        ++clears;
    }
    loop.join();
    auto guard = tables.lock();
    EXPECT_EQ(countedBeforeClears + tables.totalReads(), kReports);
    EXPECT_EQ(tables.records().readCountSum(), kReports);
    EXPECT_EQ(tables.records().size(), kTags);
    EXPECT_GT(clears.load(), 0);
}

}  // namespace

// The index moves its keys to a grown array a little at a time: every key is found at every
// point of a growth, absent ones never are, and a clear mid-growth leaves an empty index.
TEST(TagIndexTest, FindsEveryKeyWhileItGrows) {
    TagIndex index;
    std::vector<uint32_t> keys;
    const auto keyOf = [](uint32_t i) { return i * 2654435761u + 7u; };  // distinct for each i
    int checksWhileGrowing = 0;
    for (uint32_t i = 0; i < 60000; ++i) {
        EXPECT_EQ(index.find(keyOf(i)), TagIndex::kNone);
        index.insert(keyOf(i), i);
        keys.push_back(keyOf(i));
        if (i % 997 == 0 || (index.growing() && i % 61 == 0)) {
            checksWhileGrowing += index.growing() ? 1 : 0;
            for (uint32_t k = 0; k <= i; ++k) {
                ASSERT_EQ(index.find(keyOf(k)), k) << "key " << k << " after " << i << " inserts";
            }
            ASSERT_EQ(index.find(keyOf(i + 1)), TagIndex::kNone);
        }
    }
    EXPECT_GT(checksWhileGrowing, 10);  // the checks saw growths under way
    EXPECT_EQ(index.size(), keys.size());
    // A growth left under way ends with moveSome() alone, with no further insert.
    while (!index.growing()) {
        index.insert(keyOf(uint32_t(keys.size())), uint32_t(keys.size()));
        keys.push_back(keyOf(uint32_t(keys.size())));
    }
    while (index.growing()) {
        index.moveSome(100);
    }
    for (uint32_t k = 0; k < keys.size(); ++k) {
        ASSERT_EQ(index.find(keys[k]), k);
    }
    index.clear();
    for (const uint32_t key : keys) {
        ASSERT_EQ(index.find(key), TagIndex::kNone);
    }
    index.insert(keys[5], 0);
    EXPECT_EQ(index.find(keys[5]), 0u);
    EXPECT_EQ(index.size(), 1u);
}

// The batch files exactly what filing one report at a time does: the same rows in the same
// order, counts, texts, changed set and record counts, also when a key new to the tables comes
// again a few reports later in the same batch (before the first is filed, it was looked up and
// not found).
TEST_F(TagTablesTest, BatchFilesWhatOneByOneFilingFiles) {
    TagTables single;
    std::mt19937 random(23);
    std::vector<uint32_t> recent;
    uint32_t tick = 1000;
    {
        ReportBatch batch(tables);
        for (int i = 0; i < 30000; ++i) {
            uint32_t tag;
            if (!recent.empty() && random() % 3 == 0) {
                tag = recent[random() % recent.size()];  // again, a few places on
            } else {
                tag = uint32_t(random() % 5000) * 2654435761u;
            }
            recent.push_back(tag);
            if (recent.size() > 10) {
                recent.erase(recent.begin());
            }
            const TagReport r =
                report(tag, uint8_t(random() % 3), uint8_t(random()), uint8_t(random()));
            tick += random() % 4 == 0 ? 1 : 0;
            single.fileReport(r, tick);
            batch.add(r, tick);
        }
    }  // the batch files what it holds when it goes
    auto a = single.lock();
    auto b = tables.lock();
    EXPECT_EQ(tables.distinctTags(), single.distinctTags());
    EXPECT_EQ(tables.totalReads(), 30000);
    EXPECT_EQ(single.totalReads(), 30000);
    ASSERT_EQ(tables.display().size(), single.display().size());
    ASSERT_EQ(tables.records().size(), single.records().size());
    EXPECT_EQ(tables.display().changed().size(), single.display().changed().size());
    for (uint32_t i = 0; i < tables.display().size(); ++i) {
        const TagTable::Entry& x = tables.display().entry(i);
        const TagTable::Entry& y = single.display().entry(i);
        ASSERT_EQ(x.first, y.first) << i;
        EXPECT_EQ(x.second.readCount, y.second.readCount) << i;
        EXPECT_EQ(x.second.reportType, y.second.reportType) << i;
        EXPECT_STREQ(x.second.texts().temperature, y.second.texts().temperature) << i;
        EXPECT_STREQ(x.second.texts().address, y.second.texts().address) << i;
        EXPECT_STREQ(x.second.texts().fieldStrength, y.second.texts().fieldStrength) << i;
        EXPECT_EQ(x.second.lastReadTime().view(), y.second.lastReadTime().view()) << i;
        EXPECT_EQ(tables.records().readCount(x.first), single.records().readCount(x.first)) << i;
    }
}

// When the batch files: when full, when a report comes a tick after the first one held, at a
// pass of the read loop that brought nothing, at flush() and when it goes; not before.
TEST_F(TagTablesTest, BatchHoldsReportsUntilFullALaterTickOrAnEmptyPass) {
    const auto total = [this] {
        auto guard = tables.lock();
        return tables.totalReads();
    };
    ReportBatch batch(tables);
    batch.passEnded();  // nothing held: nothing happens
    batch.add(report(1), 100);
    batch.add(report(2), 100);
    batch.add(report(1), 100);
    EXPECT_EQ(total(), 0);
    EXPECT_EQ(batch.held(), 3u);
    batch.passEnded();  // a pass that brought a report
    EXPECT_EQ(total(), 0);
    batch.passEnded();  // a pass that brought none
    EXPECT_EQ(total(), 3);
    EXPECT_EQ(batch.held(), 0u);

    batch.add(report(3), 200);
    batch.add(report(3), 200);
    batch.add(report(4), 201);  // a tick on: the two of tick 200 go first
    EXPECT_EQ(total(), 5);
    EXPECT_EQ(batch.held(), 1u);
    batch.add(report(4), UINT32_MAX);  // far back (wrapped): not later
    EXPECT_EQ(total(), 5);
    batch.flush();
    EXPECT_EQ(total(), 7);

    for (size_t i = 0; i < ReportBatch::kCapacity - 1; ++i) {
        batch.add(report(uint32_t(1000 + i)), 300);
    }
    EXPECT_EQ(total(), 7);
    batch.add(report(9), 300);  // full
    EXPECT_EQ(total(), 7 + int64_t(ReportBatch::kCapacity));
    EXPECT_EQ(batch.held(), 0u);
    {
        ReportBatch last(tables);
        last.add(report(5), 400);
    }
    EXPECT_EQ(total(), 8 + int64_t(ReportBatch::kCapacity));
    auto guard = tables.lock();
    EXPECT_EQ(tables.display().find(TagKey::fromNumber(1))->readCount, 2);
    EXPECT_EQ(tables.records().readCount(TagKey::fromNumber(4)), 2);
}

// The order a list sorts new keys by (TagKey::order()) is the keys' byte-wise order.
TEST(TagKeyTest, OrderIsTheTextsOrder) {
    std::vector<uint32_t> numbers = {0,  1,   9,           10,          19,
                                     99, 100, 1000000000u, 4294967295u, 429496729u};
    std::mt19937 random(5);
    for (int i = 0; i < 3000; ++i) {
        numbers.push_back(random() >> (random() % 32));
    }
    for (const uint32_t x : numbers) {
        for (int j = 0; j < 20; ++j) {
            const uint32_t y = numbers[random() % numbers.size()];
            const TagKey a = TagKey::fromNumber(x);
            const TagKey b = TagKey::fromNumber(y);
            ASSERT_EQ(a.order() < b.order(), std::to_string(x) < std::to_string(y))
                << x << " " << y;
            ASSERT_EQ(a.order() == b.order(), x == y) << x << " " << y;
        }
    }
}

// A large index wants its next array made ahead once three fifths full; a growth takes it, and
// keys stay found through it. A spare of another size, or one offered after a clear, is refused.
TEST(TagIndexTest, GrowsIntoASpareMadeAhead) {
    TagIndex index;
    const auto keyOf = [](uint32_t i) { return i * 2654435761u + 3u; };
    uint32_t n = 0;
    while (index.spareWanted() == 0) {
        ASSERT_LT(n, 1u << 20) << "no spare wanted";
        index.insert(keyOf(n), n);
        ++n;
    }
    const size_t wanted = index.spareWanted();
    EXPECT_GE(wanted * 8, size_t(8) << 20);  // only arrays of 8 MB and more are made ahead
    index.takeSpare(TagIndex::makeArray(wanted / 2), wanted / 2);  // the wrong size: refused
    EXPECT_EQ(index.spareWanted(), wanted);
    index.takeSpare(TagIndex::makeArray(wanted), wanted);
    EXPECT_EQ(index.spareWanted(), 0u);  // held
    bool grew = false;
    for (uint32_t end = n + uint32_t(wanted / 4); n < end; ++n) {
        index.insert(keyOf(n), n);
        grew = grew || index.growing();
    }
    EXPECT_TRUE(grew);
    for (uint32_t k = 0; k < n; ++k) {
        ASSERT_EQ(index.find(keyOf(k)), k) << k;
    }
    EXPECT_EQ(index.find(keyOf(n)), TagIndex::kNone);
    // A clear drops what is held and refuses what was made for the index before it.
    while (index.spareWanted() == 0) {
        index.insert(keyOf(n), n);
        ++n;
    }
    const size_t before = index.spareWanted();
    index.clear();
    index.takeSpare(TagIndex::makeArray(before), before);
    for (uint32_t k = 0; k < 1000; ++k) {
        index.insert(keyOf(k), k);
    }
    for (uint32_t k = 0; k < 1000; ++k) {
        ASSERT_EQ(index.find(keyOf(k)), k);
    }
    EXPECT_EQ(index.size(), 1000u);
}
