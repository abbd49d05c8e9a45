// orvel-cli through the real executable against the emulator: a table of command lines, each
// with its exit code and what stdout and stderr must show, over TCP, UDP and a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "core/ScopedTempDir.h"
#include "sim/Emulator.h"
#include "sim/WifiModule.h"

namespace {

// Starts the built command-line tool as a child process and compares its exit code, its two output
// streams and the emulator's state with what is expected. SetUp gives a test its own emulator
// inside the test process; via() turns a transport name into address options, fill() replaces
// placeholders, runCli() runs the tool to its end and expectCase() judges the result. Because the
// emulator is in-process, its counters and settings can be read before and after a run. Rows of a
// table share one emulator, so later rows may depend on what earlier ones left there. Commands
// that end only from outside are driven through a QProcess of the test's own.
struct CliRun {
    // Stays -1 when the run did not finish in time; runCli sets -2 for a crash. No row expects
    // either value, so both show up as a mismatch instead of passing for a code of the tool.
    int exitCode = -1;
    QString out;
    QString err;
};

// The limit holds for one run of the tool, not for a whole table, so a test with many rows may
// take longer than this in total.
constexpr int kRunTimeoutMs = 60000;

// Blocks until the tool has ended, so it suits commands that end by themselves. The test must not
// need to act on the emulator meanwhile; tests that cut a run short start their own QProcess.
CliRun runCli(const QStringList& args) {
    QProcess process;
    // The arguments go to the process as a list, with no shell between. An empty word, or one with
    // a leading blank such as " -6dB", therefore reaches the tool exactly as the row spells it.
    process.start(QStringLiteral(ORVEL_CLI), args);
    CliRun run;
    // False comes back on a timeout and also when the program could not be started. In both cases
    // the caller gets exit code -1 and this text in err, and nothing the tool may have printed.
    if (!process.waitForFinished(kRunTimeoutMs)) {
        process.kill();
        // A second, short wait after the kill lets the child be collected, so that the QProcess is
        // not destroyed while its process still runs.
        process.waitForFinished(5000);
        run.err = QStringLiteral("orvel-cli did not finish within %1 ms").arg(kRunTimeoutMs);
        return run;
    }
    // The exit code has a meaning only after a normal exit. A crash is mapped to -2 so that it
    // cannot be taken for one of the codes a row expects.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    // QProcess has been collecting both streams during the wait, so a long output does not block
    // the tool. Decoding as UTF-8 matters for the rows that expect Chinese messages.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A TCP port on 127.0.0.1 with nothing listening: bound, then closed again.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port. Which one it was is known only after the bind,
    // hence the getsockname call that reads the address back into addr.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // In and out parameter: it has to hold the size of the buffer before the call, and receives
    // the size of the address after it.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // The port sits in the address in network byte order; ntohs turns it into the number that is
    // written on the command line.
    return ntohs(addr.sin_port);
}

// gtest builds a new object for each TEST_F, so the emulator, the tag numbers and the temporary
// directory do not carry over from one test to the next. The QCoreApplication is the exception: it
// is shared by the suite.
class CliCommands : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the application object exists before a
    // QProcess is used.
    static void SetUpTestSuite() {
        // QCoreApplication keeps references to argc and argv and needs them as long as it lives.
        // They are static for that reason; as plain locals they would be gone when this function
        // returns.
        static int argc = 1;
        static char name[] = "cli_commands_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    // Runs before each test body. A fatal failure here makes gtest skip the body, so the tests may
    // use emu and tags without checking them again.
    void SetUp() override {
        orvel::sim::EmulatorOptions options;
        // No port is fixed here. The tests take the real ones from tcpPort() and udpPort() once
        // the emulator has started, and via() builds the addresses from them.
        options.tcpPort = 0;
        options.udpPort = 0;
        options.pty = true;
        // Has to agree with the @115200 that via() appends to the path of the pseudo-terminal.
        options.baud = 115200;
        // Tests count on five: they pick tags by the indexes 1 and 2, use the last one, and expect
        // "5 distinct tags" and distinct_tags 5 in summaries. A change here has to be carried over
        // to them.
        options.tags = 5;
        emu = std::make_unique<orvel::sim::Emulator>(options);
        std::string why;
        // A start that fails stops the test here with the emulator's reason, before an address is
        // built from a port that was not opened.
        ASSERT_TRUE(emu->start(&why)) << why;
        tags = emu->tagNumbers();
        // Guards the later front(), back(), at(1) and at(2), which need that many entries.
        ASSERT_EQ(tags.size(), 5u);
    }

    // The address options of a transport: "tcp", "udp" or "pty".
    QStringList via(const QString& transport) const {
        // "udp" and "pty" are compared by name and whatever else is passed falls through to TCP at
        // the end, so a misspelt transport would quietly test TCP. The list is built anew on each
        // call, which lets callers append the command's words to it with <<.
        if (transport == QLatin1String("udp")) {
            return {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:%1").arg(emu->udpPort())};
        }
        if (transport == QLatin1String("pty")) {
            // The serial argument is the path and the rate joined by @. A row that needs another
            // bus address has to pass --bus-address itself, since this adds none.
            return {QStringLiteral("--serial"),
                    QString::fromStdString(emu->ptyPath()) + QStringLiteral("@115200")};
        }
        return {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(emu->tcpPort())};
    }

    // Fills {tag} (the first tag's number), {tmp} and {closed} in the words of a case.
    QStringList fill(const QStringList& words) const {
        // Builds a new list and leaves the row alone, so a const table can be filled at the moment
        // a row runs, when the tag numbers are known.
        QStringList out;
        for (QString w : words) {
            w.replace(QStringLiteral("{tag}"), QString::number(tags.front()));
            w.replace(QStringLiteral("{tmp}"), QString::fromStdString(tmp.str()));
            w.replace(QStringLiteral("{closed}"), QString::number(closedPortValue));
            out << w;
        }
        return out;
    }

    std::unique_ptr<orvel::sim::Emulator> emu;
    std::vector<uint32_t> tags;
    orvel::test::ScopedTempDir tmp;
    // Chosen once when the test object is built, so {closed} stands for the same number in the
    // whole test.
    int closedPortValue = closedPort();
};

// One command line: its words after the address, the exit code, and a pattern each for stdout and
// stderr (empty: anything). sends: whether the reader may see a request.
struct Case {
    // Goes into the failure messages and is how a failing row is found, so it should differ from
    // the other names in its table.
    const char* name;
    QStringList words;
    // As the tables use the codes: 0 is success, 1 a refusal by the reader or its WiFi module, 2 a
    // command line or value that is not accepted, 3 a link that cannot be opened, falls silent or
    // is lost, and 5 an interrupted export.
    int exitCode;
    // A regular expression searched for in the stream. To demand that a stream stays empty a row
    // must say "^$"; an empty pattern skips the check.
    const char* out;
    const char* err;
    // False makes the loop demand that the emulator's request count did not move. True asks for
    // nothing: the row with the attenuator -7dB ends with code 2 and still leaves it true.
    bool sends = true;
    // False when the words already hold an address, two of them, or deliberately none. As an
    // aggregate is filled in order, a row that sets this has to spell out sends as well.
    bool withAddress = true;
};

// Uses EXPECT rather than ASSERT, so a row that fails is reported and the table goes on. The
// request count is not judged here, because it has to be taken by the loop before the run.
void expectCase(const Case& c, const CliRun& run) {
    // Both streams are printed on a wrong exit code, since the reason usually stands in the one
    // that the row does not describe.
    EXPECT_EQ(run.exitCode, c.exitCode)
        << c.name << "\nstdout: " << run.out.toStdString() << "\nstderr: " << run.err.toStdString();
    if (*c.out != '\0') {
        // The multiline option is off, so ^ and $ refer to the whole text and not to its lines. $
        // also matches just before a final newline, which is why rows that insist on the newline
        // write \n$. "^model: Q730BW\nname:" therefore pins the first lines and their order.
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.out)).match(run.out).hasMatch())
            << c.name << ": stdout does not match " << c.out << ":\n"
            << run.out.toStdString();
    }
    if (*c.err != '\0') {
        // The pattern is decoded as UTF-8, as the output was in runCli, so the Chinese message in
        // the table compares character by character.
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.err)).match(run.err).hasMatch())
            << c.name << ": stderr does not match " << c.err << ":\n"
            << run.err.toStdString();
    }
}

TEST_F(CliCommands, TableOfCommandLines) {
    // Still the placeholder, not a number; fill() puts in the first tag's number when the row is
    // run.
    const QString tag = QStringLiteral("{tag}");
    // The refused values sit right at or past a limit. Start 512 plus length 1 is 513, over 512;
    // start 1 plus length 64 is 65, over 64; 4294967296 is 2^32, one more than 32 bits hold;
    // 2147483647 is one above the highest EID accepted. Seven hex digits, as in "7E3A5C9", are
    // half a byte short of a four-byte password, and "0102030" is one digit short of four bytes.
    const Case cases[] = {
        {"info as JSON has the model",
         {"--json", "info"},
         0,
         R"(^\{.*"model":"Q730BW".*"ok":true.*\}\n$)",
         ""},
        {"info as text",
         {"info"},
         0,
         "^model: Q730BW\nname: READER01\nserial_number: SN000001\n",
         ""},
        {"user data written",
         {"tag", "write-data", "--tag", tag, "--password", "7E3A5C91", "--block", "3", "--start",
          "10", "--data", "01AbfF"},
         0,
         "^user data area written\n$",
         "time used to write 3 data"},
        {"a wrong password is the reader's refusal with the library's text",
         {"tag", "read-data", "--tag", tag, "--password", "00000000", "--length", "4"},
         1,
         "^$",
         R"(^reading the tag data failed \[error code 0x06, wrong password\]\n$)"},
        {"a refusal as JSON",
         {"--json", "tag", "eas-query", "--tag", tag, "--password", "11111111"},
         1,
         R"("error_code":6.*"exit_code":1.*"ok":false)",
         "querying the EAS flag bits failed"},
        {"an unknown option sends nothing",
         {"info", "--frobnicate"},
         2,
         "^$",
         "unknown option --frobnicate for info",
         false},
        {"an unknown command", {"fly"}, 2, "", "unknown command fly", false},
        {"a tag number beyond 32 bits is bad input",
         {"tag", "lock", "--tag", "4294967296", "--password", "7E3A5C91", "--length", "1"},
         2,
         "",
         R"(tag number out of range \(0~4294967295\))",
         false},
        {"a short password is refused with the dialog's message",
         {"tag", "password", "--tag", tag, "--old", "7E3A5C9", "--new", "12345678"},
         2,
         "",
         "the old tag password is shorter than 4 bytes",
         false},
        {"only the old password is reported when both are short",
         {"tag", "password", "--tag", tag, "--old", "1", "--new", "2"},
         2,
         "",
         "^the old tag password is shorter than 4 bytes\n$",
         false},
        {"the lock range",
         {"tag", "lock", "--tag", tag, "--password", "7E3A5C91", "--start", "512", "--length", "1"},
         2,
         "",
         "must not exceed 512",
         false},
        {"the lock length",
         {"tag", "unlock", "--tag", tag, "--password", "7E3A5C91"},
         2,
         "",
         "the operation length must be greater than 0",
         false},
        {"the user-data range",
         {"tag", "read-data", "--tag", tag, "--start", "1", "--length", "64"},
         2,
         "",
         "must not exceed 64",
         false},
        {"write data that does not match the length",
         {"tag", "write-data", "--tag", tag, "--password", "7E3A5C91", "--length", "4", "--data",
          "0102030"},
         2,
         "",
         "the data does not match the length to write",
         false},
        {"write data that is not hexadecimal",
         {"tag", "write-data", "--tag", tag, "--password", "7E3A5C91", "--data", "zz"},
         2,
         "",
         "bad value for --data",
         false},
        {"write EID outside 1 to 2147483646",
         {"tag", "write-eid", "--tag", "2147483647", "--new-eid", "5", "--password", "7E3A5C91"},
         2,
         "",
         "--tag must be a tag number from 1 to 2147483646",
         false},
        {"an empty tag for the search",
         {"tag", "search", "--tag", ""},
         2,
         "",
         "the tag ID must not be empty",
         false},
        {"a missing --tag",
         {"tag", "eas-query", "--password", "7E3A5C91"},
         2,
         "",
         "option --tag is required",
         false},
        {"a missing option value",
         {"read", "--count"},
         2,
         "",
         "option --count needs a value",
         false},
        {"EAS monitoring with both identities",
         {"read", "--mode", "eas", "--id", "both"},
         2,
         "",
         "bad value for --id: both",
         false},
        {"the messages in simplified Chinese",
         {"--lang", "zh_CN", "tag", "read-data", "--tag", tag, "--password", "1234"},
         2,
         "",
         "密码长度不足4个字节",
         false},
        {"nothing listening",
         {"--tcp", "127.0.0.1:{closed}", "info"},
         3,
         "^$",
         "opening the port failed",
         false,
         false},
        {"no reader given", {"info"}, 2, "", "no reader given", false, false},
        {"two readers given",
         {"--tcp", "127.0.0.1:1", "--udp", "127.0.0.1:2", "info"},
         2,
         "",
         "give only one of",
         false,
         false},
        {"a malformed address",
         {"--tcp", "127.0.0.1", "info"},
         2,
         "",
         "bad value for --tcp",
         false,
         false},
        {"an address the library cannot use",
         {"--tcp", "no.such.host.invalid:4001", "info"},
         2,
         "",
         "initialising the connection parameters failed",
         false,
         false},
    };
    for (const Case& c : cases) {
        // Rows without an address start from an empty list, so their own words are the whole
        // command line. The others go over TCP.
        QStringList args = c.withAddress ? via(QStringLiteral("tcp")) : QStringList();
        // The words go after the address, since global options come before the command. Only the
        // words are searched for placeholders.
        args << fill(c.words);
        // Has to be read before the run: the check below compares two readings of a counter that
        // the earlier rows have already moved.
        const uint64_t before = emu->requestsAnswered();
        const CliRun run = runCli(args);
        expectCase(c, run);
        if (!c.sends) {
            // An equal count shows that the input was judged before a request went out, which the
            // exit code alone does not tell.
            EXPECT_EQ(emu->requestsAnswered(), before) << c.name << ": the reader saw a request";
        }
    }
    // The write above is in the tag.
    const auto snapshot = emu->tag(tags.front());
    // The lookup gives an optional; the assert has to precede the arrow below, which needs a
    // value.
    ASSERT_TRUE(snapshot.has_value());
    // User data is one run of bytes with 64 to a block, so block 3, start 10 is offset 3 * 64 + 10
    // = 202. The row wrote "01AbfF", three bytes in mixed case, which must be found as 01, AB and
    // FF at 202, 203 and 204.
    EXPECT_EQ(snapshot->userData.at(3 * 64 + 10), 0x01);
    EXPECT_EQ(snapshot->userData.at(3 * 64 + 11), 0xAB);
    EXPECT_EQ(snapshot->userData.at(3 * 64 + 12), 0xFF);
}

