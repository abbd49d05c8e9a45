#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <thread>

#include "connection/ConnectProcedure.h"
#include "connection/ConnectionSession.h"
#include "connection/OperationLock.h"
#include "connection/ReaderConnection.h"
#include "core/MockReaderLibrary.h"
#include "core/ScriptedReader.h"
#include "foundation/OperationLog.h"
#include "foundation/WindowMessenger.h"
#include "protocol/Frame.h"

namespace {

class CoreConnection : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        // QCoreApplication keeps references to argc and argv, so both are static and live as long
        // as the application object.
        static char name[] = "core_connection_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    void SetUp() override {
        WindowMessenger::init();
        OperationLog::instance().clear();
    }
    void TearDown() override {
        ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
        WindowMessenger::shutdown();
    }
    static QStringList logTexts() {
        QStringList out;
        for (const auto& row : OperationLog::instance().rows()) {
            out << row.text;
        }
        return out;
    }
};

TEST_F(CoreConnection, ConnectedCheck) {
    ReaderConnection& c = ReaderConnection::instance();
    c.setHandle(VELT_INVALID_HANDLE);
    EXPECT_FALSE(c.isConnected());
    EXPECT_FALSE(c.checkConnected());
    // One line after two calls: checkConnected logs the refusal, while isConnected only answers.
    EXPECT_EQ(logTexts(), QStringList{"端口未连接"});
    EXPECT_EQ(OperationLog::instance().rowColour(0), -1);  // a normal line

    c.setHandle(0);  // zero is a valid handle
    EXPECT_TRUE(c.checkConnected());
    EXPECT_EQ(logTexts().size(), 1);
}

TEST_F(CoreConnection, PathsFollowTheProgramFolder) {
    ReaderConnection& c = ReaderConnection::instance();
    c.setProgramFolder("/opt/orvel");
    EXPECT_EQ(c.programFolder(), "/opt/orvel/");
    EXPECT_EQ(c.settingsPath(), "/opt/orvel/Ini/sysit.cfg");
    EXPECT_EQ(c.recordFilePath(), "/opt/orvel/SaveCardRecord.txt");
    // The instance is shared, so the folder set above is dropped before another test runs.
    c.setProgramFolder(QString());
    c.setBusy(6);
    EXPECT_EQ(c.busy(), 6);
    c.setBusy(0);
}

TEST_F(CoreConnection, OperationLockIsExclusive) {
    OperationLock& lock = OperationLock::instance();
    ASSERT_TRUE(lock.tryAcquire(0));
    // The lock is not recursive: the thread that already holds it is refused too, once the 20 ms
    // have passed.
    EXPECT_FALSE(lock.tryAcquire(20));
    // Starts as true so that the check after the join passes only if the other thread really
    // stored a refusal.
    std::atomic<bool> otherGot{true};
    std::thread other([&] { otherGot = OperationLock::instance().tryAcquire(20); });
    other.join();
    EXPECT_FALSE(otherGot.load());
    lock.release();
    {
        OperationLock::Guard guard;
        EXPECT_TRUE(guard.held());
        EXPECT_FALSE(lock.tryAcquire(0));
    }
    EXPECT_TRUE(lock.tryAcquire(0));  // the guard released it
    lock.release();
    // A refused tryAcquire stays silent; it is the guard's timeout that logs, as the next test
    // shows.
    EXPECT_TRUE(logTexts().isEmpty());
}

TEST_F(CoreConnection, TimedOutLockLogsTheBusyLine) {
    OperationLock& lock = OperationLock::instance();
    ASSERT_TRUE(lock.tryAcquire(0));
    {
        // The outer hold belongs to this same thread, so nothing can free the lock during the wait
        // and the timeout is certain.
        OperationLock::Guard guard;  // waits the full 5000 ms
        EXPECT_FALSE(guard.held());
    }
    EXPECT_EQ(logTexts(), QStringList{"其他操作尚未完成,请稍候再试"});
    EXPECT_FALSE(lock.tryAcquire(0));  // a failed guard does not release another's hold
    lock.release();
}

