// The model behind the live tag list: append order, rows that never move, refresh cost, clear,
// refill, counters and the columns a view widens.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "foundation/Clock.h"
#include "foundation/Texts.h"
#include "reading/TagListModel.h"

namespace {

// Files tag reports into real tables, lets a list model pick them up, and compares the resulting
// rows, cell texts, signals and counters with literal expectations. A report reaches the rows only
// when refresh() or refill() runs, so each test files first, then refreshes, then looks. The
// fixture ties one fixed clock, one set of tables and one model together, and a recorder connected
// partway through a test sees just the signals sent from then on. The last test files from a
// second thread while the main thread refreshes and clears.
class FixedClock : public Clock {
public:
    uint32_t tickCount() const override { return 5000; }
    QDateTime localTime() const override {
        return QDateTime(QDate(2026, 12, 18), QTime(8, 9, 10, 0));
    }
};

// Records what the model tells its views.
struct ModelEvents {
    // The lambdas capture this and the connections have no context object, so the recorder must
    // stay at one address and outlive every signal the model sends.
    explicit ModelEvents(TagListModel& model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             inserted.emplace_back(first, last);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                             // These are plain indexes, not persistent ones, so they are compared
                             // soon after the refresh that sent them and dropped before a model
                             // reset is followed by new checks.
                             changed.emplace_back(topLeft, bottomRight);
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(&model, &TagListModel::countersChanged, [this] { ++counters; });
        QObject::connect(&model, &TagListModel::temperatureColumnNeeded, [this] { ++temperature; });
        QObject::connect(&model, &TagListModel::addressColumnsNeeded, [this] { ++address; });
    }
    std::vector<std::pair<int, int>> inserted;
    std::vector<std::pair<QModelIndex, QModelIndex>> changed;
    int resets = 0;
    int counters = 0;
    int temperature = 0;
    int address = 0;
};

class TagListModelTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(&clock); }
    // Takes the clock out again before the fixture member it points to is destroyed.
    void TearDown() override { Clock::setInstance(nullptr); }

    // One call is one read. The defaults make a type 0 report, which leaves the temperature, field
    // strength and address cells at "-".
    void file(uint32_t tag, uint8_t type = 0, uint8_t a = 0, uint8_t b = 0) {
        TagReport r;
        r.reportType = type;
        r.tagNumber = tag;
        r.valueA = a;
        r.valueB = b;
        tables.fileReport(r);
    }
    std::vector<QString> column(int c) const {
        std::vector<QString> texts;
        for (int r = 0; r < model.rowCount(); ++r) {
            texts.push_back(model.data(model.index(r, c)).toString());
        }
        return texts;
    }
    static std::vector<QString> texts(std::initializer_list<const char*> list) {
        std::vector<QString> out;
        for (const char* s : list) {
            out.push_back(QString::fromUtf8(s));
        }
        return out;
    }

    FixedClock clock;
    TagTables tables;
    // Built on a reference to tables, so it must stay declared after them: members are created in
    // this order and destroyed in reverse.
    TagListModel model{tables};
};

TEST_F(TagListModelTest, NewKeysOfOneRefreshAreAppendedInKeyOrder) {
    // Filed as 9 then 10 but expected as 10 then 9: keys are ordered as text, and "1" sorts before
    // "9". The opposite filing order tells key order from arrival order.
    file(9);
    file(10);
    model.refresh();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(column(TagListModel::KeyColumn), texts({"10", "9"}));
    EXPECT_EQ(column(TagListModel::SequenceColumn), texts({"1", "2"}));
    EXPECT_EQ(column(TagListModel::CardNumberColumn), texts({"10", "9"}));
}

