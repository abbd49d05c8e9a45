// The reader clock, stored records, the export list and the export's read loop against the
// emulator, without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "foundation/OperationLog.h"
#include "foundation/Texts.h"
#include "reading/StoredRecordList.h"
#include "reading/StoredRecords.h"
#include "reading/StoredRecordsExport.h"
#include "sim/Emulator.h"

namespace {

using orvel::protocol::Command;
using orvel::protocol::Status;
using stored::ClockBytes;

// BCD puts one decimal digit in each half byte, so 59 becomes 0x59 and not 0x3B. Reading back
// stops at the first half that is no decimal digit: 0x1A gives 1, 0xA1 gives 0.
TEST(CoreStoredRecords, BcdBothWays) {
    EXPECT_EQ(stored::toBcd(59), 0x59);
    EXPECT_EQ(stored::toBcd(0), 0x00);
    // The conversion does no range check for a time: 60 is encoded like any other number, and
    // refusing it as a minute or second is left to checkClock.
    EXPECT_EQ(stored::toBcd(60), 0x60);
    EXPECT_EQ(stored::fromBcd(0x59), 59);
    EXPECT_EQ(stored::fromBcd(0x1A), 1);  // the leading decimal digits
    EXPECT_EQ(stored::fromBcd(0xA1), 0);
    EXPECT_EQ(stored::fromBcd(0x99), 99);
}

// Sunday is 1 and Saturday 7. The result goes into the clock's fourth byte, so a numbering from 0
// or from Monday would set a wrong weekday in the reader.
TEST(CoreStoredRecords, DayOfWeekCountsFromSunday) {
    EXPECT_EQ(stored::dayOfWeek(2012, 4, 26), 5);  // Thursday
    EXPECT_EQ(stored::dayOfWeek(2000, 1, 1), 7);   // Saturday
    EXPECT_EQ(stored::dayOfWeek(2024, 2, 29), 5);  // Thursday
    EXPECT_EQ(stored::dayOfWeek(2099, 12, 31), 5);
    EXPECT_EQ(stored::dayOfWeek(2026, 12, 20), 1);  // Sunday
}

TEST(CoreStoredRecords, ClockSetChecksAndBytes) {
    stored::ClockInput in{
        2012, 4, 26, QStringLiteral("08"), QStringLiteral("02"), QStringLiteral("56")};
    EXPECT_FALSE(stored::checkClock(in));
    // The order is seconds, minutes, hours, weekday, day, month, two-digit year, each in BCD. 26
    // April 2012 is a Thursday, hence 0x05 in the middle, which the input itself does not hold.
    EXPECT_EQ(stored::clockBytes(in), (ClockBytes{0x56, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12}));

    // refusal is the text id checkClock returns, and nullopt means the input is accepted. Each
    // refused row has a single wrong value, so the table does not fix which message wins when
    // several are wrong.
    const struct {
        int year;
        const char* hours;
        const char* minutes;
        const char* seconds;
        std::optional<int> refusal;
    } cases[] = {
        {2050, "0", "0", "0", std::nullopt},
        {2100, "0", "0", "0", IDS_YEAR_RANGE},
        {1999, "0", "0", "0", IDS_YEAR_RANGE},
        {2099, "23", "59", "59", std::nullopt},
        {2012, "24", "0", "0", IDS_HOUR_RANGE},
        {2012, "-1", "0", "0", IDS_HOUR_RANGE},
        {2012, "0", "61", "0", IDS_MINUTE_RANGE},
        {2012, "0", "0", "61", IDS_SECOND_RANGE},
        // A reader's clock has no 60th minute or second: it would refuse one.
        {2012, "0", "60", "0", IDS_MINUTE_RANGE},
        {2012, "0", "0", "60", IDS_SECOND_RANGE},
        {2012, "", "", "", std::nullopt},
        // Each box's whole text is the number: letters, signs, blanks and points are refused.
        {2012, "ab", "0", "0", IDS_HOUR_RANGE},
        {2012, "1a", "0", "0", IDS_HOUR_RANGE},
        {2012, "+5", "0", "0", IDS_HOUR_RANGE},
        {2012, " 5", "0", "0", IDS_HOUR_RANGE},
        {2012, "0", "ab", "0", IDS_MINUTE_RANGE},
        {2012, "0", "5.", "0", IDS_MINUTE_RANGE},
        {2012, "0", "0", "ab", IDS_SECOND_RANGE},
        {2012, "0", "0", "5 ", IDS_SECOND_RANGE},
        {2012, "0", "0", "\u0665", IDS_SECOND_RANGE},
        // A box holds two digits: a longer text is not the time it looks like ("000", "007").
        {2012, "000", "0", "0", IDS_HOUR_RANGE},
        {2012, "0", "007", "0", IDS_MINUTE_RANGE},
        {2012, "0", "0", "000", IDS_SECOND_RANGE},
        {2012, "09", "05", "07", std::nullopt},
    };
    for (const auto& c : cases) {
        // The date stays at 1 January, valid in each year of the table, so only the year and the
        // three texts decide the outcome.
        stored::ClockInput input{c.year,
                                 1,
                                 1,
                                 QString::fromUtf8(c.hours),
                                 QString::fromUtf8(c.minutes),
                                 QString::fromUtf8(c.seconds)};
        EXPECT_EQ(stored::checkClock(input), c.refusal) << c.year << " " << c.hours;
    }
    stored::ClockInput last{
        2012, 4, 26, QStringLiteral("23"), QStringLiteral("59"), QStringLiteral("59")};
    // The highest accepted time shows the BCD form best: 59 must be 0x59 and 23 must be 0x23,
    // where plain binary would give 0x3B and 0x17.
    EXPECT_EQ(stored::clockBytes(last)[0], 0x59);
    EXPECT_EQ(stored::clockBytes(last)[1], 0x59);
    EXPECT_EQ(stored::clockBytes(last)[2], 0x23);
    EXPECT_EQ(Text(IDS_YEAR_RANGE), QStringLiteral("年必须设置为2000~2099之间"));
}

// The input that sets a moment (clock set --now, a remembered clock put back after a
// reconnection): the moment's date and time whole, in the edits' decimal form.
TEST(CoreStoredRecords, ClockInputOfAMoment) {
    const stored::ClockInput in =
        stored::clockInputAt(QDateTime(QDate(2012, 4, 26), QTime(8, 2, 56)));
    EXPECT_EQ(in.year, 2012);
    EXPECT_EQ(in.month, 4);
    EXPECT_EQ(in.day, 26);
    // The texts come without a leading zero, "8" and not "08". checkClock takes both forms, and
    // clockBytes gives 0x08 for either, as the same seven bytes in the previous test show.
    EXPECT_EQ(in.hours, QStringLiteral("8"));
    EXPECT_EQ(in.minutes, QStringLiteral("2"));
    EXPECT_EQ(in.seconds, QStringLiteral("56"));
    EXPECT_FALSE(stored::checkClock(in));
    EXPECT_EQ(stored::clockBytes(in), (ClockBytes{0x56, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12}));
    // The last second of the highest accepted year: 2099 keeps only its last two digits, 0x99. The
    // weekday byte at index 3 is not compared here.
    const stored::ClockInput midnight =
        stored::clockInputAt(QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)));
    EXPECT_EQ(stored::clockBytes(midnight)[0], 0x59);
    EXPECT_EQ(stored::clockBytes(midnight)[2], 0x23);
    EXPECT_EQ(stored::clockBytes(midnight)[4], 0x31);
    EXPECT_EQ(stored::clockBytes(midnight)[5], 0x12);
    EXPECT_EQ(stored::clockBytes(midnight)[6], 0x99);
}

