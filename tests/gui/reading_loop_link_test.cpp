// The read loop at the edges of its link: the reports the library received before a lost
// heartbeat are taken before the reconnection closes the handle, and a process that exits while
// reading (without returning from main) ends the loop before tearing down what it uses.
#include <sys/resource.h>
#include <unistd.h>
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "core/FakeClock.h"
#include "core/FakePrompts.h"
#include "core/ScopedTempDir.h"
#include "foundation/OperationLog.h"
#include "foundation/Settings.h"
#include "foundation/WindowMessenger.h"
#include "gui/GuiTestSupport.h"
#include "gui/ReadingTestSupport.h"
#include "reading/ui/CShowFun.h"

using orvel::test::logTexts;
using orvel::test::tableTotal;
using namespace std::chrono_literals;

namespace {

constexpr int kWaitMs = 10000;
constexpr ReaderHandle kHandle = 7;  // the fake library's only handle
constexpr const char* kChildVariable = "ORVEL_EXIT_WHILE_READING_CHILD";

// A reader behind the library seam: start commands succeed, reports come from a queue the test
// fills, heartbeats fail on demand. The queue's lock lets the test change several things between
// two report calls of the loop.
class QueueLibrary : public RfidApiLibrary {
public:
    std::mutex mutex;
    std::deque<uint32_t> queue;
    std::atomic<bool> failHeartbeats{false};
    std::atomic<int> reportCalls{0};

    uint8_t yReadIDCode(ReaderHandle, u8, u8, uint32_t) override { return 1; }
    uint8_t powerOff(ReaderHandle) override { return 1; }
    uint8_t heartSend(ReaderHandle) override { return failHeartbeats.load() ? 0 : 1; }

    int yRevIDMsgDecExpand(ReaderHandle, u8* type, uint32_t* tagNo, u8* status, u8* a,
                           u8* b) override {
        ++reportCalls;
        {
            std::lock_guard lock(mutex);
            if (!queue.empty()) {
                *type = 0;
                *tagNo = queue.front();
                *status = 0;
                *a = 0;
                *b = 0;
                queue.pop_front();
                return 1;
            }
        }
        std::this_thread::sleep_for(1ms);
        return 0;
    }
};

// ---- the child process of exitWhileReadingEndsTheLoopFirst ------------------------------------

std::atomic<bool> g_tornDown{false};
std::atomic<int> g_childCalls{0};

// Constructed before main, so destroyed after every exit handler registered later (the page's
// among them). Its destructor gives a loop that is still running two seconds to show itself.
struct TeardownMarker {
    ~TeardownMarker() {
        g_tornDown = true;
        for (int i = 0; i < 200; ++i) {
            std::this_thread::sleep_for(10ms);
        }
    }
} g_marker;

class ChildLibrary : public QueueLibrary {
public:
    int yRevIDMsgDecExpand(ReaderHandle h, u8* type, uint32_t* tagNo, u8* status, u8* a,
                           u8* b) override {
        if (g_tornDown.load()) {
            std::fputs("the read loop called the library during the exit's teardown\n", stderr);
            std::_Exit(3);
        }
        ++g_childCalls;
        return QueueLibrary::yRevIDMsgDecExpand(h, type, tagNo, status, a, b);
    }
};

int exitWhileReadingChild(int argc, char** argv) {
    // Nothing here is destroyed: the process ends in exit() with all of it still in use, as when
    // the display goes away.
    auto* app = new QApplication(argc, argv);
    Q_UNUSED(app);
    WindowMessenger::init();
    Settings::setValues(orvel::test::readingSettings());
    ReaderLibrary::setInstance(new ChildLibrary);
    ReaderConnection::instance().setHandle(kHandle);
    auto* page = new CShowFun;
    page->refreshControls();
    page->startPassiveReading();
    if (!QTest::qWaitFor([] { return g_childCalls.load() >= 5; }, kWaitMs)) {
        std::fputs("the read loop did not start\n", stderr);
        return 4;
    }
    std::fputs("reading\n", stdout);
    std::fflush(stdout);
    std::exit(0);
}

}  // namespace

class ReadingLoopLinkTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { WindowMessenger::init(); }
    void cleanupTestCase() { WindowMessenger::shutdown(); }

    // Reports queued in the library when a heartbeat fails are filed before the reconnection
    // (which closes the handle) runs; here the reconnection is refused and the loop ends.
    void reportsReceivedBeforeALostHeartbeatAreTaken() {
        Settings::Values v = orvel::test::readingSettings();
        v.sendHeart = 1;
        v.heartInterval = 1000;
        Settings::setValues(v);
        orvel::test::FakePrompts prompts;
        orvel::test::FakeClock clock(1000);
        QueueLibrary lib;
        ReaderLibrary::setInstance(&lib);
        ReaderConnection::instance().setHandle(kHandle);
        OperationLog::instance().clear();
        {
            CShowFun page;
            page.refreshControls();
            page.startPassiveReading();
            {
                std::lock_guard lock(lib.mutex);
                lib.queue.push_back(1);
            }
            QVERIFY2(QTest::qWaitFor([&] { return tableTotal(page) == 1; }, kWaitMs),
                     "waited for the first report to be filed");
            {
                // Between two report calls: 50 reports arrive, the heartbeat falls due and fails.
                std::lock_guard lock(lib.mutex);
                for (uint32_t tag = 100; tag < 150; ++tag) {
                    lib.queue.push_back(tag);
                }
                lib.failHeartbeats = true;
                clock.advance(5000);
            }
            QVERIFY2(QTest::qWaitFor([&] { return page.getState() == CThread::Idle; }, kWaitMs),
                     "waited for the loop to end after the refused reconnection");
            QCOMPARE(tableTotal(page), 51);
            {
                std::lock_guard lock(lib.mutex);
                QVERIFY(lib.queue.empty());
            }
            QVERIFY(logTexts().contains(QStringLiteral("异常断开,自动重连")));
            QVERIFY(logTexts().contains(QStringLiteral("用户取消重连")));
        }
        ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
        ReaderConnection::instance().setBusy(0);
        ReaderLibrary::setInstance(nullptr);
    }

    // A block that the disk cannot take (the file opened): the box says the write failed, not
    // that the file could not be opened, and the file is as it was.
    void recordWriteFailureSaysTheWriteFailed() {
        orvel::test::ScopedTempDir dir;
        ReaderConnection::instance().setProgramFolder(QString::fromStdString(dir.str()));
        const QString records = ReaderConnection::instance().recordFilePath();
        const QByteArray earlier("earlier\r\n\r\n");
        {
            QFile f(records);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(earlier), qint64(earlier.size()));
        }
        orvel::test::FakePrompts prompts;
        {
            CShowFun page;
            for (uint32_t tag = 1; tag <= 20; ++tag) {
                TagReport r;
                r.tagNumber = tag;
                page.tables().fileReport(r);
            }
            rlimit saved{};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = saved;
            small.rlim_cur = static_cast<rlim_t>(earlier.size() + 10);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            page.writeRecordFile();
            page.finishRecordWrite();
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
            QCOMPARE(prompts.messages(),
                     QStringList{QStringLiteral("写入读卡记录保存文件操作失败")});
            QCOMPARE(orvel::test::recordSum(page), qint64(20));  // the counts wait
        }
        QFile f(records);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), earlier);
        ReaderConnection::instance().setProgramFolder(QString());
    }

    // exit() while the loop reads: the loop has ended before static objects are destroyed.
    void exitWhileReadingEndsTheLoopFirst() {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        // The child ends in exit() with everything still allocated on purpose.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY2(child.waitForFinished(60000), "waited for the child to exit");
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(out.contains("reading"), err.constData());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, err.constData());
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        return exitWhileReadingChild(argc, argv);
    }
    QApplication app(argc, argv);
    ReadingLoopLinkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "reading_loop_link_test.moc"