// Many new keys in one refresh (the sort for large batches): appended in byte-wise key order,
// whatever their lengths, after the rows already shown.
TEST_F(TagListModelTest, ManyNewKeysOfOneRefreshAreAppendedInKeyOrder) {
    file(5);
    model.refresh();
    std::mt19937 random(11);
    std::vector<std::string> expected;
    for (int i = 0; i < 20000; ++i) {
        // Numbers of one to ten digits, 0 and the largest included.
        const uint32_t tag = i == 0 ? 0u : i == 1 ? UINT32_MAX : random() >> (random() % 32);
        if (tag == 5 ||
            std::find(expected.begin(), expected.end(), std::to_string(tag)) != expected.end()) {
            continue;
        }
        expected.push_back(std::to_string(tag));
        file(tag);
        file(5);
    }
    std::sort(expected.begin(), expected.end());
    expected.insert(expected.begin(), "5");
    model.refresh();
    ASSERT_EQ(model.rowCount(), int(expected.size()));
    for (int r = 0; r < model.rowCount(); ++r) {
        ASSERT_EQ(model.keyAt(r).toStdString(), expected[size_t(r)]) << r;
        ASSERT_EQ(model.cellText(r, TagListModel::SequenceColumn), QString::number(r + 1));
    }
}

TEST_F(TagListModelTest, RowsNeverMoveAndKeepTheirSequenceNumbers) {
    ModelEvents events(model);
    file(50);
    model.refresh();
    file(7);
    // A key already shown, filed between new ones: it must raise the count of row 0 to 2 and not
    // be appended again.
    file(50);
    file(300);
    file(1);
    model.refresh();
    // 50 stays first although text order would put it after 300; just the new keys are sorted
    // among themselves, as 1, 300, 7.
    EXPECT_EQ(column(TagListModel::KeyColumn), texts({"50", "1", "300", "7"}));
    EXPECT_EQ(column(TagListModel::SequenceColumn), texts({"1", "2", "3", "4"}));
    EXPECT_EQ(column(TagListModel::ReadCountColumn), texts({"2", "1", "1", "1"}));
    ASSERT_EQ(events.inserted.size(), 2u);
    EXPECT_EQ(events.inserted[0], std::make_pair(0, 0));
    // Three new keys arrive as one inserted range, rows 1 to 3, not as three signals.
    EXPECT_EQ(events.inserted[1], std::make_pair(1, 3));
    // Row 0 changed in place: only the read count to address columns of that row.
    ASSERT_EQ(events.changed.size(), 1u);
    EXPECT_EQ(events.changed[0].first, model.index(0, TagListModel::ReadCountColumn));
    EXPECT_EQ(events.changed[0].second, model.index(0, TagListModel::AddressColumn));
}

TEST_F(TagListModelTest, RefreshTouchesOnlyChangedRows) {
    for (uint32_t tag = 0; tag < 1000; ++tag) {
        file(tag);
    }
    model.refresh();
    // Connected after the first load, so its 1000 inserted rows are not recorded.
    ModelEvents events(model);
    model.refresh();  // nothing new
    EXPECT_TRUE(events.inserted.empty());
    EXPECT_TRUE(events.changed.empty());
    EXPECT_EQ(events.counters, 0);

    // The row has to be looked up because keys are sorted as text. Before "500" come "0", the 111
    // keys starting with each of 1 to 4, then "5" and "50": 1 + 444 + 2 puts it in row 447.
    std::vector<QString> keys = column(0);
    const int row500 =
        int(std::find(keys.begin(), keys.end(), QStringLiteral("500")) - keys.begin());
    file(500, 1, 30, 7);
    model.refresh();
    EXPECT_TRUE(events.inserted.empty());
    ASSERT_EQ(events.changed.size(), 1u);
    EXPECT_EQ(events.changed[0].first.row(), row500);
    EXPECT_EQ(events.changed[0].second.row(), row500);
    EXPECT_EQ(model.cellText(row500, TagListModel::ReadCountColumn), "2");
    // The second value is padded to two digits: 30 and 7 give 30.07, not 30.7.
    EXPECT_EQ(model.cellText(row500, TagListModel::TemperatureColumn), "30.07");
    EXPECT_EQ(events.counters, 1);
    // 1000 first reads plus the repeated one; the number of distinct tags does not move.
    EXPECT_EQ(model.totalReads(), 1001);
    EXPECT_EQ(model.distinctTags(), 1000);
}

