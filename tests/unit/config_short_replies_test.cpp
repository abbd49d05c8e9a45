// Replies the library takes but that are shorter than their fixed length: the read-parameter
// session and orvel-cli refuse them as failures (a two-byte count is no count of 65 536, a
// one-byte clock no time), and take the same replies in full.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <atomic>

#include "connection/ReaderLibrary.h"
#include "core/ScriptedReader.h"
#include "foundation/Texts.h"
#include "reading/ReadParamSession.h"

namespace {

using orvel::test::ScriptedReader;
using Bytes = std::vector<uint8_t>;
using orvel::protocol::Command;

// A reader whose clock, count and tag-filter replies are what the test sets.
struct Replies {
    // The defaults are the full lengths, and for clock and count also the upper limits: the
    // handler cuts that many bytes from fixed arrays of 7 and 4, and a larger number would read
    // past their end. They are atomic so that a test can change them while the reader is running.
    std::atomic<int> clockBytes{7};
    std::atomic<int> countBytes{4};
    std::atomic<int> paramBytes{1};
};

// The handler keeps a reference to r, not a copy. Later changes therefore show in the next reply,
// and r must outlive the reader that holds the handler.
ScriptedReader::Handler handlerFor(Replies& r) {
    return ScriptedReader::withSession([&r](const orvel::protocol::Frame& request) {
        // The bytes are decimal digits in hex form, seconds first: 56 s, 02 min, 08 h, then 0x05,
        // which the text does not show, then day 26, month 04, year 12. In full they read
        // 2012-04-26 08:02:56.
        const Bytes clock{0x56, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12};
        // Most significant byte first: 0x000186A0 is 100 000. Cut to two bytes it leaves 00 01,
        // which would become 65 536 if the missing bytes were filled with zeros.
        const Bytes count{0x00, 0x01, 0x86, 0xA0};  // 100 000
        switch (static_cast<Command>(request.command)) {
            case Command::ReaderTimeQuery:
                return ScriptedReader::reply(
                    request, orvel::protocol::Status::Ok,
                    Bytes(clock.begin(), clock.begin() + r.clockBytes.load()));
            case Command::FlashTotalCountQuery:
                return ScriptedReader::reply(
                    request, orvel::protocol::Status::Ok,
                    Bytes(count.begin(), count.begin() + r.countBytes.load()));
            // The parentheses matter: they give paramBytes copies of 0x05, where braces would give
            // a list of two bytes. The 5 comes back as filterTime in the refresh test.
            case Command::TagOpParaQuery:
                return ScriptedReader::reply(request, orvel::protocol::Status::Ok,
                                             Bytes(size_t(r.paramBytes.load()), 0x05));
            case Command::SysInfQuery:
                return ScriptedReader::reply(request, orvel::protocol::Status::Ok,
                                             Bytes{'Q', '7', '3', '0', 'B', 'W'});
            default:
                return ScriptedReader::reply(request);
        }
    });
}

// Every outcome a session reported.
struct Recorded {
    std::vector<orvel::Outcome> outcomes;
    // The sink holds this object's address, so the Recorded must stay in place for as long as the
    // sink may be called.
    orvel::OutcomeSink sink() {
        return [this](const orvel::Outcome& o) { outcomes.push_back(o); };
    }
};

class ShortReplies : public ::testing::Test {
protected:
    // Qt keeps references to argc and argv for the application's whole life, so they are static
    // like the application itself, which is built once for the suite.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "config_short_replies_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    // Each test gets its own reader and an open handle. If an ASSERT fails here, gtest skips the
    // test body but still runs TearDown.
    void SetUp() override {
        reader = std::make_unique<ScriptedReader>(handlerFor(replies));
        ASSERT_TRUE(lib().tcpInit(&handle, "127.0.0.1", reader->port()));
        ASSERT_TRUE(lib().open(handle));
    }
    void TearDown() override { lib().close(handle); }
    static ReaderLibrary& lib() { return ReaderLibrary::instance(); }

