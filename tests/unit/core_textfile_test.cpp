/*
 * Checks the text file class against the raw bytes it leaves on disk and the text it decodes from
 * bytes. Text passes through line end conversion and the current encoding on its way out, and
 * decode or decodeLines reverses the encoding. That encoding name is static and shared by all
 * instances, so each test that depends on it sets it first and the fixture clears it afterwards.
 */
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

TEST_F(CoreTextFile, DecodedLinesEndAtLineFeeds) {
    TextFile::setEncodingName("GBK");
    struct Case {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        // 端口 B6CB BFDA, 连接 C1AC BDD3
        {QByteArray::fromHex("B6CBBFDA0D0AC1ACBDD3"),
         {QStringLiteral("端口"), QStringLiteral("连接")}},
        // The end of the last line starts no line; an empty line in between stays.
        {QByteArray("a\n\r\nb\r\n"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        // Only a CR just before the LF is a line end.
        {QByteArray("a\rb\r\r\n"), {QStringLiteral("a\rb\r")}},
        {QByteArray(), {}},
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
