#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <thread>

#include "foundation/OperationLog.h"
#include "foundation/WindowMessenger.h"

namespace {

// No init in this program: the application object's thread serves as the window thread, so a
// worker's call still runs there and never on the worker.
TEST(CoreWindowMessengerAuto, ApplicationThreadIsTheWindowThreadWithoutInit) {
    int argc = 1;
    char name[] = "core_window_messenger_auto_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    EXPECT_TRUE(WindowMessenger::onWindowThread());
    QThread* ranOn = nullptr;
    std::atomic<bool> done{false};
    OperationLog log;
    std::thread worker([&] {
        EXPECT_FALSE(WindowMessenger::onWindowThread());
        WindowMessenger::send([&] { ranOn = QThread::currentThread(); });
        log.appendLog("from the worker");
        done = true;
    });
    for (int i = 0; i < 10000 && (!done.load() || log.rowCount() == 0); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool served = done.load();
    if (!served) {
        WindowMessenger::shutdown();  // releases a worker still waiting in its send
    }
    worker.join();
    ASSERT_TRUE(served) << "waited 10 s for the worker's send to be served";
    EXPECT_EQ(ranOn, app.thread());
    ASSERT_EQ(log.rowCount(), 1);
    EXPECT_EQ(log.row(0).text, "from the worker");
}

}  // namespace
