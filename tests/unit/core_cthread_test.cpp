/*
 * Runs small thread bodies through the life cycle of CThread: idle, running, stop requested and
 * idle again. A body signals an event once it has started, and the test waits for that before it
 * looks at the state or asks for a stop. The atomics record what the body saw and are checked
 * afterwards. Waits and loops are bounded, so a broken stop shows up as a failure instead of a
 * hang.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/CThread.h"
#include "foundation/Event.h"

namespace {

// A body that loops until asked to stop, or returns at once when oneShot.
class Worker : public CThread {
public:
    explicit Worker(bool oneShot = false) : m_oneShot(oneShot) {}
    // Must happen in this destructor: run() uses members of this class, which are gone by the time
    // the base destructor runs.
    ~Worker() override { stopAndWait(); }

    // Manual reset keeps this set after a wait, so a test that starts the worker twice resets it
    // in between. The auto-reset event below is consumed by its wait and needs no reset.
    Event started{Event::Reset::Manual};
    Event finished{Event::Reset::Auto};
    std::atomic<int> runs{0};
    std::atomic<bool> sawStop{false};
    std::atomic<bool> firstCheck{true};
    std::atomic<bool> reachedAfterExit{false};
    using CThread::exitCode;

protected:
    void run() override {
        ++runs;
        // Stored before the event is set, so a test that has waited for the event reads the value
        // of this run.
        firstCheck = shouldStop();
        started.set();
        if (!m_oneShot) {
            for (int i = 0; i < 100000 && !shouldStop(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            sawStop = stopEventSet();
            // Reached only if shouldStop returns to the loop; an exit request ends the thread
            // inside that call and leaves this false.
            reachedAfterExit = true;
        }
        finished.set();
    }

private:
    bool m_oneShot;
};

TEST(CoreCThread, IdleObjectRefusesStop) {
    Worker w;
    EXPECT_EQ(w.getState(), CThread::Idle);
    EXPECT_EQ(w.requestStop(true, 1), -1);
    EXPECT_FALSE(w.stopEventSet());
    EXPECT_EQ(w.getState(), CThread::Idle);
}

TEST(CoreCThread, StartRunStopAndIdleAgain) {
    Worker w;
    ASSERT_EQ(w.start(1), 0);
    ASSERT_TRUE(w.started.wait(10000));
    EXPECT_FALSE(w.firstCheck.load());  // no stop right after start
    EXPECT_EQ(w.getState(), CThread::Running);

    EXPECT_EQ(w.requestStop(true, 1), 0);
    EXPECT_EQ(w.getState(), CThread::StopRequested);
    // The refused second request does not disturb the first: the stop event is still set and the
    // body still ends.
    EXPECT_EQ(w.requestStop(true, 1), -1);  // already stopping
    EXPECT_TRUE(w.stopEventSet());

    ASSERT_TRUE(w.stopAndWait(10000));
    EXPECT_TRUE(w.sawStop.load());
    EXPECT_EQ(w.getState(), CThread::Idle);
    EXPECT_TRUE(w.stopEventSet());  // stays set until the next start

    // A new start clears the stop event.
    w.started.reset();
    ASSERT_EQ(w.start(1), 0);
    ASSERT_TRUE(w.started.wait(10000));
    EXPECT_FALSE(w.firstCheck.load());
    EXPECT_FALSE(w.stopEventSet());
    EXPECT_EQ(w.runs.load(), 2);
}

TEST(CoreCThread, BodyReturningByItselfLeavesIdleAndCanRestart) {
    Worker w(true);
    ASSERT_EQ(w.start(1), 0);
    ASSERT_TRUE(w.finished.wait(10000));
    // The event is set while run() is still on its way out, so this wait is needed before the
    // state can be relied on to be Idle.
    ASSERT_TRUE(w.stopAndWait(10000));
    EXPECT_EQ(w.getState(), CThread::Idle);
    EXPECT_EQ(w.requestStop(true, 1), -1);
    ASSERT_EQ(w.start(1), 0);
    ASSERT_TRUE(w.finished.wait(10000));
    ASSERT_TRUE(w.stopAndWait(10000));
    EXPECT_EQ(w.runs.load(), 2);
}

TEST(CoreCThread, ExitRequestEndsTheBodyAtOnce) {
    Worker w;
    ASSERT_EQ(w.start(1), 0);
    ASSERT_TRUE(w.started.wait(10000));
    // With false as the first argument the stop event is not used; the 7 comes back as the
    // thread's exit code.
    EXPECT_EQ(w.requestStop(false, 7), 0);
    ASSERT_TRUE(w.stopAndWait(10000));
    EXPECT_FALSE(w.reachedAfterExit.load());  // ended inside shouldStop
    EXPECT_FALSE(w.stopEventSet());
    EXPECT_EQ(w.exitCode(), 7u);
    EXPECT_EQ(w.getState(), CThread::Idle);
}

// The body only touches state outside the object, so the check below reads nothing freed.
class Outside : public CThread {
public:
    Outside(Event* started, std::atomic<bool>* ended) : m_started(started), m_ended(ended) {}
    ~Outside() override { stopAndWait(); }

protected:
    void run() override {
        m_started->set();
        for (int i = 0; i < 100000 && !shouldStop(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_ended->store(true);
    }

private:
    Event* m_started;
    std::atomic<bool>* m_ended;
};

TEST(CoreCThread, DestructionStopsAndWaitsForARunningBody) {
    Event started(Event::Reset::Manual);
    std::atomic<bool> ended{false};
    {
        Outside w(&started, &ended);
        ASSERT_EQ(w.start(1), 0);
        ASSERT_TRUE(started.wait(10000));
        EXPECT_FALSE(ended.load());
    }
    // True only if the destructor waited: the body stores it as its last step, after leaving the
    // loop.
    EXPECT_TRUE(ended.load());
}

}  // namespace