// The configuration commands: each one's result, and what it changed in the reader.
TEST_F(CliCommands, ConfigurationCommands) {
    // The export row creates this file and later rows import it, so it must not be written here
    // beforehand.
    const QString file = QString::fromStdString(tmp.str()) + QStringLiteral("/table.txt");
    const QString seed = QString::fromStdString(tmp.str()) + QStringLiteral("/seed.txt");
    {
        // The file object lives in an inner block: leaving it closes the file, which brings the
        // bytes to disk before the tool opens it.
        QFile f(seed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Seventeen digits. The first sixteen, in upper case, make the eight bytes of seedBytes;
        // the last F is half a byte too many and must be ignored by an import of length 8.
        f.write("0A1BFF2C3D4E5F60F");
    }
    const QString notHex = QString::fromStdString(tmp.str()) + QStringLiteral("/bad.txt");
    {
        QFile f(notHex);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An import of length 2 needs four digits, and the g is the fourth. The bad character thus
        // lies inside the stretch asked for, and the whole import is refused.
        f.write("0a1g");
    }
    // The bytes the seed file spells. They are compared with the reader's table in both places at
    // the end of the test.
    const std::array<uint8_t, 8> seedBytes = {0x0A, 0x1B, 0xFF, 0x2C, 0x3D, 0x4E, 0x5F, 0x60};
    // The order of the rows counts. A set is followed by the get that reads it back, the stored
    // reads are counted and exported before they are cleared, and the parameter bytes travel from
    // the seed file to 10, from there to the exported file and on to 200. The clock pattern leaves
    // the last digit open because the clock runs on after 05:06:07. For the export range, 1 + 247
    // = 248 is one past the table's 247.
    const Case cases[] = {
        {"rf set changes the parts given",
         {"rf", "set", "--gain", "low", "--power", "-12dB", "--attenuator", "-6dB", "--channel",
          "7"},
         0,
         "^setting RF parameters succeeded; setting the carrier parameter succeeded\n$",
         ""},
        {"rf get shows them",
         {"rf", "get"},
         0,
         "^gain: low\nsend_power: -12dB\nattenuator: -6dB\nchannel: 7 \\(2440 MHz\\)\n$",
         "RF configuration query succeeded"},
        {"an attenuator outside the family's list",
         {"rf", "set", "--attenuator", "-7dB"},
         2,
         "",
         "bad value for --attenuator: -7dB"},
        {"rf set with nothing to set", {"rf", "set"}, 2, "", "nothing to set", false},
        // What no model's attenuator has is refused before connecting.
        {"an attenuator that is no attenuation",
         {"rf", "set", "--attenuator", "abc"},
         2,
         "",
         "bad value for --attenuator: abc",
         false},
        {"an attenuation no model has",
         {"rf", "set", "--attenuator", "-9dB"},
         2,
         "",
         "bad value for --attenuator: -9dB",
         false},
        {"an attenuation with a blank",
         {"rf", "set", "--attenuator", " -6dB"},
         2,
         "",
         "bad value for --attenuator",
         false},
        {"buzzer off", {"buzzer", "set", "off"}, 0, "^buzzer set\n$", ""},
        {"buzzer as JSON", {"--json", "buzzer", "get"}, 0, R"("buzzer":"off")", ""},
        {"buzzer needs on or off", {"buzzer", "set", "loud"}, 2, "", "bad value for on|off", false},
        {"an output",
         {"io", "set", "--port", "2", "--action", "high"},
         0,
         "^setting succeeded\n$",
         ""},
        {"the inputs", {"io", "get"}, 0, "^input0: high \\(high level\\)\ninput1: low", ""},
        {"an output port that does not exist",
         {"io", "set", "--port", "3", "--action", "high"},
         2,
         "",
         "bad value for --port: 3",
         false},
        {"the clock set",
         {"clock", "set", "2031-07-04 05:06:07"},
         0,
         "^setting the reader time succeeded\n$",
         ""},
        {"the clock read back", {"clock", "get"}, 0, "^2031-07-04 05:06:0\\d\n$", ""},
        {"an hour out of range",
         {"clock", "set", "2031-07-04", "24:00:00"},
         2,
         "",
         "^hours must be 0~23\n$",
         false},
        {"a year out of range",
         {"clock", "set", "1999-12-31 23:59:59"},
         2,
         "",
         "the year must be within 2000~2099",
         false},
        {"a 60th second is refused before connecting",
         {"clock", "set", "2030-01-01 23:59:60"},
         2,
         "",
         "^seconds must be 0~59\n$",
         false},
        {"a 60th minute",
         {"clock", "set", "2030-01-01 23:60:00"},
         2,
         "",
         "^minutes must be 0~59\n$",
         false},
        {"a date that does not exist",
         {"clock", "set", "2031-02-30 00:00:00"},
         2,
         "",
         "bad value for TIME",
         false},
        {"a time of day with a field left out",
         {"clock", "set", "2031-02-28", ":00:00"},
         2,
         "",
         "bad value for TIME",
         false},
        {"a field of three digits",
         {"clock", "set", "2031-02-28 12:00:000"},
         2,
         "",
         "^seconds must be 0~59\n$",
         false},
        {"the tag filter",
         {"filter", "set", "--filter", "on", "--time", "42"},
         0,
         "^tag filter set; filter time set\n$",
         ""},
        {"the tag filter read back", {"filter", "get"}, 0, "^filter: on\ntime: 42\n$", ""},
        {"a filter time out of range",
         {"filter", "set", "--time", "0"},
         2,
         "",
         "the tag filter time must be 1~255",
         false},
        {"the stored reads counted", {"flash", "count"}, 0, "^3\n$", ""},
        {"the stored reads exported",
         {"flash", "export"},
         0,
         "^tag,time\n\\d+,\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n\\d+,.*\n\\d+,.*\n$",
         "export complete"},
        {"clearing needs --yes", {"flash", "clear"}, 2, "", "add --yes", false},
        {"the flash cache switched on",
         {"flash", "cache", "on"},
         0,
         "^flash cache setting succeeded\n$",
         ""},
        {"the flash cache read back", {"flash", "cache"}, 0, "^cache: on\n$", ""},
        {"the flash cache switched off", {"flash", "cache", "off"}, 0, "", ""},
        {"and read back", {"--json", "flash", "cache"}, 0, R"("cache":"off")", ""},
        {"the flash cache takes on or off",
         {"flash", "cache", "maybe"},
         2,
         "",
         "bad value for on\\|off: maybe",
         false},
        {"the stored reads cleared", {"flash", "clear", "--yes"}, 0, "^cleared\n$", ""},
        {"none left", {"flash", "count"}, 0, "^0\n$", ""},
        {"a file that is not all hexadecimal is refused before anything is sent",
         {"params", "import", notHex, "--length", "2"},
         2,
         "",
         "not hexadecimal; nothing was written",
         false},
        {"a stretch of the parameter table imported, upper case and a ninth character ignored",
         {"params", "import", seed, "--start", "10", "--length", "8"},
         0,
         "^importing the data succeeded\n$",
         ""},
        {"the parameter table exported",
         {"params", "export", file, "--start", "10", "--length", "8"},
         0,
         "^exporting the data succeeded\n$",
         ""},
        {"and imported elsewhere",
         {"params", "import", file, "--start", "200", "--length", "8"},
         0,
         "^importing the data succeeded\n$",
         ""},
        {"a file shorter than the length is refused before anything is sent",
         {"params", "import", file, "--start", "0", "--length", "9"},
         2,
         "",
         "the imported file is shorter than 9 bytes",
         false},
        {"a file that cannot be created is known before anything is sent",
         {"params", "export", "/nonexistent/dir/x.hex", "--start", "10", "--length", "8"},
         2,
         "",
         "opening the file failed: /nonexistent/dir/x.hex",
         false},
        {"the stretch on stdout",
         {"params", "export", "-", "--start", "10", "--length", "4"},
         0,
         "^0a1bff2c$",
         ""},
        {"and as JSON",
         {"--json", "params", "export", "-", "--start", "10", "--length", "4"},
         0,
         R"(^\{"hex":"0a1bff2c","length":4,"message":"exporting the data succeeded","ok":true,"start":10\}\n$)",
         ""},
        {"a range beyond the table",
         {"params", "export", file, "--start", "1", "--length", "247"},
         2,
         "",
         "start plus export length must not exceed 247",
         false},
        {"a missing file name",
         {"params", "import", "--length", "8"},
         2,
         "",
         "FILE is missing",
         false},
        {"a file that cannot be read",
         {"params", "import", "/nonexistent/t.txt"},
         2,
         "",
         "opening the file failed",
         false},
        {"factory settings need --yes", {"factory-reset"}, 2, "", "add --yes", false},
    };
    // Gives the row that reads the inputs its answer, input0 high and input1 low. It has to happen
    // before the loop.
    emu->setInputs(1, 0);
    // Three records, because the rows expect the count 3 and an export of three lines after the
    // header. Their content is not compared, only its form.
    emu->storeRecords(
        {orvel::sim::StoredRead{}, orvel::sim::StoredRead{}, orvel::sim::StoredRead{}});
    for (const Case& c : cases) {
        // Taken anew for each row, since rows that talk to the reader move the counter in between.
        const uint64_t before = emu->requestsAnswered();
        expectCase(c, runCli(via(QStringLiteral("tcp")) << fill(c.words)));
        if (!c.sends) {
            EXPECT_EQ(emu->requestsAnswered(), before) << c.name << ": the reader saw a request";
        }
    }
    // Looks into the emulator itself. The rf get row has shown what the tool says; this shows what
    // really arrived, and that the refused attenuator rows after it changed nothing.
    const orvel::sim::RfSettings rf = emu->rfSettings();
    // The rf set row gave gain "low" and power "-12dB"; the reader holds them as the small numbers
    // 3 and 1, not as the amounts on the command line.
    EXPECT_EQ(rf.gain, 3);
    EXPECT_EQ(rf.power, 1);
    EXPECT_EQ(rf.atten, 3);  // -6 dB in 2 dB steps
    EXPECT_EQ(rf.channel, 7);
    EXPECT_FALSE(emu->buzzerOn());
    // Port 2 is the second bit, value 2. The mask leaves the other output out of the comparison,
    // since no row sets it.
    EXPECT_EQ(emu->outputs() & 2, 2);
    EXPECT_EQ(emu->storedRecordCount(), 0u);
    // The imported bytes in the table, the export's text of them, and that text imported again
    // in another place.
    const std::vector<uint8_t> table = emu->parameterTable();
    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // The file must hold exactly the sixteen digits of the eight bytes, now in lower case, with no
    // blank or newline. This also shows that the seventeenth digit of the seed did not come along.
    EXPECT_EQ(text.readAll(), QByteArray("0a1bff2c3d4e5f60"));
    for (size_t i = 0; i < seedBytes.size(); ++i) {
        // Offset 10 was filled from the seed file and 200 from the exported text. For i = 2 both
        // table[12] and table[202] must be FF, so a slip in either direction of the conversion
        // shows up with its index.
        EXPECT_EQ(table[10 + i], seedBytes[i]) << i;
        EXPECT_EQ(table[200 + i], seedBytes[i]) << i;
    }

    // Runs after the table has been compared, because a factory reset restores the parameter table
    // and would wipe the bytes just checked.
    const CliRun reset = runCli(via(QStringLiteral("tcp"))
                                << QStringLiteral("factory-reset") << QStringLiteral("--yes"));
    EXPECT_EQ(reset.exitCode, 0) << reset.err.toStdString();
    // Starts a fresh process after the reset, so it also shows that the reader can still be
    // reached then.
    const CliRun reboot = runCli(via(QStringLiteral("tcp")) << QStringLiteral("reboot"));
    EXPECT_EQ(reboot.exitCode, 0) << reboot.err.toStdString();
    EXPECT_EQ(reboot.out, QStringLiteral("device rebooted\n"));
}

// The communication settings, on a model with the data-centre group; the APN password comes from
// a file and is never shown.
TEST_F(CliCommands, CommunicationCommands) {
    // The emulator otherwise reports Q730BW, as the info rows expect. The model has to be changed
    // before the first run, since the settings offered depend on it.
    emu->setModel("Q730BG");
    const QString secret = QString::fromStdString(tmp.str()) + QStringLiteral("/apn");
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file ends in a newline as an editor would leave it. The check of the table at the
        // end expects "s3cr3t" without it, so the tool has to cut it off.
        f.write("s3cr3t\n");
    }
    // The first row gives the settings in another order than they are carried out, as its output
    // pattern shows. " internet " has blanks on both sides and is read back without them. "0808"
    // must become 808, not be taken as octal. The APN refused for its length has 20 characters,
    // one over 19, and 256 is one over the highest bus address. Rows that refuse one value next to
    // a valid one expect that the valid one is not sent either.
    const Case cases[] = {
        {"every setting at once",
         {"comm",
          "set",
          "--bus",
          "9",
          "--ip",
          "10.1.2.3",
          "--mask",
          "255.255.0.0",
          "--gateway",
          "10.1.0.1",
          "--mac",
          "02:11:22:33:44:55",
          "--udp-port",
          "4002",
          "--server-ip",
          "1.2.3.4",
          "--server-port",
          "9000",
          "--apn",
          " internet ",
          "--apn-user",
          "bob",
          "--apn-password-file",
          secret},
         0,
         // The bus address, which the reader takes at once, last.
         "^IP set; APN set; MAC address set; UDP port set; IP set; device address set\n$",
         ""},
        {"read back",
         {"--json", "comm", "get"},
         0,
         R"(^\{"apn":"internet","apn_password_set":true,"apn_user":"bob","bus_address":9,)"
         R"("gateway":"10.1.0.1","ip":"10.1.2.3","mac":"02:11:22:33:44:55","mask":"255.255.0.0",)"
         R"("ok":true,"serial_rate":\d+,"server_ip":"1.2.3.4","server_port":9000,)"
         R"("tcp_port":\d+,"udp_port":4002\}$)",
         ""},
        {"a port the reader itself holds",
         {"comm", "set", "--tcp-port", "20058"},
         0,
         "^TCP port set\n$",
         ""},
        {"a port with leading zeros is decimal",
         {"comm", "set", "--udp-port", "0808"},
         0,
         "^UDP port set\n$",
         ""},
        {"a port of letters",
         {"comm", "set", "--udp-port", "12ab"},
         2,
         "",
         "^the port must be between 1 and 65535\n$",
         false},
        {"an IP configuration without its mask",
         {"comm", "set", "--ip", "10.0.0.1"},
         2,
         "",
         "the subnet mask is empty",
         false},
        {"an address of two fields",
         {"comm", "set", "--ip", "10.1", "--mask", "255.0.0.0", "--gateway", "10.0.0.1"},
         2,
         "",
         "^invalid IP address",
         false},
        {"a bus address out of range",
         {"comm", "set", "--bus", "256"},
         2,
         "",
         "the bus address range is 0-255",
         false},
        {"a bus address that is no number, with a valid port: nothing at all is sent",
         {"comm", "set", "--udp-port", "4003", "--bus", "12x"},
         2,
         "",
         "the bus address range is 0-255",
         false},
        {"a MAC with letters that are no digits",
         {"comm", "set", "--mac", "zz:11:22:33:44:55"},
         2,
         "",
         "^invalid MAC address",
         false},
        {"a rate the list does not have",
         {"comm", "set", "--rate", "1200"},
         2,
         "",
         "bad value for --rate: 1200",
         false},
        {"an APN too long",
         {"comm", "set", "--apn", "abcdefghijklmnopqrst"},
         2,
         "",
         "the APN must not be longer than 19",
         false},
        {"a data-centre port out of range",
         {"comm", "set", "--server-ip", "1.2.3.4", "--server-port", "0"},
         2,
         "",
         "the port must be between 1 and 65535",
         false},
        {"a data-centre port above 65535",
         {"comm", "set", "--server-ip", "1.2.3.4", "--server-port", "70000"},
         2,
         "",
         "the port must be between 1 and 65535",
         false},
        {"a data-centre address out of range",
         {"comm", "set", "--server-ip", "999.1.2.3"},
         2,
         "",
         "^invalid IP address",
         false},
        {"a mistyped option is named before the values are judged",
         {"comm", "set", "--bus", "abc", "--udp-prot", "4002"},
         2,
         "",
         "unknown option --udp-prot",
         false},
    };
    for (const Case& c : cases) {
        const uint64_t before = emu->requestsAnswered();
        const CliRun run = runCli(via(QStringLiteral("tcp")) << fill(c.words));
        expectCase(c, run);
        // Checked on every row, not just on the one that reads the settings back, so that an echo
        // of the password in a set's output would be noticed too.
        EXPECT_FALSE(run.out.contains(QStringLiteral("s3cr3t"))) << c.name;
        if (!c.sends) {
            EXPECT_EQ(emu->requestsAnswered(), before) << c.name << ": the reader saw a request";
        }
    }
    // Still the 9 of the first row: the later values 256, "12x" and "abc" were refused and must
    // have left it alone.
    EXPECT_EQ(emu->busAddress(), 9);
    // The first row gave no TCP port, so this number can only come from the row that set it.
    EXPECT_EQ(emu->netSettings().tcpPort, 20058);
    // The password is in the reader's table, zero padded.
    const std::vector<uint8_t> table = emu->parameterTable();
    // Read as a C string, so the comparison ends at the first zero byte. It passes only if a zero
    // follows the password directly, without the newline from the file. The offset 212 is where
    // the password begins in the parameter table.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&table[212])), "s3cr3t");
    // The APN at offset 126, stored without the blanks that surrounded it on the command line.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&table[126])), "internet");
}

