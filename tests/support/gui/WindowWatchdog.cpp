#include "gui/WindowWatchdog.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QMetaEnum>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace orvel::test {

namespace {

constexpr int64_t kRunDelayReadEveryNs = 1'000'000;
// A stretch in which the thread went to sleep (a wait) has at most this many times its own CPU
// time taken away as load: a wait that wakes every few milliseconds (a polling wait on the window
// thread) waits for a CPU at each wake-up under load, and that must not hide the wait itself.
constexpr int64_t kLoadPerCpu = 20;
// And of its wait for a CPU at most this many times the time it was asleep counts as the block:
// a polling wait sleeps most of its time, and under load its wake-ups wait for a CPU in place of
// that sleep; a handler that slept a moment (on a lock another thread held) and then waited long
// for a CPU was held up by the load, not by its sleep.
constexpr int64_t kWaitPerSleep = 25;

// How often this thread gave up its CPU of its own accord (slept, waited).
int64_t voluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

int64_t threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The handler a stretch runs in, kept from its delivery's start (the receiver may be gone by the
// time the stretch ends).
struct Frame {
    const char* className;
    QString objectName;
    int eventType;
};

struct State {
    bool installed = false;
    Qt::HANDLE thread = nullptr;
    int schedstat = -1;  // this thread's /proc/thread-self/schedstat, or -1
    int depth = 0;
    bool counting = false;  // the running stretch is handler time
    int64_t start = 0;
    int64_t runDelayAtStart = 0;
    int64_t runDelay = 0;    // the last run-queue wait read
    int64_t cpu = 0;         // this thread's CPU time then
    int64_t sleeps = 0;      // its voluntary switches then
    int64_t runDelayAt = 0;  // when they were read
    int64_t cpuAtStart = 0;
    int64_t sleepsAtStart = 0;
    std::vector<Frame> frames;
    std::vector<WindowWatchdog::Worst*> scenarios;
};

State& state() {
    static State s;
    return s;
}

// The second field of schedstat: nanoseconds this thread spent runnable, waiting for a CPU.
int64_t readRunDelay(int fd) {
    if (fd < 0) {
        return 0;
    }
    char buf[96];
    const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) {
        return 0;
    }
    buf[n] = '\0';
    char* end = nullptr;
    std::strtoll(buf, &end, 10);  // time on a CPU
    return std::strtoll(end, nullptr, 10);
}

// The clock and the run-queue wait at one moment. A wait for a CPU between taking the clock and
// reading the figure would count in one and not the other, misplacing a whole wait (tens of
// milliseconds on a busy CPU) between two stretches. A wait ends with the thread back on a CPU and
// shows in the next figure read, so a clock taken between two equal figures fits them.
struct Sample {
    int64_t at = 0;
    int64_t runDelay = 0;
};

Sample sampleClock(int fd) {
    constexpr int kAttempts = 8;
    int64_t before = readRunDelay(fd);
    Sample s;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        s.at = nowNs();
        s.runDelay = readRunDelay(fd);
        if (s.runDelay == before) {
            break;
        }
        before = s.runDelay;
    }
    return s;
}

QString describe(const Frame& f) {
    const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(f.eventType);
    QString text = QString::fromLatin1(f.className);
    if (!f.objectName.isEmpty()) {
        text += QLatin1Char(' ') + f.objectName;
    }
    text += QLatin1Char(' ') +
            (type != nullptr ? QString::fromLatin1(type) : QString::number(f.eventType));
    return text;
}

// Ends the running stretch here and starts the next one.
void checkpoint(State& s) {
    int64_t now = nowNs();
    // Whether the thread slept is known at every point, so a sleep just before a stretch (the
    // dispatcher's short wait, a sleep in the test's own code) is never the stretch's own; the
    // figures are read again after one, otherwise at most once a millisecond.
    const int64_t sleeps = voluntarySwitches();
    if (sleeps != s.sleeps || now - s.runDelayAt >= kRunDelayReadEveryNs) {
        const Sample sample = sampleClock(s.schedstat);
        now = sample.at;
        s.runDelay = sample.runDelay;
        s.cpu = threadCpuNs();
        s.runDelayAt = now;
    }
    s.sleeps = sleeps;
    if (s.counting && !s.scenarios.empty() && !s.frames.empty()) {
        const int64_t wall = now - s.start;
        const int64_t waited = std::max<int64_t>(0, s.runDelay - s.runDelayAtStart);
        const int64_t ran = std::max<int64_t>(0, s.cpu - s.cpuAtStart);
        // A stretch that never slept only computed: all its wait for a CPU is load.
        const bool slept = s.sleeps != s.sleepsAtStart;
        int64_t counted = 0;  // of the wait for a CPU, what counts as the block
        if (slept) {
            const int64_t asleep = std::max<int64_t>(0, wall - waited - ran);
            counted =
                std::min(std::max<int64_t>(0, waited - kLoadPerCpu * ran), kWaitPerSleep * asleep);
        }
        const int64_t blocked = wall - waited + counted;
        const double blockedMs = double(blocked) / 1e6;
        for (WindowWatchdog::Worst* worst : s.scenarios) {
            if (blockedMs > worst->blockedMs) {
                worst->blockedMs = blockedMs;
                worst->wallMs = double(wall) / 1e6;
                worst->where = describe(s.frames.back());
            }
        }
    }
    s.start = now;
    s.runDelayAtStart = s.runDelay;
    s.cpuAtStart = s.cpu;
    s.sleepsAtStart = s.sleeps;
}

}  // namespace