// A few changed rows are taken from the changed set, most of the table by a walk in storage
// order; either way every changed row is rewritten, the others keep their texts, keys new in
// the same refresh are appended in key order, and the changed range spans the changed rows.
TEST_F(TagListModelTest, RefreshRewritesChangedRowsHoweverManyChanged) {
    constexpr uint32_t kTags = 1000;
    ModelEvents events(model);
    // 249 and 251 lie just either side of a quarter of the 1000 rows; 1, 999 and 1000 cover the
    // extremes.
    for (const uint32_t changedCount : {1u, 249u, 251u, 999u, 1000u}) {
        SCOPED_TRACE(changedCount);
        // Empties the list left by the previous pass, so read counts start at 1 again and keys 5
        // and 10 are new once more.
        model.clear();
        for (uint32_t tag = 0; tag < kTags; ++tag) {
            // Multiples of 7 leave 5 and 10 unused, so both can be filed later as new keys.
            file(tag * 7u);
        }
        model.refresh();
        events.changed.clear();
        events.inserted.clear();
        std::map<std::string, int> expected;
        for (int r = 0; r < model.rowCount(); ++r) {
            expected[model.keyAt(r).toStdString()] = 1;
        }
        // Start values outside the rows, so the first changed row found replaces both.
        int firstRow = model.rowCount();
        int lastRow = -1;
        for (uint32_t i = 0; i < changedCount; ++i) {
            // 389 shares no factor with 1000, so i below 1000 never gives the same tag twice and
            // each changed key ends at exactly 2 reads. For i = 0, 1, 2, 3 the tags are 0, 2723,
            // 5446 and 1169.
            const uint32_t tag = ((i * 389u) % kTags) * 7u;  // scattered over the rows
            // The cast wraps above 255, which does no harm: the check below asks only whether the
            // address is "-", and a type 2 report shows even 0 as a number.
            file(tag, 2, uint8_t(i), 9);
            expected[std::to_string(tag)] = 2;
        }
        for (int r = 0; r < model.rowCount(); ++r) {
            if (expected[model.keyAt(r).toStdString()] == 2) {
                firstRow = std::min(firstRow, r);
                lastRow = std::max(lastRow, r);
            }
        }
        file(5);  // new keys in the same refresh: appended in key order after the shown rows
        file(10);
        model.refresh();
        ASSERT_EQ(model.rowCount(), int(kTags) + 2);
        EXPECT_EQ(model.keyAt(int(kTags)), "10");
        EXPECT_EQ(model.keyAt(int(kTags) + 1), "5");
        for (int r = 0; r < int(kTags); ++r) {
            const std::string key = model.keyAt(r).toStdString();
            ASSERT_EQ(model.cellText(r, TagListModel::ReadCountColumn).toInt(), expected[key])
                << key;
            EXPECT_EQ(model.cellText(r, TagListModel::AddressColumn) == "-", expected[key] == 1)
                << key;
        }
        // Scattered changes are still announced as a single range, so it may take in unchanged
        // rows between the first and the last changed one.
        ASSERT_EQ(events.changed.size(), 1u);
        EXPECT_EQ(events.changed[0].first.row(), firstRow);
        EXPECT_EQ(events.changed[0].second.row(), lastRow);
        ASSERT_EQ(events.inserted.size(), 1u);
        EXPECT_EQ(events.inserted[0], std::make_pair(int(kTags), int(kTags) + 1));
    }
}

