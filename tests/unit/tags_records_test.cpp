// The read-record file's blocks, the copy text and the two exports of the list.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QFile>
#include <QStringEncoder>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/FakeClock.h"
#include "core/ScopedTempDir.h"
#include "foundation/TextFile.h"
#include "foundation/Texts.h"
#include "reading/ReadRecords.h"

namespace {

using orvel::test::FakeClock;
using orvel::test::ScopedTempDir;

class ReadRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { TextFile::setEncodingName(QStringLiteral("UTF-8")); }
    void TearDown() override {
        TextFile::setEncodingName(QString());
        clearLanguageTable();
    }

    void file(uint32_t tag, int times = 1, uint8_t type = 0, uint8_t a = 0, uint8_t b = 0) {
        for (int i = 0; i < times; ++i) {
            TagReport r;
            r.reportType = type;
            r.tagNumber = tag;
            r.valueA = a;
            r.valueB = b;
            tables.fileReport(r);
        }
    }
    QString path(const char* name) const {
        return QString::fromStdString((dir.path() / name).string());
    }
    static QByteArray readFile(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static QByteArray line(const char* key, int64_t count, const char* time) {
        return QByteArray("卡号：") + key + "\t读取次数：" + QByteArray::number(count) +
               "\t最后读取时间：" + time + "\r\n";
    }

    FakeClock clock{100, QDateTime(QDate(2026, 12, 18), QTime(14, 5, 9))};
    ScopedTempDir dir;
    TagTables tables;
};

TEST_F(ReadRecordsTest, BlocksCountReadsSinceTheLastWrite) {
    const QString records = path(kRecordFileName);
    file(9, 3);
    file(10, 5);
    ASSERT_EQ(writeRecordFile(tables, records), RecordWriteResult::Written);
    const QByteArray first = line("10", 5, "14:05:09") + line("9", 3, "14:05:09") + "\r\n";
    EXPECT_EQ(readFile(records), first);

    clock.advance(2000);
    file(9, 2);
    ASSERT_EQ(writeRecordFile(tables, records), RecordWriteResult::Written);
    const QByteArray second = line("10", 0, "14:05:09") + line("9", 2, "14:05:11") + "\r\n";
    EXPECT_EQ(readFile(records), first + second);

    // Nothing read: every key still listed, with 0.
    ASSERT_EQ(writeRecordFile(tables, records), RecordWriteResult::Written);
    const QByteArray third = line("10", 0, "14:05:09") + line("9", 0, "14:05:11") + "\r\n";
    EXPECT_EQ(readFile(records), first + second + third);
}

TEST_F(ReadRecordsTest, EmptyTableAppendsOneLineEndAndKeepsWhatIsThere) {
    const QString records = path(kRecordFileName);
    {
        QFile f(records);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier\r\n");
    }
    ASSERT_EQ(writeRecordFile(tables, records), RecordWriteResult::Written);
    ASSERT_EQ(writeRecordFile(tables, records), RecordWriteResult::Written);
    EXPECT_EQ(readFile(records), QByteArray("earlier\r\n\r\n\r\n"));
}

TEST_F(ReadRecordsTest, ClearingTheListKeepsTheRecordTable) {
    const QString records = path(kRecordFileName);
    file(1, 2);
    {
        auto guard = tables.lock();
        tables.clearDisplay();
    }
    file(2);
    ASSERT_EQ(writeRecordFile(tables, records), RecordWriteResult::Written);
    EXPECT_EQ(readFile(records), line("1", 2, "14:05:09") + line("2", 1, "14:05:09") + "\r\n");
}

TEST_F(ReadRecordsTest, FailedOpenOrWriteKeepsTheCounts) {
    file(5, 4);
    EXPECT_EQ(writeRecordFile(tables, path("missing/folder/SaveCardRecord.txt")),
              RecordWriteResult::OpenFailed);
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        // /dev/full refuses the block after it was taken: its counts go back to the rows.
        EXPECT_EQ(writeRecordFile(tables, QStringLiteral("/dev/full")),
                  RecordWriteResult::WriteFailed);
    }
    file(5, 1);
    const QString records = path(kRecordFileName);
    ASSERT_EQ(writeRecordFile(tables, records), RecordWriteResult::Written);
    EXPECT_EQ(readFile(records), line("5", 5, "14:05:09") + "\r\n");
}

