#include <gtest/gtest.h>

#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QString>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "core/ScopedTempDir.h"
#include "foundation/TextIds.h"
#include "foundation/Texts.h"

namespace {

// Every test starts and ends with the built-in texts only.
class Texts : public ::testing::Test {
protected:
    void SetUp() override { clearLanguageTable(); }
    void TearDown() override { clearLanguageTable(); }
};

// The enumerators of foundation/TextIds.h as written in the source: name -> number, in order.
std::vector<std::pair<std::string, int>> declaredIds() {
    const auto header =
        std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "foundation" / "TextIds.h";
    std::ifstream in(header);
    EXPECT_TRUE(in.is_open()) << header;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string source = buffer.str();
    const std::regex entry(R"(\b(IDS_[A-Z0-9_]+)\s*=\s*(\d+)\s*,)");
    std::vector<std::pair<std::string, int>> ids;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), entry);
         it != std::sregex_iterator(); ++it) {
        ids.emplace_back((*it)[1].str(), std::stoi((*it)[2].str()));
    }
    return ids;
}

}  // namespace

TEST_F(Texts, BuiltInLookupGivesTheExactTexts) {
    // Texts whose punctuation and blanks are easy to get wrong.
    const struct {
        int id;
        const char* expected;
    } cases[] = {
        {IDS_PORT_NOT_CONNECTED, "端口未连接"},
        {IDS_OPERATION_BUSY, "其他操作尚未完成,请稍候再试"},
        {IDS_FAILURE_FORMAT, "%s,[错误代码0x%02x,%s]"},
        {IDS_TAB_READING, " 功 能 演 示"},
        {IDS_PAGE_READING, "功能演示"},
        {IDS_SET_SPACED, "设  置"},
        {IDS_RECORD_CARD_NUMBER, "卡号："},
        {IDS_CHARS_ENTERED, "已输入字符数: "},
        {IDS_NO_PAGE_SWITCH_WHILE_READING, "读卡中，请勿切换到其他属性页"},
        {IDS_CLEARING_FLASH_CACHE, "正在清除Flash缓存中数据(大约需要2分钟左右)..."},
        {IDS_WIFI_TCP_TIMEOUT_HINT, "(0-9999999,0 means forever)"},
        {IDS_PT_IMPORT_FAILED, "导入数据操作失败"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.id), QString::fromUtf8(c.expected)) << c.id;
    }
}

TEST_F(Texts, UnknownNumberGivesEmptyText) {
    for (int id : {-1, 0, 999, 1999, 5000, 123456}) {
        EXPECT_TRUE(Text(id).isEmpty()) << id;
        EXPECT_EQ(builtinText(id), nullptr) << id;
    }
}

TEST_F(Texts, LanguageTableWinsAndFallsBackWhereMissingOrEmpty) {
    setLanguageTable({
        {IDS_OPEN_CONNECTION, QStringLiteral("Open")},
        {IDS_CLOSE_CONNECTION, QString()},  // empty entry: the built-in text shows
        {987654, QStringLiteral("only in the language table")},
    });
    ASSERT_TRUE(hasLanguageTable());
    EXPECT_EQ(Text(IDS_OPEN_CONNECTION), QStringLiteral("Open"));
    EXPECT_EQ(Text(IDS_CLOSE_CONNECTION), QString::fromUtf8("关闭连接"));
    EXPECT_EQ(Text(IDS_EXIT), QString::fromUtf8("退出"));  // not in the table at all
    EXPECT_EQ(Text(987654), QStringLiteral("only in the language table"));

    // A second table replaces the first one entirely.
    setLanguageTable({{IDS_EXIT, QStringLiteral("Exit")}});
    EXPECT_EQ(Text(IDS_OPEN_CONNECTION), QString::fromUtf8("打开连接"));
    EXPECT_EQ(Text(IDS_EXIT), QStringLiteral("Exit"));

    clearLanguageTable();
    EXPECT_FALSE(hasLanguageTable());
    EXPECT_EQ(Text(IDS_EXIT), QString::fromUtf8("退出"));
    EXPECT_TRUE(Text(987654).isEmpty());
}

