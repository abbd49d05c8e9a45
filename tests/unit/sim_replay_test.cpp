// Replaying a recorded reading session through the emulator: the recording's lines as the
// emulator takes them, files that are not recordings, and a session recorded with the real
// orvel-cli, replayed and recorded again.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/ScopedTempDir.h"
#include "sim/CommandLine.h"
#include "sim/Emulator.h"
#include "sim/Replay.h"

namespace {

using orvel::sim::ReplayReport;
using orvel::sim::ReplayScript;

// Checks the way of a recorded session from text to replayed reports: first the parser, then the
// file loader and the command line that use it, and last a round trip. In that one the command
// line tool reads from an emulator, its JSON output is parsed into a script, a second emulator
// plays the script and the tool records it again. This helper writes one such JSON line; the tag
// goes in without quotes, so a test can also pass text that is no number.
std::string report(const char* time, const char* tag, int type, const char* temperature = "-",
                   const char* address = "-", const char* strength = "-") {
    return std::string("{\"time\":\"") + time + "\",\"tag\":" + tag +
           ",\"report_type\":" + std::to_string(type) + ",\"temperature\":\"" + temperature +
           "\",\"address\":\"" + address + "\",\"field_strength\":\"" + strength + "\"}";
}

TEST(ReplayParse, TakesTheToolsLinesWithTheirValuesAndRelativeTimes) {
    // 23:59:59.900 at +01:00 is 22:59:59.900 UTC, so the first two reports share offset 0;
    // 23:00:00.100 UTC then gives 200 and .150 gives 250. The CR before a line end and the blank
    // line must not add or spoil a report.
    const std::string text = report("2027-01-02T23:59:59.900+01:00", "4294967295", 1, "25.05") +
                             "\r\n" + "\n" +
                             // The same moment in another offset, then 200 ms later in UTC.
                             report("2027-01-02T22:59:59.900Z", "7", 2, "-", "3", "200") + "\n" +
                             report("2027-01-02T23:00:00.100+00:00", "12", 0) + "\n" +
                             report("2027-01-02T23:00:00.150+00:00", "12", 1, "255.100") + "\n" +
                             // A summary object of the tool is no report.
                             "{\"reports\":4,\"lost\":0}\n";
    ReplayScript script;
    std::string error;
    ASSERT_TRUE(orvel::sim::parseReplay(text, script, &error)) << error;
    ASSERT_EQ(script.reports.size(), 4u);
    // The two values depend on the type. A temperature is split at its point, so 25.05 gives 25
    // and 5, and 255.100 gives 255 and 100; type 2 takes address 3 and strength 200 as they are;
    // type 0 gives two zeros.
    const ReplayReport want[] = {
        {0, 4294967295u, 1, 25, 5}, {0, 7, 2, 3, 200}, {200, 12, 0, 0, 0}, {250, 12, 1, 255, 100}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(script.reports[i].atMs, want[i].atMs);
        EXPECT_EQ(script.reports[i].tag, want[i].tag);
        EXPECT_EQ(script.reports[i].reportType, want[i].reportType);
        EXPECT_EQ(script.reports[i].valueA, want[i].valueA);
        EXPECT_EQ(script.reports[i].valueB, want[i].valueB);
    }
    // Span 250 ms over three gaps: the next pass of a loop begins one mean gap after the last.
    EXPECT_EQ(script.periodMs, 250 + 83);
}

TEST(ReplayParse, AClockSetBackKeepsTheOrderInsteadOfSendingAtOnce) {
    const std::string text = report("2027-01-02T10:00:01.000Z", "1", 0) + "\n" +
                             report("2027-01-02T10:00:00.000Z", "2", 0) + "\n" +
                             report("2027-01-02T10:00:01.500Z", "3", 0) + "\n";
    ReplayScript script;
    ASSERT_TRUE(orvel::sim::parseReplay(text, script, nullptr));
    ASSERT_EQ(script.reports.size(), 3u);
    // The second time lies 1000 ms before the first, so it is held at 0. The third lies 500 ms
    // after the first and gets 500, not the 1500 ms that separate it from the second.
    EXPECT_EQ(script.reports[1].atMs, 0);
    EXPECT_EQ(script.reports[2].atMs, 500);
}

// The rows include near misses: 4294967296 is 2^32, one more than the largest tag accepted above,
// 256 is one more than fits in a byte, 25.5 has a single digit after its point, and +0100 lacks
// the colon of the offset.
TEST(ReplayParse, RefusesWhatIsNoReportWithItsLineNumber) {
    const std::string good = report("2027-01-02T10:00:00.000Z", "1", 0);
    const struct {
        std::string line;
        const char* why;
    } rows[] = {
        {"time,tag,report_type,temperature,address,field_strength", "not a JSON object"},
        {"{\"time\":\"2027-01-02T10:00:00.000Z\",\"tag\":1", "no ',' or '}'"},
        {report("2027-01-02T10:00:00.000Z", "abc", 0), "\"tag\" is not a tag number"},
        {report("2027-01-02T10:00:00.000Z", "4294967296", 0), "\"tag\" is not a tag number"},
        {report("2027-01-02T10:00:00.000Z", "-1", 0), "\"tag\" is not a tag number"},
        {report("10:00:00", "1", 0), "\"time\" is missing or not a time"},
        {report("2027-13-02T10:00:00.000Z", "1", 0), "\"time\" is missing or not a time"},
        {report("2027-01-02T10:00:00.000+0100", "1", 0), "\"time\" is missing or not a time"},
        {report("2027-01-02T10:00:00.000Z", "1", 1, "25.5"), "\"temperature\""},
        {report("2027-01-02T10:00:00.000Z", "1", 1, "-"), "\"temperature\""},
        {report("2027-01-02T10:00:00.000Z", "1", 2, "-", "256", "1"), "\"address\""},
        {report("2027-01-02T10:00:00.000Z", "1", 2, "-", "1", "x"), "\"address\""},
        {"{\"time\":\"2027-01-02T10:00:00.000Z\",\"tag\":1}", "\"report_type\""},
        {good + " trailing", "text after the object"},
        {"{\"time\":\"2027-01-02T10:00:00.000Z\",\"tag\":{\"a\":1}}", "not a string or a number"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        ReplayScript script;
        std::string error;
        EXPECT_FALSE(orvel::sim::parseReplay(good + "\n\n" + row.line + "\n", script, &error));
        EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
        EXPECT_NE(error.find(row.why), std::string::npos) << error;
        EXPECT_TRUE(script.reports.empty());
    }
    ReplayScript script;
    std::string error;
    // The summary object is skipped and not refused, so no single line is at fault and the message
    // carries no line number.
    EXPECT_FALSE(orvel::sim::parseReplay("\n{\"reports\":0}\n", script, &error));
    EXPECT_EQ(error, "no tag report in the recording");
}

TEST(ReplayFile, RefusesWhatIsNotARegularFileOfABoundedSizeWithoutWaiting) {
    orvel::test::ScopedTempDir dir;
    const std::string fifo = dir.str() + "/fifo.json";
    // A plain open of a pipe for reading waits until there is a writer, so a loader that did just
    // that would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = dir.str() + "/huge.json";
    { std::ofstream(sparse).put('\n'); }
    // Growing a file with truncate writes no data, so a size of 256 MiB plus one byte, 268435457,
    // usually costs next to no disk space.
    ASSERT_EQ(::truncate(sparse.c_str(), static_cast<off_t>(orvel::sim::kMaxReplayFileBytes + 1)),
              0);
    const std::string link = dir.str() + "/zero.json";
    // Reading /dev/zero never reaches an end, so the loader has to judge the target of the link
    // and not the link itself.
    ASSERT_EQ(::symlink("/dev/zero", link.c_str()), 0);
    const struct {
        std::string path;
        const char* why;
    } rows[] = {
        {fifo, "not a regular file"},
        {link, "not a regular file"},
        {dir.str(), "not a regular file"},
        {sparse, "larger than the limit of 256 MiB"},
        {dir.str() + "/missing.json", "No such file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        ReplayScript script;
        std::string error;
        EXPECT_FALSE(orvel::sim::loadReplay(row.path, script, &error));
        EXPECT_EQ(error.rfind(row.path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(row.why), std::string::npos) << error;
    }
}

TEST(ReplayCommandLine, LoadsTheRecordingAndRefusesBadValues) {
    orvel::test::ScopedTempDir dir;
    const std::string good = dir.str() + "/good.json";
    std::ofstream(good) << report("2027-01-02T10:00:00.000Z", "9", 0) << "\n";
    const std::string bad = dir.str() + "/bad.json";
    std::ofstream(bad) << "tag 9\n";

    auto cmd = orvel::sim::parseCommandLine(
        {"--replay", good, "--replay-speed", "2.5", "--replay-once", "--tcp-port", "0"});
    ASSERT_EQ(cmd.error, "");
    ASSERT_NE(cmd.options.replay, nullptr);
    EXPECT_EQ(cmd.options.replay->reports.size(), 1u);
    EXPECT_DOUBLE_EQ(cmd.options.replaySpeed, 2.5);
    EXPECT_FALSE(cmd.options.replayLoop);
    EXPECT_TRUE(orvel::sim::parseCommandLine({"--replay", good}).options.replayLoop);

    // Each text is the beginning of a message, so the first row leaves open the reason that
    // follows. Speeds of 0 and .5 are refused, although 2.5 is taken above.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } rows[] = {
        {{"--replay", bad}, "bad value for --replay: "},
        {{"--replay", ""}, "bad value for --replay: no file"},
        {{"--replay"}, "missing value for --replay"},
        {{"--replay-speed", "0"}, "bad value for --replay-speed: \"0\""},
        {{"--replay-speed", "-2"}, "bad value for --replay-speed"},
        {{"--replay-speed", "2x"}, "bad value for --replay-speed"},
        {{"--replay-speed", "1.2.3"}, "bad value for --replay-speed"},
        {{"--replay-speed", ".5"}, "bad value for --replay-speed"},
        {{"--replay-speed", "1001"}, "bad value for --replay-speed"},
    };
    for (const auto& row : rows) {
        const auto refused = orvel::sim::parseCommandLine(row.args);
        EXPECT_EQ(refused.error.rfind(row.error, 0), 0u)
            << row.args.front() << ": " << refused.error;
    }
}

// A session recorded with the real orvel-cli from the emulator, replayed, and recorded again.
class ReplaySession : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QCoreApplication keeps references to argc and argv, so they must live as long as it
        // does. Static storage gives them that, and the application is built only once.
        static int argc = 1;
        static char name[] = "sim_replay_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    struct Recorded {
        // Stays at -1 when the tool does not finish, so a test's check for exit code 0 fails and
        // prints err.
        int exitCode = -1;
        std::string out;
        QString err;
    };

    static Recorded record(const orvel::sim::Emulator& emu, const QStringList& readArgs) {
        QProcess process;
        process.start(
            QStringLiteral(ORVEL_CLI),
            QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(emu.tcpPort()),
                        QStringLiteral("read"), QStringLiteral("--format"), QStringLiteral("json")}
                << readArgs);
        Recorded r;
        // Blocks the test thread while the emulator goes on answering from the same process. After
        // 60 s the tool is killed and waited for, so a hung one fails its test instead of stopping
        // the whole run.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished(5000);
            r.err = QStringLiteral("orvel-cli did not finish within 60 s");
            return r;
        }
        r.exitCode = process.exitCode();
        r.out = process.readAllStandardOutput().toStdString();
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    }

    static std::unique_ptr<orvel::sim::Emulator> start(orvel::sim::EmulatorOptions options) {
        // options is a copy, so setting the ports here does not touch the caller's. Port 0 lets
        // several emulators run side by side in one test.
        options.tcpPort = 0;
        options.udpPort = -1;
        auto emu = std::make_unique<orvel::sim::Emulator>(options);
        std::string why;
        EXPECT_TRUE(emu->start(&why)) << why;
        return emu;
    }

    static ReplayScript parsed(const std::string& text) {
        ReplayScript script;
        std::string error;
        EXPECT_TRUE(orvel::sim::parseReplay(text, script, &error)) << error;
        return script;
    }

    static std::shared_ptr<const ReplayScript> share(const ReplayScript& s) {
        // Wraps a copy, so the test goes on comparing with its own script while an emulator holds
        // this one.
        return std::make_shared<const ReplayScript>(s);
    }

    // Tag, type and values of every report, in order.
    static void expectSameReports(const ReplayScript& a, const ReplayScript& b, size_t count) {
        // a is the recording played: in a loop its reports come again in turn.
        ASSERT_FALSE(a.reports.empty());
        // A failed ASSERT leaves only this helper, not the calling test. The two checks also guard
        // the loop: an empty a would make the modulo divide by zero, and a short b would be read
        // past its end.
        ASSERT_GE(b.reports.size(), count);
        for (size_t i = 0; i < count; ++i) {
            // With 6 recorded reports, index 7 of b is compared with index 1 of a.
            const ReplayReport& x = a.reports[i % a.reports.size()];
            const ReplayReport& y = b.reports[i];
            ASSERT_TRUE(x.tag == y.tag && x.reportType == y.reportType && x.valueA == y.valueA &&
                        x.valueB == y.valueB)
                << "report " << i << ": " << x.tag << "/" << int(x.reportType) << "/"
                << int(x.valueA) << "/" << int(x.valueB) << " against " << y.tag << "/"
                << int(y.reportType) << "/" << int(y.valueA) << "/" << int(y.valueB);
        }
    }
};