// A worker holds the lock and sends to the window thread before it lets go: the window thread's
// wait for the lock keeps serving, so both finish.
TEST_F(CoreConnection, WindowThreadWaitingForTheLockServesTheHolder) {
    OperationLock& lock = OperationLock::instance();
    std::atomic<bool> holding{false};
    bool served = false;
    std::thread holder([&] {
        // A failed ASSERT here leaves only the lambda. The flag then stays false, the loop below
        // runs out and the test fails without hanging.
        ASSERT_TRUE(lock.tryAcquire(0));
        holding = true;
        // Blocks until the window thread has run the lambda, so the release on the next line
        // depends on that thread serving messages.
        WindowMessenger::send([&] { served = true; });
        lock.release();
    });
    // Waits up to about 10 s without serving messages. The holder therefore stays stuck in its
    // send until acquire is called, which is the situation under test.
    for (int i = 0; i < 10000 && !holding.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Acquire is tried only once the holder has the lock; taking a free lock would prove nothing.
    const bool acquired = holding.load() && lock.acquire();
    if (!acquired) {
        WindowMessenger::shutdown();  // releases a holder still waiting in its send
    }
    holder.join();
    ASSERT_TRUE(acquired) << "waited for the holder to take the lock, then for the lock";
    EXPECT_TRUE(served);
    lock.release();
}

// A close that loses reports the library had received says so in one failure line with the
// library's count; a clean close logs nothing.
TEST_F(CoreConnection, CloseThatDropsReportsLogsAFailureLine) {
    using orvel::test::ScriptedReader;
    ScriptedReader reader(ScriptedReader::withSession(nullptr));
    ReaderConnection& c = ReaderConnection::instance();
    // The losing close comes first, so the clean one also shows that no count is carried over to
    // the next connection.
    for (int dropped : {3, 0}) {
        SCOPED_TRACE(dropped);
        OperationLog::instance().clear();
        ReaderHandle h = VELT_INVALID_HANDLE;
        ASSERT_TRUE(VELT_TCPInit(&h, "127.0.0.1", reader.port()));
        ASSERT_TRUE(VELT_Open(h));
        c.setHandle(h);
        std::vector<uint8_t> reports;
        for (int i = 0; i < dropped; ++i) {
            const auto r = ScriptedReader::report(0, 500 + i, 0, 0, 0);
            reports.insert(reports.end(), r.begin(), r.end());
        }
        if (!reports.empty()) {
            ASSERT_TRUE(reader.send(reports));
        }
        // Its reply comes behind the reports: once it is in, so are they.
        ASSERT_TRUE(VELT_HeartSend(h)) << "heartbeat behind the reports";
        EXPECT_TRUE(orvel::closeReader(h));
        c.setHandle(VELT_INVALID_HANDLE);
        const QStringList lines = logTexts();
        if (dropped == 0) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('|').toStdString();
            continue;
        }
        // Three lost reports give one line carrying the count, not three lines.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(
            lines[0].startsWith(QStringLiteral("关闭连接时丢弃了未取走的标签报告,[错误代码0x0f,")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("丢失3条"))) << lines[0].toStdString();
        EXPECT_NE(OperationLog::instance().rowColour(0), -1);  // a failure line
    }
}

// The main window's session: not connected, a close or a reconnection's discard calls nothing; a
// refused close keeps the handle (the window says so and stays connected), a taken one forgets
// it; a discard forgets it whatever the close says; the language goes to the handle given.
TEST_F(CoreConnection, ConnectionSessionCloseDiscardAndLanguage) {
    using ::testing::_;
    using ::testing::NiceMock;
    using ::testing::Return;
    ReaderConnection& c = ReaderConnection::instance();
    const ReaderHandle h = 7;
    {
        NiceMock<orvel::test::MockReaderLibrary> lib;
        EXPECT_CALL(lib, close(_)).Times(0);
        orvel::ConnectionSession session;
        EXPECT_TRUE(session.close());
        session.discardHeld();
        EXPECT_FALSE(c.isConnected());
    }
    {
        NiceMock<orvel::test::MockReaderLibrary> lib;
        c.setHandle(h);
        EXPECT_CALL(lib, close(h)).WillOnce(Return(0)).WillOnce(Return(1));
        orvel::ConnectionSession session;
        EXPECT_FALSE(session.close());
        EXPECT_EQ(c.handle(), h);
        EXPECT_TRUE(session.close());
        EXPECT_FALSE(c.isConnected());
    }
    {
        NiceMock<orvel::test::MockReaderLibrary> lib;
        c.setHandle(h);
        EXPECT_CALL(lib, close(h)).WillOnce(Return(0));
        orvel::ConnectionSession().discardHeld();
        EXPECT_FALSE(c.isConnected());
    }
    {
        NiceMock<orvel::test::MockReaderLibrary> lib;
        EXPECT_CALL(lib, setLangId(h, 2)).WillOnce(Return(1));
        EXPECT_CALL(lib, setLangId(h, 0)).WillOnce(Return(0));
        orvel::ConnectionSession session;
        EXPECT_TRUE(session.setLanguage(h, 2));
        EXPECT_FALSE(session.setLanguage(h, 0));
    }
    EXPECT_TRUE(logTexts().isEmpty()) << logTexts().join('|').toStdString();
}

}  // namespace
