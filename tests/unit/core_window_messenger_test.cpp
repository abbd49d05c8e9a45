/*
 * Checks how calls are handed from worker threads to the window thread. A send waits until its
 * call has run, a post just queues it, and both are served when the window thread runs its event
 * loop or waits through waitServing. The fixture makes the test's own thread the window thread
 * with init and undoes this with shutdown, so each test must keep serving calls while a worker may
 * be blocked in a send.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "foundation/Event.h"
#include "foundation/WindowMessenger.h"

namespace {

class CoreWindowMessenger : public ::testing::Test {
protected:
    // Qt allows one application object per process and keeps references to argc and argv, so all
    // of these are static and outlive the tests.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "core_window_messenger_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    void SetUp() override { WindowMessenger::init(); }
    // Some tests have already called shutdown themselves, so a second call must do no harm.
    void TearDown() override { WindowMessenger::shutdown(); }

    // Runs the event loop until done is set (bounded).
    static bool pumpUntil(const std::atomic<bool>& done) {
        // Each round sleeps for 1 ms, so a lost call ends the wait after 10 s or a little more
        // instead of hanging the run.
        for (int i = 0; i < 10000 && !done.load(); ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done.load();
    }
};

TEST_F(CoreWindowMessenger, SendFromWorkerRunsOnWindowThreadAndWaits) {
    QThread* window = QThread::currentThread();
    QThread* ranOn = nullptr;
    std::atomic<bool> returned{false};
    int value = 0;
    std::thread worker([&] {
        EXPECT_FALSE(WindowMessenger::onWindowThread());
        WindowMessenger::send([&] {
            ranOn = QThread::currentThread();
            value = 42;
        });
        // The call has run by the time send returns.
        EXPECT_EQ(value, 42);
        returned = true;
    });
    ASSERT_TRUE(pumpUntil(returned));
    worker.join();
    EXPECT_EQ(ranOn, window);
}

// No loop is running here; a send that queued its call and waited would never return.
TEST_F(CoreWindowMessenger, SendOnWindowThreadRunsDirectly) {
    EXPECT_TRUE(WindowMessenger::onWindowThread());
    bool ran = false;
    WindowMessenger::send([&] { ran = true; });
    EXPECT_TRUE(ran);
}

// The vector needs no lock because the window thread does all the appending. The send returns
// after its own call, and the posts were queued before it, so finished also means that 1 and 2
// have run.
TEST_F(CoreWindowMessenger, PostQueuesInOrderWithSends) {
    std::vector<int> order;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        WindowMessenger::post([&] { order.push_back(1); });
        WindowMessenger::post([&] { order.push_back(2); });
        WindowMessenger::send([&] { order.push_back(3); });
        finished = true;
    });
    ASSERT_TRUE(pumpUntil(finished));
    worker.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(CoreWindowMessenger, PostFromWindowThreadRunsOnlyFromTheLoop) {
    bool ran = false;
    WindowMessenger::post([&] { ran = true; });
    // Even on its own thread a post must not run inside the caller.
    EXPECT_FALSE(ran);
    WindowMessenger::processPending();
    EXPECT_TRUE(ran);
}

// The worker sends to the window thread before it signals what the window thread waits for: a
// plain wait would dead-lock, waitServing runs the sent call.
TEST_F(CoreWindowMessenger, WaitServingRunsSentCallsWhileWaiting) {
    Event finished(Event::Reset::Auto);
    bool servedOnWindow = false;
    QThread* window = QThread::currentThread();
    std::thread worker([&] {
        WindowMessenger::send([&] { servedOnWindow = QThread::currentThread() == window; });
        finished.set();
    });
    // The event is set after the send returns, so this wait has to run the worker's call before it
    // can succeed.
    const bool served = WindowMessenger::waitServing(finished, 10000);
    if (!served) {
        WindowMessenger::shutdown();  // releases a worker still waiting in its send
    }
    worker.join();
    EXPECT_TRUE(served) << "waited 10 s for the worker's send and signal";
    EXPECT_TRUE(servedOnWindow);
    // The event resets automatically, so the successful wait has already used up the signal.
    EXPECT_FALSE(finished.isSet());  // consumed
}

TEST_F(CoreWindowMessenger, WaitServingTimesOut) {
    Event never;
    EXPECT_FALSE(WindowMessenger::waitServing(never, 30));
}

// Nothing serves a queue while the test is blocked in join, so a send that still waited for the
// window thread would hang here.
TEST_F(CoreWindowMessenger, WithoutInitCallsRunAtOnce) {
    WindowMessenger::shutdown();
    bool posted = false;
    bool sent = false;
    std::thread worker([&] {
        WindowMessenger::post([&] { posted = true; });
        WindowMessenger::send([&] { sent = true; });
    });
    worker.join();
    EXPECT_TRUE(posted);
    EXPECT_TRUE(sent);
}

}  // namespace
