/*
 * After construction m_signalled is read and written only under m_mutex, and waiters test it as
 * their condition, so a set() that comes before the wait is not lost and a spurious wake-up does
 * not end it.
 */
#include "foundation/Event.h"

#include <chrono>

Event::Event(Reset reset, bool initiallySet) : m_reset(reset), m_signalled(initiallySet) {}

void Event::set() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    if (m_reset == Reset::Manual) {
        m_cv.notify_all();
    } else {
        m_cv.notify_one();
    }
}

void Event::reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
}

bool Event::wait(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto ready = [this] { return m_signalled; };
    if (timeoutMs < 0) {
        m_cv.wait(lock, ready);
    } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return false;
    }
    // Still under the lock, so one auto-reset signal lets only one waiter through.
    if (m_reset == Reset::Auto) {
        m_signalled = false;
    }
    return true;
}

bool Event::isSet() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signalled;
}