// A disk that fills up in the middle of a block: the part that went in is taken out again, so
// the file still ends with whole blocks, and the block's counts wait for the next write. The
// file size limit of the process stands in for the full disk (the write stops short at it).
TEST_F(ReadRecordsTest, DiskFullMidBlockLeavesTheFileAsItWas) {
    const QString records = path(kRecordFileName);
    const QByteArray earlier = line("1", 1, "14:05:09") + "\r\n";
    {
        QFile f(records);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(earlier), earlier.size());
    }
    file(7, 3);
    file(8, 2);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    rlimit small = saved;
    small.rlim_cur = static_cast<rlim_t>(earlier.size() + 10);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const RecordWriteResult full = writeRecordFile(tables, records);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(full, RecordWriteResult::WriteFailed);
    EXPECT_EQ(readFile(records), earlier);

    ASSERT_EQ(writeRecordFile(tables, records), RecordWriteResult::Written);
    EXPECT_EQ(readFile(records),
              earlier + line("7", 3, "14:05:09") + line("8", 2, "14:05:09") + "\r\n");
}

// A block far larger than one piece, refused after some of its pieces went in: the file is cut
// back to what it was, and the next write has the whole block with every count.
TEST_F(ReadRecordsTest, FailureAfterSomePiecesLeavesTheFileAsItWas) {
    TagTables twin;
    for (uint32_t tag = 100000; tag < 130000; ++tag) {
        for (uint32_t i = 0; i <= tag % 3; ++i) {
            TagReport r;
            r.reportType = 0;
            r.tagNumber = tag;
            tables.fileReport(r);
            twin.fileReport(r);
        }
    }
    ASSERT_EQ(writeRecordFile(twin, path("expected.txt")), RecordWriteResult::Written);
    const QByteArray expected = readFile(path("expected.txt"));
    const QString records = path(kRecordFileName);
    const QByteArray earlier = line("1", 1, "14:05:09") + "\r\n";
    {
        QFile f(records);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(earlier), earlier.size());
    }
    // Room for the first pieces only: the limit is past a piece (256 KiB) and well short of the
    // block.
    constexpr qint64 kRoom = 700 * 1024;
    ASSERT_GT(expected.size(), 2 * kRoom);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = static_cast<rlim_t>(earlier.size() + kRoom);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const RecordWriteResult full = writeRecordFile(tables, records);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(full, RecordWriteResult::WriteFailed);
    EXPECT_EQ(readFile(records), earlier);
    {
        auto guard = tables.lock();
        EXPECT_EQ(tables.records().readCountSum(), twin.records().size() * 2);
    }

    ASSERT_EQ(writeRecordFile(tables, records), RecordWriteResult::Written);
    EXPECT_EQ(readFile(records), earlier + expected);
}

TEST_F(ReadRecordsTest, LabelsComeFromTheCurrentLanguageAndEncoding) {
    setLanguageTable({{IDS_RECORD_CARD_NUMBER, QStringLiteral("Card:")},
                      {IDS_RECORD_READ_COUNT, QStringLiteral("Reads:")},
                      {IDS_RECORD_LAST_READ_TIME, QStringLiteral("Last:")}});
    file(77, 2);
    {
        auto guard = tables.lock();
        EXPECT_EQ(takeRecordBlock(tables.records(), RecordLabels::current()),
                  QByteArray("Card:77\tReads:2\tLast:14:05:09\r\n\r\n"));
        EXPECT_EQ(tables.records().readCount(TagKey::fromNumber(77)), 0);
    }
    clearLanguageTable();
    if (!QStringEncoder("GBK").isValid()) {
        GTEST_SKIP() << "no GBK codec in this Qt build";
    }
    TextFile::setEncodingName(QStringLiteral("GBK"));
    file(77);
    auto guard = tables.lock();
    // 卡号： 读取次数： 最后读取时间： in GBK; keys, counts and times stay ASCII.
    const QByteArray expected =
        QByteArray::fromHex("bfa8bac5a3ba") + "77\t" + QByteArray::fromHex("b6c1c8a1b4cecafda3ba") +
        "1\t" + QByteArray::fromHex("d7eebaf3b6c1c8a1cab1bce4a3ba") + "14:05:09\r\n\r\n";
    EXPECT_EQ(takeRecordBlock(tables.records(), RecordLabels::current()), expected);
}

