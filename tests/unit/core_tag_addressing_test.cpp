/*
 * Checks how tag numbers, tag ids and passwords given as text become numbers and bytes, and which
 * texts are refused. Two ways of reading stand side by side: a lenient conversion that takes what
 * it can from a dialog's text, and an exact one that refuses a script's value unless the whole
 * text fits. The first tests pin the small parsing and checking functions, and a later one sends
 * the same requests through the session checks for both sources. The last test sets a folder on
 * the shared connection object, so it clears it again before it ends.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "connection/ReaderConnection.h"
#include "core/ScopedTempDir.h"
#include "foundation/Settings.h"
#include "tagops/TagAddressing.h"
#include "tagops/TagOperations.h"
#include "tagops/TagSession.h"

namespace {

// Parsing skips leading blanks, takes a sign and stops at the first character that is no digit, so
// "12abc" gives 12 and a text without digits gives 0. Values from -2147483648 to 4294967295 count
// as in range.
TEST(CoreTagAddressing, ParseTagNumber) {
    struct Case {
        const char* text;
        // Wider than the 32-bit number, so that 4294967296 can be told from 0. A text too long
        // even for 64 bits is held at 2^40, which still reads as out of range.
        int64_t value;
        bool inRange;
        uint32_t number;
    } cases[] = {
        {"305419896", 305419896, true, 0x12345678},
        {"12abc", 12, true, 12},
        {"  7", 7, true, 7},
        {"\t+9", 9, true, 9},
        {"", 0, true, 0},
        {"abc", 0, true, 0},
        {"-1", -1, true, 0xFFFFFFFF},
        {"-2147483648", -2147483648LL, true, 0x80000000},
        {"-2147483649", -2147483649LL, false, 0x7FFFFFFF},
        {"2147483647", 2147483647, true, 0x7FFFFFFF},
        {"2147483648", 2147483648LL, true, 0x80000000},
        {"4294967295", 4294967295LL, true, 0xFFFFFFFF},
        {"4294967296", 4294967296LL, false, 0},
        {"99999999999999999999999", int64_t(1) << 40, false, 0},
        {"1 2", 1, true, 1},
    };
    for (const Case& c : cases) {
        const TagNumber n = ParseTagNumber(c.text);
        EXPECT_EQ(n.value, c.value) << c.text;
        EXPECT_EQ(n.inRange, c.inRange) << c.text;
        // The 32-bit number is compared for rows in range only. There a negative value wraps: -1
        // becomes 0xFFFFFFFF, the same number as 4294967295.
        if (c.inRange) {
            EXPECT_EQ(n.number(), c.number) << c.text;
            EXPECT_FALSE(CheckTagNumberRange(n).has_value()) << c.text;
        } else {
            EXPECT_EQ(CheckTagNumberRange(n), QStringLiteral("标签号超出范围(0~4294967295)"));
        }
    }
}

TEST(CoreTagAddressing, TagIdForms) {
    // The number fills the last four of the eight bytes, highest byte first, and the first four
    // stay zero.
    EXPECT_EQ(MakeTagId(0x12345678), (TagId{0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(MakeTagId(0), TagId{});
    // The wrapped -1 fills four bytes with FF; the sign must not spread into the upper four.
    EXPECT_EQ(MakeTagId(ParseTagNumber("-1").number()),
              (TagId{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(MakeShortTagId(0x0A0B0C0D), (ShortTagId{0x0A, 0x0B, 0x0C, 0x0D}));
    EXPECT_EQ(IdTypeFromIndex(0), IdBid);
    EXPECT_EQ(IdTypeFromIndex(1), IdEid);
}

// The eight characters are taken as four pairs, and each pair is converted without regard to the
// others. In " 5-1+a  " the pairs are " 5", "-1", "+a" and two blanks, giving 05, FF, 0A and 00. A
// bad pair therefore spoils its own byte and leaves its neighbours right.
TEST(CoreTagAddressing, ParsePasswordConvertsPiecesAsHexInput) {
    struct Case {
        const char* text;
        TagPassword bytes;
    } cases[] = {
        {"7E3A5C91", {0x7E, 0x3A, 0x5C, 0x91}},
        {"7e3a5c91", {0x7E, 0x3A, 0x5C, 0x91}},
        {"00000000", {0, 0, 0, 0}},
        {"ffFFfFFf", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"G1123456", {0x00, 0x12, 0x34, 0x56}},  // a pair starting beyond F gives 0
        {"1G123456", {0x01, 0x12, 0x34, 0x56}},  // second beyond F: the first digit alone
        {" 5-1+a  ", {0x05, 0xFF, 0x0A, 0x00}},  // blank skipped; signs; nothing converts
        {"0x123456", {0x00, 0x12, 0x34, 0x56}},
        {"中文中文中文中文", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Decoding first matters for the Chinese row: it is eight characters long but 24 bytes in
        // UTF-8, and the pairs are made of characters.
        EXPECT_EQ(ParsePassword(QString::fromUtf8(c.text)), c.bytes) << c.text;
    }
}

// This check counts characters and does not look at what they are, so eight times "z" passes. Too
// long is refused like too short, and the EAS check alone has a separate message for an empty
// text.
TEST(CoreTagAddressing, PasswordLengthChecksCarryTheirDialogsMessages) {
    struct Case {
        PasswordCheck check;
        const char* text;
        const char* message;  // nullptr: passes
    } cases[] = {
        {PasswordCheck::WriteEid, "7E3A5C91", nullptr},
        {PasswordCheck::WriteEid, "7E3A5C9", "*标签密码必然为4个字节"},
        {PasswordCheck::OldPassword, "", "标签旧密码长度不足4个字节"},
        {PasswordCheck::OldPassword, "zzzzzzzz", nullptr},  // not hex, still sent as converted
        {PasswordCheck::NewPassword, "1234567", "标签新密码长度不足4个字节"},
        {PasswordCheck::NewPassword, "12345678", nullptr},
        {PasswordCheck::UserData, "123456789", "密码长度不足4个字节"},
        {PasswordCheck::UserData, "12345678", nullptr},
        {PasswordCheck::EasFlag, "", "标签访问密码为空"},
        {PasswordCheck::EasFlag, "1", "标签访问密码应为4个字节"},
        {PasswordCheck::EasFlag, "1234567", "标签访问密码应为4个字节"},
        {PasswordCheck::EasFlag, "12345678", nullptr},
    };
    for (const Case& c : cases) {
        const auto result = CheckPasswordLength(c.check, QString::fromUtf8(c.text));
        if (c.message) {
            // Must be an ASSERT, because the next line dereferences the optional.
            ASSERT_TRUE(result.has_value()) << c.text;
            EXPECT_EQ(*result, QString::fromUtf8(c.message)) << c.text;
        } else {
            EXPECT_FALSE(result.has_value()) << c.text;
        }
    }
}

TEST(CoreTagAddressing, TagSearchNeedsAnId) {
    EXPECT_EQ(CheckTagIdNotEmpty(""), QStringLiteral("标签ID不能为空"));
    EXPECT_FALSE(CheckTagIdNotEmpty("0").has_value());
}

// Both ends are pinned: 0 and 2147483647 are the nearest values refused. The empty text and "abc"
// fail because they parse to 0, and 4294967295 fails here although it is in range as a tag number.
TEST(CoreTagAddressing, WriteEidAcceptsOneTo2147483646) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"0", false},  {"1", true},           {"2147483646", true}, {"2147483647", false},
        {"-1", false}, {"4294967295", false}, {"", false},          {"abc", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteEidNumberValid(ParseTagNumber(c.text)), c.valid) << c.text;
    }
}

}  // namespace

// A script's values only in their exact form; a dialog's texts converted as they always were.
TEST(CoreTagAddressing, ExactFormsOfAScriptsValues) {
    // An empty optional means that the text is refused. The two parsers differ in the sign, which
    // the tag number accepts and the decimal does not, and in length: the decimal takes the ten
    // digits of 4294967296 but not the eleven of 12345678901.
    struct Case {
        const char* text;
        std::optional<int64_t> tag;      // ParseExactTagNumber's value
        std::optional<int64_t> decimal;  // ParseExactDecimal's
    } cases[] = {
        {"305419896", 305419896, 305419896},
        {"+9", 9, std::nullopt},
        {"-1", -1, std::nullopt},
        {"0", 0, 0},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {" 7", std::nullopt, std::nullopt},
        {"7 ", std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"\xd9\xa3", std::nullopt, std::nullopt},    // an Arabic-Indic three is no decimal digit
        {"4294967296", 4294967296LL, 4294967296LL},  // out of range, but in form
        {"12345678901", 12345678901LL, std::nullopt},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const auto tag = ParseExactTagNumber(text);
        EXPECT_EQ(tag.has_value(), c.tag.has_value()) << c.text;
        // The presence was compared above without stopping the test, so both sides are tested
        // again before either is dereferenced.
        if (tag && c.tag) {
            EXPECT_EQ(tag->value, *c.tag) << c.text;
        }
        EXPECT_EQ(ParseExactDecimal(text), c.decimal) << c.text;
    }
}

// The length is judged before the digits: seven valid hexadecimal digits get the length message of
// their dialog, and the message about hexadecimal digits is left for texts of eight characters.
// Signs, blanks and a "0x" prefix, which the lenient conversion lets through, are refused here.
TEST(CoreTagAddressing, APasswordIsEightHexadecimalDigitsOrRefused) {
    const QString notHex = QStringLiteral("标签密码必须为8位十六进制数字");
    struct Case {
        PasswordCheck check;
        const char* text;
        std::optional<QString> refusal;
    } cases[] = {
        {PasswordCheck::UserData, "7e3A5c91", std::nullopt},
        {PasswordCheck::UserData, "7E3A5C9Z", notHex},
        {PasswordCheck::UserData, "7E3A5C9", QStringLiteral("密码长度不足4个字节")},
        {PasswordCheck::OldPassword, " 1A2B3C4", notHex},
        {PasswordCheck::NewPassword, "+1A2B3C4", notHex},
        {PasswordCheck::WriteEid, "0x1A2B3C", notHex},
        {PasswordCheck::EasFlag, "", QStringLiteral("标签访问密码为空")},
        {PasswordCheck::EasFlag, "ＡＢＣＤ1234", notHex},  // full-width letters are not digits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckPassword(c.check, QString::fromUtf8(c.text)), c.refusal) << c.text;
    }
}

// The same request checked for a dialog and for a script: what each sends, or why not.
TEST(CoreTagAddressing, TheSessionChecksADialogsTextsAndAScriptsValues) {
    using tagops::Refusal;
    using tagops::Source;
    tagops::LockRequest lock;
    lock.tag = QStringLiteral("12abc");
    lock.password = QStringLiteral("7E3A5C91");
    // An empty text, not an absent one: the dialog reads it as 0, while for a script it is a
    // malformed value.
    lock.start = QString();
    lock.length = QStringLiteral("4");
    const auto typed = tagops::checkLock(lock, Source::Dialog);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->tagNumber, 12u);
    EXPECT_EQ(typed->start, 0);
    EXPECT_EQ(typed->length, 4);
    EXPECT_EQ(typed->password, (TagPassword{0x7E, 0x3A, 0x5C, 0x91}));
    const auto given = tagops::checkLock(lock, Source::Script);
    ASSERT_FALSE(given);
    EXPECT_EQ(given.refusal.kind, Refusal::Kind::Malformed);
    // The tag "12abc" is malformed for a script too, yet the start is the field reported, so the
    // start is checked before the tag.
    EXPECT_EQ(given.refusal.field, tagops::Field::Start);
    // An absent start is no error for a script, so the check now gets as far as the tag.
    lock.start.reset();
    EXPECT_EQ(tagops::checkLock(lock, Source::Script).refusal.field, tagops::Field::Tag);

    // Write EID: out of range is the dialog's silent end, in both.
    tagops::WriteEidRequest eid{QStringLiteral("5"), QStringLiteral("2147483647"),
                                QStringLiteral("7E3A5C91")};
    // The new EID is one above the highest number allowed, and well formed, so the exact reading
    // for scripts does not refuse it earlier for its form.
    for (const Source source : {Source::Dialog, Source::Script}) {
        const auto r = tagops::checkWriteEid(eid, source);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.refusal.kind, Refusal::Kind::EidRange);
        EXPECT_EQ(r.refusal.field, tagops::Field::NewEid);
        EXPECT_EQ(r.refusal.shown, Refusal::Shown::Nothing);
    }

    // User data: a dialog may read no byte, a script may not.
    tagops::UserDataRequest read;
    read.tag = QStringLiteral("7");
    read.password = QStringLiteral("7E3A5C91");
    read.start = QStringLiteral("0");
    read.length = QStringLiteral("0");
    EXPECT_TRUE(tagops::checkUserData(read, Source::Dialog));
    EXPECT_EQ(tagops::checkUserData(read, Source::Script).refusal.message,
              QStringLiteral("操作长度必须大于0"));

    // Search: the dialog sends signal 0 as it is; a script must ask for a signal.
    tagops::SearchRequest search{QStringLiteral("305419896"), false, false};
    const auto dialogSearch = tagops::checkSearch(search, Source::Dialog);
    ASSERT_TRUE(dialogSearch);
    EXPECT_EQ(dialogSearch->signal, 0);
    EXPECT_EQ(dialogSearch->tagNumber, 305419896u);
    EXPECT_EQ(tagops::checkSearch(search, Source::Script).refusal.kind, Refusal::Kind::NoSignal);
    search.led = search.buzzer = true;
    // With both flags set the signal is 3, and with neither it was 0 above.
    EXPECT_EQ(tagops::checkSearch(search, Source::Script)->signal, 3);
}

TEST(CoreTagAddressing, DefaultPasswordComesFromItsSettingWithTheFactoryValueAsFallback) {
    orvel::test::ScopedTempDir dir;
    const QString folder = QString::fromStdString(dir.str());
    ASSERT_TRUE(QDir().mkpath(folder + "/Ini"));
    // The connection object is shared by the whole process, and the settings written below go
    // under this folder.
    ReaderConnection::instance().setProgramFolder(folder);

    // Has to come before the loop, whose first write creates the settings file.
    EXPECT_EQ(DefaultTagPassword(), "7E3A5C91");  // no settings file
    const struct {
        const char* stored;
        const char* expected;
    } cases[] = {
        {"0123abcd", "0123ABCD"}, {"0123 ABCD ; the site's tags", "0123ABCD"},
        {"12345", "7E3A5C91"},    {"0123ABCDEF", "7E3A5C91"},
        {"ZZZZZZZZ", "7E3A5C91"}, {"", "7E3A5C91"},
    };
    for (const auto& c : cases) {
        Settings::writeSetting(kTagDefaultPasswordKey, QString::fromUtf8(c.stored));
        EXPECT_EQ(DefaultTagPassword(), QString::fromLatin1(c.expected)) << c.stored;
    }
    // Clears the folder so that later tests in this process do not look for settings in this
    // test's temporary folder.
    ReaderConnection::instance().setProgramFolder(QString());
}
