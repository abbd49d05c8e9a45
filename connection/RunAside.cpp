/*
 * Runs work on a helper thread while the caller turns a local event loop. The helper posts its
 * result to that loop, so the caller's thread alone touches result and done.
 */
#include "connection/RunAside.h"

#include <QEventLoop>
#include <QMetaObject>
#include <atomic>
#include <system_error>
#include <thread>

namespace {
// A count, because a handler run by one waiting loop may start another runAside.
std::atomic<int> g_active{0};
}  // namespace

namespace orvel {

bool runAside(const std::function<bool()>& work) {
    QEventLoop loop;
    bool result = false;
    bool done = false;
    std::thread worker;
    try {
        worker = std::thread([&] {
            const bool r = work();
            QMetaObject::invokeMethod(
                &loop,
                [&, r] {
                    result = r;
                    done = true;
                    loop.quit();
                },
                Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        return work();
    }
    ++g_active;
    // Only the posted call sets done, so a loop that ends early is entered again.
    while (!done) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    --g_active;
    worker.join();
    return result;
}

bool runAsideActive() {
    return g_active.load() > 0;
}

}  // namespace orvel
