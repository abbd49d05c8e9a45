// The command-line tool's own pieces: its English table keeps every conversion of the texts it
// translates, its argument list takes options and refuses leftovers, and its addresses parse.
#include <gtest/gtest.h>

#include <cstdio>

#include "cli/CliArgs.h"
#include "cli/CliContext.h"
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/ReaderLink.h"
#include "foundation/Texts.h"

namespace {

using namespace orvel::cli;

// The walk goes by the keys of the English table, so it catches an English entry without a
// built-in text or with other conversions. A built-in text that has no English entry passes
// unnoticed. Conversions must agree because callers pass one list of values whichever language is
// installed.
TEST(CliTexts, EnglishKeepsEachTextsConversions) {
    // Text() answers from the installed table, so one left by an earlier test would be compared in
    // place of the built-in wording.
    clearLanguageTable();
    const TextTable english = englishTexts();
    // Without a floor an empty table would pass, since the loop below would check nothing.
    ASSERT_GT(english.size(), 100);
    for (auto it = english.constBegin(); it != english.constEnd(); ++it) {
        const QString builtin = Text(it.key());
        ASSERT_FALSE(builtin.isEmpty()) << "no built-in text " << it.key();
        EXPECT_EQ(TextConversions(it.value()), TextConversions(builtin))
            << it.key() << ": " << it.value().toStdString();
    }
    // Installed, the English is what Text gives, and formats with its values.
    EXPECT_EQ(applyLanguage(QStringLiteral("en_US")), 2);
    EXPECT_EQ(FormatText(IDS_ADDRESS_LENGTH_LIMIT, {64}),
              QStringLiteral("the sum of start address and length must not exceed 64"));
    // Going back to zh_CN must undo the English installed above, and the next line reads the
    // Chinese wording again.
    EXPECT_EQ(applyLanguage(QStringLiteral("zh_CN")), 0);
    EXPECT_EQ(Text(IDS_PASSWORD_TOO_SHORT), QStringLiteral("密码长度不足4个字节"));
    EXPECT_EQ(applyLanguage(QStringLiteral("zh_TW")), 1);
    // The table is shared by the whole process, so none is left behind for later tests.
    clearLanguageTable();
}

// Each successful take removes what it read. The two leading words go first, then the options with
// their values, and only "file" is left for takeWord, so finish finds nothing over.
TEST(CliArgs, TakesOptionsWhereverTheyStandAndRefusesLeftovers) {
    ArgList args({"tag", "lock", "--tag=12", "--length", "4", "--yes", "file"});
    EXPECT_EQ(args.takeLeadingWord(), QStringLiteral("tag"));
    EXPECT_EQ(args.takeLeadingWord(), QStringLiteral("lock"));
    EXPECT_EQ(args.value(QStringLiteral("--tag")), QStringLiteral("12"));
    EXPECT_EQ(args.number(QStringLiteral("--length"), 1, 512), 4);
    EXPECT_TRUE(args.flag(QStringLiteral("--yes")));
    // The first call used up --yes, so asking again gives false.
    EXPECT_FALSE(args.flag(QStringLiteral("--yes")));
    EXPECT_EQ(args.takeWord(), QStringLiteral("file"));
    EXPECT_TRUE(args.finish(QStringLiteral("tag lock")));

    // In the first five rows number() itself fails; in the last two it takes 5 and finish() trips
    // over what remains. The long row of nines is beyond INT64_MAX and must be refused, not
    // wrapped or clamped.
    const struct {
        QStringList words;
        const char* error;
    } bad[] = {
        {{"--count"}, "option --count needs a value"},
        {{"--count", "x"}, "bad value for --count: x"},
        {{"--count", "0"}, "bad value for --count: 0"},
        {{"--count", "+5"}, "bad value for --count: +5"},
        {{"--count", "99999999999999999999"}, "bad value for --count: 99999999999999999999"},
        {{"--count", "5", "--bogus"}, "unknown option --bogus for read"},
        {{"--count", "5", "extra"}, "unexpected argument extra"},
    };
    for (const auto& c : bad) {
        ArgList a(c.words);
        // The result is ignored on purpose: the list remembers the error, and finish() reports it
        // by returning false.
        a.number(QStringLiteral("--count"), 1, INT64_MAX);
        EXPECT_FALSE(a.finish(QStringLiteral("read"))) << c.error;
        EXPECT_EQ(a.error(), QString::fromUtf8(c.error));
    }
}

TEST(CliAddresses, NetworkAndSerialForms) {
    const auto tcp = parseNetAddress(orvel::PortTcp, QStringLiteral("10.0.0.5:4001"));
    ASSERT_TRUE(tcp);
    EXPECT_EQ(tcp->reader.host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(tcp->reader.port, 4001);
    // In turn: no port, no host, port 0, one past 65535, and a port that is no number.
    for (const char* badNet : {"10.0.0.5", ":4001", "10.0.0.5:0", "10.0.0.5:65536", "h:x"}) {
        EXPECT_FALSE(parseNetAddress(orvel::PortUdp, QString::fromLatin1(badNet))) << badNet;
    }
    const auto plain = parseSerialAddress(QStringLiteral("/dev/ttyUSB0"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->reader.comPort, QStringLiteral("/dev/ttyUSB0"));
    // With no @ part the default speed applies.
    EXPECT_EQ(plain->reader.baud, kDefaultSerialBaud);
    const auto fast = parseSerialAddress(QStringLiteral("/dev/ttyS0@115200"));
    ASSERT_TRUE(fast);
    EXPECT_EQ(fast->reader.comPort, QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(fast->reader.baud, 115200);
    // An empty path is refused with or without a speed, and an @ must be followed by a number
    // above zero.
    for (const char* badSerial : {"", "@9600", "/dev/ttyS0@", "/dev/ttyS0@fast", "/dev/x@0"}) {
        EXPECT_FALSE(parseSerialAddress(QString::fromLatin1(badSerial))) << badSerial;
    }
}

// A result that cannot reach stdout is no success; a later command line run in the same process
// starts afresh.
TEST(CliOutput, AFailedStdoutFailsTheResultUntilTheNextCommandLine) {
    // On Linux this device opens normally but refuses the data. A short text sits in the stdio
    // buffer until it is flushed, so success() can only notice the failure if it flushes and looks
    // at the outcome.
    FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) {
        GTEST_SKIP() << "no /dev/full";
    }
    FILE* saved = stdout;
    stdout = full;
    const int failed = Output(false).success(QStringLiteral("done"));
    // The note outlives the temporary Output that met the failure. It is read before stdout is put
    // back, and the checks wait until afterwards because gtest prints its own failures to stdout.
    const bool noted = Output::stdoutFailed();
    stdout = saved;
    std::fclose(full);
    EXPECT_EQ(failed, ExitOutput);
    EXPECT_TRUE(noted);
    EXPECT_TRUE(Output::stdoutFailed());  // until something starts afresh
    // Bad usage ends the command line early, after its fresh start.
    EXPECT_EQ(runCommandLine({QStringLiteral("--frobnicate")}), ExitUsage);
    EXPECT_FALSE(Output::stdoutFailed());
    EXPECT_EQ(Output(false).success(QString()), ExitOk);
}

}  // namespace