// comm get fails as the page's query does: a step refused or a reply of another length fails it
// and every later one, and a failed data-centre read is a failure too; never a success with
// fields missing.
TEST_F(CliCommands, CommunicationQueryFailsAsThePageDoes) {
    using orvel::protocol::Command;
    using orvel::protocol::Status;
    // A model with the data-centre group is needed, otherwise the last case would prepare a
    // failure for a read that is not part of the query.
    emu->setModel("Q730BG");
    const struct {
        const char* name;
        // Prepares one fault in the emulator. It is called right before the run that has to meet
        // it, and is used up by that run: the plain query after the loop succeeds.
        std::function<void()> arrange;
        // The patterns show the order of the query: serial rate, bus address, IP configuration,
        // MAC address, TCP port, UDP port. A fault in the middle therefore lists its own step and
        // those after it, while the ^ excludes the earlier ones.
        const char* err;
    } cases[] = {
        {"a TCP port of one byte",
         [&] { emu->answerNextCommandFor(Command::NetParaQuery, 3, {0x4E}); },
         "^TCP port query failed; UDP port query failed\n$"},
        {"an IP configuration of four bytes",
         [&] {
             // Four bytes are enough for an address but not for the whole IP configuration. The
             // step fails by the length of its reply, and the MAC address and both ports are
             // reported as failed too, though no fault was prepared for them.
             emu->answerNextCommandFor(Command::NetParaQuery, 2, {10, 0, 0, 1});
         },
         "^IP configuration query failed; MAC address query failed; TCP port query failed; UDP "
         "port query failed\n$"},
        {"a serial rate the list does not have",
         [&] { emu->answerNextCommandFor(Command::CommunicatParaQuery, 32, {9}); },
         "^serial rate query failed; bus address query failed; IP"},
        {"a bus address refused",
         [&] { emu->failNextCommandFor(Command::CommunicatParaQuery, 0, Status::Busy); },
         "^bus address query failed \\[error code 0x0a, .*; IP configuration query failed \\["},
        {"a failed data-centre read",
         [&] { emu->failNextCommandFor(Command::ParmOp, 2, Status::Failed); },
         "^data centre query failed \\[error code 0x10, "},
    };
    for (const auto& c : cases) {
        c.arrange();
        const CliRun run =
            runCli(via(QStringLiteral("tcp")) << QStringLiteral("comm") << QStringLiteral("get"));
        EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.out.toStdString();
        // Values read before the failing step must not be printed. With the fault at the TCP port,
        // the bus address and IP configuration were already known, and stdout still has to be
        // empty.
        EXPECT_TRUE(run.out.isEmpty()) << c.name << "\n" << run.out.toStdString();
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.err)).match(run.err).hasMatch())
            << c.name << ": " << run.err.toStdString();
    }
    // The same query without a fault. It shows that the failures above came from the prepared
    // replies, and that none of them lingers in the emulator.
    const CliRun json =
        runCli(via(QStringLiteral("tcp"))
               << QStringLiteral("--json") << QStringLiteral("comm") << QStringLiteral("get"));
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    // A field of the data-centre group, read last; its presence shows that the query went through
    // to its end.
    EXPECT_TRUE(json.out.contains(QStringLiteral("\"server_port\":7089")))
        << json.out.toStdString();
}

// Over a serial line the bus address changes the link at once: it is sent after everything
// else, and a step that fails before it leaves it unsent, saying what was done.
TEST_F(CliCommands, CommunicationSetSendsTheBusAddressLastAndReportsEachStep) {
    using orvel::protocol::Command;
    using orvel::protocol::Status;
    // The step numbered 4 is the UDP port, as the message expected below shows. The fault has to
    // be set before the run.
    emu->failNextCommandFor(Command::NetParaSet, 4, Status::Failed);
    CliRun run =
        runCli(via(QStringLiteral("pty"))
               << QStringLiteral("comm") << QStringLiteral("set") << QStringLiteral("--bus")
               << QStringLiteral("9") << QStringLiteral("--tcp-port") << QStringLiteral("4001")
               << QStringLiteral("--udp-port") << QStringLiteral("4002"));
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // The message starts with the UDP port although --tcp-port stands before it on the command
    // line and was valid. So the UDP port is sent first, and the TCP port was not yet set when the
    // run stopped.
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("setting the UDP port failed [error code 0x10,")))
        << run.err.toStdString();
    // --bus was the first option given, yet the address must still be the initial 0, because the
    // failure came before its turn.
    EXPECT_EQ(emu->busAddress(), 0);
    // The fault is spent, so this run succeeds. It still needs no --bus-address, since the reader
    // has kept address 0.
    run = runCli(via(QStringLiteral("pty"))
                 << QStringLiteral("comm") << QStringLiteral("set") << QStringLiteral("--bus")
                 << QStringLiteral("9") << QStringLiteral("--udp-port") << QStringLiteral("4002"));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The steps are named in the order they were done, not in the order of the options: the device
    // address comes last.
    EXPECT_EQ(run.out, QStringLiteral("UDP port set; device address set\n"));
    EXPECT_EQ(emu->busAddress(), 9);
    EXPECT_EQ(emu->netSettings().udpPort, 4002);
    // Now the TCP port, step 3, is to fail. As the UDP port goes before it, this run has one
    // finished step to report.
    emu->failNextCommandFor(Command::NetParaSet, 3, Status::Failed);
    // The address options are written out because the reader now listens at bus address 9. Without
    // --bus-address 9 the requests would go to 0 and find nobody. The --bus 7 at the end is the
    // new address, which must not be sent.
    run = runCli(QStringList{QStringLiteral("--serial"),
                             QString::fromStdString(emu->ptyPath()) + QStringLiteral("@115200"),
                             QStringLiteral("--bus-address"), QStringLiteral("9"),
                             QStringLiteral("comm"), QStringLiteral("set"),
                             QStringLiteral("--udp-port"), QStringLiteral("4003"),
                             QStringLiteral("--tcp-port"), QStringLiteral("4004"),
                             QStringLiteral("--bus"), QStringLiteral("7")});
    EXPECT_EQ(run.exitCode, 1);
    // The step done before the failure is named with it.
    EXPECT_TRUE(run.err.startsWith(
        QStringLiteral("UDP port set; setting the TCP port failed [error code 0x10,")))
        << run.err.toStdString();
    // Neither 7, which would mean that the address was sent after a failure, nor changed in some
    // other way.
    EXPECT_EQ(emu->busAddress(), 9);
}

