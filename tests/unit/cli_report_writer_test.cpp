// The report lines of read, made on the writer's own thread: every report handed over comes out
// once and in order, a pause sends out what is buffered, a stdout that stops taking output ends
// the handing over instead of holding it, and a reader that lags holds the taker back without
// a line lost.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "cli/ReportWriter.h"

namespace {

using orvel::cli::ReportFormat;
using orvel::cli::ReportWriter;

TagReport reportOf(uint32_t tag, uint8_t type = 0) {
    TagReport r;
    r.reportType = type;
    r.tagNumber = tag;
    r.valueA = 21;
    r.valueB = 5;
    return r;
}

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fd), 0); }
    ~Pipe() {
        closeWrite();
        if (fd[0] >= 0) {
            ::close(fd[0]);
        }
    }
    void closeWrite() {
        if (fd[1] >= 0) {
            ::close(fd[1]);
            fd[1] = -1;
        }
    }
    // What arrives within ms (bounded), until at least lines lines or the end.
    std::string read(size_t lines, int ms) {
        std::string text;
        size_t seen = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (seen < lines && std::chrono::steady_clock::now() < until) {
            pollfd p{fd[0], POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            char buf[65536];
            const ssize_t n = ::read(fd[0], buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            text.append(buf, size_t(n));
            seen += size_t(std::count(buf, buf + n, '\n'));
        }
        return text;
    }
};

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "<cut>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

TEST(ReportWriter, EveryReportComesOutOnceInOrderWithExactCounts) {
    Pipe pipe;
    constexpr uint32_t kReports = 300000;  // several times the hand-over queue
    std::string all;
    std::thread reader([&] { all = pipe.read(SIZE_MAX, 20000); });
    {
        ReportWriter writer(ReportFormat::Csv, pipe.fd[1]);
        ASSERT_TRUE(writer.header("time,tag"));
        for (uint32_t i = 0; i < kReports; ++i) {
            ASSERT_TRUE(writer.add(reportOf(i % 1000 + 7, uint8_t(i % 3))));
        }
        EXPECT_TRUE(writer.finish());
        EXPECT_EQ(writer.linesWritten(), kReports);
        EXPECT_EQ(writer.distinctKeys(), 1000u);
        pipe.closeWrite();
    }
    reader.join();
    const std::vector<std::string> lines = splitLines(all);
    ASSERT_EQ(lines.size(), kReports + 1);
    EXPECT_EQ(lines[0], "time,tag");
    for (uint32_t i = 0; i < kReports; ++i) {
        const std::string& line = lines[i + 1];
        const size_t comma = line.find(',');
        ASSERT_NE(comma, std::string::npos) << line;
        const std::string tagAndRest = line.substr(comma + 1);
        const std::string expected = std::to_string(i % 1000 + 7) + "," + std::to_string(i % 3);
        ASSERT_EQ(tagAndRest.substr(0, expected.size() + 1), expected + ",") << "line " << i;
    }
    EXPECT_EQ(lines[2].substr(lines[2].find(",1,") + 3), "21.05,-,-");
    EXPECT_EQ(lines[3].substr(lines[3].find(",2,") + 3), "-,21,5");
}

TEST(ReportWriter, APauseSendsOutWhatIsBufferedWithTheTimeOfNow) {
    Pipe pipe;
    ReportWriter writer(ReportFormat::Json, pipe.fd[1]);
    // The local time of now to the second, as the lines write it.
    const auto secondOfNow = [] {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        tm local{};
        localtime_r(&ts.tv_sec, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
        return std::string(text);
    };
    const std::string before = secondOfNow();
    ASSERT_TRUE(writer.add(reportOf(42)));
    ASSERT_TRUE(writer.add(reportOf(43)));
    // No more reports and no finish: the two lines still come out, within a few tenths.
    const std::string text = pipe.read(2, 3000);
    const std::vector<std::string> lines = splitLines(text);
    ASSERT_EQ(lines.size(), 2u) << text;
    EXPECT_NE(lines[0].find("\"tag\":42,"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"tag\":43,"), std::string::npos) << lines[1];
    // Counted once the write has returned, a moment after the reader has the bytes.
    for (int i = 0; i < 300 && writer.linesWritten() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(writer.linesWritten(), 2u);
    // The line's time is the hand-over's, to the second here (the milliseconds are the clock's):
    // between the seconds before the hand-over and after the line came.
    const std::string after = secondOfNow();
    const size_t at = lines[0].find("\"time\":\"") + 8;
    const std::string written = lines[0].substr(at, 19);
    EXPECT_TRUE(written >= before && written <= after)
        << written << " not within " << before << " .. " << after;
    // A report after a long pause gets a fresh time, not the last batch's.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_TRUE(writer.add(reportOf(44)));
    const std::vector<std::string> later = splitLines(pipe.read(1, 3000));
    ASSERT_EQ(later.size(), 1u);
    EXPECT_NE(later[0].substr(at, 23), lines[0].substr(at, 23)) << later[0];
    EXPECT_TRUE(writer.finish());
}

TEST(ReportWriter, AStdoutThatFailsEndsTheHandingOverAndCountsNothingCut) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    ReportWriter writer(ReportFormat::Text, full);
    // More than the queue holds: a writer that stopped taking them would hold this loop for good.
    bool refused = false;
    for (uint32_t i = 0; i < 1000000 && !refused; ++i) {
        refused = !writer.add(reportOf(i));
    }
    EXPECT_TRUE(refused);
    EXPECT_FALSE(writer.finish());
    EXPECT_FALSE(writer.ok());
    EXPECT_EQ(writer.linesWritten(), 0u);
    EXPECT_EQ(writer.distinctKeys(), 0u);
    ::close(full);
}

TEST(ReportWriter, AReaderThatLagsHoldsTheTakerBackWithoutALineLost) {
    Pipe pipe;
    // Nobody reads yet: the pipe fills, then the queue; the taker waits instead of piling up.
    std::atomic<uint32_t> handed{0};
    std::thread taker([&] {
        ReportWriter writer(ReportFormat::Csv, pipe.fd[1]);
        for (uint32_t i = 0; i < 200000; ++i) {
            if (!writer.add(reportOf(i))) {
                return;
            }
            handed = i + 1;
        }
        writer.finish();
        pipe.closeWrite();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(handed.load(), 200000u);  // held back
    const std::string all = pipe.read(SIZE_MAX, 20000);
    taker.join();
    EXPECT_EQ(handed.load(), 200000u);
    const std::vector<std::string> lines = splitLines(all);
    ASSERT_EQ(lines.size(), 200000u);
    EXPECT_NE(lines.back().find(",199999,"), std::string::npos) << lines.back();
}

}  // namespace
