#include "reading/ReadEngine.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "connection/ReaderLibrary.h"
#include "foundation/Clock.h"
#include "foundation/TextIds.h"
#include "protocol/Commands.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

}  // namespace

ReadEngine::ReadEngine(ReaderLibrary& lib, std::function<ReaderHandle()> handle)
    : m_lib(lib), m_handle(std::move(handle)) {}

ReadEngine::ReadEngine(std::function<ReaderHandle()> handle)
    : ReadEngine(ReaderLibrary::instance(), std::move(handle)) {}

bool ReadEngine::start(const ReadStart& start) {
    const ReaderHandle h = m_handle();
    const uint8_t method = start.single ? 0 : 1;
    switch (start.mode) {
        case ReadStart::Passive:
            m_failureTextId = IDS_SEND_READ_COMMAND_FAILED;
            return m_lib.yReadIDCode(h, method, start.idType, start.preRead) != 0;
        case ReadStart::Active:
            m_failureTextId = IDS_SEND_READ_COMMAND_FAILED;
            return m_lib.yMakeTagUpLoadIDCode(h, method, start.idType) != 0;
        case ReadStart::Eas:
            m_failureTextId = IDS_START_EAS_MONITOR_FAILED;
            return m_lib.yEASMonitorEnable(h, 1, start.idType, start.easFlags) != 0;
    }
    return false;
}

uint64_t ReadEngine::lostReports(ReaderLibrary& lib, ReaderHandle handle) {
    char text[1024] = {};
    lib.getErrorMessage(handle, text, sizeof text);
    text[sizeof text - 1] = '\0';
    uint64_t value = 0;
    uint64_t last = 0;
    bool inNumber = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9') {
            value = inNumber ? value * 10 + static_cast<uint64_t>(*p - '0')
                             : static_cast<uint64_t>(*p - '0');
            inNumber = true;
        } else if (inNumber) {
            last = value;
            inNumber = false;
        }
    }
    return inNumber ? value : (last > 0 ? last : 1);
}

int ReadEngine::next(TagReport& report) {
    report = TagReport{};
    report.reportType = 0xFF;
    return m_lib.yRevIDMsgDecExpand(m_handle(), &report.reportType, &report.tagNumber,
                                    &report.status, &report.valueA, &report.valueB);
}

ReadEngine::Taken ReadEngine::take(int result, const TagReport& report, uint32_t tick,
                                   const Sink& sink) {
    if (result == -1) {
        return Taken::ReadEnded;
    }
    if (result == 0) {
        return Taken::Nothing;
    }
    if (result == 2) {
        m_lost += lostReports(m_lib, m_handle());
        return Taken::Nothing;
    }
    // Only this thread counts: a plain store, not an atomic increment, for every report.
    const uint64_t filed = m_filed.load(std::memory_order_relaxed);
    if (filed >= m_limit) {
        return Taken::Full;
    }
    m_filed.store(filed + 1, std::memory_order_relaxed);
    const bool more = !sink || sink(report, tick);
    return more && filed + 1 < m_limit ? Taken::Filed : Taken::Full;
}

bool ReadEngine::takeReceived(const Sink& sink, const std::function<bool()>& shouldStop, bool* full,
                              uint64_t reports, SteadyClock::time_point until) {
    // A safety bound in real time (the tick clock may stand still in tests); a stop request
    // ends it too.
    Clock& clock = Clock::instance();
    TagReport report;
    for (uint64_t n = 0; n < reports && SteadyClock::now() < until && !shouldStop(); ++n) {
        const int result = next(report);
        if (result == 0) {
            return false;
        }
        switch (take(result, report, clock.tickCount(), sink)) {
            case Taken::ReadEnded:
                return true;
            case Taken::Full:
                *full = true;
                return false;
            case Taken::Nothing:
            case Taken::Filed:
                break;
        }
    }
    return false;
}

namespace {

// One reader call made on a thread of its own while the loop goes on taking reports: its reply
// comes behind them, and taken meanwhile they keep the library's queue within its bound.
class CallBeside {
public:
    ~CallBeside() { wait(); }
    bool running() const { return m_thread.joinable(); }
    bool done() const { return m_done.load(std::memory_order_acquire); }
    template <class Call>
    void start(Call call) {
        m_done = false;
        m_thread = std::thread([this, call] {
            m_ok = call();
            m_done.store(true, std::memory_order_release);
        });
    }
    // The call's result once it has returned.
    bool wait() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_ok;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    bool m_ok = true;
};

}  // namespace