// The reader's identity set with the system page's checks, the carrier switched, and the tag
// selection configured; each changes the reader, and a refused value changes nothing.
TEST_F(CliCommands, IdentityCarrierAndTagSelection) {
    // "GATE" has four characters where eight are needed, and the valid serial number beside it
    // must not be set either. The name with three Chinese characters and ABCDE is eight characters
    // long, so the length alone would let it pass; it fails as it is not single-byte. The five
    // characters "Q730A" are accepted and read back as "Q730A " with a blank to make six.
    // 4294967295 is the highest 32-bit number, and one more is refused.
    const Case cases[] = {
        {"a name too short refuses the whole command",
         {"info", "set", "--serial-number", "SN000042", "--name", "GATE"},
         2,
         "",
         "the reader name must be 8 characters",
         false},
        {"a model of neither 5 nor 6 characters",
         {"info", "set", "--model", "Q7300AB"},
         2,
         "",
         "the reader model must be 6 characters",
         false},
        {"an empty serial number",
         {"info", "set", "--serial-number", ""},
         2,
         "",
         "the serial number may not be empty",
         false},
        {"a name that is not one byte a character",
         {"info", "set", "--name", "\u8bfb\u5199\u5668ABCDE"},
         2,
         "",
         "only single-byte characters can be used",
         false},
        {"nothing to set", {"info", "set"}, 2, "", "nothing to set", false},
        {"name, serial number and a model of five characters",
         {"info", "set", "--model", "Q730A", "--name", "GATE0001", "--serial-number", "SN000042"},
         0,
         "^reader name set; serial number set; reader model set\n$",
         ""},
        {"read back, the model with its blank",
         {"--json", "info"},
         0,
         R"("model":"Q730A ","model_code":\d+,"name":"GATE0001",.*"serial_number":"SN000042")",
         ""},
        {"a model of six as JSON",
         {"--json", "info", "set", "--model", "Q730BW"},
         0,
         R"(^\{"message":"reader model set","model":"Q730BW","model_code":\d+,"ok":true\}$)",
         ""},
        {"the carrier on", {"rf", "carrier", "on"}, 0, "^carrier on\n$", ""},
        {"the carrier needs on or off",
         {"rf", "carrier", "half"},
         2,
         "",
         "bad value for on|off: half",
         false},
        {"the carrier off as JSON",
         {"--json", "rf", "carrier", "off"},
         0,
         R"(^\{"carrier":"off","message":"carrier off","ok":true\}$)",
         ""},
        {"tag selection for the highest tag number",
         {"tag", "select", "--tag", "4294967295"},
         0,
         "^tag selection configured\n$",
         ""},
        {"tag selection", {"--json", "tag", "select", "--tag", "{tag}"}, 0, R"("ok":true)", ""},
        {"a tag number beyond 32 bits",
         {"tag", "select", "--tag", "4294967296"},
         2,
         "",
         "tag number out of range",
         false},
        {"a signed tag number is no row's key",
         {"tag", "select", "--tag", "-1"},
         2,
         "",
         "tag number out of range",
         false},
        {"a leading zero is no row's key",
         {"tag", "select", "--tag", "07"},
         2,
         "",
         "tag number out of range",
         false},
        {"a missing tag", {"tag", "select"}, 2, "", "--tag", false},
    };
    // A later row switches the carrier off again, so the state at the end cannot tell whether it
    // was ever on. This remembers it.
    bool carrierSeenOn = false;
    for (const Case& c : cases) {
        const uint64_t before = emu->requestsAnswered();
        // Name, serial number and model as they are before this row. Earlier rows may have changed
        // them, so they are read again each time and not once before the loop.
        const std::array<std::string, 3> identity = {emu->systemInfo(0), emu->systemInfo(2),
                                                     emu->model()};
        expectCase(c, runCli(via(QStringLiteral("tcp")) << fill(c.words)));
        if (!c.sends) {
            EXPECT_EQ(emu->requestsAnswered(), before) << c.name << ": the reader saw a request";
            // The request count could stay the same for a wrong reason; comparing the identity
            // itself also shows that a refused command left no part of its values behind.
            EXPECT_EQ(emu->systemInfo(0), identity[0]) << c.name;
            EXPECT_EQ(emu->systemInfo(2), identity[1]) << c.name;
            EXPECT_EQ(emu->model(), identity[2]) << c.name;
        }
        // Compares the words of the row, so the carrier is looked at right after this row and
        // before the next one runs. If the row's words are changed, this has to follow, or
        // carrierSeenOn stays false.
        if (c.words == QStringList{"rf", "carrier", "on"}) {
            carrierSeenOn = emu->carrierOn();
        }
    }
    EXPECT_TRUE(carrierSeenOn);
    EXPECT_FALSE(emu->carrierOn());
    EXPECT_EQ(emu->systemInfo(0), "GATE0001");
    EXPECT_EQ(emu->systemInfo(2), "SN000042");
    // The last model row put Q730BW back in place of "Q730A ".
    EXPECT_EQ(emu->model(), "Q730BW");
    // Four zero bytes, then the tag's number.
    EXPECT_EQ(emu->tagSelection(), uint64_t{tags.front()});
}

