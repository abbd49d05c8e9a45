#include "foundation/WindowMessenger.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "foundation/Event.h"

namespace {

struct Call {
    std::function<void()> fn;
    std::shared_ptr<Event> done;  // set for sent calls
};

struct Messenger {
    std::mutex mutex;
    std::condition_variable queued;
    std::deque<Call> calls;
    QThread* windowThread = nullptr;
    QObject* receiver = nullptr;  // lives on the window thread; target of the wake-ups
    bool shutDown = false;        // after shutdown calls run at once until the next init
};

Messenger& messenger() {
    static Messenger* m = new Messenger;  // never destroyed: workers may still post at exit
    return *m;
}

// Without an explicit init the application object's thread is the window thread, so a call from
// a worker never runs on the worker by accident. Called with the mutex held.
void ensureWindowThread(Messenger& m) {
    if (m.windowThread || m.shutDown) {
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    m.windowThread = app->thread();
    m.receiver = new QObject;
    m.receiver->moveToThread(m.windowThread);
}

bool takeCall(Call* call) {
    Messenger& m = messenger();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.calls.empty()) {
        return false;
    }
    *call = std::move(m.calls.front());
    m.calls.pop_front();
    return true;
}

void runPending() {
    Call call;
    while (takeCall(&call)) {
        call.fn();
        if (call.done) {
            call.done->set();
        }
    }
}

// Queues a call and has the window thread's event loop run the queue.
void enqueue(Call call) {
    Messenger& m = messenger();
    QObject* receiver = nullptr;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        ensureWindowThread(m);
        m.calls.push_back(std::move(call));
        receiver = m.receiver;
    }
    m.queued.notify_all();
    if (receiver) {
        QMetaObject::invokeMethod(
            receiver, [] { runPending(); }, Qt::QueuedConnection);
    }
}

}  // namespace

namespace WindowMessenger {

void init() {
    Messenger& m = messenger();
    std::lock_guard<std::mutex> lock(m.mutex);
    m.windowThread = QThread::currentThread();
    m.shutDown = false;
    delete m.receiver;
    m.receiver = new QObject;
}

void shutdown() {
    Messenger& m = messenger();
    std::deque<Call> dropped;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        m.windowThread = nullptr;
        m.shutDown = true;
        delete m.receiver;
        m.receiver = nullptr;
        dropped.swap(m.calls);
    }
    // A sender still waiting must not hang on a call that will never run.
    for (Call& call : dropped) {
        if (call.done) {
            call.done->set();
        }
    }
}

bool onWindowThread() {
    Messenger& m = messenger();
    std::lock_guard<std::mutex> lock(m.mutex);
    ensureWindowThread(m);
    return m.windowThread == QThread::currentThread();
}

static bool initialised() {
    Messenger& m = messenger();
    std::lock_guard<std::mutex> lock(m.mutex);
    ensureWindowThread(m);
    return m.windowThread != nullptr;
}

void send(std::function<void()> fn) {
    if (!initialised() || onWindowThread()) {
        fn();
        return;
    }
    auto done = std::make_shared<Event>(Event::Reset::Manual);
    enqueue(Call{std::move(fn), done});
    done->wait(-1);
}

void post(std::function<void()> fn) {
    if (!initialised()) {
        fn();
        return;
    }
    enqueue(Call{std::move(fn), nullptr});
}

bool waitServing(Event& e, int timeoutMs) {
    if (!onWindowThread()) {
        return e.wait(timeoutMs);
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    // The event does not wake this wait, so it is tested in short slices; a queued call wakes it
    // at once.
    constexpr auto kSlice = std::chrono::milliseconds(2);
    Messenger& m = messenger();
    for (;;) {
        runPending();
        if (e.wait(0)) {
            return true;
        }
        auto slice = kSlice;
        if (timeoutMs >= 0) {
            const auto now = Clock::now();
            if (now >= deadline) {
                return false;
            }
            slice = std::min(slice,
                             std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                                 std::chrono::milliseconds(1));
        }
        std::unique_lock<std::mutex> lock(m.mutex);
        m.queued.wait_for(lock, slice, [&m] { return !m.calls.empty(); });
    }
}

void processPending() {
    if (onWindowThread()) {
        runPending();
    }
}

}  // namespace WindowMessenger
