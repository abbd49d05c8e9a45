#include "foundation/Clock.h"

#include <time.h>

#include <atomic>
#include <chrono>

namespace {

class SystemClock : public Clock {
public:
    uint32_t tickCount() const override {
        // The coarse monotonic clock: a tick count's resolution of a few milliseconds for a few
        // nanoseconds a read, where the precise clock takes tens; the read loops ask for it once
        // a report, millions of times a second.
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
        return static_cast<uint32_t>(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
    }
    QDateTime localTime() const override { return QDateTime::currentDateTime(); }
};

// Never destroyed: a worker may still read the clock while the process exits.
SystemClock& systemClock() {
    static SystemClock* c = new SystemClock;
    return *c;
}

std::atomic<Clock*> g_clock{nullptr};

}  // namespace

Clock& Clock::instance() {
    Clock* c = g_clock.load();
    return c ? *c : systemClock();
}

void Clock::setInstance(Clock* c) {
    g_clock.store(c);
}