TEST_F(TagListModelTest, CellTextsFollowTheLatestReport) {
    // The cases run in order on one tag, so each also proves that the texts of the one before are
    // replaced: 25.05 goes back to "-" when the type 2 report follows. Type 7 shows no values
    // although both are set.
    struct Case {
        uint8_t type, a, b;
        const char* temperature;
        const char* fieldStrength;
        const char* address;
    };
    const Case cases[] = {
        {0, 1, 2, "-", "-", "-"},
        {1, 25, 5, "25.05", "-", "-"},
        {2, 3, 200, "-", "200", "3"},
        {7, 3, 200, "-", "-", "-"},
    };
    int count = 0;
    for (const Case& c : cases) {
        // The largest 32-bit number, which would show as negative if the key were treated as
        // signed.
        file(4294967295u, c.type, c.a, c.b);
        model.refresh();
        ++count;
        SCOPED_TRACE(int(c.type));
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(model.cellText(0, TagListModel::KeyColumn), "4294967295");
        // Each report counts as a read whatever its type.
        EXPECT_EQ(model.cellText(0, TagListModel::ReadCountColumn), QString::number(count));
        EXPECT_EQ(model.cellText(0, TagListModel::LastReadTimeColumn), "08:09:10");
        EXPECT_EQ(model.cellText(0, TagListModel::TemperatureColumn), c.temperature);
        EXPECT_EQ(model.cellText(0, TagListModel::FieldStrengthColumn), c.fieldStrength);
        EXPECT_EQ(model.cellText(0, TagListModel::AddressColumn), c.address);
    }
    EXPECT_EQ(model.data(model.index(0, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_FALSE(model.flags(model.index(0, 3)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 3)) & Qt::ItemIsSelectable);
}

TEST_F(TagListModelTest, ColumnsAreWidenedOnceAndStayAfterClear) {
    ModelEvents events(model);
    file(1);
    model.refresh();
    EXPECT_FALSE(model.temperatureSeen());
    EXPECT_FALSE(model.addressSeen());
    EXPECT_EQ(model.cellText(0, TagListModel::TemperatureColumn), "-");

    file(1, 1, 25, 5);
    model.refresh();
    EXPECT_TRUE(model.temperatureSeen());
    EXPECT_FALSE(model.addressSeen());
    EXPECT_EQ(model.cellText(0, TagListModel::TemperatureColumn), "25.05");

    // This refresh brings the first address and a second temperature, so one signal is due and the
    // other must not repeat.
    file(2, 2, 1, 1);
    file(3, 1, 1, 1);
    model.refresh();
    model.clear();
    // A plain report after the clear: the seen flags must survive both the reset and a refresh
    // without any values.
    file(4);
    model.refresh();
    EXPECT_TRUE(model.temperatureSeen());
    EXPECT_TRUE(model.addressSeen());
    EXPECT_EQ(events.temperature, 1);
    EXPECT_EQ(events.address, 1);

    // One pair per column in column order, initial width then widened width. The last three
    // columns start hidden at 0 and open to 80, 40 and 40; the key column stays at 0.
    const std::pair<int, int> widths[] = {{0, 0},     {100, 100}, {180, 180}, {100, 100},
                                          {120, 120}, {0, 80},    {0, 40},    {0, 40}};
    for (int c = 0; c < TagListModel::ColumnCount; ++c) {
        EXPECT_EQ(TagListModel::initialWidth(c), widths[c].first) << c;
        EXPECT_EQ(TagListModel::widenedWidth(c), widths[c].second) << c;
    }
}

TEST_F(TagListModelTest, ClearEmptiesListAndCountersButNotRecords) {
    file(1);
    file(2);
    file(2);
    model.refresh();
    EXPECT_EQ(model.distinctTagsText(), "2");
    EXPECT_EQ(model.totalReadsText(), "3");
    // Connected here so that the reset and the counter signal below can come only from clear().
    ModelEvents events(model);
    file(3);  // filed but not yet shown: cleared with the rest
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.distinctTagsText(), "0");
    EXPECT_EQ(model.totalReadsText(), "0");
    EXPECT_EQ(events.resets, 1);
    EXPECT_EQ(events.counters, 1);
    EXPECT_EQ(model.keyAt(0), QString());
    {
        // The guard lives just for this block, so the lock is free again before the next report is
        // filed.
        auto guard = tables.lock();
        EXPECT_TRUE(tables.display().empty());
        // Tags 1, 2 and 3: the record table also keeps the one that was never shown.
        EXPECT_EQ(tables.records().size(), 3u);
    }
    // A key seen before the clear starts again as a new row with sequence 1 and count 1.
    file(2);
    model.refresh();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.cellText(0, TagListModel::SequenceColumn), "1");
    EXPECT_EQ(model.cellText(0, TagListModel::ReadCountColumn), "1");
    EXPECT_EQ(model.totalReadsText(), "1");
}

