// A small event on a mutex and a condition variable. Auto-reset: a successful wait consumes the
// signal, waking one waiter. Manual-reset: stays signalled until reset, waking every waiter.
#pragma once

#include <condition_variable>
#include <mutex>

class Event {
public:
    enum class Reset { Auto, Manual };

    explicit Event(Reset reset = Reset::Auto, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    // Waits for the signal at most timeoutMs (negative: without limit); true when signalled.
    // A zero timeout only tests (and, auto-reset, consumes).
    bool wait(int timeoutMs);
    // Tests without waiting and without consuming.
    bool isSet() const;
    bool manualReset() const { return m_reset == Reset::Manual; }

private:
    const Reset m_reset;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled;
};