// Appends to memory instead of a file, holding each write until the test lets it go. The
// block's pieces are taken after the hold, so reads filed meanwhile are there to be missed.
class HeldAppend {
public:
    RecordWriteResult append(const RecordPieces& pieces) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        // Let go after 10 s at the latest: a test that fails while holding cannot hang the
        // writer's thread (and the join of its destructor).
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
        m_entered = false;
        if (result == RecordWriteResult::OpenFailed) {
            return result;  // nothing of the block taken
        }
        QByteArray block;
        for (QByteArray piece; pieces(piece);) {
            EXPECT_FALSE(piece.isEmpty());
            block.append(piece);
            m_largestPiece = std::max(m_largestPiece, piece.size());
        }
        if (result == RecordWriteResult::Written) {
            m_blocks.push_back(block);
        }
        return result;
    }
    qsizetype largestPiece() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_largestPiece;
    }
    // Waits (bounded) until a write is held.
    bool waitEntered() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_entered; });
    }
    void open(bool open) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = open;
        m_changed.notify_all();
    }
    std::vector<QByteArray> blocks() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocks;
    }
    RecordFileWriter::Append function() {
        return [this](const QString&, const RecordPieces& pieces) { return append(pieces); };
    }

    RecordWriteResult result = RecordWriteResult::Written;  // set before writes start

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    bool m_entered = false;
    qsizetype m_largestPiece = 0;
    std::vector<QByteArray> m_blocks;
};

class RecordWriterTest : public ReadRecordsTest {
protected:
    int64_t countOf(uint32_t tag) {
        auto guard = tables.lock();
        return tables.records().readCount(TagKey::fromNumber(tag)).value_or(-1);
    }
    HeldAppend held;
};

// While a block is being written the next one is refused and takes nothing; blocks reach the
// file in the order they were taken, each with the reads of its own period.
TEST_F(RecordWriterTest, OneBlockAtATimeInOrder) {
    RecordFileWriter writer(tables, {}, held.function());
    EXPECT_FALSE(writer.pending());
    EXPECT_EQ(writer.finish(), std::nullopt);

    held.open(false);
    file(9, 3);
    ASSERT_TRUE(writer.start(QStringLiteral("unused")));
    ASSERT_TRUE(held.waitEntered());
    // Read after the take: in the next block, with their time, not in this one.
    clock.advance(2000);
    file(9, 2);
    file(10);
    EXPECT_FALSE(writer.start(QStringLiteral("unused")));
    EXPECT_TRUE(writer.pending());
    EXPECT_EQ(writer.collect(), std::nullopt);  // still being written
    EXPECT_EQ(countOf(9), 2);                   // the refused start took nothing
    EXPECT_EQ(countOf(10), 1);

    held.open(true);
    EXPECT_EQ(writer.finish(), RecordWriteResult::Written);
    EXPECT_FALSE(writer.pending());
    ASSERT_TRUE(writer.start(QStringLiteral("unused")));
    EXPECT_EQ(writer.finish(), RecordWriteResult::Written);
    EXPECT_EQ(countOf(9), 0);
    EXPECT_EQ(countOf(10), 0);

    const std::vector<QByteArray> expected{
        line("9", 3, "14:05:09") + "\r\n",
        line("10", 1, "14:05:11") + line("9", 2, "14:05:11") + "\r\n"};
    EXPECT_EQ(held.blocks(), expected);
}

// A block the file refused gives its counts back before its result can be collected, so the
// next block has them, added to what came in meanwhile, each key with its latest read time.
TEST_F(RecordWriterTest, RefusedBlockGivesItsCountsBack) {
    for (const RecordWriteResult refusal :
         {RecordWriteResult::OpenFailed, RecordWriteResult::WriteFailed}) {
        SCOPED_TRACE(int(refusal));
        TagTables fresh;
        HeldAppend target;
        target.result = refusal;
        RecordFileWriter writer(fresh, {}, target.function());
        const auto fileTag = [&fresh](uint32_t tag, int times) {
            for (int i = 0; i < times; ++i) {
                TagReport r;
                r.reportType = 0;
                r.tagNumber = tag;
                fresh.fileReport(r);
            }
        };
        const QTime before = clock.localTime().time();
        fileTag(5, 4);
        fileTag(6, 2);
        target.open(false);
        ASSERT_TRUE(writer.start(QStringLiteral("unused")));
        ASSERT_TRUE(target.waitEntered());
        clock.advance(2000);
        fileTag(5, 1);  // read while the block is out
        target.open(true);
        EXPECT_EQ(writer.finish(), refusal);
        {
            auto guard = fresh.lock();
            EXPECT_EQ(fresh.records().readCount(TagKey::fromNumber(5)), 5);
            EXPECT_EQ(fresh.records().readCount(TagKey::fromNumber(6)), 2);
        }
        EXPECT_TRUE(target.blocks().empty());

        target.result = RecordWriteResult::Written;
        ASSERT_TRUE(writer.start(QStringLiteral("unused")));
        EXPECT_EQ(writer.finish(), RecordWriteResult::Written);
        const QByteArray after = clock.localTime().time().toString(u"HH:mm:ss").toLatin1();
        const std::vector<QByteArray> expected{
            line("5", 5, after.constData()) +
            line("6", 2, before.toString(u"HH:mm:ss").toLatin1().constData()) + "\r\n"};
        EXPECT_EQ(target.blocks(), expected);
    }
}

