#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/Event.h"

TEST(CoreEvent, AutoResetIsConsumedByOneWait) {
    Event e(Event::Reset::Auto);
    EXPECT_FALSE(e.wait(0));
    e.set();
    EXPECT_TRUE(e.isSet());
    EXPECT_TRUE(e.wait(0));
    EXPECT_FALSE(e.isSet());
    EXPECT_FALSE(e.wait(0));
}

TEST(CoreEvent, ManualResetStaysUntilReset) {
    Event e(Event::Reset::Manual);
    e.set();
    EXPECT_TRUE(e.wait(0));
    EXPECT_TRUE(e.wait(10));
    EXPECT_TRUE(e.isSet());
    e.reset();
    EXPECT_FALSE(e.wait(0));
}

TEST(CoreEvent, InitiallySet) {
    Event e(Event::Reset::Auto, true);
    EXPECT_TRUE(e.wait(0));
    EXPECT_FALSE(e.wait(0));
}

TEST(CoreEvent, TimesOutWithoutSignal) {
    Event e;
    EXPECT_FALSE(e.wait(20));
}

TEST(CoreEvent, AutoResetWakesExactlyOneOfSeveralWaiters) {
    Event e(Event::Reset::Auto);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (e.wait(10000)) {  // bounded: a lost wake-up fails, it does not hang
                ++woken;
            }
        });
    }
    // A set is not counted: each one releases one waiter, so the next comes only after it woke.
    const auto waitWoken = [&](int n) {
        for (int i = 0; i < 5000 && woken.load() < n; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return woken.load();
    };
    for (int n = 1; n <= 3; ++n) {
        e.set();
        EXPECT_EQ(waitWoken(n), n);
        EXPECT_FALSE(e.isSet());  // consumed by the one it woke
    }
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(woken.load(), 3);
    EXPECT_FALSE(e.isSet());
}

TEST(CoreEvent, ManualResetReleasesEveryWaiter) {
    Event e(Event::Reset::Manual);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (e.wait(10000)) {  // bounded: a lost wake-up fails, it does not hang
                ++woken;
            }
        });
    }
    e.set();
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(woken.load(), 3);
}
