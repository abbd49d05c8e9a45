// The operation lock: one process-wide auto-reset event, free at start, that makes reader traffic
// outside the read loop mutually exclusive. A wait lasts at most 5000 ms; on the window thread it
// runs on a helper thread with input held, so the window keeps painting and serving messages.
#pragma once

#include "foundation/Event.h"

class OperationLock {
public:
    static constexpr int kWaitMs = 5000;

    static OperationLock& instance();

    // Waits up to 5000 ms; on time-out logs "其他操作尚未完成,请稍候再试" as a normal line and
    // gives false.
    bool acquire();
    // Waits up to timeoutMs without logging.
    bool tryAcquire(int timeoutMs);
    // Frees the lock (sets the event); also after a failed operation.
    void release();

    // Holds the lock for a scope when acquire() succeeded.
    class Guard {
    public:
        Guard() : m_held(OperationLock::instance().acquire()) {}
        ~Guard() {
            if (m_held) {
                OperationLock::instance().release();
            }
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        bool held() const { return m_held; }
        explicit operator bool() const { return m_held; }

    private:
        bool m_held;
    };

private:
    OperationLock();
    Event m_event;
};
