/*
 * Checks how a failed reader call is turned into the line shown to the user: the caller's message,
 * then the code in hex and the library's own text, or the message alone when the code is zero. A
 * mock library stands in for the real one. It is scripted per handle before failureText runs, and
 * the text has to be asked for before the code. Length limits and translated formats are checked
 * directly on format and truncate, without a library.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "connection/ReaderConnection.h"
#include "connection/ReaderError.h"
#include "core/MockReaderLibrary.h"
#include "foundation/Texts.h"

using ::testing::_;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::Return;
using ::testing::SetArgPointee;

namespace {

// Has the mock library report text and code for handle.
void expectError(orvel::test::MockReaderLibrary& lib, ReaderHandle handle, std::string text,
                 uint32_t code) {
    InSequence order;  // the text first, then the code
    EXPECT_CALL(lib, getErrorMessage(handle, _, ReaderError::kMessageBufferSize))
        .WillOnce([text](ReaderHandle, char* buf, int size) {
            // strncpy fills the rest of the buffer with zeros, so a short text arrives terminated.
            std::strncpy(buf, text.c_str(), size);
            return 1;
        });
    EXPECT_CALL(lib, getErrorCode(handle, _)).WillOnce([code](ReaderHandle, uint32_t* out) {
        EXPECT_EQ(*out, 0u);  // preset to 0
        *out = code;
        return 1;
    });
}

TEST(CoreReaderError, FormatsMessageCodeAndLibraryText) {
    // The code is printed as lower-case hex with at least two digits: 0x5 becomes 0x05, while
    // 0x1a2 keeps its three. An empty library text still leaves the comma before the bracket.
    struct Case {
        uint32_t code;
        const char* libraryText;
        const char* expected;
    } cases[] = {
        {0x12, "超时", "关闭连接操作失败,[错误代码0x12,超时]"},
        {0x5, "x", "关闭连接操作失败,[错误代码0x05,x]"},
        {0x1a2, "", "关闭连接操作失败,[错误代码0x1a2,]"},
        {0, "ignored", "关闭连接操作失败"},  // a zero code: the message alone
    };
    for (const Case& c : cases) {
        orvel::test::MockReaderLibrary lib;
        expectError(lib, 7, c.libraryText, c.code);
        EXPECT_EQ(ReaderError::failureText(QStringLiteral("关闭连接操作失败"), 7),
                  QString::fromUtf8(c.expected));
    }
}

TEST(CoreReaderError, UsesTheConnectionsHandle) {
    orvel::test::MockReaderLibrary lib;
    // The connection is shared by the whole process, so the handle set here is put back to
    // VELT_INVALID_HANDLE at the end.
    ReaderConnection::instance().setHandle(42);
    expectError(lib, 42, "busy", 3);
    EXPECT_EQ(ReaderError::failureText("m"), QString::fromUtf8("m,[错误代码0x03,busy]"));
    ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
}

TEST(CoreReaderError, AnUnterminatedLibraryTextStaysInItsBuffer) {
    orvel::test::MockReaderLibrary lib;
    EXPECT_CALL(lib, getErrorMessage(_, _, _)).WillOnce([](ReaderHandle, char* buf, int size) {
        std::memset(buf, 'a', size);  // no terminator at all
        return 1;
    });
    EXPECT_CALL(lib, getErrorCode(_, _)).WillOnce(DoAll(SetArgPointee<1>(1u), Return(1)));
    const QString text = ReaderError::failureText("m", 1);
    // One byte of the buffer is kept for the terminator, so a completely filled buffer yields
    // kMessageBufferSize - 1 characters.
    EXPECT_EQ(text, "m,[错误代码0x01," + QString(ReaderError::kMessageBufferSize - 1, 'a') + "]");
}

TEST(CoreReaderError, CutAt2047CharactersOnACharacterBoundary) {
    const QString longMessage(3000, QChar(0x4E2D));
    EXPECT_EQ(ReaderError::format(longMessage, 1, "t").size(), 2047);
    EXPECT_EQ(ReaderError::format(longMessage, 0, "t").size(), 2047);

    // A character outside the basic plane straddling the cut is dropped whole.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    // The clef takes two UTF-16 units, here the 2047th and 2048th. Cutting at 2047 would leave
    // half a pair, so the result has 2046 units. With 2045 characters in front, the pair ends
    // exactly at 2047 and is kept.
    QString text = QString(2046, 'x') + clef + "tail";
    const QString cut = ReaderError::truncate(text);
    EXPECT_EQ(cut, QString(2046, 'x'));
    text = QString(2045, 'x') + clef + "tail";
    EXPECT_EQ(ReaderError::truncate(text), QString(2045, 'x') + clef);
    EXPECT_EQ(ReaderError::truncate("short"), "short");
}

TEST(CoreReaderError, ATranslatedFormatCanOnlyUseItsThreeValues) {
    // The three values are the message, the code and the library text, in that order. %04X turns
    // 0x1b into 001B, %% gives one percent sign, %n and %p stay as plain text, and the surplus %s
    // repeats the library text instead of reading a missing argument.
    setLanguageTable({{IDS_FAILURE_FORMAT, QStringLiteral("%s [code %04X: %s] %n %p %% %s")}});
    EXPECT_EQ(ReaderError::format("msg", 0x1b, "lib"), "msg [code 001B: lib] %n %p % lib");
    clearLanguageTable();
    EXPECT_EQ(ReaderError::format("msg", 0x1b, "lib"), QString::fromUtf8("msg,[错误代码0x1b,lib]"));
}

}  // namespace
