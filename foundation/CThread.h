// The worker-thread base of a page: one thread body (run), a cooperative stop through a
// manual-reset stop event, and the state 0 idle, 2 running, 4 stop requested.
#pragma once

#include <cstdint>
#include <memory>

class CThread {
public:
    enum State : int32_t { Idle = 0, Running = 2, StopRequested = 4 };

    CThread();
    // Asks a running body to stop and waits for it (serving window messages), so the object never
    // goes away under its thread. A derived class whose run() uses its own members calls
    // stopAndWait() in its own destructor.
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // State 0, stop event reset, then count threads each running the body; -1 (state 0) when a
    // thread cannot be created, else state 2 and 0.
    int start(int count = 1);
    int32_t getState() const;
    // In state 1 or 2: state 4, then with signalOnly the stop event is set, otherwise the exit
    // request and code are stored; 0. In any other state -1 and nothing changes.
    int requestStop(bool signalOnly = true, uint32_t exitCode = 1);
    // The stop event is still set after the body returned, until the next start.
    bool stopEventSet() const;
    // Requests a stop if running and waits for every body to return (serving window messages on
    // the window thread); true when none runs any more.
    bool stopAndWait(int timeoutMs = -1);

protected:
    // From the body only: true when a stop is requested. With a stored exit request the body ends
    // at once (its stack unwinds and the thread procedure finishes).
    bool shouldStop();
    // The exit code stored by requestStop(false, code).
    uint32_t exitCode() const;
    virtual void run() = 0;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