// Counts go on past 32 bits and show as the whole number: the total and a row's count, each by
// single reports across 2^31 and 2^32 (the low word's carry) and by a batch past them.
TEST_F(TagListModelTest, CountsPastThirtyTwoBitsShowWhole) {
    struct Case {
        const char* name;
        int64_t seeded;  // filed at once first
        int singles;     // then one by one
        const char* shown;
    };
    const Case cases[] = {
        {"up to the signed limit", INT32_MAX, 0, "2147483647"},
        {"one past the signed limit", INT32_MAX, 1, "2147483648"},
        {"across the low word's carry", int64_t(UINT32_MAX) - 1, 3, "4294967297"},
        {"a batch far past", int64_t(3) << 40, 1, "3298534883329"},
    };
    uint32_t tag = 100;  // new keys for each case: the record table is never cleared
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.clear();
        TagReport r;
        r.tagNumber = tag;
        tables.fileReports(r, clock.tickCount(), c.seeded);
        for (int i = 0; i < c.singles; ++i) {
            file(tag);
        }
        file(tag + 1);
        model.refresh();
        ASSERT_EQ(model.rowCount(), 2);
        EXPECT_EQ(model.keyAt(0), QString::number(tag));
        EXPECT_EQ(model.cellText(0, TagListModel::ReadCountColumn), QString::fromLatin1(c.shown));
        EXPECT_EQ(model.cellText(1, TagListModel::ReadCountColumn), "1");
        EXPECT_EQ(model.totalReads(), c.seeded + c.singles + 1);
        EXPECT_EQ(model.totalReadsText(), QString::number(c.seeded + c.singles + 1));
        EXPECT_EQ(model.distinctTagsText(), "2");
        auto guard = tables.lock();
        EXPECT_EQ(tables.records().readCount(TagKey::fromNumber(tag)), c.seeded + c.singles);
        tag += 2;
    }
}

TEST_F(TagListModelTest, KeyAtAndHeaders) {
    file(305419896);
    model.refresh();
    EXPECT_EQ(model.keyAt(0), "305419896");
    EXPECT_EQ(model.keyAt(1), QString());
    EXPECT_EQ(model.keyAt(-1), QString());
    EXPECT_EQ(model.columnCount(), 8);
    const char* headers[] = {"卡号",     "序号",     "卡号", "次数",
                             "读取时间", "标签温度", "场强", "地址"};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(headers[c]))
            << c;
    }
    // One past the last column gives an invalid value, not an empty text.
    EXPECT_FALSE(model.headerData(8, Qt::Horizontal).isValid());

    // After a language change the headers come from the loaded table.
    int headerSignals = 0;
    QObject::connect(&model, &QAbstractItemModel::headerDataChanged,
                     [&](Qt::Orientation, int first, int last) {
                         ++headerSignals;
                         EXPECT_EQ(first, 0);
                         EXPECT_EQ(last, 7);
                     });
    // Only two columns get a new text; the others must fall back to the built-in one, as column 2
    // shows below.
    setLanguageTable({{IDS_COL_INDEX, QStringLiteral("No.")},
                      {IDS_COL_TEMPERATURE, QStringLiteral("Temperature")}});
    // Loading a table changes nothing yet: the model keeps its header texts until refill() takes
    // new ones.
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("序号"));
    model.refill();
    // Cleared before the checks, which proves the model holds its own header texts, and leaves no
    // table behind for other tests.
    clearLanguageTable();
    EXPECT_EQ(headerSignals, 1);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "No.");
    EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), "Temperature");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("卡号"));
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(TagListModelTest, RefillRewritesRowsAndAppendsMissingOnesWithoutCounters) {
    file(20);
    model.refresh();
    file(20, 1, 30, 0);
    file(3);
    file(100);
    ModelEvents events(model);
    model.refill();
    // 20 is rewritten in place, then the two missing keys follow in text order, "100" before "3".
    EXPECT_EQ(column(TagListModel::KeyColumn), texts({"20", "100", "3"}));
    EXPECT_EQ(model.cellText(0, TagListModel::ReadCountColumn), "2");
    EXPECT_EQ(model.cellText(0, TagListModel::TemperatureColumn), "30.00");
    EXPECT_EQ(events.counters, 0);
    // Still the total of the first refresh, although the rows now add up to 4.
    EXPECT_EQ(model.totalReadsText(), "1");
    EXPECT_FALSE(model.temperatureSeen());
    // The next refresh finds the rows in place, and takes the counters and widths.
    model.refresh();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.totalReadsText(), "4");
    // The temperature was already written into the row by refill(), yet refresh() must still
    // notice it and set the flag.
    EXPECT_TRUE(model.temperatureSeen());
}