TEST(CoreStoredRecords, ClockFromReaderBytes) {
    const ClockBytes b{0x56, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12};
    // fromBytes reads the order clockBytes writes and adds 2000 to the year byte, so 0x12 is 2012.
    // The weekday byte has no part in the text.
    const auto c = stored::ReaderClock::fromBytes(b.data());
    EXPECT_EQ(c.year, 2012);
    EXPECT_EQ(c.month, 4);
    EXPECT_EQ(c.day, 26);
    EXPECT_EQ(c.hours, 8);
    EXPECT_EQ(c.minutes, 2);
    EXPECT_EQ(c.seconds, 56);
    EXPECT_TRUE(c.hasCalendarDate());
    EXPECT_EQ(c.text(), QStringLiteral("2012-04-26 08:02:56"));
    // Day 32 of month 13 is still decoded, but hasCalendarDate reports that no such date exists. A
    // caller has to ask before treating the value as a date.
    const ClockBytes bad{0, 0, 0, 1, 0x32, 0x13, 0};
    EXPECT_FALSE(stored::ReaderClock::fromBytes(bad.data()).hasCalendarDate());
}

TEST(CoreStoredRecords, BatchesAndTheirMalformedForms) {
    // A batch is one count byte followed by 11 bytes for each record: the tag number in four
    // bytes, highest first, then the seven clock bytes. Two records therefore take 1 + 2 * 11 = 23
    // bytes.
    std::vector<uint8_t> batch{2};
    const uint8_t r1[] = {0x00, 0x00, 0x00, 0x7B, 0x56, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12};
    // The largest tag number must print as 4294967295, so it has to stay unsigned all the way to
    // the text.
    const uint8_t r2[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x00};
    batch.insert(batch.end(), std::begin(r1), std::end(r1));
    batch.insert(batch.end(), std::begin(r2), std::end(r2));
    const auto records = stored::parseBatch(batch.data(), int(batch.size()));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0].key(), QStringLiteral("123"));
    EXPECT_EQ((*records)[0].timeText(), QStringLiteral("2012-04-26 08:02:56"));
    EXPECT_EQ((*records)[1].key(), QStringLiteral("4294967295"));
    EXPECT_EQ((*records)[1].timeText(), QStringLiteral("2000-01-01 00:00:00"));

    // A count of 0 is a well-formed answer with no records: the optional has a value and the
    // vector in it is empty. A malformed batch gives no value at all, and callers must keep the
    // two apart.
    const uint8_t empty[] = {0};
    ASSERT_TRUE(stored::parseBatch(empty, 1));
    EXPECT_TRUE(stored::parseBatch(empty, 1)->empty());
    // 21 records would need 232 bytes and 255 are there, so the length is no reason to refuse. The
    // count itself is, being above the 20 records a batch may hold.
    std::vector<uint8_t> tooMany(255, 0);
    tooMany[0] = 21;
    EXPECT_FALSE(stored::parseBatch(tooMany.data(), 255));
    EXPECT_FALSE(stored::parseBatch(batch.data(), int(batch.size()) - 1));  // cut short
    // With no bytes there is not even a count, so this is malformed and not an empty batch.
    EXPECT_FALSE(stored::parseBatch(batch.data(), 0));
    // The total is in the first four bytes, highest first: 0x000186A0 is 65536 + 34304 + 160 =
    // 100000.
    const uint8_t count[] = {0x00, 0x01, 0x86, 0xA0, 0, 0, 0};
    EXPECT_EQ(stored::recordCount(count), 100000u);
}

