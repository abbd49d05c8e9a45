// The RF page's core: the parameter block, the lists by family, the set mode by feature level and
// the explanation files.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "foundation/TextFile.h"
#include "foundation/Texts.h"
#include "readerconfig/RfParameters.h"

namespace {

using orvel::RfBlock;
using orvel::RfFamily;

// Bytes 0 to 2 flag gain, send power and attenuator with 3 for "change"; bytes 4 to 6 carry their
// values in the same order. The other bytes stay 0.
TEST(SysConfigRf, BlocksByteForByte) {
    struct Case {
        int mode;
        // Gain, power and attenuator are given as list indexes. Power and attenuator go out
        // unchanged, but gain is sent as index + 2, so index 1 becomes 3.
        int gain;
        int power;
        int atten;
        RfBlock block;
    };
    // Parts outside the mode keep both flag and value at 0: the first row passes gain 1 and
    // attenuator 5, yet bytes 4 and 6 are 0.
    const Case cases[] = {
        // Mode 2, send power "-6dB": only the send power.
        {orvel::RfChangePower, 1, 2, 5, {0, 3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}},
        // Mode 0, low gain, "0dB", attenuator index 5: everything.
        {orvel::RfChangeAll, 1, 3, 5, {3, 3, 3, 0, 3, 3, 5, 0, 0, 0, 0, 0}},
        {orvel::RfChangeGain, 0, 3, 5, {3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
        {orvel::RfChangeAttenuator, 1, 3, 15, {0, 0, 3, 0, 0, 0, 15, 0, 0, 0, 0, 0}},
        {7, 1, 3, 5, {}},  // no such mode: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(orvel::makeRfBlock(c.mode, c.gain, c.power, c.atten), c.block);
    }
    // Ties the indexes used in the rows to the texts that the user picks.
    EXPECT_EQ(orvel::sendPowerItems().at(2), QStringLiteral("-6dB"));
    EXPECT_EQ(orvel::gainItems().at(1), QStringLiteral("低增益"));
}

TEST(SysConfigRf, ModesEnableTheirListsAndLevelsChooseTheMode) {
    using P = orvel::RfParts;
    // Mode 0 enables all three lists, and modes 1 to 3 enable one each.
    EXPECT_EQ(orvel::rfPartsOf(0), (P{true, true, true}));
    EXPECT_EQ(orvel::rfPartsOf(1), (P{true, false, false}));
    EXPECT_EQ(orvel::rfPartsOf(2), (P{false, true, false}));
    EXPECT_EQ(orvel::rfPartsOf(3), (P{false, false, true}));
    // -1, the index Qt lists use for no selection, enables nothing.
    EXPECT_EQ(orvel::rfPartsOf(-1), (P{}));
    // Level 1 (and any level that shows every list) follows the list; 0 and 2 hide it.
    for (int listMode = 0; listMode < 4; ++listMode) {
        EXPECT_EQ(orvel::rfSetMode(1, listMode), listMode);
        EXPECT_EQ(orvel::rfSetMode(5, listMode), listMode);
        // With the list hidden its index must not count: index 0 would otherwise mean "change
        // everything" and overwrite gain and power too.
        EXPECT_EQ(orvel::rfSetMode(0, listMode), orvel::RfChangeAttenuator);
        EXPECT_EQ(orvel::rfSetMode(2, listMode), orvel::RfChangeAttenuator);
    }
    // Only the two middle values query the carrier, so a plain "1 or more" test would be wrong for
    // 3.
    EXPECT_FALSE(orvel::rfQueriesCarrier(0));
    EXPECT_TRUE(orvel::rfQueriesCarrier(1));
    EXPECT_TRUE(orvel::rfQueriesCarrier(2));
    EXPECT_FALSE(orvel::rfQueriesCarrier(3));
}

TEST(SysConfigRf, ReaderValuesSelectEntriesOrNothing) {
    // The inverse of the gain byte in the block: code - 2 gives the index, so 3 selects entry 1.
    EXPECT_EQ(orvel::gainIndexOfCode(2), 0);
    EXPECT_EQ(orvel::gainIndexOfCode(3), 1);
    EXPECT_EQ(orvel::gainItems().at(*orvel::gainIndexOfCode(3)), QStringLiteral("低增益"));
    // Codes 0 and 1 would give negative indexes and 4 would run past the list; the result is empty
    // instead, and nothing is selected.
    for (int bad : {0, 1, 4, 255}) {
        EXPECT_FALSE(orvel::gainIndexOfCode(bad)) << bad;
    }
    // Send power needs no offset, so 3 is both the code and the last index.
    EXPECT_EQ(orvel::sendPowerIndexOf(3), 3);
    EXPECT_FALSE(orvel::sendPowerIndexOf(4));
    // The limit depends on the family: 7 is the last entry for A and 15 for B, matching the list
    // sizes of 8 and 16.
    EXPECT_EQ(orvel::attenuatorIndexOf(RfFamily::A, 7), 7);
    EXPECT_FALSE(orvel::attenuatorIndexOf(RfFamily::A, 8));
    EXPECT_EQ(orvel::attenuatorIndexOf(RfFamily::B, 15), 15);
    EXPECT_FALSE(orvel::attenuatorIndexOf(RfFamily::B, 16));
    EXPECT_EQ(orvel::carrierIndexOf(23), 23);
    EXPECT_FALSE(orvel::carrierIndexOf(24));
}

TEST(SysConfigRf, FamiliesAndTheirLists) {
    // Model codes of the table: 0 Q730A, 3 Q730AG, 4 Q730AC, 5 Q730AW are the A family.
    for (int code = 0; code <= 12; ++code) {
        // All other codes belong to B, including 12 for a model outside the table.
        const bool a = code == 0 || code == 3 || code == 4 || code == 5;
        EXPECT_EQ(orvel::rfFamilyOf(code), a ? RfFamily::A : RfFamily::B) << code;
    }
    EXPECT_EQ(orvel::rfFamilyOf(-1), RfFamily::B);
    // Family A steps by 1 dB, so index 7 reads "-7dB".
    const QStringList a = orvel::attenuatorItems(RfFamily::A);
    ASSERT_EQ(a.size(), 8);
    EXPECT_EQ(a.first(), QStringLiteral("0dB"));
    EXPECT_EQ(a.at(1), QStringLiteral("-1dB"));
    EXPECT_EQ(a.last(), QStringLiteral("-7dB"));
    // Family B steps by 2 dB, so index 15 reads "-30dB". The same index therefore means a
    // different attenuation in each family.
    const QStringList b = orvel::attenuatorItems(RfFamily::B);
    ASSERT_EQ(b.size(), 16);
    EXPECT_EQ(b.first(), QStringLiteral("0dB"));
    EXPECT_EQ(b.at(1), QStringLiteral("-2dB"));
    EXPECT_EQ(b.last(), QStringLiteral("-30dB"));
    // Channels lie 5 MHz apart from 2405: index 2 is 2415, and index 23 is 2405 + 23 * 5 = 2520.
    const QStringList channels = orvel::carrierChannelItems();
    ASSERT_EQ(channels.size(), 24);
    EXPECT_EQ(channels.first(), QStringLiteral("2405M"));
    EXPECT_EQ(channels.at(2), QStringLiteral("2415M"));
    EXPECT_EQ(channels.last(), QStringLiteral("2520M"));
    // The order must follow modes 0 to 3, because the list index is used as the mode.
    EXPECT_EQ(orvel::powerConfigItems(), QStringList({"修改所有参数", "修改功放接收增益",
                                                      "修改射频发送功率", "修改衰减器衰减"}));
}

TEST(SysConfigRf, ExplanationFileByFamilyAndLanguage) {
    struct Case {
        RfFamily family;
        int language;
        const char* name;
    };
    // Only 1033 and 1028 lead away from the "_chs" file; 2052 gets the same suffix as the
    // fallback.
    const Case cases[] = {
        {orvel::rfFamilyOf(6), 1033, "Q730B_eng.dat"},  // Q730BG
        {orvel::rfFamilyOf(4), 2052, "Q730A_chs.dat"},  // Q730AC
        {RfFamily::A, 1028, "Q730A_cht.dat"},
        {RfFamily::B, 1028, "Q730B_cht.dat"},
        {RfFamily::A, 1033, "Q730A_eng.dat"},
        {RfFamily::B, 0x0411, "Q730B_chs.dat"},  // any other language
        {RfFamily::B, 0, "Q730B_chs.dat"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orvel::explanationFileName(c.family, c.language), QLatin1String(c.name));
    }
}

// Builds the bytes by hand so that the result does not depend on the host's byte order. 'G'
// (0x0047) becomes 47 00 in little endian and 00 47 in big endian.
QByteArray utf16(const QString& text, bool bigEndian) {
    QByteArray bytes;
    bytes.append(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2);
    for (const QChar c : text) {
        const char hi = static_cast<char>(c.unicode() >> 8);
        const char lo = static_cast<char>(c.unicode() & 0xFF);
        bytes.append(bigEndian ? hi : lo);
        bytes.append(bigEndian ? lo : hi);
    }
    return bytes;
}

TEST(SysConfigRf, Utf16LinesEndAtCarriageReturns) {
    const QString text = QStringLiteral("增益\r\nGain: high\r\n\r\nlast line without an end");
    // The empty line in the middle is kept, but the last text is dropped because no carriage
    // return ends it.
    const QStringList expected = {QStringLiteral("增益"), QStringLiteral("Gain: high"), QString()};
    EXPECT_EQ(TextFile::decodeLines(utf16(text, false)), expected);
    EXPECT_EQ(TextFile::decodeLines(utf16(text, true)), expected);
    // A line far longer than the 150 units of a fixed buffer is shown whole.
    const QString longLine(1000, QChar(u'衰'));
    EXPECT_EQ(TextFile::decodeLines(utf16(longLine + QStringLiteral("\r\n"), false)),
              QStringList({longLine}));
    // An odd byte at the end, a mark and nothing else.
    EXPECT_EQ(TextFile::decodeLines(utf16(QStringLiteral("a\r\n"), false) + 'x'),
              QStringList({"a"}));
    // A mark alone gives no lines at all, not one empty line.
    EXPECT_TRUE(TextFile::decodeLines(QByteArray("\xFF\xFE", 2)).isEmpty());
}

TEST(SysConfigRf, TextWithoutMarkIsLocaleText) {
    // Fixes the encoding so that the expected texts do not depend on the machine's locale.
    TextFile::setEncodingName(QStringLiteral("UTF-8"));
    // Unlike the UTF-16 case, the line feed ends a line here and an unfinished last line is kept.
    // The carriage return after "two" is removed.
    EXPECT_EQ(TextFile::decodeLines(QByteArray("one\ntwo\r\n\nthree")),
              QStringList({"one", "two", "", "three"}));
    EXPECT_EQ(TextFile::decodeLines(QStringLiteral("衰减\n").toUtf8()), QStringList({"衰减"}));
    EXPECT_TRUE(TextFile::decodeLines(QByteArray()).isEmpty());
    // The name is set through a static call and would outlast this test, so it is cleared for the
    // tests that follow.
    TextFile::setEncodingName({});
}

// The shipped files: two families in three languages, each UTF-16 with its mark, each saying
// what the four settings do.
TEST(SysConfigRf, ShippedExplanationFilesReadWell) {
    // As kept in the source tree.
    const QString doc = QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
                        QStringLiteral("/../../resources/runtime/Doc/");
    struct Case {
        const char* name;
        // The deepest attenuation, -7dB or -30dB, tells the families apart, so swapped files would
        // fail. "attenuat" is a stem that matches both "attenuator" and "attenuation".
        QStringList words;
    };
    const Case cases[] = {
        {"Q730A_chs.dat", {"增益", "发送功率", "衰减", "0dB", "-7dB", "载波"}},
        {"Q730B_chs.dat", {"增益", "发送功率", "衰减", "0dB", "-30dB", "载波"}},
        {"Q730A_cht.dat", {"增益", "發送功率", "衰減", "-7dB", "載波"}},
        {"Q730B_cht.dat", {"增益", "發送功率", "衰減", "-30dB", "載波"}},
        {"Q730A_eng.dat", {"gain", "send power", "attenuat", "-7dB", "channel"}},
        {"Q730B_eng.dat", {"gain", "send power", "attenuat", "-30dB", "channel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(doc + QLatin1String(c.name));
        // A file that cannot be opened ends the whole test, so later rows are not checked.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The little-endian mark is required; without it decodeLines would take the bytes for
        // locale text.
        ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
        const QStringList lines = TextFile::decodeLines(bytes);
        EXPECT_GT(lines.size(), 10);
        // Joined so that a word may stand on any line.
        const QString all = lines.join(QLatin1Char('\n'));
        for (const QString& word : c.words) {
            EXPECT_TRUE(all.contains(word, Qt::CaseInsensitive)) << word.toStdString();
        }
        // Every line ends with its carriage return: the last one is not lost.
        EXPECT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
    }
}

}  // namespace