ReadEngine::End ReadEngine::run(const Sink& sink, const std::function<bool()>& shouldStop) {
    Clock& clock = Clock::instance();
    uint32_t lastHeartbeat = clock.tickCount();
    TagReport report;
    CallBeside heartbeat;
    uint64_t beatFiled = 0;  // filed when the heartbeat on its way went out
    SteadyClock::time_point beatSent;
    while (!shouldStop()) {
        const int result = next(report);
        // One clock read a pass, for the heartbeat and the report's time alike.
        const uint32_t tick = clock.tickCount();
        // Unsigned difference: right across the tick counter's wrap.
        bool due =
            m_supervision.heartbeat && uint32_t(tick - lastHeartbeat) > m_supervision.intervalMs;
        if (!due && result == 0 && m_supervision.heartbeat && m_supervision.probeOnLinkError) {
            uint32_t code = 0;
            m_lib.getErrorCode(m_handle(), &code);
            due = code == static_cast<uint32_t>(orvel::protocol::Status::LinkError);
        }
        // The heartbeat's result once it is in; waited for when the next one is due (one at a
        // time), when there is nothing to take, and before the single read's end ends the loop.
        if (heartbeat.running() && (heartbeat.done() || due || result == 0 || result == -1) &&
            !heartbeat.wait()) {
            // The report of this pass first, then what the library still holds: a
            // reconnection closes the handle and they would go with it.
            bool full = false;
            bool ended = false;
            switch (take(result, report, tick, sink)) {
                case Taken::ReadEnded:
                    ended = true;
                    break;
                case Taken::Full:
                    full = true;
                    break;
                case Taken::Nothing:
                case Taken::Filed: {
                    // Since the heartbeat went out: this pass's report and the bound's.
                    constexpr uint64_t kAll = kDrainAfterLossReports + 1;
                    const uint64_t since = m_filed.load() - beatFiled;
                    ended = takeReceived(sink, shouldStop, &full, kAll - std::min(since, kAll),
                                         beatSent + std::chrono::milliseconds(kDrainAfterLossMs));
                    break;
                }
            }
            if (full) {
                return End::Stopped;
            }
            if (!m_reconnect) {
                return ended ? End::SingleDone : End::LinkLost;
            }
            if (!m_reconnect(ended)) {
                return End::LinkLost;
            }
            if (ended) {
                return End::SingleDone;  // nothing to go on with: the read had ended
            }
            lastHeartbeat = clock.tickCount();
            continue;
        }
        if (due) {
            beatFiled = m_filed.load();
            beatSent = SteadyClock::now();
            heartbeat.start([this, h = m_handle()] { return m_lib.heartSend(h) != 0; });
            lastHeartbeat = tick;
        }
        switch (take(result, report, tick, sink)) {
            case Taken::ReadEnded:
                return End::SingleDone;
            case Taken::Full:
                return End::Stopped;
            case Taken::Nothing:
            case Taken::Filed:
                break;
        }
    }
    return End::Stopped;
}

void ReadEngine::stop(const Sink& sink, int drainMs) {
    if (drainMs <= 0) {
        // Nothing taken: the caller's loop may still sit in a report call, one at a time.
        m_lib.powerOff(m_handle());
        return;
    }
    // The power-off's reply comes after every report the reader sent before it: taking them
    // while it is on its way, instead of after, lets the library's queue stay within its bound
    // (it holds the reader back when full) rather than grow by all that was in flight.
    std::atomic<bool> poweredOff{false};
    std::thread powerOff([this, &poweredOff, h = m_handle()] {
        m_lib.powerOff(h);
        poweredOff.store(true);
    });
    Clock& clock = Clock::instance();
    bool deliver = m_filed.load() < m_limit;
    TagReport report;
    // Bounded either way: the power-off by the library's reply time-out, the rest by drainMs.
    std::optional<SteadyClock::time_point> until;
    while (!until || SteadyClock::now() < *until) {
        if (!until && poweredOff.load()) {
            until = SteadyClock::now() + std::chrono::milliseconds(drainMs);
        }
        const int result = next(report);
        if (result == 0 || result == -1) {
            if (until) {
                break;
            }
            continue;  // the reply is not in yet: more may come before it
        }
        if (result == 2) {
            m_lost += lostReports(m_lib, m_handle());
        } else if (deliver) {
            deliver = take(result, report, clock.tickCount(), sink) == Taken::Filed;
        }
    }
    powerOff.join();
}