TEST_F(Texts, NumbersAreUniqueAndEveryNumberHasABuiltInText) {
    const auto declared = declaredIds();
    ASSERT_GT(declared.size(), 400u);

    std::map<int, std::string> byNumber;
    std::set<std::string> names;
    for (const auto& [name, number] : declared) {
        EXPECT_TRUE(names.insert(name).second) << "name declared twice: " << name;
        const auto [it, fresh] = byNumber.emplace(number, name);
        EXPECT_TRUE(fresh) << name << " and " << it->second << " share " << number;
        EXPECT_GE(number, 1000) << name;
        EXPECT_LT(number, 5000) << name;
        const char* text = builtinText(number);
        ASSERT_NE(text, nullptr) << name << " has no built-in text";
        EXPECT_FALSE(QString::fromUtf8(text).isEmpty()) << name;
    }

    // And the table holds nothing that the header does not declare.
    std::set<int> tableIds;
    for (const auto& row : builtinTexts()) {
        EXPECT_TRUE(tableIds.insert(row.id).second) << "table row twice: " << row.id;
        EXPECT_TRUE(byNumber.count(row.id)) << "table row without a declared number: " << row.id;
    }
    EXPECT_EQ(tableIds.size(), byNumber.size());
}

TEST_F(Texts, BuiltInTextsAreValidUtf8) {
    for (const auto& row : builtinTexts()) {
        const QByteArray bytes(row.text);
        EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << row.id;
        EXPECT_FALSE(QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter)) << row.id;
    }
}

TEST_F(Texts, TranslationFileIsUsedWithFallback) {
    const QString lrelease =
        QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lrelease");
    if (!QFile::exists(lrelease)) {
        GTEST_SKIP() << "lrelease not installed";
    }
    orvel::test::ScopedTempDir dir;
    const QString ts = QString::fromStdString((dir.path() / "en_US.ts").string());
    const QString qm = QString::fromStdString((dir.path() / "en_US.qm").string());
    {
        std::ofstream out(ts.toStdString());
        out << R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context><name>Texts</name>
<message><source>1005</source><translation>Port not connected</translation></message>
<message><source>1000</source><translation type="unfinished"></translation></message>
</context>
</TS>
)";
    }
    QProcess process;
    process.start(lrelease, {ts, QStringLiteral("-qm"), qm});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    ASSERT_TRUE(loadLanguageFile(qm));
    EXPECT_TRUE(hasLanguageTable());
    EXPECT_EQ(Text(IDS_PORT_NOT_CONNECTED), QStringLiteral("Port not connected"));
    EXPECT_EQ(Text(IDS_OPEN_CONNECTION), QString::fromUtf8("打开连接"));  // unfinished entry
    EXPECT_EQ(Text(IDS_EXIT), QString::fromUtf8("退出"));                 // absent entry

    // A file that is missing or is no translation file leaves the loaded language in place.
    const QString garbage = QString::fromStdString((dir.path() / "zh_TW.qm").string());
    std::ofstream(garbage.toStdString()) << "not a translation file";
    for (const QString& path : {qm + QStringLiteral(".missing"), garbage}) {
        EXPECT_FALSE(loadLanguageFile(path)) << path.toStdString();
        EXPECT_EQ(Text(IDS_PORT_NOT_CONNECTED), QStringLiteral("Port not connected"));
    }
}

TEST_F(Texts, MissingTranslationFileKeepsBuiltInTexts) {
    orvel::test::ScopedTempDir dir;
    EXPECT_FALSE(loadLanguageFile(QString::fromStdString((dir.path() / "zh_TW.qm").string())));
    EXPECT_FALSE(hasLanguageTable());
    EXPECT_EQ(Text(IDS_PORT_NOT_CONNECTED), QString::fromUtf8("端口未连接"));
}