// The WiFi module over the pseudo-terminal: get shows the module's settings, set changes them
// group by group and get shows the change, scan lists the module's networks, reset and status;
// the key comes from a file and shows nowhere; a bad value, or a network link, sends nothing.
TEST_F(CliCommands, WifiCommands) {
    const QString dir = QString::fromStdString(tmp.str());
    // Writes a key to a file of its own and returns the path. A failed open is an EXPECT because
    // ASSERT returns without a value, which a lambda that returns a path cannot do.
    const auto keyFile = [&](const char* name, const QByteArray& key) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // With the newline that a text file ends in. The tool must not count it: "ab3de" has to
        // pass as five characters.
        f.write(key + "\n");
        return path;
    };
    // Every key used; none may show in any output.
    const QStringList secrets = {"orvel-office", "0123456789", "ab3de",
                                 "abcdefghijkl", "1234567",    "0123456789abcdeg"};
    // Twelve characters, within the 8 to 63 that an ASCII key for WPA needs.
    const QString wpa = keyFile("wpa.key", "orvel-office");
    // Ten hexadecimal digits, the form in which the WEP64 rows with format HEX pass. The ASCII
    // form on the next line has five characters.
    const QString wepHex = keyFile("wep.key", "0123456789");
    const QString wepAscii = keyFile("wepa.key", "ab3de");
    // Twelve characters, one short of the 13 that WEP128 with an ASCII key demands.
    const QString short13 = keyFile("w128.key", "abcdefghijkl");
    // Seven characters, one short of the 8 that WPA2 demands.
    const QString short8 = keyFile("wpa7.key", "1234567");
    // Sixteen characters ending in g, used with a type whose HEX key needs 64. The row expects the
    // message about the digits, so they are judged before the length.
    const QString notHex = keyFile("nothex.key", "0123456789abcdeg");
    // A reference into the emulator: what the tool changes over the pseudo-terminal is seen
    // through it at once.
    orvel::sim::WifiModule& module = emu->wifi();
    // How many commands the module has received so far. Taken before and after a run, it tells
    // whether the run reached the module, which the emulator's own request count does not
    // separate.
    const auto sentToModule = [&] { return module.commandsReceived().size(); };
    const auto pty = [&](const QStringList& words) { return via(QStringLiteral("pty")) + words; };
    // Looks at both streams, as a key could slip out in an error message as easily as in the
    // result.
    const auto expectNoSecret = [&](const char* name, const CliRun& run) {
        for (const QString& key : secrets) {
            EXPECT_FALSE(run.out.contains(key)) << name << ": the key " << key.toStdString();
            EXPECT_FALSE(run.err.contains(key)) << name << ": the key " << key.toStdString();
        }
    };

    // get shows what the module holds.
    const auto getJson = [&](const char* name) {
        // Text that is no valid JSON gives an empty object here, so a broken output is reported by
        // the comparisons that follow rather than by a crash.
        const CliRun run = runCli(pty({"--json", "wifi", "get"}));
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err.toStdString();
        expectNoSecret(name, run);
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    };
    // Compares the tool's answer with the module's present settings instead of fixed values, so
    // the same check serves before and after the changes.
    const auto expectShows = [&](const char* name, const QJsonObject& o) {
        const orvel::sim::WifiSettings s = module.settings();
        // Indexed by the module's security number: 0 is OPEN, 1 WEP64 and 6 the last one. The
        // order is part of the check; the row that passes "--security 3" means WPA-PSK(TKIP) by
        // the same count.
        const QStringList security = {"OPEN",
                                      "WEP64",
                                      "WEP128",
                                      "WPA-PSK(TKIP)",
                                      "WPA-PSK(CCMP/AES)",
                                      "WPA2-PSK(TKIP)",
                                      "WPA2-PSK(CCMP/AES)"};
        // A field that is missing becomes an empty string, so it fails against a setting that
        // holds something.
        const auto text = [&](const char* key) {
            return o.value(QLatin1String(key)).toString().toStdString();
        };
        // The module's number runs against the word: 0 means that the address is obtained
        // automatically, so 0 has to show as "on". auto_work_mode below is the same.
        EXPECT_EQ(text("auto_ip"), s.dhcp == 0 ? "on" : "off") << name;
        EXPECT_EQ(text("ip"), s.ip) << name;
        EXPECT_EQ(text("mask"), s.mask) << name;
        EXPECT_EQ(text("gateway"), s.gateway) << name;
        EXPECT_EQ(text("dns"), s.dns) << name;
        EXPECT_EQ(text("mac"), s.mac) << name;
        EXPECT_EQ(text("ssid"), s.ssid) << name;
        EXPECT_EQ(text("security"), security.at(s.security).toStdString()) << name;
        EXPECT_EQ(text("key_format"), s.keyFormat == 0 ? "HEX" : "ASCII") << name;
        EXPECT_EQ(o.value(QStringLiteral("key_index")).toInt(), s.keyIndex) << name;
        // The key itself is not reported, only whether there is one; the next check makes sure
        // that no field "key" exists.
        EXPECT_EQ(o.value(QStringLiteral("key_set")).toBool(), !s.key.empty()) << name;
        EXPECT_FALSE(o.contains(QStringLiteral("key"))) << name;
        EXPECT_EQ(text("protocol"), s.protocol == 0 ? "TCP" : "UDP") << name;
        EXPECT_EQ(text("cs_mode"), s.clientServer == 0 ? "client" : "server") << name;
        EXPECT_EQ(text("server_address"), s.serverAddress) << name;
        EXPECT_EQ(o.value(QStringLiteral("port")).toInt(), s.port) << name;
        EXPECT_EQ(text("auto_work_mode"), s.workMode == 0 ? "on" : "off") << name;
    };
    const QJsonObject before = getJson("get");
    expectShows("get", before);
    // Fixed values besides the comparison above, which by itself would also pass if the tool and
    // the module were both empty.
    EXPECT_EQ(before.value(QStringLiteral("ssid")).toString(), QStringLiteral("Orvel"));
    EXPECT_EQ(before.value(QStringLiteral("ip")).toString(), QStringLiteral("192.168.1.200"));
    const CliRun text = runCli(pty({"wifi", "get"}));
    EXPECT_EQ(text.exitCode, 0);
    // The text form is checked for its order, with the address first and the security type
    // straight after the network name.
    EXPECT_TRUE(text.out.startsWith(QStringLiteral("auto_ip: on\nip: 192.168.1.200\n")))
        << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("\nssid: Orvel\nsecurity: OPEN\n")));

    const Case cases[] = {
        {"every group at once",
         {"wifi",
          "set",
          "--ssid",
          "Office",
          "--ip",
          "10.1.1.20",
          "--dns",
          "8.8.4.4",
          "--security",
          "wpa2-psk(ccmp/aes)",
          "--key-format",
          "ASCII",
          "--key-file",
          wpa,
          "--protocol",
          "UDP",
          "--server-address",
          "10.0.0.77",
          "--port",
          "8080"},
         0,
         "^WiFi network name set; WiFi network settings set; WiFi security type set; key set; "
         "socket settings set\n$",
         "^$"},
        {"joined to the network set",
         {"wifi", "status"},
         0,
         // English joins the texts with an ASCII semicolon.
         "^result: connected: Office; 00:11:22:33:44:55; 192\\.168\\.1\\.106; -45dBm\n$",
         ""},
        {"status as JSON",
         {"--json", "wifi", "status"},
         0,
         R"("access_point":"00:11:22:33:44:55","connected":true,"ip":"192.168.1.106",.*)"
         R"("signal":"-45dBm","ssid":"Office")",
         ""},
        {"over TCP nothing is sent", via(QStringLiteral("tcp")) + QStringList{"wifi", "get"}, 2,
         "^$", "^WiFi can only be configured over a serial connection\n$", false, false},
        {"over UDP as JSON",
         via(QStringLiteral("udp")) + QStringList{"--json", "wifi", "set", "--ssid", "x"}, 2,
         R"("exit_code":2,"message":"WiFi can only be configured over a serial connection")", "",
         false, false},
        {"an empty network name",
         {"wifi", "set", "--ssid", ""},
         2,
         "",
         "^the network name must be 1 to 32 characters long\n$",
         false},
        {"a network name of 33 characters",
         {"wifi", "set", "--ssid", QString(33, 'n')},
         2,
         "",
         "must be 1 to 32 characters",
         false},
        {"the network boxes checked in the page's order",
         {"wifi", "set", "--dns", " ", "--ip", ""},
         2,
         "",
         "^the IP address must not be empty\n$",
         false},
        {"a blank DNS server",
         {"wifi", "set", "--dns", " "},
         2,
         "",
         "^the DNS server must not be empty\n$",
         false},
        {"WEP128 with 12 ASCII characters",
         {"wifi", "set", "--security", "WEP128", "--key-format", "ASCII", "--key-file", short13},
         2,
         "",
         "^the key must be 13 characters long\n$",
         false},
        {"WPA2 with 7 ASCII characters",
         {"wifi", "set", "--security", "WPA2-PSK(CCMP/AES)", "--key-format", "ASCII", "--key-file",
          short8},
         2,
         "",
         "^the key must be 8 to 63 characters long\n$",
         false},
        {"WPA without a key file is an empty key",
         {"wifi", "set", "--security", "3", "--key-format", "HEX"},
         2,
         "",
         "^the key must be 64 characters long\n$",
         false},
        {"a HEX key that is not hexadecimal",
         {"wifi", "set", "--security", "WPA-PSK(TKIP)", "--key-format", "HEX", "--key-file",
          notHex},
         2,
         "",
         "^a HEX key may contain hexadecimal digits only\n$",
         false},
        {"a mistyped option is named before the key is judged",
         {"wifi", "set", "--security", "WEP64", "--key-format", "HEX", "--key-file", short13,
          "--ssdi", "Office"},
         2,
         "",
         "^unknown option --ssdi for wifi set\n$",
         false},
        {"an address of three fields",
         {"wifi", "set", "--ip", "10.1.1"},
         2,
         "",
         "^invalid IP address",
         false},
        {"a DNS server out of range",
         {"wifi", "set", "--dns", "8.8.8.999"},
         2,
         "",
         "^invalid DNS server",
         false},
        {"a key file that cannot be read",
         {"wifi", "set", "--security", "WEP64", "--key-format", "HEX", "--key-file",
          dir + "/none.key"},
         2,
         "",
         "^opening the file failed: .*none\\.key: no such file\n$",
         false},
        {"a key index for a WPA type",
         {"wifi", "set", "--security", "WPA-PSK(TKIP)", "--key-format", "ASCII", "--key-index", "2",
          "--key-file", wpa},
         2,
         "",
         "--key-index does not apply to --security WPA-PSK\\(TKIP\\)",
         false},
        {"a key for an open network",
         {"wifi", "set", "--security", "OPEN", "--key-file", wpa},
         2,
         "",
         "--key-file does not apply to --security OPEN",
         false},
        {"a key without its format",
         {"wifi", "set", "--security", "WEP64", "--key-file", wepHex},
         2,
         "",
         "option --key-format is required",
         false},
        {"a key without a security type",
         {"wifi", "set", "--key-file", wpa},
         2,
         "",
         "option --security is required",
         false},
        {"a security type the list does not have",
         {"wifi", "set", "--security", "WPA3"},
         2,
         "",
         "bad value for --security: WPA3",
         false},
        {"a key index out of range",
         {"wifi", "set", "--security", "WEP64", "--key-format", "HEX", "--key-index", "5",
          "--key-file", wepHex},
         2,
         "",
         "bad value for --key-index: 5",
         false},
        {"a server address shorter than 8",
         {"wifi", "set", "--server-address", "1.2.3.4"},
         2,
         "",
         "^invalid server address\n$",
         false},
        {"an empty port", {"wifi", "set", "--port", ""}, 2, "", "^invalid server port\n$", false},
        {"a port above 65535",
         {"wifi", "set", "--port", "65536"},
         2,
         "",
         "^the port must be between 1 and 65535\n$",
         false},
        {"a port with a letter inside",
         {"wifi", "set", "--port", "8a80"},
         2,
         "",
         "^the port must be between 1 and 65535\n$",
         false},
        {"a protocol the list does not have",
         {"wifi", "set", "--protocol", "SCTP"},
         2,
         "",
         "bad value for --protocol: SCTP",
         false},
        {"nothing to set", {"wifi", "set"}, 2, "", "nothing to set", false},
        {"an unknown option", {"wifi", "get", "--key", "x"}, 2, "", "unknown option --key", false},
        {"WEP64 with a HEX key and index 3",
         {"wifi", "set", "--security", "WEP64", "--key-format", "HEX", "--key-index", "3",
          "--key-file", wepHex},
         0,
         "^WiFi security type set; key set\n$",
         ""},
        {"WEP64 with an ASCII key takes index 1",
         {"wifi", "set", "--security", "wep64", "--key-format", "ascii", "--key-file", wepAscii},
         0,
         "^WiFi security type set; key set\n$",
         ""},
    };
    for (const Case& c : cases) {
        const uint64_t requests = emu->requestsAnswered();
        // A second counter beside the emulator's requests, as a row that sends nothing must leave
        // the reader and its module untouched.
        const size_t commands = sentToModule();
        // Rows that are to be refused for their network link bring their own address, so the
        // pseudo-terminal is not put before their words.
        const CliRun run = runCli(c.withAddress ? pty(c.words) : c.words);
        expectCase(c, run);
        expectNoSecret(c.name, run);
        if (!c.sends) {
            EXPECT_EQ(emu->requestsAnswered(), requests) << c.name << ": the reader saw a request";
            EXPECT_EQ(sentToModule(), commands) << c.name << ": the module saw a command";
        }
    }
    // The last set: WEP64, ASCII, index 1; the ones before it show in get.
    {
        // Read from the module after the last row. The first row's network, address and socket
        // settings must have outlived the security changes and the refused rows in between.
        const orvel::sim::WifiSettings s = module.settings();
        EXPECT_EQ(s.ssid, "Office");
        EXPECT_EQ(s.ip, "10.1.1.20");
        EXPECT_EQ(s.mask, "255.255.255.0");  // not given: kept
        EXPECT_EQ(s.dns, "8.8.4.4");
        EXPECT_EQ(s.dhcp, 0);  // kept as the module had it
        // 1 is WEP64 in the list of expectShows. The WPA2 type of the first row has been replaced.
        EXPECT_EQ(s.security, 1);
        EXPECT_EQ(s.keyFormat, 1);
        // The last row gave no --key-index, while the row before it had set 3. So a missing index
        // is sent as 1 and does not keep the old one.
        EXPECT_EQ(s.keyIndex, 1);
        EXPECT_EQ(s.key, "ab3de");
        EXPECT_EQ(s.protocol, 1);
        EXPECT_EQ(s.clientServer, 0);
        EXPECT_EQ(s.serverAddress, "10.0.0.77");
        EXPECT_EQ(s.port, 8080);
    }
    const QJsonObject after = getJson("get after set");
    expectShows("get after set", after);
    EXPECT_EQ(after.value(QStringLiteral("ssid")).toString(), QStringLiteral("Office"));
    EXPECT_EQ(after.value(QStringLiteral("port")).toInt(), 8080);

    // OPEN sends only the security type.
    const auto countSent = [&](const std::string& name) {
        // The names are fetched once and kept, since begin and end have to belong to the same
        // list.
        const auto names = module.commandsReceived();
        return std::count(names.begin(), names.end(), name);
    };
    // Earlier rows have already sent keys, so what counts is that the number does not grow, not
    // that it is zero.
    const auto keysBefore = countSent("KEY=");
    const CliRun open = runCli(pty({"wifi", "set", "--security", "OPEN"}));
    EXPECT_EQ(open.exitCode, 0) << open.err.toStdString();
    EXPECT_EQ(open.out, QStringLiteral("WiFi security type set\n"));
    // An open network has no key, so setting the type must not be followed by the command that
    // stores one.
    EXPECT_EQ(countSent("KEY="), keysBefore);
    EXPECT_EQ(module.settings().security, 0);

    // A refusal by the module: exit 1 with the library's code, and the later groups not sent.
    module.failNextCommand("SSID=");
    // The socket settings go after the network name. This count, unchanged after the run, shows
    // that a refusal stops the groups behind it.
    const auto socketsBefore = countSent("SOCK=");
    // Two groups in one command: the name, which is refused, and the port, which is valid but
    // comes later in the order of the groups.
    const CliRun refused =
        runCli(pty({"--json", "wifi", "set", "--ssid", "Lab", "--port", "9000"}));
    EXPECT_EQ(refused.exitCode, 1);
    // In English throughout, the module library's text too.
    const auto hasHan = [](const QString& text) {
        return std::any_of(text.begin(), text.end(),
                           [](QChar c) { return c.script() == QChar::Script_Han; });
    };
    // Compared in full, with the number of the library's error in front and the module's own
    // number, 3, in brackets.
    EXPECT_EQ(refused.err, QStringLiteral("setting the WiFi network name failed [error code 0x10, "
                                          "the WiFi module refused the command (3)]\n"));
    EXPECT_FALSE(hasHan(refused.err + refused.out)) << refused.out.toStdString();
    // JSON has no hexadecimal numbers, so the 0x10 of the message stands there as 16.
    EXPECT_TRUE(refused.out.contains(QStringLiteral("\"error_code\":16")))
        << refused.out.toStdString();
    EXPECT_EQ(countSent("SOCK="), socketsBefore);
    // The refused "Lab" must not have been taken over; the name is still the one from the table's
    // first row.
    EXPECT_EQ(module.settings().ssid, "Office");

    // Not joined: the status is a refusal.
    const CliRun notJoined = runCli(pty({"wifi", "status"}));
    EXPECT_EQ(notJoined.exitCode, 1);
    EXPECT_EQ(notJoined.err, QStringLiteral("result: not connected [error code 0x10, the WiFi "
                                            "module is not joined to a network]\n"));
    // --lang reaches the module library's texts as well.
    module.failNextCommand("SSID=");
    // The fault was set again just before, as the first refusal used it up. The expected ending is
    // in traditional Chinese and keeps the module's number 3.
    const CliRun refusedTw = runCli(pty({"--lang", "zh_TW", "wifi", "set", "--ssid", "Lab"}));
    EXPECT_EQ(refusedTw.exitCode, 1);
    EXPECT_TRUE(refusedTw.err.endsWith(QStringLiteral("0x10,WIFI模組拒絕執行命令(3)]\n")))
        << refusedTw.err.toStdString();

    // The scan lists every network of the module, in order, under the dialog's headers.
    const CliRun scan = runCli(pty({"wifi", "scan"}));
    // An assert, since the rows are reached by index below and a failed scan would have none.
    ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    const QStringList rows = scan.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const std::vector<orvel::sim::WifiNetwork> networks = module.networks();
    // One row for each network plus the header. The assert also keeps rows[i + 1] in range in the
    // loop.
    ASSERT_EQ(rows.size(), qsizetype(networks.size() + 1)) << scan.out.toStdString();
    // simplified() folds the runs of blanks that align the columns into one, so the check does not
    // depend on their widths.
    EXPECT_EQ(rows[0].simplified(),
              QStringLiteral("network type SSID MAC signal channel encrypted"));
    for (size_t i = 0; i < networks.size(); ++i) {
        const orvel::sim::WifiNetwork& n = networks[i];
        // The signal is kept as a positive number and shown with a minus: 45 is printed as
        // "-45db". The first arg() fills three markers at once, and the following ones take %4, %5
        // and %6 in turn.
        const QString want = QStringLiteral("%1 %2 %3 -%4db %5 %6")
                                 .arg(n.adHoc ? "ad hoc" : "infrastructure",
                                      QString::fromStdString(n.ssid), QString::fromStdString(n.mac))
                                 .arg(n.signal)
                                 .arg(n.channel)
                                 .arg(n.security == 0 ? "no" : "yes");
        // i + 1 steps over the header. The comparison by index makes the order of the networks
        // part of the check.
        EXPECT_EQ(rows[static_cast<qsizetype>(i + 1)].simplified(), want);
    }
    const CliRun scanJson = runCli(pty({"--json", "wifi", "scan"}));
    ASSERT_EQ(scanJson.exitCode, 0);
    const QJsonObject listed = QJsonDocument::fromJson(scanJson.out.toUtf8()).object();
    ASSERT_EQ(listed.value(QStringLiteral("networks")).toArray().size(),
              qsizetype(networks.size()));
    // The index with a number and then a name goes through the JSON values without converting
    // each; a missing entry gives an undefined value and so an empty string.
    EXPECT_EQ(listed.value(QStringLiteral("networks"))[0][QStringLiteral("ssid")].toString(),
              QStringLiteral("Office"));
    EXPECT_EQ(listed.value(QStringLiteral("skipped")).toInt(), 0);

    // Reset: the module leaves its command mode.
    ASSERT_TRUE(module.commandMode());
    const CliRun reset = runCli(pty({"wifi", "reset"}));
    EXPECT_EQ(reset.exitCode, 0) << reset.err.toStdString();
    EXPECT_EQ(reset.out, QStringLiteral("reset done\n"));
    EXPECT_FALSE(module.commandMode());

    // A model without a WiFi module: refused once connected, nothing sent to a module.
    emu->setModel("Q730B ");
    const size_t commands = sentToModule();
    const CliRun noWifi = runCli(pty({"wifi", "get"}));
    EXPECT_EQ(noWifi.exitCode, 2);
    EXPECT_EQ(noWifi.err, QStringLiteral("the reader has no WiFi module\n"));
    // Only the module's count is compared. The reader itself has to be asked for its model before
    // the tool can know that there is no WiFi module, so its request count may rise.
    EXPECT_EQ(sentToModule(), commands);
}

