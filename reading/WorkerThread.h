// A worker thread for one job: the body given to start() runs once on its own thread. The object
// waits for a running body when it goes (serving window messages on the window thread), so a body
// may send to the window thread until it ends.
#pragma once

#include <functional>

#include "foundation/CThread.h"

class WorkerThread : public CThread {
public:
    WorkerThread() = default;
    ~WorkerThread() override { stopAndWait(-1); }

    // Starts body on a new thread; false when no thread could be made. Only while idle.
    bool start(std::function<void()> body) {
        if (getState() != Idle) {
            return false;
        }
        m_body = std::move(body);
        return CThread::start(1) == 0;
    }
    bool running() const { return getState() != Idle; }

protected:
    void run() override {
        if (m_body) {
            m_body();
        }
    }

private:
    std::function<void()> m_body;
};
