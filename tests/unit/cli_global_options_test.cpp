// orvel-cli's global options as a user meets them, through the real executable: --lang zh_TW
// speaks traditional Chinese (the pack that ships, and the library's half), and the help says
// what --timeout bounds.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <memory>
#include <string>

#include "core/ScopedTempDir.h"
#include "sim/Emulator.h"

namespace {

// Starts the command-line executable as a child process against an emulator held by the test, and
// checks the exit code and text that come back. SetUp gives each test a fresh, started emulator;
// tcp() turns its port into arguments, and runCli waits for the child and returns what it printed
// as a CliRun. The language tests provoke a refusal and compare its wording, once from the usual
// program folder and once from a copy without language packs. The test thread blocks while the
// child runs, so the emulator has to answer without help from that thread.
constexpr int kRunTimeoutMs = 60000;

struct CliRun {
    // Stays -1 when the run did not finish; runCli sets -2 for a crash. Neither matches an exit
    // code expected here, so both fail the checks.
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun runCli(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    CliRun run;
    // Also false when the program could not be started, so a wrong path ends in this branch too.
    if (!process.waitForFinished(kRunTimeoutMs)) {
        process.kill();
        // Gives the killed child a bounded time to end before the QProcess is destroyed.
        process.waitForFinished(5000);
        run.err = QStringLiteral("orvel-cli did not finish");
        return run;
    }
    // The exit code means something only after a normal exit, so a crash gets its own value.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

class CliGlobalOptions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QCoreApplication keeps referring to argc and argv, so they must live as long as the
        // application object, which lasts until the program ends.
        static int argc = 1;
        static char name[] = "cli_global_options_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    void SetUp() override {
        orvel::sim::EmulatorOptions options;
        options.tcpPort = 0;
        options.udpPort = -1;
        options.tags = 2;
        emu = std::make_unique<orvel::sim::Emulator>(options);
        std::string why;
        // A fatal failure here leaves SetUp before the tag list is read and keeps the test body
        // from running.
        ASSERT_TRUE(emu->start(&why)) << why;
        tag = QString::number(emu->tagNumbers().front());
    }

    QStringList tcp() const {
        // The port is asked of the running emulator, because the 0 set in SetUp is not a port to
        // connect to.
        return {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(emu->tcpPort())};
    }

    std::unique_ptr<orvel::sim::Emulator> emu;
    QString tag;
};

TEST_F(CliGlobalOptions, TraditionalChineseComesFromItsLanguagePack) {
    const QString cli = QStringLiteral(ORVEL_CLI);
    // An input refusal: the interface text of the pack.
    QStringList refused = tcp();
    // The password 1234 is refused as under 4 bytes, so a character does not count as a byte; the
    // eight characters used further down get past this check.
    refused << QStringLiteral("--lang") << QStringLiteral("zh_TW") << QStringLiteral("tag")
            << QStringLiteral("lock") << QStringLiteral("--tag") << tag
            << QStringLiteral("--password") << QStringLiteral("1234") << QStringLiteral("--length")
            << QStringLiteral("1");
    const CliRun input = runCli(cli, refused);
    EXPECT_EQ(input.exitCode, 2) << input.err.toStdString();
    // Equality with the newline included also proves that nothing else, such as a warning about
    // the pack, went to stderr.
    EXPECT_EQ(input.err, QStringLiteral("標籤舊密碼長度不足4個位元組\n"));

    // The reader's refusal: the pack's text with the library's traditional-Chinese reason.
    QStringList wrong = tcp();
    wrong << QStringLiteral("--lang") << QStringLiteral("zh_TW") << QStringLiteral("tag")
          << QStringLiteral("read-data") << QStringLiteral("--tag") << tag
          << QStringLiteral("--password") << QStringLiteral("00000000")
          << QStringLiteral("--length") << QStringLiteral("4");
    const CliRun reader = runCli(cli, wrong);
    // Exit code 1 marks a refusal by the reader, against 2 for input turned down beforehand.
    EXPECT_EQ(reader.exitCode, 1) << reader.err.toStdString();
    // Only the start is compared, since the reason follows it.
    EXPECT_TRUE(reader.err.startsWith(QStringLiteral("讀標籤資料操作失敗")))
        << reader.err.toStdString();
    EXPECT_FALSE(reader.err.contains(QStringLiteral("读标签数据操作失败")))
        << reader.err.toStdString();

    // zh_CN stays simplified.
    refused[refused.indexOf(QStringLiteral("zh_TW"))] = QStringLiteral("zh_CN");
    // Only the language argument was replaced, so any difference in the text comes from the
    // language.
    EXPECT_EQ(runCli(cli, refused).err, QStringLiteral("标签旧密码长度不足4个字节\n"));
}

// A copy without its Lang/ folder says that the pack is missing and speaks simplified Chinese.
TEST_F(CliGlobalOptions, AMissingLanguagePackIsSaid) {
    orvel::test::ScopedTempDir home;
    const QString folder = QString::fromStdString(home.str());
    // Ini is created but Lang is not, which is the condition under test.
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("Ini")));
    const QString copy = folder + QStringLiteral("/orvel-cli");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVEL_CLI), copy));
    // Its program and the reader libraries, which it finds beside itself.
    const QString built = QFileInfo(QStringLiteral(ORVEL_CLI)).absolutePath();
    // Kept in a named variable because the loop below uses a pointer into its bytes.
    const QByteArray program = QFileInfo(QStringLiteral(ORVEL_CLI_PROGRAM)).fileName().toUtf8();
    for (const char* library : {program.constData(), "librfidapi.so.2", "libattrans.so.2"}) {
        ASSERT_TRUE(QFile::copy(built + QLatin1Char('/') + QLatin1String(library),
                                folder + QLatin1Char('/') + QLatin1String(library)))
            << library;
    }
    QStringList args = tcp();
    args << QStringLiteral("--lang") << QStringLiteral("zh_TW") << QStringLiteral("tag")
         << QStringLiteral("lock") << QStringLiteral("--tag") << tag << QStringLiteral("--password")
         << QStringLiteral("1234") << QStringLiteral("--length") << QStringLiteral("1");
    const CliRun run = runCli(copy, args);
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    // Two messages are expected in stderr, the missing pack and then the refusal itself, so each
    // is searched for instead of comparing the whole text.
    EXPECT_TRUE(run.err.contains(QStringLiteral("Lang/zh_TW.qm could not be loaded")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("标签旧密码长度不足4个字节")))
        << run.err.toStdString();
}

TEST_F(CliGlobalOptions, TheHelpSaysWhatTheTimeoutBounds) {
    const CliRun help = runCli(QStringLiteral(ORVEL_CLI), {QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0);
    // The trailing space skips a bracketed mention such as [--timeout MS] and finds the entry that
    // is followed by its description.
    const qsizetype at = help.out.indexOf(QStringLiteral("--timeout MS "));
    ASSERT_GE(at, 0) << help.out.toStdString();
    // Cuts from the option to the next --help and folds line breaks and indentation into single
    // spaces, so a phrase wrapped over two lines still matches.
    const QString entry =
        help.out.mid(at, help.out.indexOf(QStringLiteral("--help"), at) - at).simplified();
    EXPECT_TRUE(entry.contains(QStringLiteral("it bounds the connection only")))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("waits 1 s for each reply"))) << entry.toStdString();
}

}  // namespace