void WindowWatchdog::install() {
    State& s = state();
    if (s.installed) {
        return;
    }
    s.installed = true;
    s.thread = QThread::currentThreadId();
    s.schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    s.runDelay = readRunDelay(s.schedstat);
    s.cpu = s.cpuAtStart = threadCpuNs();
    s.sleeps = s.sleepsAtStart = voluntarySwitches();
    s.runDelayAt = s.start = nowNs();
    s.runDelayAtStart = s.runDelay;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    Q_ASSERT(dispatcher != nullptr);
    // Between "about to block" and the next point the thread waits for events: not a handler.
    QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
        [] {
            State& st = state();
            checkpoint(st);
            st.counting = false;
        },
        Qt::DirectConnection);
    QObject::connect(
        dispatcher, &QAbstractEventDispatcher::awake, dispatcher,
        [] {
            State& st = state();
            checkpoint(st);
            st.counting = st.depth > 0;
        },
        Qt::DirectConnection);
}

bool WindowWatchdog::installed() {
    return state().installed;
}

bool WindowWatchdog::runQueueWaitKnown() {
    return state().schedstat >= 0;
}

void WindowWatchdog::enter(QObject* receiver, const QEvent* event) {
    State& s = state();
    checkpoint(s);
    s.frames.push_back(
        Frame{receiver->metaObject()->className(), receiver->objectName(), int(event->type())});
    ++s.depth;
    s.counting = true;
}

void WindowWatchdog::leave() {
    State& s = state();
    checkpoint(s);
    s.frames.pop_back();
    --s.depth;
    s.counting = s.depth > 0;
}

WindowWatchdog::Scenario::Scenario(QString name) : m_name(std::move(name)) {
    State& s = state();
    checkpoint(s);  // what ran before the scenario is not its own
    s.scenarios.push_back(&m_result);
}

WindowWatchdog::Scenario::~Scenario() {
    if (!m_finished) {
        finish();
    }
}

WindowWatchdog::Worst WindowWatchdog::Scenario::finish() {
    if (!m_finished) {
        State& s = state();
        checkpoint(s);
        s.scenarios.erase(std::remove(s.scenarios.begin(), s.scenarios.end(), &m_result),
                          s.scenarios.end());
        m_finished = true;
        qInfo("%s", qPrintable(report()));
    }
    return m_result;
}

bool WindowWatchdog::Scenario::withinLimit() const {
    return m_result.blockedMs <= kLimitMs;
}

QString WindowWatchdog::Scenario::report() const {
    QString text = QStringLiteral("watchdog: %1: worst %2 ms (wall %3 ms)")
                       .arg(m_name)
                       .arg(m_result.blockedMs, 0, 'f', 1)
                       .arg(m_result.wallMs, 0, 'f', 1);
    if (!m_result.where.isEmpty()) {
        text += QStringLiteral(" in ") + m_result.where;
    }
    if (!runQueueWaitKnown()) {
        text += QStringLiteral(" [wall time: no run-queue figures]");
    }
    if (!withinLimit()) {
        text += QStringLiteral(" -- over the %1 ms limit").arg(kLimitMs);
    }
    return text;
}

WatchedApplication::WatchedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    WindowWatchdog::install();
}

bool WatchedApplication::notify(QObject* receiver, QEvent* event) {
    if (!WindowWatchdog::installed() || QThread::currentThreadId() != state().thread ||
        receiver == nullptr || event == nullptr) {
        return QApplication::notify(receiver, event);
    }
    WindowWatchdog::enter(receiver, event);
    struct Leave {
        ~Leave() { WindowWatchdog::leave(); }
    } leave;
    return QApplication::notify(receiver, event);
}

}  // namespace orvel::test