// Nothing listening on the serial line: no such device, or a line nobody answers.
TEST_F(CliCommands, WifiWithNothingListening) {
    // The path lies in the test's own temporary directory, where nothing creates such an entry, so
    // opening it fails on every machine alike.
    const CliRun missing =
        runCli({QStringLiteral("--serial"), QString::fromStdString(tmp.str()) + "/ttyNone",
                QStringLiteral("wifi"), QStringLiteral("get")});
    EXPECT_EQ(missing.exitCode, 3) << missing.err.toStdString();
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("opening the port failed")))
        << missing.err.toStdString();

    // A pseudo-terminal of the test's own with nobody answering at this end. O_NOCTTY keeps it
    // from becoming the controlling terminal of the test process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The other end can be opened by the tool only after both grantpt and unlockpt have succeeded.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname returns a pointer to a buffer that a later call may overwrite, so the name is copied
    // at once.
    const QString slave = QString::fromLatin1(::ptsname(master));
    // The master stays open during the run and is closed after it: the line can be opened, but no
    // reply comes, and the tool has to give up by its timeout of 1500 ms.
    const CliRun silent = runCli({QStringLiteral("--serial"), slave, QStringLiteral("--timeout"),
                                  QStringLiteral("1500"), QStringLiteral("--json"),
                                  QStringLiteral("wifi"), QStringLiteral("status")});
    ::close(master);
    // The same code as for the missing device, though this time the line did open: for the caller
    // both mean that no reader was reached.
    EXPECT_EQ(silent.exitCode, 3) << silent.err.toStdString();
    // With --json a failure is reported as an object on stdout too, so a script need not parse
    // stderr.
    EXPECT_TRUE(silent.out.contains(QStringLiteral("\"exit_code\":3"))) << silent.out.toStdString();
}

// Over each transport: info, a single read of every tag as CSV, a user-data round trip.
TEST_F(CliCommands, EveryTransport) {
    // One emulator serves all three rounds, so what one transport leaves is still there for the
    // next. The values written below differ by transport for that reason.
    for (const QString& transport :
         {QStringLiteral("tcp"), QStringLiteral("udp"), QStringLiteral("pty")}) {
        // Adds the transport to the failure messages, which would otherwise not say in which round
        // they arose.
        SCOPED_TRACE(transport.toStdString());
        const CliRun info =
            runCli(via(transport) << QStringLiteral("--json") << QStringLiteral("info"));
        ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
        const QJsonObject object = QJsonDocument::fromJson(info.out.toUtf8()).object();
        EXPECT_EQ(object.value(QStringLiteral("model")).toString(), QStringLiteral("Q730BW"));
        EXPECT_EQ(object.value(QStringLiteral("model_code")).toInt(), 8);

        const CliRun read =
            runCli(via(transport) << QStringLiteral("read") << QStringLiteral("--single")
                                  << QStringLiteral("--format") << QStringLiteral("csv"));
        ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
        QStringList lines = read.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        // Takes the header off the list, so that the loop below sees only report lines.
        EXPECT_EQ(lines.takeFirst(),
                  QStringLiteral("time,tag,report_type,temperature,address,field_strength"));
        // The time has milliseconds and an offset from UTC. Of the five captured fields the first
        // is the tag's number, and the last three may hold text of any kind but must not be empty.
        const QRegularExpression row(QStringLiteral(
            R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d,(\d+),(\d+),([^,]+),([^,]+),([^,]+)$)"));
        QStringList seen;
        for (const QString& line : lines) {
            const auto match = row.match(line);
            ASSERT_TRUE(match.hasMatch()) << line.toStdString();
            seen << match.captured(1);
        }
        // The tags are looked for in what was seen, not the other way round, so a tag may be
        // reported more than once in a single read.
        for (const uint32_t number : tags) {
            EXPECT_TRUE(seen.contains(QString::number(number))) << number;
        }
        EXPECT_TRUE(read.err.contains(QStringLiteral("single read completed")));
        EXPECT_TRUE(read.err.contains(QStringLiteral("5 distinct tags"))) << read.err.toStdString();

        // The last of the five tags. The table further down changes the passwords, flags and EIDs
        // of the tags at 1 and 2, so this one still answers to its first password in the next
        // round.
        const QString tag = QString::number(tags.back());
        // Other bytes for each transport: with the same ones, a write that did nothing would pass
        // on what the round before had stored.
        const QString data = transport == QLatin1String("tcp")   ? QStringLiteral("00ff10")
                             : transport == QLatin1String("udp") ? QStringLiteral("a1b2c3")
                                                                 : QStringLiteral("7e3a5c");
        // Start 61 with three bytes ends at 64, the very end of block 7, so the highest range that
        // is still allowed is used.
        const CliRun write =
            runCli(via(transport) << QStringLiteral("tag") << QStringLiteral("write-data")
                                  << QStringLiteral("--tag") << tag << QStringLiteral("--password")
                                  << QStringLiteral("7E3A5C91") << QStringLiteral("--block")
                                  << QStringLiteral("7") << QStringLiteral("--start")
                                  << QStringLiteral("61") << QStringLiteral("--data") << data);
        ASSERT_EQ(write.exitCode, 0) << write.err.toStdString();
        // A separate process reads the bytes back, and without a password, which reading does not
        // ask for here.
        const CliRun back =
            runCli(via(transport) << QStringLiteral("tag") << QStringLiteral("read-data")
                                  << QStringLiteral("--tag") << tag << QStringLiteral("--block")
                                  << QStringLiteral("7") << QStringLiteral("--start")
                                  << QStringLiteral("61") << QStringLiteral("--length")
                                  << QStringLiteral("3"));
        ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
        EXPECT_EQ(back.out, data + QLatin1Char('\n'));

        // A parameter-table stretch to a file and back into another place, and the RF query.
        const QString file = QString::fromStdString(tmp.str()) + QLatin1Char('/') + transport;
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Three bytes of this transport's data and one more, AB: eight digits for the four
            // bytes imported next.
            f.write(data.toLatin1() + "ab");
        }
        // Writes the four bytes to 0 to 3. The options are joined to their values with = here,
        // where the other commands use separate words.
        const CliRun seeded =
            runCli(via(transport) << QStringLiteral("params") << QStringLiteral("import") << file
                                  << QStringLiteral("--start=0") << QStringLiteral("--length=4"));
        ASSERT_EQ(seeded.exitCode, 0) << seeded.err.toStdString();
        // Five bytes, one more than was imported, go into the same file and replace its text. The
        // fifth is whatever the table holds at 4.
        const CliRun exported =
            runCli(via(transport) << QStringLiteral("params") << QStringLiteral("export") << file
                                  << QStringLiteral("--start=0") << QStringLiteral("--length=5"));
        ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
        // 240 plus 5 is 245, within the table's 247, so the bytes land at 240 to 244.
        const CliRun imported =
            runCli(via(transport) << QStringLiteral("params") << QStringLiteral("import") << file
                                  << QStringLiteral("--start=240") << QStringLiteral("--length=5"));
        ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
        const std::vector<uint8_t> table = emu->parameterTable();
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&table[240]), 4).toHex(),
                  data.toLatin1() + "ab");
        // The fifth byte was not chosen by the test, so it is compared with its source. The table
        // was read in one go above, so both belong to the same moment.
        EXPECT_EQ(table[244], table[4]);
        const CliRun rf = runCli(via(transport) << QStringLiteral("--json") << QStringLiteral("rf")
                                                << QStringLiteral("get"));
        ASSERT_EQ(rf.exitCode, 0) << rf.err.toStdString();
        EXPECT_TRUE(rf.out.contains(QStringLiteral("\"send_power\":"))) << rf.out.toStdString();

        // Every other command of the first wave, over this transport too; a value of its own
        // per transport, so that each run is seen in the reader.
        const int n = transport == QLatin1String("tcp")   ? 1
                      : transport == QLatin1String("udp") ? 2
                                                          : 3;
        // Two tags apart from the one used above: this one for lock, flags, search and selection,
        // the next for password and EID.
        const QString other = QString::number(tags.at(1));
        const QString third = QString::number(tags.at(2));
        // "GATE000" and the number make exactly the eight characters that a reader name needs.
        const QString name = QStringLiteral("GATE000%1").arg(n);
        const QString day = QStringLiteral("2032-01-0%1 03:04:05").arg(n);
        // The rows run in order and clean up after themselves where the next round needs it: the
        // lock is taken off again and the new password is changed back to 7E3A5C91. The bus
        // address must read 0, as no row sets it. The output "." merely demands that something is
        // printed. The factory reset and the reboot come at the end.
        const struct {
            QStringList words;
            const char* out;
        } more[] = {
            {{"info", "set", "--name", name}, "^reader name set\n$"},
            {{"rf", "set", "--channel", QString::number(n)},
             "^setting the carrier parameter succeeded\n$"},
            {{"rf", "carrier", "on"}, "^carrier on\n$"},
            {{"rf", "carrier", "off"}, "^carrier off\n$"},
            {{"--json", "comm", "get"}, R"("bus_address":0,.*"serial_rate":\d+)"},
            {{"io", "set", "--port", "2", "--action", "high"}, "^setting succeeded\n$"},
            {{"io", "get"}, "^input0: (high|low) .*\ninput1: "},
            {{"buzzer", "set", n == 2 ? "off" : "on"}, "^buzzer set\n$"},
            {{"buzzer", "get"}, n == 2 ? "^buzzer: off\n$" : "^buzzer: on\n$"},
            {{"clock", "set", day}, "^setting the reader time succeeded\n$"},
            {{"clock", "get"}, "^2032-01-0\\d 03:04:0\\d\n$"},
            {{"filter", "set", "--filter", "on", "--time", QString::number(10 + n)},
             "^tag filter set; filter time set\n$"},
            {{"filter", "get"}, "^filter: on\ntime: 1\\d\n$"},
            {{"flash", "cache", "on"}, "^flash cache setting succeeded\n$"},
            {{"flash", "cache"}, "^cache: on\n$"},
            {{"flash", "count"}, "^\\d+\n$"},
            {{"flash", "export"}, "^tag,time\n"},
            {{"flash", "clear", "--yes"}, "^cleared\n$"},
            {{"tag", "lock", "--tag", other, "--password", "7E3A5C91", "--start", "0", "--length",
              "4"},
             "^tag locked\n$"},
            {{"tag", "unlock", "--tag", other, "--password", "7E3A5C91", "--start", "0", "--length",
              "4"},
             "^tag unlocked\n$"},
            {{"tag", "eas-set", "--tag", other, "--password", "7E3A5C91", "--mode", "set",
              "--flags", "0" + QString::number(n)},
             "^EAS flag bits set\n$"},
            {{"tag", "eas-query", "--tag", other, "--password", "7E3A5C91"}, "."},
            {{"tag", "password", "--tag", third, "--old", "7E3A5C91", "--new",
              "1122334" + QString::number(n)},
             "^access password set\n$"},
            {{"tag", "password", "--tag", third, "--old", "1122334" + QString::number(n), "--new",
              "7E3A5C91"},
             "^access password set\n$"},
            {{"tag", "write-eid", "--tag", third, "--new-eid", QString::number(1000 + n),
              "--password", "7E3A5C91"},
             "^EID written\n$"},
            {{"tag", "search", "--tag", other, "--led"}, "^tag search set\n$"},
            {{"tag", "stop-search"}, "^search stopped\n$"},
            {{"tag", "select", "--tag", other}, "^tag selection configured\n$"},
            {{"factory-reset", "--yes"}, "^parameter table restored to the factory settings\n$"},
            {{"reboot"}, "^device rebooted\n$"},
        };
        for (const auto& m : more) {
            const CliRun run = runCli(via(transport) << m.words);
            EXPECT_EQ(run.exitCode, 0)
                << m.words.join(' ').toStdString() << ": " << run.err.toStdString();
            EXPECT_TRUE(QRegularExpression(QString::fromUtf8(m.out)).match(run.out).hasMatch())
                << m.words.join(' ').toStdString() << ": " << run.out.toStdString();
        }
        // Read after the factory reset and reboot that close the table, so the name and the
        // channel have to have come through both.
        EXPECT_EQ(emu->systemInfo(0), name.toStdString());
        EXPECT_EQ(emu->rfSettings().channel, n);
        // The second transport switched the buzzer off and the others on, so the state has to flip
        // from round to round.
        EXPECT_EQ(emu->buzzerOn(), n != 2);
        EXPECT_EQ(emu->outputs() & 2, 2);
        EXPECT_EQ(emu->storedRecordCount(), 0u);
        EXPECT_EQ(emu->tagSelection(), uint64_t{tags.at(1)});
        const auto marked = emu->tag(tags.at(1));
        ASSERT_TRUE(marked.has_value());
        // Masked with n, since bits set by an earlier transport may still be there. In the second
        // round the flags may be 1 | 2 = 3, and 3 & 2 is 2.
        EXPECT_EQ(marked->easFlags & n, n);
        // The lock row was followed by an unlock over the same range, so the first byte must be
        // free again.
        EXPECT_FALSE(marked->locked.at(0));
        // Still looked up by its first number: writing an EID changes the field compared below,
        // not the number under which the emulator finds the tag. The next round can therefore
        // address it in the same way.
        const auto renamed = emu->tag(tags.at(2));
        ASSERT_TRUE(renamed.has_value());
        EXPECT_EQ(renamed->eid, uint32_t(1000 + n));
        // The password was changed and changed back. If the second change had failed, the next
        // transport could no longer write to this tag.
        EXPECT_EQ(renamed->accessPassword, (std::array<uint8_t, 4>{0x7E, 0x3A, 0x5C, 0x91}));
    }
}