TEST_F(TagListModelTest, ClearWhileFilingLosesNoReport) {
    // A report that comes in during a clear lands after it: after the last refresh the list
    // matches the table row for row, and the record table has every report.
    constexpr int kReports = 100000;
    std::atomic<bool> done{false};
    std::atomic<int> clears{0};
    std::thread loop([&] {
        for (int i = 0; i < kReports; ++i) {
            // 3000 is a multiple of 3, so a tag has the same type on every round: i = 1 and i =
            // 3001 both give tag 1, type 1.
            file(uint32_t(i % 3000), uint8_t(i % 3), 1, 2);
            if (i == kReports / 2) {
                // Make sure the clears overlap the filing, even on a busy machine.
                for (int spin = 0; spin < 50000000 && clears.load() == 0; ++spin) {
                    std::this_thread::yield();
                }
            }
        }
        done = true;
    });
    // Every fourth pass clears, first at pass 3. The pass limit bounds the loop even if the filing
    // thread never finishes.
    for (int pass = 0; pass < 100000 && !done.load(); ++pass) {
        model.refresh();
        if (pass % 4 == 3) {
            model.clear();
            // Raised after clear() returns, so the filing thread waiting at its halfway point goes
            // on only once a clear is complete.
            ++clears;
        }
    }
    // The last refresh must come after the join; a report filed later would be in the table but
    // not in the list.
    loop.join();
    model.refresh();
    auto guard = tables.lock();
    std::map<std::string, int> shown;
    int64_t sum = 0;
    for (int r = 0; r < model.rowCount(); ++r) {
        shown[model.keyAt(r).toStdString()] = model.cellText(r, 3).toInt();
        // Summed per row as well as mapped by key: a key shown in two rows would overwrite itself
        // in the map but still be counted twice here.
        sum += model.cellText(r, 3).toInt();
    }
    EXPECT_EQ(int64_t(shown.size()), int64_t(tables.display().size()));
    for (const auto& [key, row] : tables.display()) {
        EXPECT_EQ(shown[std::string(key.view())], row.readCount);
    }
    EXPECT_EQ(sum, tables.totalReads());
    EXPECT_EQ(model.totalReads(), tables.totalReads());
    // Clears leave the records alone, so they hold all 100000 reads, while the display total
    // covers just those since the last clear.
    EXPECT_EQ(tables.records().readCountSum(), kReports);
    // Without at least one clear the checks above would pass without testing the overlap.
    EXPECT_GT(clears.load(), 0);
}

}  // namespace