// Input passes two steps: parseFilterTime decides whether the text is a number, checkFilterTime
// whether that number is within 1 to 255. The user can so be told of a range error separately from
// a text that is no number.
TEST(CoreStoredRecords, FilterTimeInput) {
    EXPECT_EQ(stored::parseFilterTime(QStringLiteral("5")), 5);
    EXPECT_FALSE(stored::parseFilterTime(QStringLiteral("x")));
    EXPECT_FALSE(stored::parseFilterTime(QString()));
    // The whole text is the number.
    for (const char* text : {"+5", " 5", "5 ", "5.0", "1e2", "0x10", "-5", "5a"}) {
        EXPECT_FALSE(stored::parseFilterTime(QString::fromUtf8(text))) << text;
    }
    // Leading zeros are accepted whatever the length, unlike in the clock's boxes, which take two
    // digits at most.
    EXPECT_EQ(stored::parseFilterTime(QStringLiteral("0255")), 255);
    // A number too large for a 32-bit int must still parse to some value outside the range, so
    // that it gets the range message. The dereference relies on this: an empty optional here would
    // be undefined behaviour.
    EXPECT_EQ(stored::checkFilterTime(*stored::parseFilterTime(QStringLiteral("99999999999"))),
              IDS_FILTER_TIME_RANGE);
    EXPECT_FALSE(stored::checkFilterTime(1));
    EXPECT_FALSE(stored::checkFilterTime(255));
    EXPECT_EQ(stored::checkFilterTime(0), IDS_FILTER_TIME_RANGE);
    EXPECT_EQ(stored::checkFilterTime(256), IDS_FILTER_TIME_RANGE);
}