// Twelve reports from five tags mean that tags have to repeat, so the count is of reports and not
// of distinct tags. The run has to end by itself after them.
TEST_F(CliCommands, ReadEndsAfterTheCountWithExactlyThatManyLines) {
    const CliRun run =
        runCli(via(QStringLiteral("tcp")) << QStringLiteral("--json") << QStringLiteral("read")
                                          << QStringLiteral("--count") << QStringLiteral("12"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Neither fewer nor more, even if the reader had already sent further reports when the twelfth
    // was written.
    ASSERT_EQ(lines.size(), 12);
    for (const QString& line : lines) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        EXPECT_TRUE(object.contains(QStringLiteral("time"))) << line.toStdString();
        // The tag is a JSON number, while temperature, address and field strength are strings. A
        // missing field is undefined and fails these checks as well.
        EXPECT_TRUE(object.value(QStringLiteral("tag")).isDouble()) << line.toStdString();
        EXPECT_TRUE(object.value(QStringLiteral("temperature")).isString());
        EXPECT_TRUE(object.value(QStringLiteral("address")).isString());
        EXPECT_TRUE(object.value(QStringLiteral("field_strength")).isString());
    }
    // With --json the summary on stderr is an object too. stderr has to hold nothing else, or the
    // parse would give an empty object and the counts would be 0.
    const QJsonObject summary = QJsonDocument::fromJson(run.err.toUtf8()).object();
    EXPECT_EQ(summary.value(QStringLiteral("reports")).toInt(), 12);
    EXPECT_EQ(summary.value(QStringLiteral("distinct_tags")).toInt(), 5);
    EXPECT_EQ(summary.value(QStringLiteral("lost")).toInt(), 0);
    // The emulator has to be out of its reading mode after the process has ended, so the tool must
    // have told the reader to stop before it closed the link.
    EXPECT_EQ(emu->readMode(), orvel::sim::ReadMode::Idle) << "the reader was not powered off";
}

// Started as a script would, stopped with Ctrl-C, or cut off by a lost link.
TEST_F(CliCommands, ReadEndsOnInterruptAndOnALostLink) {
    // The interrupted run goes first; the emulator is used again for the second, whose connection
    // is then dropped.
    for (const bool dropLink : {false, true}) {
        SCOPED_TRACE(dropLink ? "link dropped" : "interrupted");
        // runCli() cannot be used, as it waits for the end, and this command goes on until
        // something from outside stops it.
        QProcess process;
        process.start(QStringLiteral(ORVEL_CLI), via(QStringLiteral("tcp"))
                                                     << QStringLiteral("read")
                                                     << QStringLiteral("--mode")
                                                     << QStringLiteral("active"));
        ASSERT_TRUE(process.waitForStarted(10000));
        // Waits for the first report line, at most 20 s.
        QByteArray out;
        // steady_clock, because a change of the system time during the wait must not shorten or
        // lengthen it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!out.contains('\n') && std::chrono::steady_clock::now() < deadline) {
            // Waits in short pieces. A report may arrive in parts, and the loop has to look at the
            // deadline again even if nothing comes.
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
        }
        // The interruption is to hit a running read. Without a report first, it might come while
        // the tool is still connecting, which is another case.
        ASSERT_TRUE(out.contains("  tag ")) << "no report within 20 s: " << out.toStdString();
        if (dropLink) {
            emu->dropConnections();
        } else {
            ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        }
        ASSERT_TRUE(process.waitForFinished(20000)) << "still reading 20 s later";
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // Ctrl-C is the usual way to end this command and gives 0, while a link that breaks is a
        // failure and gives 3.
        EXPECT_EQ(process.exitCode(), dropLink ? 3 : 0) << err.toStdString();
        // The summary is due in both cases, so the reports taken before the link broke are
        // accounted for too.
        EXPECT_TRUE(err.contains(QStringLiteral("distinct tags"))) << err.toStdString();
        if (dropLink) {
            EXPECT_TRUE(err.contains(QStringLiteral("the link to the reader was lost")))
                << err.toStdString();
        }
    }
}

// With --reconnect a lost link is connected again and reading goes on until Ctrl-C.
TEST_F(CliCommands, ReadReconnectsAndGoesOn) {
    QProcess process;
    process.start(QStringLiteral(ORVEL_CLI),
                  via(QStringLiteral("tcp"))
                      << QStringLiteral("read") << QStringLiteral("--mode")
                      << QStringLiteral("active") << QStringLiteral("--reconnect"));
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray out;
    QByteArray err;
    // Reads until want shows in the stream, at most 20 s.
    const auto waitFor = [&](QByteArray& stream, const QByteArray& want) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stream.contains(want) && std::chrono::steady_clock::now() < deadline) {
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
            err += process.readAllStandardError();
        }
        return stream.contains(want);
    };
    ASSERT_TRUE(waitFor(out, "  tag ")) << "no report within 20 s";
    // Comes after the first report, so the tool has a working connection and a running read to
    // restore.
    emu->dropConnections();
    ASSERT_TRUE(waitFor(err, "automatic reconnection succeeded")) << err.toStdString();
    EXPECT_TRUE(err.contains("abnormal disconnection, reconnecting automatically"))
        << err.toStdString();
    // Reports after the reconnection.
    const qsizetype linesBefore = out.count('\n');
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Five more lines, rather than one, show that reports keep coming.
    while (out.count('\n') < linesBefore + 5 && std::chrono::steady_clock::now() < deadline) {
        process.waitForReadyRead(200);
        out += process.readAllStandardOutput();
    }
    EXPECT_GE(out.count('\n'), linesBefore + 5) << "no reports after the reconnection";
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(20000)) << "still reading 20 s after Ctrl-C";
    EXPECT_EQ(process.exitCode(), 0);
    // The loop above collected stdout alone. The rest of stderr, with the summary, is fetched here
    // after the process has ended and added to what waitFor() had taken.
    err += process.readAllStandardError();
    EXPECT_TRUE(err.contains("distinct tags")) << err.toStdString();
}

// A stored-records export cut short, by a reader that falls silent or by Ctrl-C, is no success:
// a non-zero exit, and stderr (with --json the object, ok false) says how many of how many
// records were read; in text the CSV lines on stdout are exactly those.
TEST_F(CliCommands, FlashExportCutShortIsAFailureWithItsCounts) {
    // So many records that the export is still far from its end when it is cut off. With a small
    // number it could finish first, and the test would not see a cut.
    constexpr uint32_t kTotal = 100000;
    std::vector<orvel::sim::StoredRead> reads;
    reads.reserve(kTotal);
    for (uint32_t i = 0; i < kTotal; ++i) {
        // Only the count matters here, so the time is the same for all records and just the tag
        // number rises, from 1000 on.
        reads.push_back({1000 + i, {0x56, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12}});
    }
    emu->storeRecords(reads);
    ASSERT_EQ(emu->storedRecordCount(), kTotal);
    struct Row {
        const char* name;
        bool silent;  // the reader stops answering, else Ctrl-C
        bool json;
        // 3 for the silent reader and 5 for Ctrl-C. Unlike a read in active mode, where Ctrl-C
        // ends the command normally with 0, an export that stops early has not done its job.
        int exitCode;
    };
    const Row rows[] = {
        {"reader falls silent, text", true, false, 3},
        {"reader falls silent, json", true, true, 3},
        {"Ctrl-C, text", false, false, 5},
        {"Ctrl-C, json", false, true, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Undoes the silence that a row before may have left, so that each export can begin.
        emu->resumeAnswering();
        QStringList args = via(QStringLiteral("tcp"));
        if (row.json) {
            args << QStringLiteral("--json");
        }
        QProcess process;
        process.start(QStringLiteral(ORVEL_CLI),
                      args << QStringLiteral("flash") << QStringLiteral("export"));
        ASSERT_TRUE(process.waitForStarted(10000));
        QByteArray out;
        // Requests of earlier rows are in the counter, so progress is measured from here.
        const uint64_t before = emu->requestsAnswered();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Thirty answered requests show that batches are arriving. At 20 records to a batch that
        // is about 600 of the 100000, so the cut falls early in the export.
        while (emu->requestsAnswered() < before + 30 &&
               std::chrono::steady_clock::now() < deadline) {
            // A short wait, so the count is looked at often, with the output taken each time so
            // that the tool is not held up by a full pipe.
            process.waitForReadyRead(20);
            out += process.readAllStandardOutput();
        }
        ASSERT_GE(emu->requestsAnswered(), before + 30) << "the export did not get going";
        if (row.silent) {
            // No delay: the reader falls silent at once. The connection stays open, so the tool
            // has to notice by waiting in vain.
            emu->stopAnswering(std::chrono::milliseconds(0));
        } else {
            ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        }
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (process.state() != QProcess::NotRunning &&
               std::chrono::steady_clock::now() < deadline) {
            // Waiting and reading alternate, as the tool may have more to write than the pipe
            // takes before it can end.
            process.waitForFinished(100);
            out += process.readAllStandardOutput();
        }
        // Checked before the exit code, which means nothing while the process still runs.
        ASSERT_EQ(process.state(), QProcess::NotRunning) << "the export did not end";
        out += process.readAllStandardOutput();
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), row.exitCode) << err.toStdString();
        // The same sentence is expected in text and JSON runs; the two numbers are what the output
        // is measured against.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("export incomplete: (\\d+) of (\\d+) records read"))
                .match(err);
        ASSERT_TRUE(m.hasMatch()) << err.toStdString();
        const qint64 read = m.captured(1).toLongLong();
        EXPECT_EQ(m.captured(2).toLongLong(), qint64(kTotal));
        // More than none and, below, less than the total: the export was really cut in the middle,
        // not before it began or after it was done.
        EXPECT_GT(read, 0);
        EXPECT_LT(read, qint64(kTotal));
        EXPECT_FALSE(err.contains(QStringLiteral("export complete"))) << err.toStdString();
        if (row.json) {
            // The whole of stdout must be one object; stray text around it would make the parse
            // fail and ok undefined.
            const QJsonObject object = QJsonDocument::fromJson(out).object();
            // Compared as a value and not with toBool(), which would also give false if the field
            // were missing.
            EXPECT_EQ(object.value(QStringLiteral("ok")), QJsonValue(false)) << out.toStdString();
            EXPECT_EQ(object.value(QStringLiteral("exit_code")).toInt(), row.exitCode);
            EXPECT_EQ(object.value(QStringLiteral("read")).toInteger(), read);
            EXPECT_EQ(object.value(QStringLiteral("total")).toInteger(), qint64(kTotal));
            EXPECT_EQ(object.value(QStringLiteral("records")).toArray().size(), read);
        } else {
            // Splitting "tag,time\nA\nB\n" gives four pieces: the header, two records and an empty
            // one after the last newline. Hence the 2 taken off below.
            const QList<QByteArray> lines = out.split('\n');
            ASSERT_GE(lines.size(), 2);
            EXPECT_EQ(lines.front(), QByteArray("tag,time"));
            // The last piece is empty only if the output ends in a newline, so a record written
            // halfway would be found here.
            EXPECT_TRUE(lines.back().isEmpty()) << "a cut line: " << lines.back().toStdString();
            EXPECT_EQ(lines.size() - 2, read);
        }
    }
    emu->resumeAnswering();
}