// A refresh with a bound on new rows appends that many, the longest waiting first and in key
// order among themselves; the rest come with later refreshes, each key once, with the values of
// its latest report, also when it is read again while it waits. Refill and an unbounded refresh
// append everything waiting; a clear drops it.
TEST_F(TagListModelTest, BoundedRefreshAppendsTheRestLaterEachKeyOnce) {
    ModelEvents events(model);
    for (uint32_t tag : {30u, 4u, 200u, 1u, 55u}) {
        file(tag);
    }
    model.refresh(2);
    // Two of the five, the first filed, in key order; the counters are whole at once.
    EXPECT_EQ(column(TagListModel::KeyColumn), texts({"30", "4"}));
    EXPECT_EQ(model.waitingRows(), 3u);
    EXPECT_EQ(model.distinctTags(), 5);
    file(200, 2, 7, 90);  // waiting, read again
    file(4);              // shown, read again
    file(6);              // new
    model.refresh(2);
    EXPECT_EQ(column(TagListModel::KeyColumn), texts({"30", "4", "1", "200"}));
    EXPECT_EQ(column(TagListModel::ReadCountColumn), texts({"1", "2", "1", "2"}));
    EXPECT_EQ(model.cellText(3, TagListModel::AddressColumn), "7");
    EXPECT_EQ(model.waitingRows(), 2u);
    model.refresh(1);
    model.refresh(1);
    model.refresh(1);  // nothing left
    EXPECT_EQ(column(TagListModel::KeyColumn), texts({"30", "4", "1", "200", "55", "6"}));
    EXPECT_EQ(column(TagListModel::SequenceColumn), texts({"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(model.waitingRows(), 0u);
    ASSERT_EQ(events.inserted.size(), 4u);  // none for the refresh with nothing waiting

    // Left waiting: a refill appends all of it, once.
    for (uint32_t tag : {9u, 8u, 7u}) {
        file(tag);
    }
    model.refresh(1);
    model.refill();
    EXPECT_EQ(model.rowCount(), 9);
    EXPECT_EQ(model.waitingRows(), 0u);
    EXPECT_EQ(model.keyAt(6), "9");
    EXPECT_EQ(model.keyAt(7), "7");
    EXPECT_EQ(model.keyAt(8), "8");
    // An unbounded refresh takes everything waiting.
    for (uint32_t tag : {12u, 11u, 10u}) {
        file(tag);
    }
    model.refresh(1);
    file(13);
    model.refresh();
    EXPECT_EQ(model.rowCount(), 13);
    EXPECT_EQ(model.keyAt(12), "13");
    // A clear drops what waits: after it, only keys read since are listed.
    file(21);
    file(20);
    model.refresh(1);
    model.clear();
    file(22);
    model.refresh();
    EXPECT_EQ(column(TagListModel::KeyColumn), texts({"22"}));
    EXPECT_EQ(model.waitingRows(), 0u);
}

// The same at size: many new keys taken a bound at a time still end as a list of every key once,
// each refresh's new rows in key order.
TEST_F(TagListModelTest, BoundedRefreshesOfManyNewKeysListEveryKeyOnce) {
    std::mt19937 random(3);
    std::vector<uint32_t> tags;
    for (uint32_t i = 0; i < 50000; ++i) {
        tags.push_back(i * 2654435761u);
    }
    size_t filed = 0;
    std::vector<int> batchStarts;
    while (filed < tags.size() || model.waitingRows() > 0) {
        for (size_t n = 0; n < 7000 && filed < tags.size(); ++n) {
            file(tags[filed++]);
            file(tags[random() % filed]);  // some shown or waiting keys read again
        }
        batchStarts.push_back(model.rowCount());
        model.refresh(4096);
    }
    batchStarts.push_back(model.rowCount());
    ASSERT_EQ(model.rowCount(), int(tags.size()));
    std::vector<std::string> keys;
    for (int r = 0; r < model.rowCount(); ++r) {
        keys.push_back(model.keyAt(r).toStdString());
    }
    for (size_t b = 0; b + 1 < batchStarts.size(); ++b) {
        EXPECT_TRUE(
            std::is_sorted(keys.begin() + batchStarts[b], keys.begin() + batchStarts[b + 1]))
            << "refresh " << b;
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    int64_t sum = 0;
    for (int r = 0; r < model.rowCount(); ++r) {
        sum += model.cellText(r, TagListModel::ReadCountColumn).toLongLong();
    }
    EXPECT_EQ(sum, int64_t(2 * tags.size()));
}