    // Declared before reader so that it is destroyed after it: the reader's handler refers to
    // these values.
    Replies replies;
    std::unique_ptr<ScriptedReader> reader;
    ReaderHandle handle = VELT_INVALID_HANDLE;
};

// Full replies come first, to show that the queries succeed against this reader and that the later
// failures come from the length alone.
TEST_F(ShortReplies, TheSessionRefusesEachShortFixedLengthReply) {
    stored::ReadParamSession session(lib());
    {
        Recorded r;
        const auto clock = session.queryClock(handle, r.sink(), true);
        ASSERT_TRUE(clock);
        EXPECT_EQ(clock->text(), QStringLiteral("2012-04-26 08:02:56"));
        ASSERT_EQ(r.outcomes.size(), 1u);
        EXPECT_EQ(r.outcomes[0].textId, IDS_QUERY_READER_TIME_DONE);
        const auto count = session.queryCount(handle, r.sink());
        ASSERT_TRUE(count);
        EXPECT_EQ(*count, 100000u);
    }
    // Each row shortens one reply and leaves the other two full. got and want are the two numbers
    // the reason must name; six clock bytes is the nearest miss, one below the seven needed.
    const struct {
        const char* name;
        int clock, count, param;
        int failedText;
        int got, want;
    } cases[] = {
        {"one clock byte", 1, 4, 1, IDS_QUERY_READER_TIME_FAILED, 1, 7},
        {"six clock bytes", 6, 4, 1, IDS_QUERY_READER_TIME_FAILED, 6, 7},
        {"two count bytes", 7, 2, 1, IDS_QUERY_TAG_TOTAL_FAILED, 2, 4},
        {"no filter byte", 7, 4, 0, IDS_QUERY_TAG_FILTER_FAILED, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three are set in every round, or the cut of an earlier row would carry over.
        replies.clockBytes = c.clock;
        replies.countBytes = c.count;
        replies.paramBytes = c.param;
        Recorded r;
        bool got = false;
        // The expected failure text also selects the query. A row with any other text would fall
        // through to queryTagFilter.
        if (c.failedText == IDS_QUERY_READER_TIME_FAILED) {
            got = session.queryClock(handle, r.sink(), true).has_value();
        } else if (c.failedText == IDS_QUERY_TAG_TOTAL_FAILED) {
            got = session.queryCount(handle, r.sink()).has_value();
        } else {
            got = session.queryTagFilter(handle, r.sink()).has_value();
        }
        EXPECT_FALSE(got);
        ASSERT_EQ(r.outcomes.size(), 1u);
        EXPECT_EQ(orvel::isFailure(r.outcomes[0]), true);
        EXPECT_EQ(r.outcomes[0].textId, c.failedText);
        // The line is the failure text, a colon and the reason; for the two-byte count the reason
        // is formatted with 2 and 4.
        EXPECT_EQ(r.outcomes[0].line(), Text(c.failedText) + QStringLiteral(": ") +
                                            FormatText(IDS_REPLY_TOO_SHORT, {c.got, c.want}));
    }
}

// A refresh reports four queries in a fixed order. Once one reply is short, it and all those after
// it are reported as failed, and their values stay empty.
TEST_F(ShortReplies, ThePageRefreshEndsAtAShortReplyWithItsTail) {
    replies.paramBytes = 0;
    Recorded r;
    const stored::PageValues values =
        stored::ReadParamSession(lib()).refresh(handle, true, r.sink());
    EXPECT_FALSE(values.tagFilter);
    EXPECT_FALSE(values.clock);
    std::vector<int> texts;
    for (const auto& o : r.outcomes) {
        EXPECT_FALSE(o.ok);
        texts.push_back(o.textId);
    }
    // The clock reply is still its full seven bytes here, so the clock's failure comes from the
    // refresh giving up after the tag filter, not from the clock reply itself.
    EXPECT_EQ(texts,
              (std::vector<int>{IDS_QUERY_TAG_FILTER_FAILED, IDS_QUERY_FILTER_TIME_FAILED,
                                IDS_QUERY_READER_TIME_FAILED, IDS_QUERY_FLASH_CACHE_FAILED}));
    // Now the filter replies are whole and the clock is cut, so the break comes at the third
    // query: filter time is kept, while clock and flash cache fail.
    replies.paramBytes = 1;
    replies.clockBytes = 1;
    Recorded cut;
    const stored::PageValues after =
        stored::ReadParamSession(lib()).refresh(handle, true, cut.sink());
    EXPECT_EQ(after.filterTime, 5);
    EXPECT_FALSE(after.clock);
    EXPECT_FALSE(after.flashCache);
    ASSERT_EQ(cut.outcomes.size(), 4u);
    EXPECT_EQ(cut.outcomes[1].textId, IDS_QUERY_FILTER_TIME_DONE);
    EXPECT_EQ(cut.outcomes[2].textId, IDS_QUERY_READER_TIME_FAILED);
    EXPECT_EQ(cut.outcomes[3].textId, IDS_QUERY_FLASH_CACHE_FAILED);
}

// orvel-cli against the same reader: a short reply is exit 1 with the reason, never a result.
TEST_F(ShortReplies, TheCommandLineToolFailsOnThem) {
    // Runs the tool as a process of its own and returns exit code, stdout and stderr. The wait is
    // checked with EXPECT because gtest's ASSERT cannot be used in a function that returns a
    // value.
    const auto run = [&](const QStringList& words) {
        QProcess p;
        p.start(QStringLiteral(ORVEL_CLI),
                QStringList{QStringLiteral("--tcp"),
                            QStringLiteral("127.0.0.1:%1").arg(reader->port())} +
                    words);
        EXPECT_TRUE(p.waitForFinished(30000));
        return std::make_tuple(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                               QString::fromUtf8(p.readAllStandardError()));
    };
    lib().close(handle);  // one client at a time
    {
        const auto [code, out, err] = run({QStringLiteral("flash"), QStringLiteral("count")});
        EXPECT_EQ(code, 0) << err.toStdString();
        EXPECT_EQ(out, QStringLiteral("100000\n"));
    }
    replies.countBytes = 2;
    {
        const auto [code, out, err] = run({QStringLiteral("flash"), QStringLiteral("count")});
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("the reply holds 2 bytes where 4 are needed")))
            << err.toStdString();
    }
    replies.clockBytes = 1;
    {
        const auto [code, out, err] = run({QStringLiteral("clock"), QStringLiteral("get")});
        EXPECT_EQ(code, 1);
        // Missing clock bytes taken as zeros would print a date in the year 2000, so that prefix
        // must not appear.
        EXPECT_FALSE(out.contains(QStringLiteral("2000-"))) << out.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("the reply holds 1 bytes where 7 are needed")))
            << err.toStdString();
    }
    replies.paramBytes = 0;
    {
        const auto [code, out, err] = run({QStringLiteral("filter"), QStringLiteral("get")});
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    }
    // TearDown closes the handle, so the connection given up for the tool is opened again.
    ASSERT_TRUE(lib().tcpInit(&handle, "127.0.0.1", reader->port()));
    ASSERT_TRUE(lib().open(handle));
}

}  // namespace