TEST_F(Texts, LookupsWhileTheLanguageChangesSeeOneTableOrTheOther) {
    // Workers log while the window thread switches language: every lookup must give either the
    // built-in or the translated text, never anything else.
    const QString builtin = QString::fromUtf8("端口未连接");
    const QString english = QStringLiteral("Port not connected");
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < 20000 && !done; ++i) {
                const QString s = Text(IDS_PORT_NOT_CONNECTED);
                if (s != builtin && s != english) {
                    ++bad;
                }
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        if (i % 2 == 0) {
            setLanguageTable({{IDS_PORT_NOT_CONNECTED, english}});
        } else {
            clearLanguageTable();
        }
    }
    done = true;
    for (auto& r : readers) {
        r.join();
    }
    EXPECT_EQ(bad.load(), 0);
}

// A language text is used as a format only where it has the built-in text's conversions; it
// can never make the formatting read a value that is not there or read one as another kind.
TEST_F(Texts, FormatTextFillsOnlyTheBuiltInValues) {
    const struct {
        int id;
        const char* translated;  // nullptr: no language table
        std::vector<TextValue> values;
        const char* expected;
    } cases[] = {
        {IDS_READ_DATA_TIME, nullptr, {3, 25}, "读3数据所用时间:25毫秒"},
        {IDS_READ_DATA_TIME, "Read %d bytes: %d ms", {3, 25}, "Read 3 bytes: 25 ms"},
        // Other conversions than the built-in's: the built-in text.
        {IDS_READ_DATA_TIME, "Read %s bytes: %s ms", {3, 25}, "读3数据所用时间:25毫秒"},
        {IDS_READ_DATA_TIME, "%d %d %d", {3, 25}, "读3数据所用时间:25毫秒"},
        {IDS_READ_DATA_TIME, "%d only", {3, 25}, "读3数据所用时间:25毫秒"},
        {IDS_READ_DATA_TIME, "%d %d %n", {3, 25}, "读3数据所用时间:25毫秒"},
        {IDS_READ_DATA_TIME, "%d %*d", {3, 25}, "读3数据所用时间:25毫秒"},
        {IDS_READ_DATA_TIME, "%d %.99999d", {3, 25}, "读3数据所用时间:25毫秒"},
        {IDS_READ_DATA_TIME, "%d %99999d", {3, 25}, "读3数据所用时间:25毫秒"},
        // The same conversions with literal percent signs around them.
        {IDS_READ_DATA_TIME, "100%% %d, %d ms%%", {3, 25}, "100% 3, 25 ms%"},
        {IDS_ADDRESS_LENGTH_LIMIT, "at most %d", {64}, "at most 64"},
        {IDS_ADDRESS_LENGTH_LIMIT, "at most %x", {64}, "初始地址加长度的和不能大于64"},
        // Numbered values: any order, any repeat, but no number the built-in text lacks.
        {IDS_DEMO_READER_STARTED,
         "UDP %3, TCP %2 on %1 (%1)",
         {"127.0.0.1", 4001, 4002},
         "UDP 4002, TCP 4001 on 127.0.0.1 (127.0.0.1)"},
        {IDS_DEMO_READER_STARTED,
         "%1 %2 %3 %4",
         {"h", 1, 2},
         "演示模式:模拟读写器已在 h 启动,TCP 端口 1,UDP 端口 2"},
        {IDS_DEMO_READER_STARTED,
         "%1 %2",
         {"h", 1, 2},
         "演示模式:模拟读写器已在 h 启动,TCP 端口 1,UDP 端口 2"},
        // A value is filled in once: a value holding a placeholder is not formatted again.
        {IDS_DEMO_START_FAILED,
         nullptr,
         {"port %1 %2 %d"},
         "演示模式:模拟读写器启动失败(port %1 %2 %d)"},
        // The failure text's conversions: flags and width as written.
        {IDS_FAILURE_FORMAT, nullptr, {"m", 0x1b, "t"}, "m,[错误代码0x1b,t]"},
        {IDS_FAILURE_FORMAT, "%s (0x%02x: %s)", {"m", 7, "t"}, "m (0x07: t)"},
        {IDS_FAILURE_FORMAT, "%s (0x%02X: %s)", {"m", 0xab, "t"}, "m,[错误代码0xab,t]"},
    };
    for (const auto& c : cases) {
        if (c.translated != nullptr) {
            setLanguageTable({{c.id, QString::fromUtf8(c.translated)}});
        } else {
            clearLanguageTable();
        }
        // The values as a call site gives them.
        QString got;
        switch (c.values.size()) {
            case 1:
                got = FormatText(c.id, {c.values[0]});
                break;
            case 2:
                got = FormatText(c.id, {c.values[0], c.values[1]});
                break;
            default:
                got = FormatText(c.id, {c.values[0], c.values[1], c.values[2]});
                break;
        }
        EXPECT_EQ(got, QString::fromUtf8(c.expected))
            << c.id << " " << (c.translated ? c.translated : "(built-in)");
    }
}

