#include <gtest/gtest.h>

#include "connection/ReaderError.h"
#include "connection/ReaderLibrary.h"
#include "sim/Emulator.h"

namespace {

using orvel::protocol::Command;
using orvel::protocol::Status;

// Through the real library: a refused call becomes the message, the reader's status as the code
// and the library's own text for it.
TEST(CoreReaderErrorEmulator, RefusedCallGivesCodeAndLibraryText) {
    orvel::sim::EmulatorOptions options;
    options.tcpPort = 0;
    options.udpPort = -1;
    orvel::sim::Emulator emulator(options);
    std::string error;
    ASSERT_TRUE(emulator.start(&error)) << error;

    ReaderLibrary& lib = ReaderLibrary::instance();
    ReaderHandle handle = VELT_INVALID_HANDLE;
    ASSERT_TRUE(lib.tcpInit(&handle, "127.0.0.1", emulator.tcpPort()));
    ASSERT_TRUE(lib.open(handle));

    u8 on = 0;
    ASSERT_TRUE(lib.yBuzzerQuery(handle, &on));
    // Success leaves no code: the message alone.
    EXPECT_EQ(ReaderError::failureText("m", handle), "m");

    emulator.failNextCommand(Command::BuzzerQuery, Status::WrongPassword);
    ASSERT_FALSE(lib.yBuzzerQuery(handle, &on));
    const QString text = ReaderError::failureText(QStringLiteral("查询蜂鸣器失败"), handle);
    const QString prefix = QString::fromUtf8("查询蜂鸣器失败,[错误代码0x06,");
    EXPECT_TRUE(text.startsWith(prefix)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(']')) << text.toStdString();
    EXPECT_GT(text.size(), prefix.size() + 1);  // the library's text is there

    lib.close(handle);
    emulator.stop();
}

}  // namespace
