// orvel-cli's file arguments against files that are not what their name says or are far too
// large, and its secrets kept out of the process list: the real executable, the emulator behind
// it over TCP.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <chrono>
#include <memory>
#include <thread>

#include "core/ScopedTempDir.h"
#include "core/ScriptedReader.h"
#include "sim/Emulator.h"

namespace {

// What one run of the tool left behind. exitCode tells three outcomes apart: the tool's own code
// after a normal exit, -2 when it died from a signal, and the initial -1 when it was not seen to
// finish, with err then holding a message from runCli instead of the tool's output.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
    qint64 ms = 0;
};

// Far above the 10000 ms that the hostile file test allows, so a slow refusal is still measured
// and only a hang is killed.
constexpr int kRunTimeoutMs = 30000;

// Runs the tool to its end and collects both streams. It blocks, so it suits only runs that end by
// themselves; the test that looks into a live process drives its own QProcess.
CliRun runCli(const QStringList& args, const QByteArray& input = {}) {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(ORVEL_CLI), args);
    process.write(input);
    // Closing after the write lets the queued input go out first and then gives the tool end of
    // input. Without it a command reading standard input to its end would wait until the timeout.
    process.closeWriteChannel();
    CliRun run;
    if (!process.waitForFinished(kRunTimeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        run.err = QStringLiteral("orvel-cli did not finish within %1 ms").arg(kRunTimeoutMs);
        return run;
    }
    run.ms = timer.elapsed();
    // A crash has no meaningful exit code, so it becomes -2 and cannot pass for an expected 0, 1
    // or 2.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Reads one /proc entry of a process, such as "limits". A failed open, as for a process already
// gone, gives an empty array, so a caller checking that something is absent needs separate proof
// that it read anything.
QByteArray procFile(qint64 pid, const char* name) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CliFilesSecrets : public ::testing::Test {
protected:
    // QCoreApplication keeps references to argc and argv, so these are static and outlive this
    // call; the application itself is built once for the suite.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "cli_files_secrets_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    // Each test gets a fresh emulator, so a password changed in one test does not carry into
    // another. A failed start is a fatal failure here, and the test body is then not run.
    void SetUp() override {
        orvel::sim::EmulatorOptions options;
        // Port 0 leaves the choice of a free port to the system; tcp() asks the emulator for the
        // one it got.
        options.tcpPort = 0;
        options.udpPort = 0;
        options.tags = 2;
        emu = std::make_unique<orvel::sim::Emulator>(options);
        std::string why;
        ASSERT_TRUE(emu->start(&why)) << why;
        tag = QString::number(emu->tagNumbers().front());
    }
    QStringList tcp() const {
        return {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(emu->tcpPort())};
    }
    QString path(const char* name) const {
        return QString::fromStdString(tmp.str()) + QLatin1Char('/') + QLatin1String(name);
    }
    // An ASSERT leaves only the function it stands in, so a failure here marks the test as failed
    // but does not stop the caller. The file is flushed and closed on return, before a tool run
    // can open it.
    void write(const char* name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    orvel::test::ScopedTempDir tmp;
    std::unique_ptr<orvel::sim::Emulator> emu;
    QString tag;
};

// Every file argument, with every kind of hostile file: exit 2 at once with a message naming the
// file and why, and nothing sent.
TEST_F(CliFilesSecrets, HostileFileArgumentsAreRefusedAtOnce) {
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // A tool that simply opened its argument would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    // A symlink under an ordinary name: the refusal has to judge the target, which is endless, and
    // still name the path the user gave.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(path("zero")).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(path("folder")));
    {
        const int fd = ::open(QFile::encodeName(path("sparse")).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // Growing an empty file this way sets its size without writing data, so the size check
        // meets a huge regular file at almost no cost.
        ASSERT_EQ(::ftruncate(fd, qint64(1) << 30), 0);  // 1 GiB, none of it on the disk
        ::close(fd);
    }
    struct Hostile {
        const char* name;
        QString why;  // ": " + this after the file's name
    };
    const Hostile hostile[] = {
        {"fifo", QStringLiteral("not a regular file (a FIFO)")},
        {"zero", QStringLiteral("not a regular file (a device)")},
        {"folder", QStringLiteral("not a regular file (a folder)")},
        {"sparse", QStringLiteral("larger than the %1 limit of ")},
    };
    struct Argument {
        const char* kind;  // the guarded reader's name of the kind, for the size refusal
        // "{}" marks where the path of the hostile file goes.
        QStringList words;
    };
    const Argument arguments[] = {
        {"key or password file",
         {"wifi", "set", "--security", "WEP64", "--key-format", "HEX", "--key-file", "{}"}},
        {"key or password file", {"comm", "set", "--apn", "cmnet", "--apn-password-file", "{}"}},
        {"key or password file",
         {"tag", "lock", "--tag", tag, "--password-file", "{}", "--length", "1"}},
        {"key or password file",
         {"tag", "password", "--tag", tag, "--old-file", "{}", "--new", "11223344"}},
        {"key or password file",
         {"tag", "password", "--tag", tag, "--old", "7E3A5C91", "--new-file", "{}"}},
        {"parameter table file", {"params", "import", "{}"}},
        {"stream configuration file",
         {"stream", "--mqtt", "mqtt://127.0.0.1:1", "--config", "{}", "--duration", "1"}},
    };
    // Taken once before all 28 runs (7 arguments by 4 files) and compared after them, so a single
    // request from any run fails the test.
    const auto requestsBefore = emu->requestsAnswered();
    for (const Argument& a : arguments) {
        for (const Hostile& h : hostile) {
            QStringList words = a.words;
            words.replaceInStrings(QStringLiteral("{}"), path(h.name));
            // stream is run with the words as they stand, its address being in --mqtt; the other
            // commands get the emulator's address in front.
            const bool stream = words.front() == QLatin1String("stream");
            SCOPED_TRACE((words.join(' ')).toStdString());
            const CliRun run = runCli(stream ? words : tcp() + words);
            EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
            QString why = h.why;
            // Only the size refusal has a "%1", filled from the argument's kind: for params import
            // it becomes "larger than the parameter table file limit of ". The number itself is
            // left out of the comparison.
            if (why.contains(QLatin1String("%1"))) {
                why = QStringLiteral("larger than the %1 limit of ").arg(QLatin1String(a.kind));
            }
            EXPECT_TRUE(run.err.contains(path(h.name) + QStringLiteral(": ") + why))
                << run.err.toStdString();
            EXPECT_LT(run.ms, 10000);
            // Bounds the message, so file contents cannot be poured into it.
            EXPECT_LT(run.err.size(), 1000);
        }
    }
    EXPECT_EQ(emu->requestsAnswered(), requestsBefore);
}

// A stream configuration file of one enormous line: refused with a message that quotes only
// its start.
TEST_F(CliFilesSecrets, AStreamConfigurationErrorQuotesOnlyThePlaceOfTheLine) {
    write("long.conf", "mqtt mqtt://127.0.0.1:1\n" + QByteArray(200000, 'k') + " value\n");
    const CliRun run =
        runCli({"stream", "--mqtt", "mqtt://127.0.0.1:1", "--config", path("long.conf")});
    EXPECT_EQ(run.exitCode, 2);
    // The expected text stops after three letters with no closing quote, so it holds wherever the
    // tool cuts the name; the size check below sets the upper bound.
    EXPECT_TRUE(run.err.contains(path("long.conf") + QStringLiteral(":2: unknown setting 'kkk")))
        << run.err.left(400).toStdString();
    EXPECT_LT(run.err.size(), 600);
}

// Passwords from a file or standard input reach the tag as given on the command line would;
// both forms at once are refused.
TEST_F(CliFilesSecrets, PasswordsFromAFileAndFromStandardInput) {
    // One file ends in CRLF and the other in LF. The factory password works further down only if
    // the carriage return is dropped too.
    write("factory.pwd", "7E3A5C91\r\n");
    write("wrong.pwd", "00000000\n");
    // Old and new from standard input, one line each, in that order.
    CliRun run = runCli(tcp() << "tag"
                              << "password"
                              << "--tag" << tag << "--old-file"
                              << "-"
                              << "--new-file"
                              << "-",
                        "7E3A5C91\n11223344\n");
    // Fatal, because the following steps rely on the tag now holding 11223344.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Looks at the emulator's own state rather than the tool's report: the text "11223344" must
    // have become the bytes 0x11 0x22 0x33 0x44.
    EXPECT_EQ(emu->tag(tag.toUInt())->accessPassword,
              (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
    // The old password is no longer the factory one.
    run = runCli(tcp() << "tag"
                       << "lock"
                       << "--tag" << tag << "--password-file" << path("factory.pwd") << "--length"
                       << "1");
    // Exit 1 is a well-formed command that failed at the tag, while 2 is a refusal of the
    // arguments or input. The difference shows that the password file itself was accepted.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // Mixes the sources, old from standard input and new from a file, and puts the factory
    // password back for the lock that follows.
    run = runCli(tcp() << "tag"
                       << "password"
                       << "--tag" << tag << "--old-file"
                       << "-"
                       << "--new-file" << path("factory.pwd"),
                 "11223344\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = runCli(tcp() << "tag"
                       << "lock"
                       << "--tag" << tag << "--password-file" << path("factory.pwd") << "--length"
                       << "1");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = runCli(tcp() << "tag"
                       << "unlock"
                       << "--tag" << tag << "--password-file" << path("wrong.pwd") << "--length"
                       << "1");
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();

    run = runCli(tcp() << "tag"
                       << "lock"
                       << "--tag" << tag << "--password"
                       << "7E3A5C91"
                       << "--password-file" << path("factory.pwd") << "--length"
                       << "1");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("give only one of --password and --password-file")))
        << run.err.toStdString();
    // Standard input that never ends its line (a redirected /dev/zero) is cut at the limit.
    run = runCli(tcp() << "tag"
                       << "lock"
                       << "--tag" << tag << "--password-file"
                       << "-"
                       << "--length"
                       << "1",
                 QByteArray(64 * 1024, 'z'));
    // The 64 KiB of input has no line end and is 16 times the limit, so this must be a refusal of
    // the input and not a failed password.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("standard input: a line longer than the secret limit of 4 KiB")))
        << run.err.toStdString();
}

// While the tool holds a password read from standard input, another user's view of it
// (/proc/PID/cmdline, /proc/PID/environ) has none of it, and it dumps no core.
TEST_F(CliFilesSecrets, APasswordFromStandardInputStaysOutOfProcAndCoreDumps) {
    // A reader that takes the connection and never answers: the tool waits on it, password read.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port makes bind pick a free one, which getsockname reads back for the command
    // line.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // accept is never called: the kernel completes connections from the backlog, so the tool
    // connects and then waits for a reply that does not come.
    ASSERT_EQ(::listen(server, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
    const QString secret = QStringLiteral("5A5A1234");

    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "from a file" : "from standard input");
        write("secret.pwd", secret.toLatin1() + '\n');
        QProcess process;
        process.start(QStringLiteral(ORVEL_CLI),
                      {"--tcp", QStringLiteral("127.0.0.1:%1").arg(ntohs(addr.sin_port)),
                       "--timeout", "8000", "tag", "lock", "--tag", tag, "--password-file",
                       fromFile ? path("secret.pwd") : QStringLiteral("-"), "--length", "1"});
        ASSERT_TRUE(process.waitForStarted(10000));
        if (!fromFile) {
            process.write(secret.toLatin1() + '\n');
        }
        const qint64 pid = process.processId();
        // Once the secret is read the core limit is 0; wait for that (bounded).
        bool protectedNow = false;
        for (int i = 0; i < 200 && !protectedNow; ++i) {
            // The two zeros are the soft and the hard limit. Requiring both matters because a
            // process could raise a soft limit back up to a nonzero hard one.
            protectedNow = QRegularExpression(QStringLiteral("Max core file size\\s+0\\s+0\\s"))
                               .match(QString::fromLatin1(procFile(pid, "limits")))
                               .hasMatch();
            if (!protectedNow) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
        EXPECT_TRUE(protectedNow) << procFile(pid, "limits").toStdString();
        // Give it time to be waiting on the reader with the password in hand.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const QByteArray cmdline = procFile(pid, "cmdline");
        // Proves that the command line was really read from the live process. An empty result
        // would satisfy the absence check below without showing anything.
        EXPECT_TRUE(cmdline.contains("--password-file"));
        EXPECT_FALSE(cmdline.contains(secret.toLatin1()));
        EXPECT_FALSE(procFile(pid, "environ").contains(secret.toLatin1()));
        process.kill();
        process.waitForFinished(5000);
    }
    ::close(server);
}

// Reports in frames the link damaged never reach the reading: the summary counts those frames
// beside the reports lost to a full queue, instead of saying "0 lost" with reports missing.
TEST_F(CliFilesSecrets, TheReadSummaryCountsDamagedFrames) {
    using orvel::protocol::Command;
    using orvel::test::ScriptedReader;
    std::vector<uint8_t> reports;
    // Joins the frames back to back, good and damaged alike, so the tool has to find each frame's
    // start in one run of bytes.
    const auto add = [&reports](std::vector<uint8_t> frame) {
        reports.insert(reports.end(), frame.begin(), frame.end());
    };
    add(ScriptedReader::report(0, 11, 0, 0, 0));
    std::vector<uint8_t> badCrc = ScriptedReader::report(0, 12, 0, 0, 0);
    // Flips one bit of the last byte and leaves the frame's length as it was.
    badCrc.back() ^= 0x40;
    add(badCrc);
    add(ScriptedReader::report(0, 13, 0, 0, 0));
    std::vector<uint8_t> badLength = ScriptedReader::report(0, 14, 0, 0, 0);
    // Here a byte near the front is spoiled instead. Report 15 behind it must still be found, or
    // the summary would say 2 reports rather than 3.
    badLength[2] = 0xF0;
    add(badLength);
    add(ScriptedReader::report(0, 15, 0, 0, 0));
    // The handler builds the answer to each command. The lambda refers to reports, which is
    // declared earlier and so outlives the reader.
    ScriptedReader reader(ScriptedReader::withSession([&](const orvel::protocol::Frame& f) {
        std::vector<uint8_t> out;
        if (f.command == static_cast<uint8_t>(Command::SysInfQuery)) {
            out = ScriptedReader::reply(f, orvel::protocol::Status::Ok,
                                        {'Q', '7', '3', '0', 'B', ' '});
        } else {
            out = ScriptedReader::reply(f);
        }
        // The batch follows the command's reply in the same bytes. It is sent again for each such
        // command, so the second run below meets the same five frames.
        if (f.command == static_cast<uint8_t>(Command::ReadIDCode)) {
            out.insert(out.end(), reports.begin(), reports.end());
        }
        return out;
    }));
    const CliRun run = runCli({"--tcp", QStringLiteral("127.0.0.1:%1").arg(reader.port()), "--json",
                               "read", "--duration", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // With --json each reading is one line on standard output, and only 11, 13 and 15 are intact.
    EXPECT_EQ(run.out.count(QLatin1Char('\n')), 3) << run.out.toStdString();
    // The summary is the last line of standard error; trimming first keeps the final newline from
    // making that line empty. Text that is not JSON gives an empty object whose values read as 0,
    // which the check for 3 reports catches.
    const QJsonObject summary =
        QJsonDocument::fromJson(run.err.trimmed().section(QLatin1Char('\n'), -1).toUtf8()).object();
    EXPECT_EQ(summary.value(QStringLiteral("reports")).toInt(), 3) << run.err.toStdString();
    EXPECT_EQ(summary.value(QStringLiteral("lost")).toInt(), 0);
    EXPECT_EQ(summary.value(QStringLiteral("damaged_frames")).toInt(), 2) << run.err.toStdString();

    const CliRun text = runCli(
        {"--tcp", QStringLiteral("127.0.0.1:%1").arg(reader.port()), "read", "--duration", "1"});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    // The leading comma and space keep a count such as "10 lost" from matching.
    EXPECT_TRUE(text.err.contains(QStringLiteral(", 0 lost, 2 damaged frames dropped, ")))
        << text.err.toStdString();
}

}  // namespace
