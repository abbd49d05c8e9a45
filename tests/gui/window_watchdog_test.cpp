// The window-thread watchdog itself: it catches a handler that sleeps or waits on the window
// thread (also polling, on a busy CPU), names the handler, and counts neither a helper-thread
// call with input held, nor idle time, nor the test's own code, nor the time work on the window
// thread waits for a CPU, also after a moment asleep.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "connection/RunAside.h"
#include "foundation/Event.h"
#include "foundation/WindowMessenger.h"
#include "gui/WindowWatchdog.h"

using orvel::test::WindowWatchdog;

namespace {

using namespace std::chrono_literals;

// A button whose click runs work, clicked as the operator does.
struct Button {
    QPushButton button;
    explicit Button(const std::function<void()>& work) {
        button.setObjectName(QStringLiteral("workButton"));
        button.resize(80, 30);
        QObject::connect(&button, &QPushButton::clicked, work);
        button.show();
    }
    void click() { QTest::mouseClick(&button, Qt::LeftButton); }
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The first CPU this thread may run on.
int firstAllowedCpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return -1;
    }
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            return cpu;
        }
    }
    return -1;
}

bool pinTo(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

// What the handler of a shared-CPU case does.
enum class Work { Computes, Polls, NapsThenYields };

}  // namespace

class WindowWatchdogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        WindowMessenger::init();
        QVERIFY(WindowWatchdog::installed());
        qInfo("run-queue wait %s", WindowWatchdog::runQueueWaitKnown() ? "taken away" : "unknown");
    }

    // Sleeping and waiting on an event inside a handler are blocks, and the report names the
    // handler.
    void blockingInAHandlerIsCaught_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("sleep") << 0;
        QTest::newRow("wait serving sent calls") << 1;
    }
    void blockingInAHandlerIsCaught() {
        QFETCH(int, kind);
        Event never;
        Button b([&] {
            if (kind == 0) {
                std::this_thread::sleep_for(150ms);
            } else {
                WindowMessenger::waitServing(never, 300);
            }
        });
        WindowWatchdog::Scenario scenario(QStringLiteral("blocking handler: ") +
                                          QString::fromLatin1(QTest::currentDataTag()));
        b.click();
        const WindowWatchdog::Worst worst = scenario.finish();
        // A sleep is counted whole; the polling wait wakes every 2 ms and, under load, waits for
        // a CPU each time: only part of that may be taken away.
        QVERIFY2(worst.blockedMs >= (kind == 0 ? 149.0 : 200.0), qPrintable(scenario.report()));
        QVERIFY2(worst.where.contains(QStringLiteral("QPushButton workButton MouseButtonRelease")),
                 qPrintable(worst.where));
        QVERIFY(!scenario.withinLimit());
    }

    // The same wait on a helper thread with input held ends the stretch: the nested loop
    // delivers events and waits for them.
    void helperThreadCallIsNotABlock() {
        bool done = false;
        Button b([&] {
            done = orvel::runAside([] {
                std::this_thread::sleep_for(300ms);
                return true;
            });
        });
        WindowWatchdog::Scenario scenario(QStringLiteral("helper-thread call"));
        QElapsedTimer clicked;
        clicked.start();
        b.click();
        const qint64 clickMs = clicked.elapsed();
        QVERIFY(done);
        QVERIFY2(clickMs >= 299, "the click did not wait for its call");
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
    }

    // Waiting for events, and the test's own code between events, are no handler's.
    void idleAndTestCodeAreNotBlocks() {
        WindowWatchdog::Scenario scenario(QStringLiteral("idle and test code"));
        QTest::qWait(200);
        std::this_thread::sleep_for(150ms);
        QTest::qWait(50);
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
    }

    // On a CPU shared with three busy threads, a handler that computes 40 ms takes far longer
    // by the clock; the watchdog counts its own 40 ms, not the wait for the CPU. A wait that
    // polls every 2 ms there is still a block. A handler that sleeps a moment (as on a lock
    // another thread holds) and then mostly waits for the CPU (it yields it to the busy threads
    // for 150 ms) was held up by the load, not by its sleep.
    void sharedCpu_data() {
        QTest::addColumn<int>("work");
        QTest::newRow("40 ms of work") << int(Work::Computes);
        QTest::newRow("300 ms polling wait") << int(Work::Polls);
        QTest::newRow("a moment asleep, then yielding the CPU") << int(Work::NapsThenYields);
    }
    void sharedCpu() {
        QFETCH(int, work);
        const Work kind = static_cast<Work>(work);
        if (!WindowWatchdog::runQueueWaitKnown()) {
            QSKIP("no run-queue figures on this system");
        }
        const int cpu = firstAllowedCpu();
        QVERIFY(cpu >= 0);
        cpu_set_t before;
        QCOMPARE(sched_getaffinity(0, sizeof before, &before), 0);
        std::atomic<bool> stop{false};
        std::atomic<int> pinned{0};
        std::vector<std::thread> busy;
        for (int i = 0; i < 3; ++i) {
            busy.emplace_back([&] {
                pinned += pinTo(cpu) ? 1 : 0;
                while (!stop.load(std::memory_order_relaxed)) {
                }
            });
        }
        const bool selfPinned = pinTo(cpu);
        // Spinning threads share the CPU once all three run there.
        for (int i = 0; i < 500 && pinned.load() < 3; ++i) {
            std::this_thread::sleep_for(2ms);
        }
        Event never;
        double yieldingCpuMs = 0;
        Button b([&] {
            if (kind == Work::Computes) {
                const double from = threadCpuMs();
                while (threadCpuMs() - from < 40.0) {
                }
            } else if (kind == Work::Polls) {
                WindowMessenger::waitServing(never, 300);
            } else {
                std::this_thread::sleep_for(200us);
                const double from = threadCpuMs();
                QElapsedTimer yielding;
                yielding.start();
                while (yielding.elapsed() < 150 && threadCpuMs() - from < 20.0) {
                    sched_yield();
                }
                yieldingCpuMs = threadCpuMs() - from;
            }
        });
        WindowWatchdog::Scenario scenario(QStringLiteral("handler on a shared CPU: ") +
                                          QString::fromLatin1(QTest::currentDataTag()));
        b.click();
        const WindowWatchdog::Worst worst = scenario.finish();
        stop = true;
        for (std::thread& t : busy) {
            t.join();
        }
        sched_setaffinity(0, sizeof before, &before);
        QVERIFY(selfPinned);
        QCOMPARE(pinned.load(), 3);
        if (kind == Work::Computes) {
            QVERIFY2(worst.blockedMs >= 39.0, qPrintable(scenario.report()));
            QVERIFY2(worst.blockedMs <= WindowWatchdog::kLimitMs, qPrintable(scenario.report()));
            QVERIFY2(worst.wallMs - worst.blockedMs >= 20.0, qPrintable(scenario.report()));
        } else if (kind == Work::Polls) {
            QVERIFY2(worst.blockedMs > WindowWatchdog::kLimitMs, qPrintable(scenario.report()));
        } else {
            // The busy threads had the CPU: the handler's 150 ms went by with little of its own.
            QVERIFY2(yieldingCpuMs < 20.0, qPrintable(QString::number(yieldingCpuMs)));
            QVERIFY2(worst.wallMs >= 150.0, qPrintable(scenario.report()));
            QVERIFY2(worst.blockedMs <= WindowWatchdog::kLimitMs, qPrintable(scenario.report()));
        }
    }
};

ORVEL_WATCHDOG_TEST_MAIN(WindowWatchdogTest)
#include "window_watchdog_test.moc"
