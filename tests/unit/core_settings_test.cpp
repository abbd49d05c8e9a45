/*
 * Checks how settings are stored and interpreted, from the bytes of the ini file up to the typed
 * values the program runs on. IniFile finds and writes raw entries, readSetting strips blanks and
 * comments from them, and the number and address conversions feed Settings::load. The later tests
 * cover where the files live and when folders or a default file are created. Settings, AppFolders
 * and ReaderConnection hold process-wide state, so tests that change the program folder or the
 * test level put it back before they end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <limits>
#include <optional>
#include <thread>

#include "connection/ReaderConnection.h"
#include "core/ScopedTempDir.h"
#include "foundation/AppFolders.h"
#include "foundation/DefaultSettingIni.h"
#include "foundation/IniFile.h"
#include "foundation/Settings.h"
#include "foundation/TextFile.h"

using orvel::test::ScopedTempDir;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// A failed ASSERT leaves only this helper, and the calling test carries on. The file is closed
// when f goes out of scope, so the bytes are on disk before the caller reads them back.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets its own temporary folder with an Ini subfolder, but the settings file itself is
// not created, so a test can start from a missing file.
class CoreSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // The encoding is a static setting, so it is set for each test instead of relying on what
        // an earlier one left.
        TextFile::setEncodingName(QStringLiteral("UTF-8"));
        // Writing a setting does not create the folder, so it has to exist before the first write.
        QDir().mkpath(q(dir.str()) + "/Ini");
        file = q(dir.str()) + "/Ini/sysit.cfg";
    }
    ScopedTempDir dir;
    QString file;
};

TEST_F(CoreSettings, IniReadFollowsPrivateProfileRules) {
    // [Other] comes first with the same key, to prove that the search stays inside the requested
    // section. A line without an equals sign is no entry. Of two equal keys the first wins, and a
    // second section of the same name is not searched, so LATE falls back to the default. Quotes
    // are removed only as a pair, which is why HALF keeps its single one.
    writeBytes(file,
               "[Other]\r\nKEY=other\r\n"
               "[velt-q730b reader]\r\n"
               "  Key  =  value with blanks  \r\n"
               "QUOTED=\"in quotes\"\r\n"
               "HALF=\"open\r\n"
               "EMPTY=\r\n"
               "DUP=first\r\nDUP=second\r\n"
               "noequals\r\n"
               "[VELT-Q730B Reader]\r\nLATE=ignored\r\n");
    const QString s = QStringLiteral("VELT-Q730B Reader");
    struct Case {
        const char* key;
        const char* expected;
    } cases[] = {
        {"KEY", "value with blanks"},  // case-insensitive section and key, blanks trimmed
        {"quoted", "in quotes"},      {"HALF", "\"open"}, {"EMPTY", ""},       {"DUP", "first"},
        {"noequals", "dflt"},         {"LATE", "dflt"},   {"MISSING", "dflt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IniFile::readString(file, s, c.key, "dflt", 259), QString::fromUtf8(c.expected))
            << c.key;
    }
    // A missing section and a missing file both give the caller's default, just like a missing
    // key.
    EXPECT_EQ(IniFile::readString(file, "NoSection", "KEY", "dflt", 259), "dflt");
    EXPECT_EQ(IniFile::readString(file + ".missing", s, "KEY", "dflt", 259), "dflt");
}

TEST_F(CoreSettings, IniReadCapsAt259Characters) {
    // 400 characters are well above the limit, so the 259 returned show that the value is cut and
    // not rejected.
    const QByteArray longValue(400, 'x');
    writeBytes(file, "[VELT-Q730B Reader]\r\nLONG=" + longValue + "\r\n");
    EXPECT_EQ(Settings::readSetting(file, "LONG"), QString(259, 'x'));
}

TEST_F(CoreSettings, IniWriteCreatesReplacesAndAppends) {
    ASSERT_FALSE(QFile::exists(file));
    ASSERT_TRUE(IniFile::writeString(file, "Sec", "A", "1"));
    // The first write creates the file, the section header and the entry, with CRLF line ends.
    EXPECT_EQ(readBytes(file), QByteArray("[Sec]\r\nA=1\r\n"));
    ASSERT_TRUE(IniFile::writeString(file, "Sec", "B", "2"));
    // Section and key match without regard to case. The entry takes the new spelling, a=3, but the
    // header stays [Sec].
    ASSERT_TRUE(IniFile::writeString(file, "sec", "a", "3"));  // replaced in place
    ASSERT_TRUE(IniFile::writeString(file, "Next", "C", "4"));
    // Next already follows, so D has to be inserted before its header and not appended to the
    // file, where it would belong to the wrong section.
    ASSERT_TRUE(IniFile::writeString(file, "Sec", "D", "5"));  // at the end of its section
    EXPECT_EQ(readBytes(file), QByteArray("[Sec]\r\na=3\r\nB=2\r\nD=5\r\n[Next]\r\nC=4\r\n"));
}

TEST_F(CoreSettings, IniWriteKeepsCommentsAndOtherLines) {
    // A file with LF line ends keeps them, and the new line ends as its lines do.
    writeBytes(file, "; header\n[Sec]\nA=1 ; note\n\n[Z]\nY=2\n");
    // The new entry goes after the last non-blank line of the section, so the empty line still
    // separates it from [Z].
    ASSERT_TRUE(IniFile::writeString(file, "Sec", "B", "x"));
    EXPECT_EQ(readBytes(file), QByteArray("; header\n[Sec]\nA=1 ; note\nB=x\n\n[Z]\nY=2\n"));
}

// The window thread and the reconnection worker may write at once; no write may be lost.
TEST_F(CoreSettings, ConcurrentWritesKeepEveryKey) {
    // Each thread stores 50 keys of its own in the same file. If two writes overlapped, the later
    // one could put back a copy without the other's key, so all 100 are checked after both threads
    // have finished.
    const auto writer = [this](const char* prefix) {
        for (int i = 0; i < 50; ++i) {
            Settings::writeSetting(file, QString("%1%2").arg(prefix).arg(i), QString::number(i));
        }
    };
    std::thread a(writer, "A");
    std::thread b(writer, "B");
    a.join();
    b.join();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(Settings::readSetting(file, QString("A%1").arg(i)), QString::number(i));
        EXPECT_EQ(Settings::readSetting(file, QString("B%1").arg(i)), QString::number(i));
    }
}

// Everything from the first semicolon is cut, then blanks and tabs are removed even inside the
// value: \"1 9 2\" becomes \"192\". An empty entry reads as \"\" but a missing key as \"0\". Both
// convert to 0, yet callers that test for empty text see a difference.
TEST_F(CoreSettings, ReadSettingDropsBlanksAndCutsComments) {
    writeBytes(file,
               "[VELT-Q730B Reader]\r\n"
               "A=12 ;comment\r\n"
               "B=1 9 2\r\n"
               "C=\t4\t5\r\n"
               "D=;only comment\r\n"
               "E=a;b;c\r\n"
               "F=\r\n");
    struct Case {
        const char* key;
        const char* expected;
        int number;
    } cases[] = {
        {"A", "12", 12}, {"B", "192", 192}, {"C", "45", 45}, {"D", "", 0},
        {"E", "a", 0},   {"F", "", 0},      {"G", "0", 0},  // missing key reads "0"
    };
    for (const Case& c : cases) {
        const QString text = Settings::readSetting(file, c.key);
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.key;
        EXPECT_EQ(Settings::toNumber(text), c.number) << c.key;
    }
}

// Conversion skips leading blanks, takes one optional sign and stops at the first character that
// is no digit, so \"12abc\" is 12 and text without digits is 0. Values outside 32 bits stop at the
// nearest limit instead of wrapping.
TEST(CoreSettingsNumbers, ConversionTakesSignAndLeadingDigits) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"0", 0},
        {"-1", -1},
        {"+7", 7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"  42", 42},
        {"2147483647", 2147483647},
        {"99999999999", 2147483647},
        {"-99999999999", std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Settings::toNumber(c.text), c.value) << c.text;
    }
}

TEST(CoreSettingsNumbers, DottedAddress) {
    struct Case {
        const char* text;
        uint32_t address;
        const char* shown;
    } cases[] = {
        {"0", 0, "0.0.0.0"},
        {"192.168.1.10", 0xC0A8010A, "192.168.1.10"},
        {"127.0.0.1", 0x7F000001, "127.0.0.1"},
        {"not an address", 0xFFFFFFFF, "255.255.255.255"},
        {"300.1.1.1", 0xFFFFFFFF, "255.255.255.255"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Settings::dottedToAddress(c.text), c.address) << c.text;
        EXPECT_EQ(Settings::addressToDotted(Settings::dottedToAddress(c.text)), c.shown) << c.text;
    }
}

TEST(CoreSettingsNumbers, StrictDottedIpv4) {
    struct Case {
        const char* text;
        std::optional<uint32_t> address;
    } cases[] = {
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"192.168.1.10", 0xC0A8010A},
        {"010.001.0.9", 0x0A010009},  // decimal fields, never octal
        {"", std::nullopt},
        {"0", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1.2.3.4.", std::nullopt},
        {"1..3.4", std::nullopt},
        {"127.0.0.300", std::nullopt},
        {"256.1.1.1", std::nullopt},
        {"1234.1.1.1", std::nullopt},
        {"0001.1.1.1", std::nullopt},
        {"abc.300.1.x", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {"+1.2.3.4", std::nullopt},
        {"1.2.3.0x1", std::nullopt},
        {"１.2.3.4", std::nullopt},  // a full-width digit is not a digit here
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Settings::parseIpv4(QString::fromUtf8(c.text)), c.address) << c.text;
    }
}

// Without a file only recordTime and heartInterval get non-zero values, 5000 and 6000.
TEST_F(CoreSettings, LoadWithoutFileGivesTheDefaults) {
    const Settings::Values v = Settings::load(file + ".none");
    EXPECT_EQ(v.testLevel, 0);
    EXPECT_EQ(v.recordTime, 5000);
    EXPECT_EQ(v.clearTime, 0);
    EXPECT_EQ(v.sendHeart, 0);
    EXPECT_EQ(v.heartInterval, 6000);
    EXPECT_EQ(v.hostAddress, 0u);
    EXPECT_EQ(v.beepFrequency, 0);  // "0" is not empty: no audible beep
    EXPECT_EQ(v.beepDuration, 0);
    // load also keeps its result, and values() returns it without reading the file again.
    EXPECT_EQ(Settings::values().recordTime, 5000);
}

TEST_F(CoreSettings, LoadReadsEveryValue) {
    writeBytes(file,
               "[VELT-Q730B Reader]\r\n"
               "VELT_TEST_ENABLE=2\r\nVELT_RECORDTIME=3000\r\nVELT_CLEARTIME=-1\r\n"
               "VELT_SEND_HEART=1\r\nVELT_HEARTCHECK_TIME=2500\r\n"
               "VELT_HOST_NAME=10.0.0.7 ; reader\r\nVELT_FRENY=2000\r\nVELT_DURATION=30\r\n");
    const Settings::Values v = Settings::load(file);
    EXPECT_EQ(v.testLevel, 2);
    EXPECT_EQ(v.recordTime, 3000);
    EXPECT_EQ(v.clearTime, -1);
    EXPECT_EQ(v.sendHeart, 1);
    EXPECT_EQ(v.heartInterval, 2500);
    EXPECT_EQ(v.hostAddress, 0x0A000007u);
    EXPECT_EQ(v.beepFrequency, 2000);
    EXPECT_EQ(v.beepDuration, 30);
}

TEST_F(CoreSettings, RunLevelOverridesTheFileWithoutWritingIt) {
    const QByteArray content = "[VELT-Q730B Reader]\r\nVELT_TEST_ENABLE=0\r\n";
    writeBytes(file, content);
    // The override wins over the 0 in the file for both load and values(), while the file's bytes
    // stay the same.
    Settings::setTestLevelOverride(1);
    EXPECT_EQ(Settings::load(file).testLevel, 1);
    EXPECT_EQ(Settings::values().testLevel, 1);
    EXPECT_EQ(readBytes(file), content);
    // The override is static and outlives the test, so it must be removed here. Otherwise later
    // loads would still report level 1.
    Settings::setTestLevelOverride(std::nullopt);
    EXPECT_EQ(Settings::load(file).testLevel, 0);
}

// The pair starts at 1500 Hz and 1 ms. The length is looked at only when the frequency text is not
// empty, so an empty frequency ignores the 99. In the last case the value is only a comment, which
// is cut first and leaves the frequency empty too.
TEST_F(CoreSettings, BeepPairRule) {
    struct Case {
        const char* lines;
        int hz;
        int ms;
    } cases[] = {
        {"VELT_FRENY=\r\nVELT_DURATION=99\r\n", 1500, 1},  // empty frequency: both stay
        {"VELT_FRENY=800\r\nVELT_DURATION=\r\n", 800, 1},  // empty length stays 1
        {"VELT_FRENY=800\r\n", 800, 0},                    // missing length reads "0"
        {"VELT_FRENY= ;none\r\nVELT_DURATION=5\r\n", 1500, 1},
    };
    for (const Case& c : cases) {
        writeBytes(file, QByteArray("[VELT-Q730B Reader]\r\n") + c.lines);
        const Settings::Values v = Settings::load(file);
        EXPECT_EQ(v.beepFrequency, c.hz) << c.lines;
        EXPECT_EQ(v.beepDuration, c.ms) << c.lines;
    }
}

// Neither writeSetting nor ensure creates the Ini folder. The write is dropped without an error,
// the later read gives \"0\" as for any missing key, and only ensure reports the failure.
TEST(CoreSettingsFolders, MissingIniFolderStoresNothingAndReadsZero) {
    ScopedTempDir dir;
    // The forms of readSetting and writeSetting without a path use Settings::path(), which follows
    // this folder.
    ReaderConnection::instance().setProgramFolder(q(dir.str()));
    EXPECT_EQ(Settings::path(), q(dir.str()) + "/Ini/sysit.cfg");
    Settings::writeSetting(Settings::kComNumber, "COM3");
    EXPECT_FALSE(QDir(q(dir.str()) + "/Ini").exists());
    EXPECT_EQ(Settings::readSetting(Settings::kComNumber), "0");
    EXPECT_FALSE(DefaultSettingIni::ensure(q(dir.str())));
    EXPECT_FALSE(QDir(q(dir.str()) + "/Ini").exists());

    // With the folder the same write is stored and read back.
    QDir().mkpath(q(dir.str()) + "/Ini");
    Settings::writeSetting(Settings::kComNumber, "COM3");
    EXPECT_EQ(Settings::readSetting(Settings::kComNumber), "COM3");
    // Clears the shared program folder so that later tests do not point into this temporary one.
    ReaderConnection::instance().setProgramFolder(QString());
}

TEST(CoreSettingsFolders, SettingIniIsCreatedOnceFromTheBuiltInBytes) {
    ScopedTempDir dir;
    QDir().mkpath(q(dir.str()) + "/Ini");
    const QString path = DefaultSettingIni::path(q(dir.str()));
    // ensure returns true both when it writes the file and when it finds one, so true does not
    // mean that the content is the built-in one.
    ASSERT_TRUE(DefaultSettingIni::ensure(q(dir.str())));
    EXPECT_FALSE(DefaultSettingIni::content().isEmpty());
    EXPECT_EQ(readBytes(path), DefaultSettingIni::content());
    // An existing file is left as it is.
    writeBytes(path, "mine");
    ASSERT_TRUE(DefaultSettingIni::ensure(q(dir.str())));
    EXPECT_EQ(readBytes(path), QByteArray("mine"));
}

// A path is worked out on its first request and then remembered. The folder can be created only at
// that moment, so Doc, first asked for with false, is not created by the later true, while Lang is
// created by its first request. Paths end with a slash.
TEST(CoreSettingsFolders, FolderPathsAreMadeOnceAndCreatedOnlyWhenAsked) {
    ScopedTempDir dir;
    AppFolders::setProgramFolder(q(dir.str()));
    const QString program = q(dir.str()) + "/";
    EXPECT_EQ(AppFolders::get(AppFolders::Program), program);
    EXPECT_EQ(AppFolders::get(AppFolders::Doc, false), program + "Doc/");
    EXPECT_FALSE(QDir(program + "Doc").exists());
    // Already made: a later create does nothing.
    EXPECT_EQ(AppFolders::get(AppFolders::Doc, true), program + "Doc/");
    EXPECT_FALSE(QDir(program + "Doc").exists());
    EXPECT_EQ(AppFolders::get(AppFolders::Lang, true), program + "Lang/");
    EXPECT_TRUE(QDir(program + "Lang").exists());
    QDir().mkpath(program + "Res");
    EXPECT_EQ(AppFolders::get(AppFolders::Res, true), program + "Res/");  // existing: fine
    EXPECT_EQ(AppFolders::get(AppFolders::Conf), program + "Conf/");
    // An index outside the known folders gives an empty string on either side of the range.
    EXPECT_EQ(AppFolders::get(5), QString());
    EXPECT_EQ(AppFolders::get(-1), QString());
    // Forgets the remembered paths and the program folder, which would otherwise carry over into
    // other tests.
    AppFolders::reset();
}

TEST(CoreSettingsFolders, ProgramFolderIsTheExecutablesUnlessHomeIsGiven) {
    AppFolders::reset();
    const QString exe = AppFolders::executableFolder();
    EXPECT_TRUE(exe.endsWith('/'));
    // This ties the test to the name of its own executable: renaming the build target makes the
    // check fail.
    EXPECT_TRUE(QFile::exists(exe + "core_settings_test"));
    EXPECT_EQ(AppFolders::get(AppFolders::Program), exe);

    ScopedTempDir dir;
    // The folder may follow --home as its own argument or after an equals sign. A --home without a
    // value is not applied, and the executable's folder stays in use.
    struct Case {
        QStringList args;
        bool applied;
    } cases[] = {
        {{"orvel", "--home", q(dir.str())}, true},
        {{"orvel", "--home=" + q(dir.str())}, true},
        {{"orvel", "--demo"}, false},
        {{"orvel", "--home"}, false},
    };
    for (const Case& c : cases) {
        // Remembered paths would hide the effect of the next arguments, so each case starts from a
        // reset.
        AppFolders::reset();
        EXPECT_EQ(AppFolders::applyArguments(c.args), c.applied) << c.args.join(' ').toStdString();
        EXPECT_EQ(AppFolders::get(AppFolders::Program), c.applied ? q(dir.str()) + "/" : exe);
    }
    // The connection's paths follow the program folder.
    AppFolders::applyArguments({"orvel", "--home", q(dir.str())});
    EXPECT_EQ(ReaderConnection::instance().settingsPath(), q(dir.str()) + "/Ini/sysit.cfg");
    EXPECT_EQ(ReaderConnection::instance().recordFilePath(), q(dir.str()) + "/SaveCardRecord.txt");
    AppFolders::reset();
}

}  // namespace