// A batch that fails after others arrived, however it fails: the export still completes and
// every stored record is written exactly once, in the reader's order (a reader asked again
// with flag 0 sends the batch it stands at, which may be the one already written), and with
// --json the counts are those of the records written.
TEST_F(CliCommands, FlashExportAfterAFailedBatchWritesEachRecordOnce) {
    using orvel::protocol::Command;
    using orvel::protocol::Status;
    // Four full batches and one of 15; tags repeat with other times, as real stored reads do.
    constexpr uint32_t kTotal = 95;
    std::vector<orvel::sim::StoredRead> reads;
    QStringList expected;
    // Builds the reader's records and the expected lines side by side. Record 94 has tag 7014,
    // minute 1 and second 34. Tag 7000 occurs at 0, 40 and 80 with the times 08:00:00, 08:00:40
    // and 08:01:20, so leaving out repeated tags would lose records.
    for (uint32_t i = 0; i < kTotal; ++i) {
        const int second = int(i % 60);
        const int minute = int(i / 60);
        // The seconds are packed as two decimal digits, one in each half of the byte: 37 becomes
        // 0x37. The minute is 0 or 1 here, so it needs no packing. The day, month and year bytes
        // give the 2012-04-26 of the expected line.
        reads.push_back({7000 + i % 40,
                         {uint8_t((second / 10) << 4 | second % 10), uint8_t(minute), 0x08, 0x05,
                          0x26, 0x04, 0x12}});
        expected << QStringLiteral("%1,2012-04-26 08:%2:%3")
                        .arg(7000 + i % 40)
                        .arg(minute, 2, 10, QLatin1Char('0'))
                        .arg(second, 2, 10, QLatin1Char('0'));
    }
    emu->storeRecords(reads);
    // One count byte and room for 21 records of 11 bytes, 232 bytes in all. The length agrees with
    // the count, but 21 is one more than the 20 of a full batch.
    std::vector<uint8_t> malformed(1 + 11 * 21, 0);
    malformed[0] = 21;
    struct Row {
        const char* name;
        // Gets the emulator as an argument and sets the fault for the next export; it has to run
        // before the tool is started.
        std::function<void(orvel::sim::Emulator&)> fault;
        bool json;
    };
    const Row rows[] = {
        {"the second batch refused",
         [](orvel::sim::Emulator& e) {
             // The batch asked for with flag 1 is answered with Busy once. The request that
             // follows is answered properly again, so the export can recover.
             e.failNextCommandFor(Command::FlashDataQuery, 1, Status::Busy);
         },
         false},
        {"the second batch malformed",
         [&](orvel::sim::Emulator& e) {
             // Here an answer does arrive, but its content cannot be used, so the tool has to
             // reject it without writing records from it.
             e.answerNextCommandFor(Command::FlashDataQuery, 1, malformed);
         },
         true},
        {"the first batch malformed, then the second refused",
         [&](orvel::sim::Emulator& e) {
             // Two faults in one run, on the opening request and on the one that moves on, so
             // recovering once is not enough.
             e.answerNextCommandFor(Command::FlashDataQuery, 0, malformed);
             e.failNextCommandFor(Command::FlashDataQuery, 1, Status::Busy);
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.fault(*emu);
        QStringList args = via(QStringLiteral("tcp"));
        if (row.json) {
            args << QStringLiteral("--json");
        }
        const CliRun run = runCli(args << QStringLiteral("flash") << QStringLiteral("export"));
        // A fault that was overcome is no failure: the code is 0, unlike that of an export cut
        // short.
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
        QStringList written;
        if (row.json) {
            const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8()).object();
            EXPECT_EQ(object.value(QStringLiteral("ok")), QJsonValue(true));
            EXPECT_EQ(object.value(QStringLiteral("read")).toInteger(), qint64(kTotal));
            EXPECT_EQ(object.value(QStringLiteral("total")).toInteger(), qint64(kTotal));
            for (const QJsonValue& r : object.value(QStringLiteral("records")).toArray()) {
                // The JSON records are put into the form of the CSV lines, so both formats are
                // held against the same expected list.
                written << QStringLiteral("%1,%2")
                               .arg(r.toObject().value(QStringLiteral("tag")).toInteger())
                               .arg(r.toObject().value(QStringLiteral("time")).toString());
            }
        } else {
            EXPECT_TRUE(run.err.contains(QStringLiteral("export complete")))
                << run.err.toStdString();
            written = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            ASSERT_FALSE(written.isEmpty());
            EXPECT_EQ(written.takeFirst(), QStringLiteral("tag,time"));
        }
        // Joined into one text, so a missing record, one written twice or a change of order all
        // fail this comparison, and the message shows both lists whole.
        EXPECT_EQ(written.join(QLatin1Char('\n')).toStdString(),
                  expected.join(QLatin1Char('\n')).toStdString());
    }
}

// Ctrl-C while stdout is held full by a slow reader: every report taken is still written, whole,
// in each format, and the summary counts what reached stdout.
TEST_F(CliCommands, ReadWritesEverythingItTookWhenInterruptedWhileStdoutIsFull) {
    // An emulator of its own beside the fixture's, because this test needs more tags and a much
    // higher report rate, so that stdout fills up soon. It uses TCP alone.
    orvel::sim::EmulatorOptions options;
    options.tcpPort = 0;
    options.udpPort = -1;
    options.tags = 20;
    options.reportRate = 2000;
    orvel::sim::Emulator fast(options);
    std::string why;
    ASSERT_TRUE(fast.start(&why)) << why;
    for (const char* format : {"json", "text", "csv"}) {
        SCOPED_TRACE(format);
        QProcess process;
        // --json and --format are both given: --json makes the summary on stderr an object in each
        // round, while --format decides how the reports look on stdout.
        process.start(
            QStringLiteral(ORVEL_CLI),
            {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(fast.tcpPort()),
             QStringLiteral("--json"), QStringLiteral("read"), QStringLiteral("--mode"),
             QStringLiteral("active"), QStringLiteral("--format"), QString::fromLatin1(format)});
        ASSERT_TRUE(process.waitForStarted(10000));
        QByteArray out;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The first complete line shows that reading is under way. For csv this may be just the
        // header.
        while (!out.contains('\n') && std::chrono::steady_clock::now() < deadline) {
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains('\n')) << "no report within 20 s";
        // Nothing is read from the pipe now: it fills and the tool's write blocks.
        const uint64_t sentBefore = fast.reportsSent();
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Counts what the emulator has sent, since the tool's own progress cannot be seen while
        // its output is left alone. The wait is a plain sleep: waitForReadyRead() would empty the
        // pipe and undo the blockage.
        while (fast.reportsSent() < sentBefore + 3000 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Gives the tool time to take in the last of these reports, so that they are waiting
        // inside it when the signal comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        // The pipe stays full for a while after the signal, so the interrupt is met while writing
        // is blocked. Reading at once would release the write and test something easier.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Now the output is taken again, which lets the tool write what it still holds and end.
        // Without this reading it could not finish.
        while (process.state() != QProcess::NotRunning &&
               std::chrono::steady_clock::now() < deadline) {
            process.waitForFinished(100);
            out += process.readAllStandardOutput();
        }
        ASSERT_EQ(process.state(), QProcess::NotRunning) << "still reading 30 s after Ctrl-C";
        out += process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
        QList<QByteArray> lines = out.split('\n');
        EXPECT_TRUE(lines.back().isEmpty()) << "a cut line: " << lines.back().toStdString();
        // Drops the empty piece after the final newline, so that lines holds one entry for each
        // line written.
        lines.removeLast();
        // Only csv has a header line; it is no report and must not be counted against the summary.
        if (QByteArray(format) == "csv") {
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.front(),
                      QByteArray("time,tag,report_type,temperature,address,field_strength"));
            lines.removeFirst();
        }
        std::set<QByteArray> tagsSeen;
        for (const QByteArray& line : lines) {
            if (QByteArray(format) == "json") {
                const QJsonObject object = QJsonDocument::fromJson(line).object();
                ASSERT_TRUE(object.value(QStringLiteral("tag")).isDouble()) << line.toStdString();
                tagsSeen.insert(
                    QByteArray::number(object.value(QStringLiteral("tag")).toInteger()));
            } else if (QByteArray(format) == "csv") {
                const QList<QByteArray> fields = line.split(',');
                // Six fields as in the header. A line cut or run into the next would usually have
                // another number of them.
                ASSERT_EQ(fields.size(), 6) << line.toStdString();
                tagsSeen.insert(fields[1]);
            } else {
                // The number starts 6 characters after the match, as "  tag " is that long, and
                // runs to the next blank. In "12:00:00  tag 1001 x" the match is at 8, the number
                // at 14 and the blank at 18, so 18 - 8 - 6 = 4 characters are taken.
                const qsizetype at = line.indexOf("  tag ");
                ASSERT_GE(at, 0) << line.toStdString();
                tagsSeen.insert(line.mid(at + 6, line.indexOf(' ', at + 6) - at - 6));
            }
        }
        // Trimmed of the final newline; apart from the summary nothing may stand on stderr, or it
        // would not parse.
        const QJsonObject summary = QJsonDocument::fromJson(err.trimmed()).object();
        ASSERT_TRUE(summary.contains(QStringLiteral("reports"))) << err.toStdString();
        // Far more than the pipe holds: the block was real.
        EXPECT_GT(lines.size(), 1000);
        // The summary has to agree with the lines counted in stdout, so reports still held at the
        // interrupt must be both written and counted.
        EXPECT_EQ(summary.value(QStringLiteral("reports")).toInteger(), lines.size());
        EXPECT_EQ(summary.value(QStringLiteral("distinct_tags")).toInteger(),
                  qint64(tagsSeen.size()));
        // No report may be given up for lack of room while the output was blocked.
        EXPECT_EQ(summary.value(QStringLiteral("lost")).toInteger(), 0);
        // The reader must have been told to stop although the tool was stuck in a write when the
        // signal came.
        EXPECT_EQ(fast.readMode(), orvel::sim::ReadMode::Idle);
    }
}

TEST_F(CliCommands, GivesUpOnAReaderThatDoesNotAnswer) {
    // Silent from the start, so the tool does not get even its first answer.
    emu->stopAnswering(std::chrono::milliseconds(0));
    const auto before = std::chrono::steady_clock::now();
    // Over UDP there is no connection that could be refused, so silence is the only sign of a
    // missing reader and the timeout of 300 ms has to end the waiting.
    const CliRun run =
        runCli(via(QStringLiteral("udp"))
               << QStringLiteral("--timeout") << QStringLiteral("300") << QStringLiteral("info"));
    emu->resumeAnswering();
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_FALSE(run.err.isEmpty());
    // Far below the library's own waits put together; generous for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(15));
}

// Every command named in the program's help has a help of its own, exit 0, and the man page is
// what the help makes.
TEST_F(CliCommands, HelpForTheProgramAndEachCommand) {
    // No address is given, so help has to work without a reader.
    const CliRun help = runCli({QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0);
    const qsizetype from = help.out.indexOf(QStringLiteral("Commands:\n"));
    const qsizetype to = help.out.indexOf(QStringLiteral("Exit codes:"));
    // indexOf gives -1 for a heading that is missing. The two asserts make sure that both are
    // there in this order before the text between them is cut out.
    ASSERT_GT(from, 0);
    ASSERT_GT(to, from);
    // Takes the lines between the two headings without the blank ones; mid(1) drops "Commands:"
    // itself.
    const QStringList rows =
        help.out.mid(from, to - from).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
    // Guards the loop against running over nothing: if the layout of the help changed so that no
    // rows were found, the test would otherwise pass empty.
    ASSERT_GE(rows.size(), 12);
    for (const QString& row : rows) {
        // "  tag lock   summary": the command path is the words before the run of blanks.
        const QString path = row.trimmed().section(QStringLiteral("  "), 0, 0).trimmed();
        // A command of two words has to arrive as two arguments: "tag lock" becomes tag, lock and
        // then --help.
        QStringList args = path.split(QLatin1Char(' '));
        args << QStringLiteral("--help");
        const CliRun one = runCli(args);
        EXPECT_EQ(one.exitCode, 0) << path.toStdString();
        // The usage line must name the same path as the program's help, so a command that showed
        // the help of another would be found.
        EXPECT_TRUE(one.out.startsWith(QStringLiteral("Usage: orvel-cli [GLOBAL OPTIONS] ") + path))
            << one.out.toStdString();
    }
    const CliRun man = runCli({QStringLiteral("--man")});
    ASSERT_EQ(man.exitCode, 0);
    // ORVEL_SOURCE_DIR is a string literal that the compiler joins to the rest of the path, so the
    // page is read from the source tree and not from an installed copy.
    QFile page(QStringLiteral(ORVEL_SOURCE_DIR "/resources/packaging/man/orvel-cli.1"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // Compared byte for byte, so a change to the wording of any help that goes into the page needs
    // the page made again in the same change.
    EXPECT_EQ(page.readAll().toStdString(), man.out.toStdString())
        << "resources/packaging/man/orvel-cli.1 is out of date: orvel-cli --man > it";
}

}  // namespace
