/*
 * Tests the choice of the program's language and the help texts that depend on it. A scan of the
 * Lang folder marks which languages have a pack, load or apply makes one current, and from then on
 * Text and FormatText answer from it. The help page takes its file by language number, decodes it
 * by its byte order mark or the system's encoding, and writes to the operation log when the file
 * cannot be used. The language table, program folder, encoding name and log are shared by the
 * whole process. The fixture therefore resets the first three around the tests, and tests that
 * count log rows clear the log first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <vector>

#include "core/FakePrompts.h"
#include "core/ScopedTempDir.h"
#include "foundation/AppFolders.h"
#include "foundation/LanguageTable.h"
#include "foundation/OperationLog.h"
#include "foundation/TextFile.h"
#include "foundation/TextIds.h"
#include "foundation/Texts.h"
#include "mainwindow/HelpText.h"
#include "readerconfig/RfParameters.h"

namespace {

constexpr int kEn = LanguageTable::kEnglish;
constexpr int kCn = LanguageTable::kSimplifiedChinese;
constexpr int kTw = LanguageTable::kTraditionalChinese;

// The packs the build made, beside the test programs.
QString shippedPack(const char* name) {
    // The path starts at the executable's folder and not at the program folder, because the
    // fixture points the latter at a temporary folder that has no packs.
    return AppFolders::executableFolder() + QStringLiteral("Lang/") + QLatin1String(name) +
           QStringLiteral(".qm");
}

bool hasCjk(const QString& text) {
    // The second range holds the full-width forms, so a full-width colon or comma left in an
    // English text is found as well as an ideograph.
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(cjk);
}

// A program folder of its own with a Lang/ folder; every test starts from the built-in texts.
class Languages : public ::testing::Test {
protected:
    // The program folder is redirected before anything else, so that a scan without an argument
    // looks in the test's own folder. Lang/ is not created here; put and putBytes make it when
    // they need it.
    void SetUp() override {
        AppFolders::setProgramFolder(folder());
        LanguageTable::instance().reset();
    }
    void TearDown() override {
        LanguageTable::instance().reset();
        AppFolders::reset();
        // The encoding name outlives a test, so without this a GBK or Big5 setting would decide
        // how the next test's files are decoded.
        TextFile::setEncodingName(QString());
    }

    // The closing slash matters, since callers append file and folder names directly.
    QString folder() const { return QString::fromStdString(m_home.str()) + QLatin1Char('/'); }
    QString lang() const { return folder() + QStringLiteral("Lang/"); }
    void put(const QString& name, const QString& from) {
        QDir().mkpath(lang());
        // QFile::copy does not overwrite, so each name can be put only once in a test.
        ASSERT_TRUE(QFile::copy(from, lang() + name)) << name.toStdString();
    }
    void putBytes(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(lang());
        QFile f(lang() + name);
        // WriteOnly truncates, so a loop can write the same file name again for each of its cases.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    bool available(int number) const {
        for (const auto& row : LanguageTable::instance().rows()) {
            if (row.number == number) {
                return row.available;
            }
        }
        // A number without a row counts as not available.
        return false;
    }

    // gtest builds a new fixture object for each test, so files left by one test are not seen by
    // the next.
    orvel::test::ScopedTempDir m_home;
    orvel::test::FakePrompts m_prompts;
};

}  // namespace

TEST_F(Languages, TableOrderAndOnlySimplifiedChineseBeforeAScan) {
    // The rows are there before a scan, in a fixed order; a scan changes only whether they are
    // available. Simplified Chinese needs no file because its texts are built in.
    const auto& rows = LanguageTable::instance().rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].number, kEn);
    EXPECT_STREQ(rows[0].libraryName, "en_US");
    EXPECT_EQ(rows[1].number, kCn);
    EXPECT_STREQ(rows[1].libraryName, "zh_CN");
    EXPECT_EQ(rows[2].number, kTw);
    EXPECT_STREQ(rows[2].libraryName, "zh_TW");
    EXPECT_FALSE(available(kEn));
    EXPECT_TRUE(available(kCn));
    EXPECT_FALSE(available(kTw));
}

TEST_F(Languages, ScanMatchesNamesIgnoringCaseAndLoadsTheFileFound) {
    // On a file system that tells case apart, en_US.qm does not exist here. Loading works only if
    // the scan keeps the name it found and does not build one from the table.
    put(QStringLiteral("EN_us.qm"), shippedPack("en_US"));
    // Neither a folder nor another name nor another extension counts.
    QDir().mkpath(lang() + QStringLiteral("zh_TW.qm"));
    // This name begins with a library name, so a match on the beginning alone would wrongly make
    // traditional Chinese available.
    put(QStringLiteral("zh_TW_old.qm"), shippedPack("zh_TW"));
    put(QStringLiteral("zh_TW.ts"), shippedPack("zh_TW"));
    LanguageTable::instance().scanFolder(lang());
    EXPECT_TRUE(available(kEn));
    EXPECT_FALSE(available(kTw));

    ASSERT_TRUE(LanguageTable::instance().load(kEn));
    EXPECT_EQ(Text(IDS_OPEN_CONNECTION), QStringLiteral("Connect"));
    // A load that fails must leave the current texts alone, which is why the English text is
    // checked again after it.
    EXPECT_FALSE(LanguageTable::instance().load(kTw));
    EXPECT_EQ(Text(IDS_OPEN_CONNECTION), QStringLiteral("Connect"));  // unchanged
    ASSERT_TRUE(LanguageTable::instance().load(kCn));
    EXPECT_EQ(Text(IDS_OPEN_CONNECTION), QString::fromUtf8("打开连接"));
    // A number that has no row in the table is refused as well.
    EXPECT_FALSE(LanguageTable::instance().load(0x0407));
}

TEST_F(Languages, ScanCreatesTheLangFolder) {
    // The folder must be absent at first, or the check after the scan would prove nothing.
    ASSERT_FALSE(QDir(lang()).exists());
    LanguageTable::instance().scan();
    EXPECT_TRUE(QDir(lang()).exists());
    // The test environment runs under the C locale: none of the three.
    EXPECT_EQ(LanguageTable::instance().current(), 0);
}

TEST_F(Languages, ApplyFallsBackToTheLocaleThenToSimplifiedChinese) {
    put(QStringLiteral("zh_TW.qm"), shippedPack("zh_TW"));
    putBytes(QStringLiteral("en_US.qm"), "not a translation file");
    LanguageTable& table = LanguageTable::instance();
    table.scanFolder(lang());
    // Available means only that a file with the right name was found. Its content is first tried
    // on loading, so apply needs a fallback even for an available language.
    ASSERT_TRUE(available(kEn));  // it exists, but does not load

    table.setCurrent(kEn);
    // English is tried first and its pack does not load; the locale then gives traditional
    // Chinese, whose pack does.
    table.apply(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
    EXPECT_EQ(table.current(), kTw);
    EXPECT_EQ(Text(IDS_OPEN_CONNECTION), QString::fromUtf8("開啟連線"));

    table.setCurrent(kEn);
    // English fails again and the C locale names no language of the table, so the built-in texts
    // are what is left.
    table.apply(QLocale::c());
    EXPECT_EQ(table.current(), kCn);
    EXPECT_EQ(Text(IDS_OPEN_CONNECTION), QString::fromUtf8("打开连接"));

    // A locale that is none of the three: simplified Chinese.
    table.setCurrent(0);
    // With 0 as the current language there is nothing chosen to try, and German gives nothing
    // either.
    table.apply(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(table.current(), kCn);
}

TEST_F(Languages, CanUseWarnsForALanguageNotAvailable) {
    put(QStringLiteral("en_US.qm"), shippedPack("en_US"));
    LanguageTable::instance().scanFolder(lang());
    EXPECT_TRUE(LanguageTable::instance().canUse(kCn));
    EXPECT_TRUE(LanguageTable::instance().canUse(kEn));
    // The count shows that canUse is silent for a language that can be used. Only the refusal
    // below shows a message.
    EXPECT_EQ(m_prompts.count(orvel::test::FakePrompts::Kind::Message), 0);

    EXPECT_FALSE(LanguageTable::instance().canUse(kTw));
    const auto asked = m_prompts.asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].owner, nullptr);
    EXPECT_EQ(asked[0].text, QString::fromUtf8("不支持所选择语言"));
    EXPECT_EQ(asked[0].caption, QString::fromUtf8("警告"));
    EXPECT_EQ(asked[0].icon, Prompts::Icon::Information);
}

TEST_F(Languages, NumbersCodesAndHelpFiles) {
    struct Case {
        QLocale locale;
        int number;
        int code;
        const char* help;
    };
    // The territory counts: British English gives 0, while Hong Kong in traditional script shares
    // the number of Taiwan. Number 0 gets the same code and help file as simplified Chinese. The
    // codes do not follow the order of the table's rows.
    const std::vector<Case> cases = {
        {QLocale(QLocale::English, QLocale::UnitedStates), kEn, 2, "hfile_eng.dat"},
        {QLocale(QLocale::Chinese, QLocale::China), kCn, 0, "hfile_chs.dat"},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), kTw, 1, "hfile_cht.dat"},
        {QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::HongKong), kTw, 1,
         "hfile_cht.dat"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), 0, 0, "hfile_chs.dat"},
        {QLocale::c(), 0, 0, "hfile_chs.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const int number = LanguageTable::numberOf(c.locale);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(LanguageTable::libraryCode(number), c.code);
        EXPECT_EQ(LanguageTable::helpFileName(number), QLatin1String(c.help));
    }
}

// Every text of the string table has an English and a traditional-Chinese entry in the packs the
// build makes, with the very conversions of the built-in text (else FormatText would quietly show
// the built-in one). When this fails after adding a text: run scripts/texts-sync and write the
// English into translations/en_US.ts.
TEST_F(Languages, EveryTextHasAnEnglishAndATraditionalChineseEntry) {
    for (const char* name : {"en_US", "zh_TW"}) {
        SCOPED_TRACE(name);
        QFile file(shippedPack(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << shippedPack(name).toStdString();
        const QByteArray data = file.readAll();
        QTranslator pack;
        // QTranslator does not copy data loaded from memory. The byte array has to outlive the
        // translator, and it does because it is declared first.
        ASSERT_TRUE(pack.load(reinterpret_cast<const uchar*>(data.constData()), int(data.size())));
        const bool english = QLatin1String(name) == QLatin1String("en_US");
        int checked = 0;
        for (const auto& row : builtinTexts()) {
            const QString builtin = QString::fromUtf8(row.text);
            // The packs are keyed by the text number written in decimal, not by the Chinese source
            // text.
            const QString text =
                pack.translate(kLanguageContext, QByteArray::number(row.id).constData());
            SCOPED_TRACE(row.id);
            EXPECT_FALSE(text.isEmpty()) << "no entry for " << builtin.toStdString();
            // FormatText fills the conversions from its arguments, so a translation must carry the
            // same ones as the built-in text.
            EXPECT_EQ(TextConversions(text), TextConversions(builtin)) << text.toStdString();
            if (english) {
                EXPECT_FALSE(hasCjk(text)) << "not English: " << text.toStdString();
            }
            ++checked;
        }
        // Without a lower bound an empty or shortened table would pass, as the loop would have
        // little or nothing to check.
        EXPECT_GT(checked, 400);
    }
}

TEST_F(Languages, PacksAreUsedThroughTextAndFormatText) {
    put(QStringLiteral("en_US.qm"), shippedPack("en_US"));
    put(QStringLiteral("zh_TW.qm"), shippedPack("zh_TW"));
    LanguageTable& table = LanguageTable::instance();
    table.scanFolder(lang());
    ASSERT_TRUE(table.load(kEn));
    EXPECT_EQ(FormatText(IDS_READ_DATA_TIME, {16, 120}),
              QStringLiteral("Reading 16 bytes took 120 ms"));
    EXPECT_EQ(Text(IDS_TAB_HELP), QStringLiteral("Help"));
    ASSERT_TRUE(table.load(kTw));
    // The spaces before and between the two characters belong to the text.
    EXPECT_EQ(Text(IDS_TAB_HELP), QString::fromUtf8(" 幫 助"));
    // Reviewed conversions: parameters, codes and searching keep their device meaning.
    EXPECT_EQ(Text(IDS_PAGE_RF), QString::fromUtf8("射頻參數"));
    EXPECT_EQ(Text(IDS_TAG_SEARCH), QString::fromUtf8("標籤尋找"));
    EXPECT_NE(Text(IDS_TAG_SEARCH), Text(IDS_QUERY) + QString::fromUtf8("標籤"));
    // The error code is shown as two hexadecimal digits, so 5 becomes 0x05.
    EXPECT_EQ(FormatText(IDS_FAILURE_FORMAT, {"x", 5, "y"}),
              QString::fromUtf8("x,[錯誤代碼0x05,y]"));
}

// ---- help files ----------------------------------------------------------------------------

namespace {

// Builds the bytes of a help file: the mark first, then each 16-bit unit in the chosen byte order.
// 一 is U+4E00 and becomes 00 4E in little-endian and 4E 00 in big-endian.
QByteArray utf16(const QString& text, bool bigEndian) {
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

}  // namespace

TEST_F(Languages, HelpFileWithByteOrderMark) {
    const QString longLine(400, QLatin1Char('x'));
    struct Case {
        const char* name;
        QString content;
        bool bigEndian;
        QString shown;
    };
    // In a file with a mark a CR ends a line, and each line shown gets a line break in front of
    // it, the first one too. "a\rb\r\n" gives the lines a and b, and the b is not lost although no
    // LF stands before it. "\r\n\r\nz\r\n" gives two empty lines and z, hence three breaks before
    // the z.
    const std::vector<Case> cases = {
        {"last line without CR is not shown", QString::fromUtf8("一\r\n二\r\n三"), false,
         QString::fromUtf8("\r\n一\r\n二")},
        {"big-endian", QString::fromUtf8("帮助\r\n"), true, QString::fromUtf8("\r\n帮助")},
        {"a line longer than 150 units whole", longLine + QStringLiteral("\r\nend\r\n"), false,
         QStringLiteral("\r\n") + longLine + QStringLiteral("\r\nend")},
        {"a CR without LF keeps the next unit", QStringLiteral("a\rb\r\n"), false,
         QStringLiteral("\r\na\r\nb")},
        {"empty lines stay", QStringLiteral("\r\n\r\nz\r\n"), false,
         QStringLiteral("\r\n\r\n\r\nz")},
        {"nothing after the mark", QString(), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putBytes(QStringLiteral("help.dat"), utf16(c.content, c.bigEndian));
        const orvel::HelpFile help = orvel::readHelpFile(lang() + QStringLiteral("help.dat"));
        // Opened is true even for a file with nothing after its mark; an empty text alone does not
        // mean that the file is missing.
        EXPECT_TRUE(help.opened);
        EXPECT_EQ(help.text, c.shown);
    }
    // An odd byte at the end is no unit.
    putBytes(QStringLiteral("odd.dat"), utf16(QStringLiteral("a\r\n"), false) + QByteArray("b"));
    EXPECT_EQ(orvel::readHelpFile(lang() + QStringLiteral("odd.dat")).text,
              QStringLiteral("\r\na"));
}

TEST_F(Languages, HelpFileWithoutMarkIsReadAsLines) {
    putBytes(QStringLiteral("plain.dat"), QByteArray("first\r\nsecond\nlast"));
    const orvel::HelpFile help = orvel::readHelpFile(lang() + QStringLiteral("plain.dat"));
    EXPECT_TRUE(help.opened);
    // Unlike a file with a mark, a plain one ends its lines at CR LF or at LF alone, and a last
    // line without an ending is shown.
    EXPECT_EQ(help.text, QStringLiteral("\r\nfirst\r\nsecond\r\nlast"));
    EXPECT_FALSE(orvel::readHelpFile(lang() + QStringLiteral("missing.dat")).opened);
}

// Without a mark the file is text in the system's encoding, decoded as the RF page's
// explanation files are: a help file in a legacy Chinese encoding reads right on such a system.
TEST_F(Languages, HelpFileWithoutMarkInTheSystemEncoding) {
    struct Case {
        const char* encoding;
        QByteArray bytes;
        QStringList lines;
    };
    // The GBK bytes mix CR LF with a single LF and close with a line ending, which adds no fourth
    // line. The Big5 and UTF-8 bytes stop without one. The UTF-8 case also has an empty line in
    // the middle that must be kept.
    const std::vector<Case> cases = {
        // 打开连接 B4F2 BFAA C1AC BDD3, 读卡记录 B6C1 BFA8 BCC7 C2BC, 帮助 B0EF D6FA
        {"GBK",
         QByteArray::fromHex("B4F2BFAAC1ACBDD30D0AB6C1BFA8BCC7C2BC0AB0EFD6FA0D0A"),
         {QString::fromUtf8("打开连接"), QString::fromUtf8("读卡记录"), QString::fromUtf8("帮助")}},
        // 開啟連線 B67D B1D2 B373 BD75, 讀卡記錄 C5AA A564 B04F BFFD, 說明 BBA1 A9FA
        {"Big5",
         QByteArray::fromHex("B67DB1D2B373BD750D0AC5AAA564B04FBFFD0D0ABBA1A9FA"),
         {QString::fromUtf8("開啟連線"), QString::fromUtf8("讀卡記錄"), QString::fromUtf8("說明")}},
        {"UTF-8",
         QString::fromUtf8("Connect\r\n打开连接\r\n\r\n開啟連線").toUtf8(),
         {QStringLiteral("Connect"), QString::fromUtf8("打开连接"), QString(),
          QString::fromUtf8("開啟連線")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        // The encoding has to be set before the file is read, since without a mark nothing in the
        // bytes names it.
        TextFile::setEncodingName(QLatin1String(c.encoding));
        putBytes(QStringLiteral("plain.dat"), c.bytes);
        const orvel::HelpFile help = orvel::readHelpFile(lang() + QStringLiteral("plain.dat"));
        EXPECT_TRUE(help.opened);
        EXPECT_EQ(help.text, QStringLiteral("\r\n") + c.lines.join(QStringLiteral("\r\n")));
        // decodeLines must give the same lines from the same bytes; only the line breaks in front
        // are the help page's own.
        EXPECT_EQ(TextFile::decodeLines(c.bytes), c.lines);
    }
}

TEST_F(Languages, HelpPageTextAndTheMissingFileLine) {
    OperationLog::instance().clear();
    // Not connected: the API version text is empty.
    const QString header = QString::fromUtf8(
        "VELT-830系列 读写器系统管理软件版本号:2.0\r\n当前使用的API版本号是:\r\n");
    // The test's program folder has no Doc folder yet, so the page is the header alone and the log
    // gets the line checked below.
    EXPECT_EQ(orvel::helpPageText(kCn), header);
    ASSERT_EQ(OperationLog::instance().rows().size(), 1u);
    EXPECT_EQ(OperationLog::instance().rows()[0].text, QString::fromUtf8("联机帮助文件打开出错"));
    EXPECT_LT(OperationLog::instance().rowColour(0), 0);  // a normal line

    QDir().mkpath(folder() + QStringLiteral("Doc"));
    for (const char* name : {"hfile_chs.dat", "hfile_cht.dat", "hfile_eng.dat"}) {
        QFile f(folder() + QStringLiteral("Doc/") + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each file holds its own name as its only line, so the page's text tells which file was
        // picked for a language number.
        f.write(utf16(QLatin1String(name) + QStringLiteral("\r\n"), false));
    }
    OperationLog::instance().clear();
    EXPECT_EQ(orvel::helpPageText(kTw), header + QStringLiteral("\r\nhfile_cht.dat"));
    EXPECT_EQ(orvel::helpPageText(kEn), header + QStringLiteral("\r\nhfile_eng.dat"));
    EXPECT_EQ(orvel::helpPageText(0), header + QStringLiteral("\r\nhfile_chs.dat"));
    // Nothing may be logged when the file could be read.
    EXPECT_TRUE(OperationLog::instance().rows().empty());
}

// A help file that is not a file, or is far too large: the page shows its header at once, with
// the missing-file line and a line that says why (FIFO: no wait for a writer; /dev/zero: no
// endless read; a sparse gigabyte: nothing allocated).
TEST_F(Languages, HostileHelpFilesAreRefusedAtOnce) {
    const QString doc = folder() + QStringLiteral("Doc/");
    QDir().mkpath(doc);
    const QString help = doc + QStringLiteral("hfile_chs.dat");
    const QString header = QString::fromUtf8(
        "VELT-830系列 读写器系统管理软件版本号:2.0\r\n当前使用的API版本号是:\r\n");
    struct Case {
        const char* name;
        std::function<void()> make;
        QString line;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(help).constData(), 0600), 0); },
         help + QString::fromUtf8(" 不是普通文件,未读取")},
        {"a link to /dev/zero",
         [&] { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(help).constData()), 0); },
         help + QString::fromUtf8(" 不是普通文件,未读取")},
        {"a sparse gigabyte",
         [&] {
             QFile f(help);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // Growing the file by resize writes no data. 1 << 30 bytes is 1024 times the 1 MiB
             // limit named in the expected line.
             ASSERT_TRUE(f.resize(qint64(1) << 30));
         },
         help + QString::fromUtf8(" 大于 1 MiB,未读取")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // mkfifo and symlink fail when the path exists, so the previous case's entry has to go
        // first. Removing the link removes only the link and not /dev/zero.
        QFile::remove(help);
        c.make();
        OperationLog::instance().clear();
        // The async policy matters: a deferred call would not start by itself, and wait_for would
        // never report it as ready.
        auto page = std::async(std::launch::async, [] { return orvel::helpPageText(kCn); });
        ASSERT_EQ(page.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(page.get(), header);
        const auto rows = OperationLog::instance().rows();
        // The order of the two rows is fixed: the general line that the help file failed to open
        // comes first, then the path with the reason.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].text, QString::fromUtf8("联机帮助文件打开出错"));
        EXPECT_EQ(rows[1].text, c.line);
    }
    QFile::remove(help);
}

// The shipped help files: UTF-16 with a mark, every line shown, each in its language.
TEST_F(Languages, ShippedHelpFiles) {
    // These files are taken from beside the executable, since the program folder is the test's
    // empty one.
    const QString doc = AppFolders::executableFolder() + QStringLiteral("Doc/");
    std::map<QString, QString> texts;
    for (const char* name : {"hfile_chs.dat", "hfile_cht.dat", "hfile_eng.dat"}) {
        SCOPED_TRACE(name);
        QFile f(doc + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(f.read(2) == QByteArray("\xFF\xFE", 2));
        const orvel::HelpFile help = orvel::readHelpFile(doc + QLatin1String(name));
        // Each line shown brings one line break, so this asks for more than 60 lines. A file read
        // in the wrong way would hardly reach that.
        EXPECT_GT(help.text.count(QStringLiteral("\r\n")), 60);
        texts[QLatin1String(name)] = help.text;
    }
    // An empty text would pass this check too; the search for "Export log" in the same text rules
    // that out.
    EXPECT_FALSE(hasCjk(texts[QStringLiteral("hfile_eng.dat")]));
    EXPECT_TRUE(texts[QStringLiteral("hfile_eng.dat")].contains(QStringLiteral("Export log")));
    EXPECT_TRUE(texts[QStringLiteral("hfile_chs.dat")].contains(QString::fromUtf8("打开连接")));
    EXPECT_TRUE(texts[QStringLiteral("hfile_cht.dat")].contains(QString::fromUtf8("開啟連線")));
    // The last line of each file is shown too.
    EXPECT_TRUE(texts[QStringLiteral("hfile_eng.dat")].endsWith(QStringLiteral("same choice.")));
}
