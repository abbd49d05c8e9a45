// params diff and params import --dry-run through the real orvel-cli: what an import of a file
// would change on the reader, and that nothing is written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <string>
#include <vector>

#include "core/ScopedTempDir.h"
#include "sim/Emulator.h"

namespace {

// Runs the parameter commands of the executable against an emulator and compares their output with
// the emulator's own table. A test reads bytes through table(), writes them, changed or not, as
// hexadecimal text with file(), and passes that path to cli(), which adds the connection arguments
// and collects the result. Reading the table again afterwards shows whether the command wrote
// anything. Each test has its own emulator and temporary folder, so the import at the end of one
// test cannot reach another.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class ParamsDiff : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "cli_params_diff_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    void SetUp() override {
        orvel::sim::EmulatorOptions o;
        o.tcpPort = 0;
        o.udpPort = -1;
        emu = std::make_unique<orvel::sim::Emulator>(o);
        std::string why;
        ASSERT_TRUE(emu->start(&why)) << why;
    }
    CliRun cli(const QStringList& words) {
        QProcess p;
        p.start(
            QStringLiteral(ORVEL_CLI),
            QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(emu->tcpPort())}
                << words);
        CliRun r;
        // On a timeout the result keeps exit code -1 and empty texts, which no check here accepts.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(5000);
            return r;
        }
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    // Opening for writing truncates, so a name can be used again within a test, as bad.txt is. The
    // QFile is closed when the method returns, so the child process finds the whole content on
    // disk.
    QString file(const char* name, const QByteArray& text) {
        const QString path = QString::fromStdString(dir.str()) + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // Taken straight from the emulator and not through the tool, so a wrong report by the tool
    // cannot hide a write.
    std::vector<uint8_t> table() const { return emu->parameterTable(); }

    std::unique_ptr<orvel::sim::Emulator> emu;
    orvel::test::ScopedTempDir dir;
};

TEST_F(ParamsDiff, ShowsWhatWouldChangeAndWritesNothing) {
    const std::vector<uint8_t> before = table();
    // Addresses 20 to 23 as eight hexadecimal digits; the --start and --length given below must
    // describe the same window.
    const QString same =
        file("same.txt", QByteArray(reinterpret_cast<const char*>(before.data()) + 20, 4).toHex());
    CliRun r =
        cli({QStringLiteral("params"), QStringLiteral("diff"), same, QStringLiteral("--start"),
             QStringLiteral("20"), QStringLiteral("--length"), QStringLiteral("4")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(),
              QStringLiteral("the file holds what the reader's parameter table holds; nothing "
                             "was written"));

    QByteArray changed = QByteArray(reinterpret_cast<const char*>(before.data()) + 20, 4);
    // XOR with a nonzero mask changes the byte whatever the table holds, for example 0x00 to 0x5A.
    // Offsets 1 and 3 are addresses 21 and 23; 20 and 22 stay equal and must not be listed.
    changed[1] = char(changed[1] ^ 0x5A);
    changed[3] = char(changed[3] ^ 0xFF);
    const QString other = file("other.txt", changed.toHex());
    // Two lower-case digits with a leading zero, so 10 becomes 0a.
    const auto hex = [](uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')); };
    // The reader's present value stands left of the arrow and the file's value right of it.
    const QString want = QStringLiteral("address 21: %1 -> %2\naddress 23: %3 -> %4")
                             .arg(hex(before[21]), hex(uint8_t(changed[1])), hex(before[23]),
                                  hex(uint8_t(changed[3])));
    // Both commands must print the same text, so one expected string serves for the two.
    for (const QStringList& words :
         {QStringList{QStringLiteral("params"), QStringLiteral("diff"), other},
          QStringList{QStringLiteral("params"), QStringLiteral("import"), other,
                      QStringLiteral("--dry-run")}}) {
        r = cli(words + QStringList{QStringLiteral("--start"), QStringLiteral("20"),
                                    QStringLiteral("--length"), QStringLiteral("4")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed(), want) << words.join(' ').toStdString();
        // Compared inside the loop, so a failure names the command that wrote.
        EXPECT_EQ(table(), before) << words.join(' ').toStdString();
    }

    r = cli({QStringLiteral("--json"), QStringLiteral("params"), QStringLiteral("diff"), other,
             QStringLiteral("--start"), QStringLiteral("20"), QStringLiteral("--length"),
             QStringLiteral("4")});
    EXPECT_EQ(r.exitCode, 0);
    // Output that is not JSON yields an empty object here, and the checks below then fail.
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_TRUE(o.value(QStringLiteral("ok")).toBool());
    const QJsonArray changes = o.value(QStringLiteral("changes")).toArray();
    // Fatal, because the next lines index both elements.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0].toObject().value(QStringLiteral("address")).toInt(), 21);
    EXPECT_EQ(changes[1].toObject().value(QStringLiteral("file")).toString(),
              hex(uint8_t(changed[3])));
    EXPECT_EQ(table(), before);

    // Without --dry-run the same file is written.
    r = cli({QStringLiteral("params"), QStringLiteral("import"), other, QStringLiteral("--start"),
             QStringLiteral("20"), QStringLiteral("--length"), QStringLiteral("4")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Shows that this file does alter the table when it is really imported, which gives the
    // unchanged tables above their meaning.
    EXPECT_EQ(table()[21], uint8_t(changed[1]));
    EXPECT_EQ(table()[23], uint8_t(changed[3]));
}

TEST_F(ParamsDiff, AFileThatIsNoTableIsRefusedBeforeAnythingIsSent) {
    // The count before any command; finding it unchanged at the end proves that the refusals came
    // without an answered request.
    const uint64_t answered = emu->requestsAnswered();
    // The first row is four digits, so 2 bytes where 4 are asked for. The second has the right
    // eight characters, so only the zz can be at fault.
    const struct {
        QByteArray content;
        const char* err;
    } rows[] = {{"0a1b", "shorter than 4 bytes"}, {"0a1bzz00", "not hexadecimal"}};
    for (const auto& row : rows) {
        const CliRun r =
            cli({QStringLiteral("params"), QStringLiteral("diff"), file("bad.txt", row.content),
                 QStringLiteral("--length"), QStringLiteral("4")});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(row.err))) << r.err.toStdString();
    }
    EXPECT_EQ(emu->requestsAnswered(), answered);
}

}  // namespace
