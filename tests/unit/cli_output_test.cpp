// orvel-cli's output is checked at the end of every command: a result that does not all reach
// stdout (a full device, a file size limit) fails with exit code 4 instead of reporting success.
// Runs the real executable against the emulator.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <csignal>

#include <memory>
#include <string>

#include "core/ScopedTempDir.h"
#include "sim/Emulator.h"

namespace {

constexpr int kRunTimeoutMs = 60000;
constexpr int kExitOutput = 4;
const char* const kOutputFailed = "the output could not be written in full";

struct CliRun {
    int exitCode = -1;
    QString err;
};

// Runs orvel-cli with stdout sent to outFile; maxFileBytes > 0 limits the size of files the tool
// may write (a write beyond it fails with EFBIG instead of a signal).
CliRun runCli(const QStringList& args, const QString& outFile, rlim_t maxFileBytes = 0) {
    QProcess process;
    process.setStandardOutputFile(outFile);
    if (maxFileBytes > 0) {
        process.setChildProcessModifier([maxFileBytes] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{maxFileBytes, maxFileBytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    process.start(QStringLiteral(ORVEL_CLI), args);
    CliRun run;
    if (!process.waitForFinished(kRunTimeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        run.err = QStringLiteral("orvel-cli did not finish");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

class CliOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "cli_output_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    void SetUp() override {
        orvel::sim::EmulatorOptions options;
        options.tcpPort = 0;
        options.udpPort = -1;
        options.tags = 3;
        options.storedRecords = 300;
        emu = std::make_unique<orvel::sim::Emulator>(options);
        std::string why;
        ASSERT_TRUE(emu->start(&why)) << why;
        tag = QString::number(emu->tagNumbers().front());
    }

    QStringList tcp() const {
        return {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(emu->tcpPort())};
    }

    std::unique_ptr<orvel::sim::Emulator> emu;
    QString tag;
    orvel::test::ScopedTempDir tmp;
};

// Every kind of result: lines, one JSON object, a table written by itself, records in batches,
// the texts that need no reader.
TEST_F(CliOutput, AFullDeviceFailsEveryCommand) {
    if (!QFile::exists(QStringLiteral("/dev/full"))) {
        GTEST_SKIP() << "no /dev/full";
    }
    struct Row {
        const char* name;
        QStringList words;
        bool reader;
    };
    const Row rows[] = {
        {"info", {QStringLiteral("info")}, true},
        {"info as JSON", {QStringLiteral("--json"), QStringLiteral("info")}, true},
        {"params export to stdout",
         {QStringLiteral("params"), QStringLiteral("export"), QStringLiteral("-")},
         true},
        {"flash export", {QStringLiteral("flash"), QStringLiteral("export")}, true},
        {"flash export as JSON",
         {QStringLiteral("--json"), QStringLiteral("flash"), QStringLiteral("export")},
         true},
        {"flash count", {QStringLiteral("flash"), QStringLiteral("count")}, true},
        {"tag read-data",
         {QStringLiteral("tag"), QStringLiteral("read-data"), QStringLiteral("--tag"), tag,
          QStringLiteral("--length"), QStringLiteral("4")},
         true},
        {"tag stop-search", {QStringLiteral("tag"), QStringLiteral("stop-search")}, true},
        {"read", {QStringLiteral("read"), QStringLiteral("--count"), QStringLiteral("3")}, true},
        {"version", {QStringLiteral("--version")}, false},
        {"help", {QStringLiteral("--help")}, false},
        {"man page", {QStringLiteral("--man")}, false},
    };
    for (const Row& row : rows) {
        QStringList args = row.reader ? tcp() : QStringList();
        args << row.words;
        const CliRun run = runCli(args, QStringLiteral("/dev/full"));
        EXPECT_EQ(run.exitCode, kExitOutput) << row.name << "\nstderr: " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(kOutputFailed)))
            << row.name << "\nstderr: " << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QLatin1String("export complete")))
            << row.name << "\nstderr: " << run.err.toStdString();
    }
}

// A file that fills up part-way: what reached it is cut, and the tool says so instead of
// "export complete"; the same export with room succeeds, whole.
TEST_F(CliOutput, AnExportCutShortIsAFailure) {
    const QString path = QString::fromStdString(tmp.str()) + QStringLiteral("/export.csv");
    QStringList args = tcp();
    args << QStringLiteral("flash") << QStringLiteral("export");

    const CliRun cut = runCli(args, path, 2000);
    EXPECT_EQ(cut.exitCode, kExitOutput) << cut.err.toStdString();
    EXPECT_TRUE(cut.err.contains(QLatin1String(kOutputFailed))) << cut.err.toStdString();
    EXPECT_FALSE(cut.err.contains(QLatin1String("export complete"))) << cut.err.toStdString();
    EXPECT_LE(QFile(path).size(), 2000);

    const CliRun whole = runCli(args, path);
    EXPECT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    EXPECT_TRUE(whole.err.contains(QLatin1String("export complete"))) << whole.err.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The header and one line a record.
    EXPECT_EQ(file.readAll().count('\n'), 301);
}

}  // namespace
