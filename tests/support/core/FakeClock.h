// A clock that moves only when told. Installs itself for its lifetime.
#pragma once

#include <QDateTime>
#include <atomic>
#include <mutex>

#include "foundation/Clock.h"

namespace orvel::test {

class FakeClock : public Clock {
public:
    explicit FakeClock(uint32_t tick = 0,
                       QDateTime time = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))
        : m_tick(tick), m_time(std::move(time)) {
        Clock::setInstance(this);
    }
    ~FakeClock() override { Clock::setInstance(nullptr); }

    uint32_t tickCount() const override { return m_tick.load(); }
    QDateTime localTime() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_time;
    }

    void setTick(uint32_t tick) { m_tick.store(tick); }
    // Moves the tick count (wrapping like the real one) and the local time.
    void advance(uint32_t ms) {
        m_tick.fetch_add(ms);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_time = m_time.addMSecs(ms);
    }
    void setTime(const QDateTime& time) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_time = time;
    }

private:
    std::atomic<uint32_t> m_tick;
    mutable std::mutex m_mutex;
    QDateTime m_time;
};

}  // namespace orvel::test