// second is already a BCD byte, and the other clock bytes are fixed at 2012-04-26 08:02, so
// records differ only in tag and second.
stored::StoredRecord record(uint32_t tag, uint8_t second) {
    return {tag, {second, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12}};
}

TEST(CoreStoredRecords, ListKeepsOneRowPerTagWithReadCounts) {
    StoredRecordList list;
    int inserted = 0;
    int changed = 0;
    QObject::connect(&list, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&list, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    list.add({record(123, 0x01), record(12, 0x02)});
    // Tag 123 has a row from the first add and is updated there. Tag 7 is new and comes twice in
    // the same batch, which must still give one row, with a count of 2.
    list.add({record(123, 0x03), record(7, 0x04), record(7, 0x05)});
    ASSERT_EQ(list.rowCount(), 3);
    // Rows are inserted once per add and not once per tag: 123 and 12 together, then 7. The repeat
    // of 7 inside its own batch causes no further change signal.
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(list.cellText(0, StoredRecordList::KeyColumn), QStringLiteral("123"));
    EXPECT_EQ(list.cellText(0, StoredRecordList::ReadCountColumn), QStringLiteral("2"));
    // The row shows the time of the latest read, second 03, and not that of the first, 01.
    EXPECT_EQ(list.cellText(0, StoredRecordList::TimeColumn),
              QStringLiteral("2012-04-26 08:02:03"));
    EXPECT_EQ(list.cellText(1, StoredRecordList::CardNumberColumn), QStringLiteral("12"));
    EXPECT_EQ(list.cellText(1, StoredRecordList::ReadCountColumn), QStringLiteral("1"));
    EXPECT_EQ(list.cellText(2, StoredRecordList::SequenceColumn), QStringLiteral("3"));
    EXPECT_EQ(list.cellText(2, StoredRecordList::ReadCountColumn), QStringLiteral("2"));
    // Every field ends with a tab, the last one too, and every row with CR LF; there is no header
    // line. Rows keep the order in which the tags were first seen.
    EXPECT_EQ(list.exportText(), QStringLiteral("1\t123\t2012-04-26 08:02:03\t2\t\r\n"
                                                "2\t12\t2012-04-26 08:02:02\t1\t\r\n"
                                                "3\t7\t2012-04-26 08:02:05\t2\t\r\n"));
    EXPECT_EQ(list.headerData(StoredRecordList::ReadCountColumn, Qt::Horizontal).toString(),
              QStringLiteral("读卡次数"));
    list.clear();
    EXPECT_EQ(list.rowCount(), 0);
    // clear must also forget which tags had rows. Tag 12 starts again at a count of 1 instead of
    // continuing from the earlier one or pointing at a row that is gone.
    list.add({record(12, 0x09)});
    EXPECT_EQ(list.cellText(0, StoredRecordList::ReadCountColumn), QStringLiteral("1"));
}

// The export's read loop through the real library against the emulator.
// The real library, with batch calls that fail from a chosen call on, or in a chosen pattern.
class FailingBatchesLibrary : public RfidApiLibrary {
public:
    // true: that call (counted from 0) fails without asking the reader; calls past the end pass.
    std::vector<bool> failures;
    // Decides the calls past the end of failures. Set to true, it stands for a link that is lost
    // for good, whatever number of calls the export makes.
    bool failAfterEnd = false;
    // A chosen call is answered, but with a batch of 21 records (at most 20 fit).
    bool malformed = false;
    // Counts every batch call, failed ones included, and is also the index into failures. A test
    // that fetches more than once with a new pattern has to set it back to 0.
    int calls = 0;

    // Every call is answered with one record and never the end.
    bool endless = false;

    // On entry len holds the room in buf, on return the bytes used; 1 means answered and 0 failed.
    // The faked outcomes return before the real call, so the emulator sees nothing of them and its
    // reading position does not move.
    uint8_t flashDataQuery(ReaderHandle handle, u8 cont, u8* buf, u8* len) override {
        const size_t i = static_cast<size_t>(calls++);
        if (endless) {
            std::fill(buf, buf + *len, 0);
            buf[0] = 1;
            buf[1] = 0x05;  // tag 5 ...
            // Bytes 5 to 11 are the seven clock bytes after the count and the four tag bytes. 0x01
            // is valid in each of them, so the record parses.
            for (int b = 5; b < 12; ++b) {
                buf[b] = 0x01;  // ... at a time of ones
            }
            *len = 1 + 11;
            return 1;
        }
        // Within the list the entry decides, past it failAfterEnd. With {false} and failAfterEnd
        // true, call 0 goes to the reader and every later one fails.
        if (i < failures.size() ? failures[i] : failAfterEnd) {
            if (!malformed) {
                return 0;
            }
            std::fill(buf, buf + *len, 0);
            // The length set below, 232, agrees with the count of 21, so the batch can only be
            // refused for holding more than 20 records.
            buf[0] = 21;
            *len = 1 + 11 * 21;
            return 1;
        }
        return RfidApiLibrary::flashDataQuery(handle, cont, buf, len);
    }
};

// Each test gets its own emulator and connection, while the operation log and ReaderConnection are
// shared by the whole process and have to be set up and put back around it.
class CoreStoredRecordsFetch : public ::testing::Test {
protected:
    void SetUp() override {
        orvel::sim::EmulatorOptions options;
        options.model = "Q730BC";
        // Port 0 lets the system pick a free port, so the number is known only after start and is
        // asked from the emulator for the connection.
        options.tcpPort = 0;
        options.udpPort = -1;
        emulator = std::make_unique<orvel::sim::Emulator>(options);
        ASSERT_TRUE(emulator->start());
        ASSERT_TRUE(lib.tcpInit(&handle, "127.0.0.1", emulator->tcpPort()));
        ASSERT_TRUE(lib.open(handle));
        ReaderConnection::instance().setHandle(handle);  // failure lines ask its handle
        OperationLog::instance().clear();
    }
    void TearDown() override {
        lib.close(handle);
        // The shared connection would otherwise keep a handle that has just been closed and pass
        // it on to later tests.
        ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
    }

    // Stores count records with consecutive tag numbers and one common time, so a test can tell
    // from the tags alone which records came and in what order.
    void store(uint32_t firstTag, int count) {
        std::vector<orvel::sim::StoredRead> reads;
        for (int i = 0; i < count; ++i) {
            reads.push_back({firstTag + uint32_t(i), {0x56, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12}});
        }
        emulator->storeRecords(reads);
    }

    // What the callbacks saw: batches has the size of each delivery, and tags has the records of
    // all deliveries in their order.
    struct Run {
        stored::ExportEnd end;
        uint32_t total = 0;
        std::vector<size_t> batches;
        std::vector<uint32_t> tags;
    };
    Run fetch(const std::atomic<bool>& cancel) { return fetchWith(lib, cancel); }
    // The library is taken by its base type, so the overridden flashDataQuery is reached through
    // the virtual call, just as the export reaches the real one.
    Run fetchWith(ReaderLibrary& library, const std::atomic<bool>& cancel) {
        Run run{};
        stored::ExportCallbacks callbacks;
        callbacks.started = [&](uint32_t total) { run.total = total; };
        callbacks.batch = [&](const std::vector<stored::StoredRecord>& records) {
            run.batches.push_back(records.size());
            for (const auto& r : records) {
                run.tags.push_back(r.tagNumber);
            }
        };
        // Starts at a value no test expects, so the comparison below also proves that the export
        // writes the count on every path, including those that deliver nothing.
        uint64_t records = 99;
        run.end = stored::fetchStoredRecords(library, handle, cancel, callbacks, &records);
        EXPECT_EQ(records, run.tags.size());
        return run;
    }
    QStringList log() const {
        QStringList texts;
        for (const auto& row : OperationLog::instance().rows()) {
            texts << row.text;
        }
        return texts;
    }

    // Declared before lib and so destroyed after it. TearDown has closed the handle by then, with
    // the emulator still running.
    std::unique_ptr<orvel::sim::Emulator> emulator;
    FailingBatchesLibrary lib;
    ReaderHandle handle = VELT_INVALID_HANDLE;
};

TEST_F(CoreStoredRecordsFetch, TwentyThreeRecordsInTwoBatchesThenTheEnd) {
    store(1000, 23);
    std::atomic<bool> cancel{false};
    const Run run = fetch(cancel);
    EXPECT_EQ(run.end, stored::ExportEnd::Complete);
    EXPECT_EQ(run.total, 23u);
    // A batch holds at most 20 records, so 23 come as 20 and 3. The end is a further answer of its
    // own and reaches the callback as no empty batch.
    EXPECT_EQ(run.batches, (std::vector<size_t>{20, 3}));
    ASSERT_EQ(run.tags.size(), 23u);
    EXPECT_EQ(run.tags.front(), 1000u);
    EXPECT_EQ(run.tags.back(), 1022u);
    EXPECT_EQ(log(), QStringList{QStringLiteral("导出完成")});
}

TEST_F(CoreStoredRecordsFetch, MalformedAndFailedBatchesAreAskedForAgainFromTheStart) {
    store(1, 25);
    std::vector<uint8_t> bad(1 + 11 * 21, 0);
    bad[0] = 21;
    // Here the emulator itself sends the bad answer, once, so it passes through the real library.
    // The export must drop it whole and deliver the 25 records without gap or repeat.
    emulator->answerNextCommand(Command::FlashDataQuery, bad);
    std::atomic<bool> cancel{false};
    Run run = fetch(cancel);
    EXPECT_EQ(run.end, stored::ExportEnd::Complete);
    EXPECT_EQ(run.batches, (std::vector<size_t>{20, 5}));
    EXPECT_EQ(run.tags.front(), 1u);

    emulator->failNextCommand(Command::FlashDataQuery, Status::Busy);
    // The second export gets all 25 records again: reading does not remove them from the store,
    // and a new export begins at the first one.
    run = fetch(cancel);
    EXPECT_EQ(run.batches, (std::vector<size_t>{20, 5}));
    EXPECT_EQ(run.tags.back(), 25u);
}

TEST_F(CoreStoredRecordsFetch, NothingStoredCountFailureAndCancel) {
    std::atomic<bool> cancel{false};
    Run run = fetch(cancel);
    EXPECT_EQ(run.end, stored::ExportEnd::NothingToDo);
    EXPECT_TRUE(run.batches.empty());
    EXPECT_EQ(log(), QStringList{QStringLiteral("当前标签总数为0,不需要导出")});

    // log returns every row since the last clear, so the line of the first run has to go before
    // the next one is checked.
    OperationLog::instance().clear();
    emulator->failNextCommand(Command::FlashTotalCountQuery, Status::Failed);
    run = fetch(cancel);
    EXPECT_EQ(run.end, stored::ExportEnd::CountFailed);
    ASSERT_EQ(log().size(), 1);
    // Only the beginning is compared, because the library's own text follows the code.
    // Status::Failed shows up as 0x10.
    EXPECT_TRUE(log().front().startsWith(QStringLiteral("查询标签总数失败,[错误代码0x10,")));

    store(1, 60);
    // Cancelled before the start: the total is still asked for and reported, but the flag is
    // looked at before any batch is handed over.
    cancel = true;
    run = fetch(cancel);
    EXPECT_EQ(run.end, stored::ExportEnd::Cancelled);
    EXPECT_EQ(run.total, 60u);
    EXPECT_TRUE(run.batches.empty());
}

// Failed batches are asked for again, but a link that no longer answers ends the export after
// a few in a row, with a failure line naming what was read of the total; fewer in a row, or
// failures spread out, do not end it.
TEST_F(CoreStoredRecordsFetch, FailedBatchesInARowEndTheExport) {
    struct Row {
        const char* name;
        std::vector<bool> failures;
        bool failAfterEnd;
        stored::ExportEnd end;
        size_t records;
        // All batch calls, failed and final ones included. 45 records without a failure take four:
        // 20, 20, 5 and the end.
        int calls;
    };
    const int n = stored::kMaxFailedBatches;
    const Row rows[] = {
        {"lost after the first batch", {false}, true, stored::ExportEnd::Failed, 20, 1 + n},
        {"lost from the start", {}, true, stored::ExportEnd::Failed, 0, n},
        {"one fewer than the limit, then answered", std::vector<bool>(size_t(n - 1), true), false,
         stored::ExportEnd::Complete, 45, n - 1 + 4},
        {"failures between good batches do not add up",
         [n] {
             // If n were 3 the pattern would be fail, fail, pass, three times over. Each pass
             // follows a restart and so returns the first batch again. After these 3 * n calls
             // only 20 records are delivered, and the second batch, the third and the end make the
             // 3 further calls.
             std::vector<bool> f;
             for (int batch = 0; batch < 3; ++batch) {
                 f.insert(f.end(), size_t(n - 1), true);
                 f.push_back(false);
             }
             return f;
         }(),
         // after a failure the batches are read again from the first (flag 0), the records
         // already handed over passed over: each of the 45 once
         false, stored::ExportEnd::Complete, 45, 3 * n + 3},
    };
    // Stored once for all rows, which works because an export leaves the records in place.
    store(500, 45);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OperationLog::instance().clear();
        lib.failures = row.failures;
        lib.failAfterEnd = row.failAfterEnd;
        // The pattern is indexed by this counter; left at the previous row's value, the new
        // failures would be skipped in part or whole.
        lib.calls = 0;
        std::atomic<bool> cancel{false};
        const Run run = fetch(cancel);
        EXPECT_EQ(run.end, row.end);
        EXPECT_EQ(run.tags.size(), row.records);
        EXPECT_EQ(lib.calls, row.calls);
        // What was handed over is the store's beginning, in order, each record once.
        for (size_t i = 0; i < run.tags.size(); ++i) {
            // A restart that did not pass over the records already delivered would show here as
            // tag 500 again at index 20.
            EXPECT_EQ(run.tags[i], 500u + i) << "record " << i;
        }
        const QStringList lines = log();
        // Single failures that are retried leave no line of their own; only the outcome is logged.
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        if (row.end == stored::ExportEnd::Failed) {
            EXPECT_TRUE(lines.front().startsWith(
                QStringLiteral("导出未完成:共45条记录,已读取%1条").arg(row.records)))
                << lines.front().toStdString();
            EXPECT_TRUE(stored::exportIncomplete(run.end));
        } else {
            EXPECT_EQ(lines.front(), QStringLiteral("导出完成"));
            EXPECT_FALSE(stored::exportIncomplete(run.end));
        }
    }
}