// A block's counts go on past 32 bits, also when a refused block gives them back, and the line
// shows the whole number in the same columns.
TEST_F(RecordWriterTest, CountsPastThirtyTwoBitsReachTheFileWhole) {
    TagTables fresh;
    HeldAppend target;
    target.result = RecordWriteResult::OpenFailed;
    RecordFileWriter writer(fresh, {}, target.function());
    TagReport r;
    r.reportType = 0;
    r.tagNumber = 5;
    fresh.fileReports(r, clock.tickCount(), int64_t(1) << 32);
    target.open(true);
    ASSERT_TRUE(writer.start(QStringLiteral("unused")));
    EXPECT_EQ(writer.finish(), RecordWriteResult::OpenFailed);
    fresh.fileReports(r, clock.tickCount(), int64_t(INT32_MAX));
    fresh.fileReport(r);
    {
        auto guard = fresh.lock();
        EXPECT_EQ(fresh.records().readCount(TagKey::fromNumber(5)), int64_t(3) << 31);
        EXPECT_EQ(fresh.records().readCountSum(), int64_t(3) << 31);
    }
    target.result = RecordWriteResult::Written;
    ASSERT_TRUE(writer.start(QStringLiteral("unused")));
    EXPECT_EQ(writer.finish(), RecordWriteResult::Written);
    const std::vector<QByteArray> expected{line("5", int64_t(3) << 31, "14:05:09") + "\r\n"};
    EXPECT_EQ(target.blocks(), expected);
    ASSERT_EQ(target.blocks().size(), 1u);
    EXPECT_TRUE(target.blocks()[0].contains("\t读取次数：6442450944\t"));
}

// The end of each write is announced once, with its result already there to collect; a block
// still in hand when the writer goes is written all the same.
TEST_F(RecordWriterTest, EndAnnouncedWithResultAndLastBlockWrittenAtTheEnd) {
    std::vector<std::optional<RecordWriteResult>> seen;
    {
        RecordFileWriter* self = nullptr;
        RecordFileWriter writer(
            tables, [&] { seen.push_back(self->collect()); }, held.function());
        self = &writer;
        file(1, 2);
        held.open(false);
        ASSERT_TRUE(writer.start(QStringLiteral("unused")));
        ASSERT_TRUE(held.waitEntered());
        held.open(true);
        EXPECT_EQ(writer.finish(), std::nullopt);  // the ended call took it
        file(1, 3);
        ASSERT_TRUE(writer.start(QStringLiteral("unused")));
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], RecordWriteResult::Written);
    EXPECT_EQ(seen[1], RecordWriteResult::Written);
    const std::vector<QByteArray> expected{line("1", 2, "14:05:09") + "\r\n",
                                           line("1", 3, "14:05:09") + "\r\n"};
    EXPECT_EQ(held.blocks(), expected);
    EXPECT_EQ(countOf(1), 0);
}

// The writer's thread writes the same bytes as the all-at-once write.
TEST_F(RecordWriterTest, FileContentAsWrittenAtOnce) {
    const QString once = path("once.txt");
    const QString later = path("later.txt");
    TagTables other;
    for (TagTables* t : {&tables, &other}) {
        for (uint32_t tag : {300u, 9u, 10u, 4294967295u, 9u}) {
            TagReport r;
            r.reportType = 0;
            r.tagNumber = tag;
            t->fileReport(r);
        }
    }
    ASSERT_EQ(writeRecordFile(other, once), RecordWriteResult::Written);
    RecordFileWriter writer(tables);
    ASSERT_TRUE(writer.start(later));
    EXPECT_EQ(writer.finish(), RecordWriteResult::Written);
    EXPECT_EQ(readFile(later), readFile(once));
    EXPECT_TRUE(readFile(later).startsWith(line("10", 1, "14:05:09")));

    ASSERT_TRUE(writer.start(path("missing/folder/SaveCardRecord.txt")));
    EXPECT_EQ(writer.finish(), RecordWriteResult::OpenFailed);
    EXPECT_EQ(countOf(9), 0);  // nothing read since the written block
}