// The conversions as compared, and what a conversion without a fitting value shows.
TEST_F(Texts, FormatTextConversionsAndMissingValues) {
    EXPECT_EQ(TextConversions(QStringLiteral("%s,[x0x%02x,%s] %% %n %2 %1 %1")),
              (QStringList{"%s", "%02x", "%s", "%1", "%2", "%n"}));
    EXPECT_TRUE(TextConversions(QStringLiteral("100%% plain")).isEmpty());
    // A width or flag the built-in text does not have makes another conversion.
    setLanguageTable({{IDS_READ_DATA_TIME, QStringLiteral("[%-4d][%04d]")}});
    EXPECT_EQ(FormatText(IDS_READ_DATA_TIME, {7, -5}), QString::fromUtf8("读7数据所用时间:-5毫秒"));
    // A negative number through %x: its 32-bit pattern, as printf shows it.
    setLanguageTable({{IDS_FAILURE_FORMAT, QStringLiteral("%s|%02x|%s")}});
    EXPECT_EQ(FormatText(IDS_FAILURE_FORMAT, {"m", -1, "t"}), QStringLiteral("m|ffffffff|t"));
    // A number where a text is asked for is shown as a number; a text where a number is asked
    // for, or no value at all, leaves the conversion as written.
    EXPECT_EQ(FormatText(IDS_FAILURE_FORMAT, {1, "x", "t"}), QStringLiteral("1|%02x|t"));
    EXPECT_EQ(FormatText(IDS_FAILURE_FORMAT, {"m"}), QStringLiteral("m|%02x|%s"));
    clearLanguageTable();
    EXPECT_EQ(FormatText(IDS_DEMO_READER_STARTED, {"h"}),
              QString::fromUtf8("演示模式:模拟读写器已在 h 启动,TCP 端口 %2,UDP 端口 %3"));
}

// The audit, kept: a text with conversions reaches the program only through FormatText, so a
// language file can never be a format. The failure text has its own filling that honours only
// its three values (ReaderError::format).
TEST_F(Texts, TextsWithConversionsAreOnlyUsedThroughFormatText) {
    std::map<int, std::string> names;
    for (const auto& [name, number] : declaredIds()) {
        names[number] = name;
    }
    std::set<std::string> formats;
    for (const auto& row : builtinTexts()) {
        if (!TextConversions(QString::fromUtf8(row.text)).isEmpty()) {
            formats.insert(names[row.id]);
        }
    }
    ASSERT_TRUE(formats.count("IDS_READ_DATA_TIME"));
    const std::set<std::pair<std::string, std::string>> allowed = {
        {"connection/ReaderError.cpp", "IDS_FAILURE_FORMAT"}};

    const auto root = std::filesystem::path(__FILE__).parent_path() / ".." / "..";
    const std::regex plainUse(R"(\bText\s*\(\s*(IDS_[A-Z0-9_]+)\s*\))");
    int scanned = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string top = std::filesystem::relative(it->path(), root).begin()->string();
        if (it->is_directory() && (top == "build" || top == "tests" || top.starts_with("."))) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) {
            continue;
        }
        ++scanned;
        const std::string rel = std::filesystem::relative(it->path(), root).generic_string();
        std::ifstream in(it->path());
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string source = buffer.str();
        for (auto m = std::sregex_iterator(source.begin(), source.end(), plainUse);
             m != std::sregex_iterator(); ++m) {
            const std::string id = (*m)[1].str();
            EXPECT_TRUE(!formats.count(id) || allowed.count({rel, id}))
                << rel << " uses " << id << " through Text(); it has conversions: FormatText";
        }
    }
    EXPECT_GT(scanned, 50);
}