// The emulator's own tags at 40 reports a second (types 0, 1 and 2 among them), 80 reports:
// two seconds. Played at twice the speed, each report comes at half its recorded offset, within
// 300 ms (the time stamps are the tool's, taken as the reports arrive).
TEST_F(ReplaySession, ASecondRecordingMatchesTheFirstInTagsValuesOrderAndTiming) {
    orvel::sim::EmulatorOptions live;
    live.tags = 30;
    live.reportRate = 40;
    auto source = start(live);
    const Recorded first = record(*source, {QStringLiteral("--count"), QStringLiteral("80")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const ReplayScript original = parsed(first.out);
    ASSERT_EQ(original.reports.size(), 80u);
    bool types[3] = {};
    for (const auto& r : original.reports) {
        // A type above 2 would index past the array, so it is counted under 0.
        types[r.reportType < 3 ? r.reportType : 0] = true;
    }
    EXPECT_TRUE(types[0] && types[1] && types[2]);

    orvel::sim::EmulatorOptions replay;
    replay.replay = share(original);
    replay.replaySpeed = 2;
    auto player = start(replay);
    const Recorded second = record(*player, {QStringLiteral("--count"), QStringLiteral("80")});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    const ReplayScript again = parsed(second.out);
    ASSERT_EQ(again.reports.size(), 80u);
    expectSameReports(original, again, 80);
    const int64_t span = original.reports.back().atMs;
    // 80 reports at 40 a second have 79 gaps of about 25 ms, so the span is near 1975 ms. Above
    // 1000, half of it is more than 500 ms, so a replay that ignored the speed would miss the 300
    // ms tolerance below at its end.
    ASSERT_GT(span, 1000);
    for (size_t i = 0; i < 80; ++i) {
        EXPECT_NEAR(static_cast<double>(again.reports[i].atMs),
                    static_cast<double>(original.reports[i].atMs) / 2, 300.0)
            << "report " << i;
    }
}

// In a loop the recording starts again after its end; once, it is not sent again; a single read
// sends it once and then ends.
TEST_F(ReplaySession, LoopOnceAndSingleRead) {
    std::string text;
    for (int i = 0; i < 6; ++i) {
        char time[40];
        // The times run from .000 to .250 in steps of 50 ms, and i % 3 goes twice through types 0,
        // 1 and 2, filling just the fields that the type uses.
        std::snprintf(time, sizeof time, "2027-01-02T10:00:00.%03dZ", i * 50);
        text += report(time, std::to_string(100 + i).c_str(), i % 3, i % 3 == 1 ? "20.07" : "-",
                       i % 3 == 2 ? "4" : "-", i % 3 == 2 ? "90" : "-") +
                "\n";
    }
    const ReplayScript script = parsed(text);
    ASSERT_EQ(script.reports.size(), 6u);

    orvel::sim::EmulatorOptions loop;
    loop.replay = share(script);
    loop.replaySpeed = 4;
    auto looping = start(loop);
    // Three passes of 6 reports. A pass takes 250 ms plus a mean gap of 50 ms, which is 300 ms, or
    // 75 ms at speed 4.
    const Recorded three = record(*looping, {QStringLiteral("--count"), QStringLiteral("18")});
    ASSERT_EQ(three.exitCode, 0) << three.err.toStdString();
    expectSameReports(script, parsed(three.out), 18);

    orvel::sim::EmulatorOptions once = loop;
    once.replayLoop = false;
    auto playOnce = start(once);
    // 2 s is far longer than the 63 ms or so from first to last report at speed 4, so a recording
    // that started again would show as more than 6 reports.
    const Recorded only = record(*playOnce, {QStringLiteral("--duration"), QStringLiteral("2")});
    ASSERT_EQ(only.exitCode, 0) << only.err.toStdString();
    const ReplayScript onceSeen = parsed(only.out);
    EXPECT_EQ(onceSeen.reports.size(), 6u);
    expectSameReports(script, onceSeen, 6);

    // These options have the loop switched on, and yet a single read must stop after one pass and
    // leave the emulator idle.
    auto single = start(loop);
    const Recorded singleRead = record(*single, {QStringLiteral("--single")});
    ASSERT_EQ(singleRead.exitCode, 0) << singleRead.err.toStdString();
    const ReplayScript singleSeen = parsed(singleRead.out);
    EXPECT_EQ(singleSeen.reports.size(), 6u);
    expectSameReports(script, singleSeen, 6);
    EXPECT_EQ(single->readMode(), orvel::sim::ReadMode::Idle);
}

}  // namespace