// Blocks of many keys, taken and written in pieces while the read loop files (new keys too):
// every read is in exactly one block or still counted, and each block lists every key once.
TEST_F(RecordWriterTest, BlockTakenWhileFilingLosesNoRead) {
    constexpr uint32_t kKeys = 70000;
    for (uint32_t tag = 0; tag < kKeys; ++tag) {
        file(tag * 3u);
    }
    std::atomic<bool> stop{false};
    std::atomic<int64_t> filed{kKeys};
    std::thread loop([&] {
        for (uint32_t i = 0; !stop.load(); ++i) {
            TagReport r;
            r.reportType = 0;
            r.tagNumber = i % 50 == 0 ? kKeys * 3u + i : (i * 7919u % kKeys) * 3u;
            tables.fileReport(r);
            filed.fetch_add(1);
        }
    });
    RecordFileWriter writer(tables, {}, held.function());
    for (int block = 0; block < 6; ++block) {
        ASSERT_TRUE(writer.start(QStringLiteral("unused")));
        ASSERT_EQ(writer.finish(), RecordWriteResult::Written);
    }
    stop = true;
    loop.join();
    int64_t inBlocks = 0;
    const QByteArray label = QByteArray("读取次数：");
    for (const QByteArray& block : held.blocks()) {
        int64_t lines = 0;
        for (qsizetype at = block.indexOf(label); at >= 0; at = block.indexOf(label, at + 1)) {
            inBlocks += block.mid(at + label.size(), 12).split('\t').front().toLongLong();
            ++lines;
        }
        EXPECT_GE(lines, int64_t(kKeys));
    }
    auto guard = tables.lock();
    const int64_t stillCounted = tables.records().readCountSum();
    EXPECT_EQ(inBlocks + stillCounted, filed.load());
    EXPECT_EQ(held.blocks().size(), 6u);
    // Never the whole block in one piece.
    EXPECT_LE(held.largestPiece(), 300 * 1024);
    EXPECT_GT(held.blocks().front().size(), 4 * 1024 * 1024);
}

class ExportTest : public ReadRecordsTest {
protected:
    void SetUp() override {
        ReadRecordsTest::SetUp();
        file(9);                  // identity only
        file(10, 2, 1, 25, 5);    // temperature
        file(300, 1, 2, 3, 200);  // address and field strength
        model.refresh();
    }
    TagListModel model{tables};
};

TEST_F(ExportTest, ListExportHasSevenTabEndedFieldsPerRow) {
    EXPECT_EQ(listExportText(model), QStringLiteral("1\t10\t2\t14:05:09\t25.05\t-\t-\t\r\n"
                                                    "2\t300\t1\t14:05:09\t-\t200\t3\t\r\n"
                                                    "3\t9\t1\t14:05:09\t-\t-\t-\t\r\n"));
    EXPECT_EQ(cardNumbersExportText(model), QStringLiteral("10\r\n300\r\n9\r\n"));
    EXPECT_EQ(copyCardNumberText(model, 1), QStringLiteral("300"));
    EXPECT_EQ(copyCardNumberText(model, -1), QString());
    EXPECT_EQ(copyCardNumberText(model, 3), QString());

    TagTables empty;
    TagListModel emptyModel(empty);
    EXPECT_EQ(listExportText(emptyModel), QString());
    EXPECT_EQ(cardNumbersExportText(emptyModel), QString());
}

TEST_F(ExportTest, ExportFileIsReplacedAndEncoded) {
    const QString out = path("export.txt");
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a much longer earlier content that must disappear\r\n");
    }
    ASSERT_TRUE(writeExportFile(out, cardNumbersExportText(model)));
    EXPECT_EQ(readFile(out), QByteArray("10\r\n300\r\n9\r\n"));
    ASSERT_TRUE(writeExportFile(out, QStringLiteral("卡\r\n")));
    EXPECT_EQ(readFile(out), QByteArray("卡\r\n"));
    EXPECT_FALSE(writeExportFile(path("no/such/folder/x.txt"), QStringLiteral("x")));
}

}  // namespace