// Malformed answers in a row end it too; the line has no library code of its own then.
TEST_F(CoreStoredRecordsFetch, MalformedBatchesInARowEndTheExport) {
    store(1, 30);
    lib.failAfterEnd = true;
    // With failures empty and both flags set, every call returns 1 with 21 records. The last
    // library call thus counts as answered, which is why the whole line can be compared below,
    // with no error code after it. The total of 30 comes from the count query, which is not faked.
    lib.malformed = true;
    std::atomic<bool> cancel{false};
    const Run run = fetch(cancel);
    EXPECT_EQ(run.end, stored::ExportEnd::Failed);
    EXPECT_TRUE(run.tags.empty());
    EXPECT_EQ(log(), QStringList{QStringLiteral("导出未完成:共30条记录,已读取0条")});
}

// A reader that answers every batch and never sends the end: after as many batches as records
// the export ends, incomplete, with its failure line.
TEST_F(CoreStoredRecordsFetch, NoEndAfterAsManyBatchesAsRecords) {
    store(1, 7);
    lib.endless = true;
    std::atomic<bool> cancel{false};
    const Run run = fetch(cancel);
    EXPECT_EQ(run.end, stored::ExportEnd::AllowanceUsed);
    EXPECT_TRUE(stored::exportIncomplete(run.end));
    // The same record arrives seven times and is counted each time, since the export does not look
    // for repeated tags. Seven of seven are read, yet the result is incomplete because the reader
    // never confirmed the end.
    EXPECT_EQ(run.tags.size(), 7u);
    // The allowance is the total asked for at the start, so no eighth call is made. Without this
    // limit the loop would never finish, as no call fails.
    EXPECT_EQ(lib.calls, 7);
    EXPECT_EQ(log(), QStringList{QStringLiteral("导出未完成:共7条记录,已读取7条")});
}

}  // namespace
