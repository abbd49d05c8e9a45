// read --progress: the rate line once a second, rewritten in place on a terminal and one line a
// second elsewhere; and through the real orvel-cli against the emulator.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <memory>
#include <string>

#include "cli/ReadProgress.h"
#include "sim/Emulator.h"

namespace {

// The arguments of poll are a time in milliseconds and two running totals, so a rate is the
// difference from the totals at the last printed line: at 2000 that is 400 - 250 = 150 reports and
// 20 - 20 = 0 new tags.
TEST(ReadProgress, OneLineASecondOffATerminal) {
    orvel::cli::ReadProgress progress(false);
    EXPECT_EQ(progress.poll(0, 0, 0), "");  // the count starts
    EXPECT_EQ(progress.poll(500, 100, 10), "");
    EXPECT_EQ(progress.poll(1000, 250, 20),
              "250 reports/s, 20 new tags/s (250 reports, 20 distinct tags)\n");
    // A millisecond short of the next second nothing comes out, and the 400 passed here must not
    // become the base of the next rate, or the line at 2000 would say 0 reports/s.
    EXPECT_EQ(progress.poll(1999, 400, 20), "");
    EXPECT_EQ(progress.poll(2000, 400, 20),
              "150 reports/s, 0 new tags/s (400 reports, 20 distinct tags)\n");
    EXPECT_EQ(progress.finish(), "");
}

TEST(ReadProgress, OnATerminalTheLineRewritesItself) {
    orvel::cli::ReadProgress progress(true);
    progress.poll(0, 0, 0);
    const std::string first = progress.poll(1000, 12345, 678);
    EXPECT_EQ(first, "\r12345 reports/s, 678 new tags/s (12345 reports, 678 distinct tags)");
    // A shorter line blanks what the longer one left.
    const std::string second = progress.poll(2000, 12345, 678);
    const std::string text = "0 reports/s, 0 new tags/s (12345 reports, 678 distinct tags)";
    // The padding is the old width without its carriage return, less the new width: 12345 and 678
    // both shrink to 0, which leaves 4 + 2 = 6 columns to blank.
    EXPECT_EQ(second, "\r" + text + std::string(first.size() - 1 - text.size(), ' '));
    // The rewritten line is still open, so the first finish ends it and a second one has nothing
    // left to end.
    EXPECT_EQ(progress.finish(), "\n");
    EXPECT_EQ(progress.finish(), "");
}

TEST(ReadProgressCli, TheRealToolPrintsTheRateOnStderrOnceASecond) {
    // QCoreApplication keeps references to argc and argv, so they have to live as long as it does.
    static int argc = 1;
    static char name[] = "cli_read_progress_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    orvel::sim::EmulatorOptions options;
    // With port 0 the system picks a free one; the command line below takes it from tcpPort()
    // after the start.
    options.tcpPort = 0;
    options.udpPort = -1;
    options.tags = 20;
    options.reportRate = 200;
    orvel::sim::Emulator emu(options);
    std::string why;
    ASSERT_TRUE(emu.start(&why)) << why;

    QProcess process;
    process.start(
        QStringLiteral(ORVEL_CLI),
        {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(emu.tcpPort()),
         QStringLiteral("read"), QStringLiteral("--progress"), QStringLiteral("--duration"),
         QStringLiteral("3"), QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QRegularExpression line(
        QStringLiteral("^(\\d+) reports/s, (\\d+) new tags/s \\((\\d+) reports, (\\d+) distinct "
                       "tags\\)$"));
    int progressLines = 0;
    qint64 lastTotal = 0;
    for (const QString& l : lines) {
        const auto m = line.match(l);
        if (!m.hasMatch()) {
            continue;
        }
        ++progressLines;
        const qint64 total = m.captured(3).toLongLong();
        EXPECT_GE(total, lastTotal);  // the totals only grow
        lastTotal = total;
        EXPECT_LE(m.captured(4).toInt(), 20);
    }
    EXPECT_GE(progressLines, 2) << err.toStdString();
    // The summary follows the progress lines and counts what stdout got.
    const int csvLines = static_cast<int>(process.readAllStandardOutput().count('\n')) - 1;
    // The CSV header is not a report, hence the one taken off the newline count.
    EXPECT_TRUE(lines.last().startsWith(QString::number(csvLines) + QStringLiteral(" reports")))
        << err.toStdString();
    EXPECT_LE(lastTotal, csvLines);
}

}  // namespace
