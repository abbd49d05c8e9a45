#include <gtest/gtest.h>

#include <QFile>

#include "core/ScopedTempDir.h"
#include "foundation/TextFile.h"

namespace {

// Opened without the Text flag, so Qt leaves the CR LF pairs as they are. A file that cannot be
// opened looks the same as an empty one.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CoreTextFile : public ::testing::Test {
protected:
    // Without this, a pinned encoding would carry over into whichever test runs next.
    void TearDown() override { TextFile::setEncodingName(QString()); }
    orvel::test::ScopedTempDir dir;
    QString path() const { return QString::fromStdString(dir.str()) + "/out.txt"; }
};

TEST_F(CoreTextFile, LinesEndInCrLfWithoutDoubling) {
    TextFile::setEncodingName("UTF-8");
    TextFile f;
    ASSERT_TRUE(f.open(path(), TextFile::Mode::Truncate));
    EXPECT_TRUE(f.writeLine("a"));
    // One call may mix both line ends: the bare LF after b gains a CR, while the CR LF after c
    // stays a single pair.
    EXPECT_TRUE(f.write("b\nc\r\n"));
    EXPECT_TRUE(f.write("\n"));
    EXPECT_TRUE(f.close());
    EXPECT_EQ(readBytes(path()), QByteArray("a\r\nb\r\nc\r\n\r\n"));
}

TEST_F(CoreTextFile, EncodingFollowsThePinnedName) {
    const QString text = QStringLiteral("端口未连接");
    struct Case {
        const char* encoding;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", text.toUtf8()},
        // GBK: 端 B6CB 口 BFDA 未 CEB4 连 C1AC 接 BDD3
        {"GBK", QByteArray::fromHex("B6CBBFDACEB4C1ACBDD3")},
    };
    for (const Case& c : cases) {
        TextFile::setEncodingName(c.encoding);
        EXPECT_EQ(TextFile::encodingName(), c.encoding);
        TextFile f;
        ASSERT_TRUE(f.open(path(), TextFile::Mode::Truncate));
        ASSERT_TRUE(f.write(text));
        ASSERT_TRUE(f.close());
        EXPECT_EQ(readBytes(path()), c.bytes) << c.encoding;
        // The same bytes must also decode back under the same pinned name.
        EXPECT_EQ(TextFile::decode(c.bytes), text) << c.encoding;
    }
}

// One rule for every text file, 8-bit or UTF-16: CR LF, LF and a CR alone each end a line.
TEST_F(CoreTextFile, DecodedLinesEndAtEveryLineEnd) {
    TextFile::setEncodingName("GBK");
    const auto utf16 = [](const char16_t* text, bool bigEndian) {
        QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
        for (const char16_t* c = text; *c != 0; ++c) {
            const char hi = char(*c >> 8), lo = char(*c & 0xFF);
            bytes.append(bigEndian ? hi : lo);
            bytes.append(bigEndian ? lo : hi);
        }
        return bytes;
    };
    struct Case {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        // 端口 B6CB BFDA, 连接 C1AC BDD3
        {QByteArray::fromHex("B6CBBFDA0D0AC1ACBDD3"),
         {QStringLiteral("端口"), QStringLiteral("连接")}},
        // The end of the last line starts no line; an empty line in between stays.
        {QByteArray("a\n\r\nb\r\n"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        // A CR alone ends a line and takes nothing of the next one.
        {QByteArray("a\rb\r\r\n"), {QStringLiteral("a"), QStringLiteral("b"), QString()}},
        {QByteArray("x=1\ry=2\r"), {QStringLiteral("x=1"), QStringLiteral("y=2")}},
        {QByteArray(), {}},
        // UTF-16, either order: the same ends; what follows the last end is not shown.
        {utf16(u"一\r\n二\r三\n四", false),
         {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}},
        {utf16(u"a\rb\r\r\n", true), {QStringLiteral("a"), QStringLiteral("b"), QString()}},
        {utf16(u"no end", false), {}},
        {utf16(u"a\r", false) + 'x', {QStringLiteral("a")}},  // an odd byte is no unit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextFile::decodeLines(c.bytes), c.lines) << c.bytes.toHex().constData();
    }
}

TEST_F(CoreTextFile, ModesTruncateAppendAndKeep) {
    TextFile::setEncodingName("UTF-8");
    {
        // No close call here: leaving the block has to put the bytes on disk before readBytes
        // opens the file again.
        TextFile f;
        ASSERT_TRUE(f.open(path(), TextFile::Mode::Append));  // created when missing
        f.write("one");
    }
    {
        TextFile f;
        ASSERT_TRUE(f.open(path(), TextFile::Mode::Append));
        f.write("two");
    }
    EXPECT_EQ(readBytes(path()), QByteArray("onetwo"));
    {
        TextFile f;
        ASSERT_TRUE(f.open(path(), TextFile::Mode::ReadWrite));
        EXPECT_EQ(f.readAll(), QByteArray("onetwo"));
        // The old content has survived the open, so the new character must land behind it.
        ASSERT_TRUE(f.seekToEnd());
        f.write("3");
    }
    EXPECT_EQ(readBytes(path()), QByteArray("onetwo3"));
    {
        TextFile f;
        // Opening alone empties the file; nothing is written.
        ASSERT_TRUE(f.open(path(), TextFile::Mode::Truncate));
    }
    EXPECT_EQ(readBytes(path()), QByteArray());
}

// Truncate creates a missing file but not a missing parent folder, and a failed open leaves the
// object closed.
TEST_F(CoreTextFile, OpenFailsInAMissingFolder) {
    TextFile f;
    EXPECT_FALSE(
        f.open(QString::fromStdString(dir.str()) + "/none/out.txt", TextFile::Mode::Truncate));
    EXPECT_FALSE(f.isOpen());
}

TEST_F(CoreTextFile, LocaleEncodingIsNeverPlainAscii) {
    TextFile::setEncodingName(QString());
    const QString name = TextFile::encodingName();
    EXPECT_FALSE(name.isEmpty());
    // This is glibc's name for ASCII in the C locale. ASCII has no Chinese characters, so the
    // round trip below would lose the text.
    EXPECT_NE(name, "ANSI_X3.4-1968");
    // The interface texts survive a round trip in whatever the locale gives.
    const QString text = QStringLiteral("导出操作记录成功");
    EXPECT_EQ(TextFile::decode(TextFile::encode(text)), text);
}

}  // namespace
