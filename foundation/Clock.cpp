/*
 * Hands out the installed clock through an atomic pointer, or the system clock while that pointer
 * is null.
 */
#include "foundation/Clock.h"

#include <atomic>
#include <chrono>

namespace {

class SystemClock : public Clock {
public:
    uint32_t tickCount() const override {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        // Keeps the low 32 bits, so the count returns to 0 after 4294967295 ms, about 49.7 days.
        // Unsigned 32-bit subtraction still gives the right interval across one wrap.
        return static_cast<uint32_t>(ms.count());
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
