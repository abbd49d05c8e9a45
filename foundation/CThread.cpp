#include "foundation/CThread.h"

#include <mutex>
#include <system_error>
#include <thread>

#include "foundation/Event.h"
#include "foundation/WindowMessenger.h"

namespace {

// Thrown by shouldStop() to end a body at once on an exit request; caught by the thread procedure.
struct ThreadExit {};

}  // namespace

// Kept alive by every thread it runs, so a thread finishing never touches freed memory.
struct CThread::Shared {
    std::atomic<int32_t> state{Idle};
    std::mutex mutex;  // exit request and code
    bool exitRequest = false;
    uint32_t exitCode = 0;
    Event stopEvent{Event::Reset::Manual};
    std::mutex liveMutex;
    int live = 0;
    Event idle{Event::Reset::Manual, true};  // set while no body runs
};

CThread::CThread() : m_shared(std::make_shared<Shared>()) {}

CThread::~CThread() {
    stopAndWait(-1);
}

int CThread::start(int count) {
    Shared& s = *m_shared;
    s.state.store(Idle);
    s.stopEvent.reset();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.exitRequest = false;
        s.exitCode = 0;
    }
    // Running before the first thread exists, so a body that returns at once still ends idle.
    s.state.store(Running);
    for (int i = 0; i < count; ++i) {
        {
            std::lock_guard<std::mutex> lock(s.liveMutex);
            ++s.live;
            s.idle.reset();
        }
        try {
            std::thread([this, shared = m_shared] {
                try {
                    run();
                } catch (const ThreadExit&) {
                }
                std::lock_guard<std::mutex> lock(shared->liveMutex);
                if (--shared->live == 0) {
                    shared->state.store(Idle);
                    shared->idle.set();
                }
            }).detach();
        } catch (const std::system_error&) {
            std::lock_guard<std::mutex> lock(s.liveMutex);
            if (--s.live == 0) {
                s.idle.set();
            }
            s.state.store(Idle);
            return -1;
        }
    }
    return 0;
}

int32_t CThread::getState() const {
    return m_shared->state.load();
}

int CThread::requestStop(bool signalOnly, uint32_t exitCode) {
    Shared& s = *m_shared;
    int32_t current = s.state.load();
    do {
        if (current != 1 && current != Running) {
            return -1;
        }
    } while (!s.state.compare_exchange_weak(current, StopRequested));
    if (signalOnly) {
        s.stopEvent.set();
        return 0;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    s.exitRequest = true;
    s.exitCode = exitCode;
    return 0;
}

bool CThread::stopEventSet() const {
    return m_shared->stopEvent.isSet();
}

bool CThread::shouldStop() {
    Shared& s = *m_shared;
    bool exit = false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        exit = s.exitRequest;
    }
    if (exit) {
        throw ThreadExit{};
    }
    return s.stopEvent.isSet();
}

uint32_t CThread::exitCode() const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->exitCode;
}

bool CThread::stopAndWait(int timeoutMs) {
    requestStop(true, 1);
    return WindowMessenger::waitServing(m_shared->idle, timeoutMs);
}
