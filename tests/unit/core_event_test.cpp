#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/Event.h"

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
    Event done(Event::Reset::Manual);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (e.wait(-1)) {
                ++woken;
            }
        });
    }
    e.set();
    // Each extra set releases one more waiter; the count proves no set woke two.
    for (int i = 0; i < 200 && woken.load() < 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(woken.load(), 1);
    e.set();
    e.set();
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
            if (e.wait(-1)) {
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
