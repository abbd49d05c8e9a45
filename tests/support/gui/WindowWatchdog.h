// A watchdog over the window thread for the GUI tests: how long the window thread stays inside
// the handling of one event without getting back to its event loop, worst case per scenario.
//
// What is measured. Every event the window thread delivers goes through the application's
// notify (WatchedApplication below); the event dispatcher says when it is about to wait for
// events and when it woke. A stretch is the time between two of these points while the window
// thread is inside a handler (notify depth 1 or more): the time one event's handler ran without
// delivering another event. A nested event loop (a helper-thread call with input held, a modal
// window) delivers events and waits in the dispatcher, so it ends stretches; a reader call, a
// sleep or a wait on an event inside a handler does not, and is measured whole. The test's own
// code between events (depth 0) and the dispatcher's idle waits are not handlers and are not
// counted.
//
// Why not a ping. A watcher thread that posts to the window thread and times the answer measures
// the scheduler as well: on a loaded two-core machine the window thread, woken by the ping, may
// wait tens of milliseconds for a CPU although nothing in it blocks. Here, from each stretch the
// time the window thread spent runnable but waiting for a CPU is taken away (the run-queue wait the
// kernel keeps per thread in /proc/thread-self/schedstat, read together with the clock so that no
// wait falls between the two, again after each sleep of the thread and otherwise at most once a
// millisecond), so load does not fail a test, while a reader call or sleep on the window thread
// (the thread is asleep, not waiting for a CPU) is counted in full. A stretch in which the thread
// never slept (its voluntary context switches, getrusage, known at every point) only computed, and
// all its wait for a CPU is taken away. In one that slept, a wait that polls every few milliseconds
// waits for a CPU at each wake-up under load, and that must not hide the wait: at most twenty times
// the stretch's own CPU time is taken away, and of the rest of its wait at most twenty-five times
// the time it was asleep (wall less CPU less wait) counts, so a handler that slept a moment on a
// lock and then waited long for a CPU is not a block. Where the file cannot be read the wall time
// is taken, which can only overstate a block.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <cstdint>
#include <vector>

namespace orvel::test {

class WindowWatchdog {
public:
    // The longest a handler may keep the window thread from its event loop.
    static constexpr double kLimitMs = 100.0;

    // The worst stretch of a scenario.
    struct Worst {
        double blockedMs = 0;  // the stretch less its run-queue wait (bounded, see above)
        double wallMs = 0;     // the stretch as the clock saw it
        QString where;         // the handler it ran in: receiver class, object name, event type
    };

    // Starts watching the calling thread, the window thread; once, after the application object
    // exists. WatchedApplication does it.
    static void install();
    static bool installed();
    // Whether the run-queue wait is taken away (false: wall time).
    static bool runQueueWaitKnown();

    // Called by WatchedApplication::notify around every delivery.
    static void enter(QObject* receiver, const QEvent* event);
    static void leave();

    // One scenario: from construction to finish() (or destruction) the worst stretch is kept.
    class Scenario {
    public:
        explicit Scenario(QString name);
        ~Scenario();
        Scenario(const Scenario&) = delete;
        Scenario& operator=(const Scenario&) = delete;

        // Ends the scenario, prints its worst case and returns it.
        Worst finish();
        // Whether the worst case so far is within the limit.
        bool withinLimit() const;
        // "NAME: worst 12.3 ms (wall 14.0 ms) in QPushButton okButton MouseButtonRelease".
        QString report() const;

    private:
        QString m_name;
        Worst m_result;
        bool m_finished = false;
        int m_slot = -1;
    };
};

// The application of a watched test program: every delivery passes the watchdog.
class WatchedApplication : public QApplication {
public:
    WatchedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace orvel::test

// Runs a scenario's actions and fails the test when a handler blocked the window thread longer
// than the limit; the worst case is printed either way.
#define ORVEL_VERIFY_WINDOW_ALIVE(scenario)                                          \
    do {                                                                             \
        QVERIFY2(::orvel::test::WindowWatchdog::installed(),                         \
                 "the test program does not run the watched application");           \
        const ::orvel::test::WindowWatchdog::Worst orvelWorst = (scenario).finish(); \
        QVERIFY2(orvelWorst.blockedMs <= ::orvel::test::WindowWatchdog::kLimitMs,    \
                 qPrintable((scenario).report()));                                   \
    } while (false)

// QTEST_MAIN with the watched application.
#define ORVEL_WATCHDOG_TEST_MAIN(TestObject)               \
    int main(int argc, char** argv) {                      \
        ::orvel::test::WatchedApplication app(argc, argv); \
        app.setAttribute(Qt::AA_Use96Dpi, true);           \
        TestObject tc;                                     \
        QTEST_SET_MAIN_SOURCE_PATH                         \
        return QTest::qExec(&tc, argc, argv);              \
    }
