/*
 * Reads tag reports by polling the reader library and passes each one to a sink. start() sends the
 * command for the chosen mode, run() polls until a limit, a stop request or a lost link ends it,
 * and stop() powers off and empties the queue. Counts, losses and the tag table live in the object
 * and are not reset by start() or run(), so both can be called again after a reconnection.
 */
#include "cli/ReadLoop.h"

#include <chrono>

#include "cli/ReaderLink.h"
#include "connection/ReaderLibrary.h"
#include "foundation/TextIds.h"
#include "protocol/Commands.h"

namespace orvel::cli {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The number of reports a result 2 stands for.
uint64_t lostCount(ReaderLibrary& lib, ReaderHandle handle) {
    return ReaderLink::lostReports(lib, handle);
}

}  // namespace

// The link's drop counter may already be above zero, so its value is kept as a baseline: 5 now and
// 8 later makes lost() add 3.
ReadLoop::ReadLoop(ReaderLink& link) : m_link(link), m_droppedAtStart(link.reportsDropped()) {}

uint64_t ReadLoop::lost() const {
    return m_lost + (m_link.reportsDropped() - m_droppedAtStart);
}

bool ReadLoop::start(const ReadStart& start) {
    ReaderLibrary& lib = m_link.library();
    const ReaderHandle h = m_link.handle();
    // 0 reads once, 1 keeps reading. EAS monitoring uses neither this nor preRead.
    const uint8_t method = start.single ? 0 : 1;
    bool ok = false;
    switch (start.mode) {
        case ReadStart::Passive:
            // Set before the command is sent, so failureTextId() fits the mode whenever this
            // returns false.
            m_failureTextId = IDS_SEND_READ_COMMAND_FAILED;
            ok = lib.yReadIDCode(h, method, start.idType, start.preRead) != 0;
            break;
        case ReadStart::Active:
            m_failureTextId = IDS_SEND_READ_COMMAND_FAILED;
            ok = lib.yMakeTagUpLoadIDCode(h, method, start.idType) != 0;
            break;
        case ReadStart::Eas:
            m_failureTextId = IDS_START_EAS_MONITOR_FAILED;
            ok = lib.yEASMonitorEnable(h, 1, start.idType, start.easFlags) != 0;
            break;
    }
    return ok;
}

int ReadLoop::take(TagReport& report) {
    // Cleared first, so no value from the previous report remains in a field the library leaves
    // unwritten. Callers read the result as 0 for nothing received, -1 for a finished single read,
    // 2 for lost reports, and anything else as a report.
    report = TagReport{};
    return m_link.library().yRevIDMsgDecExpand(m_link.handle(), &report.reportType,
                                               &report.tagNumber, &report.status, &report.valueA,
                                               &report.valueB);
}

bool ReadLoop::file(const TagReport& report, const Sink& sink) {
    // A report beyond the limit is neither counted nor passed on.
    if (m_reports >= m_limit) {
        return false;
    }
    // The tag tables' texts; the time of day is the caller's to give, as it wants it.
    const TagTexts texts = makeTexts(report, TimeText{});
    m_records.upsert(texts);
    ++m_reports;
    // The report is counted before the sink sees it, so it stays counted even if the sink refuses
    // more. With a limit of 3 the third report is delivered and false returned, which ends the run
    // without waiting for a fourth.
    const bool more = !sink || sink(report, texts);
    return more && m_reports < m_limit;
}

ReadLoop::End ReadLoop::run(const Sink& sink, const std::function<bool()>& shouldStop) {
    ReaderLibrary& lib = m_link.library();
    auto lastHeartbeat = SteadyClock::now();
    TagReport report;
    while (!shouldStop()) {
        const int result = take(report);
        if (result == -1) {
            return End::SingleDone;
        }
        if (result == 2) {
            m_lost += lostCount(lib, m_link.handle());
        } else if (result != 0) {
            if (!file(report, sink)) {
                return End::Stopped;
            }
        } else if (m_link.errorCode() == static_cast<uint32_t>(protocol::Status::LinkError) &&
                   !lib.heartSend(m_link.handle())) {
            // A link error alone is not enough: the link counts as lost only if a heartbeat sent
            // at once fails as well.
            return takeReceived(sink, shouldStop);
        }
        const auto now = SteadyClock::now();
        // Runs after reports too, so a steady stream of tags does not hold the heartbeat back.
        if (now - lastHeartbeat > std::chrono::milliseconds(m_heartbeatMs)) {
            lastHeartbeat = now;
            if (!lib.heartSend(m_link.handle())) {
                return takeReceived(sink, shouldStop);
            }
        }
    }
    return End::Stopped;
}

ReadLoop::End ReadLoop::takeReceived(const Sink& sink, const std::function<bool()>& shouldStop) {
    // The reports the library received before the link went are still queued; a reconnection
    // closes the handle and they would go with it. Bounded, so that a link that keeps
    // delivering cannot hold the reconnection off.
    const auto until = SteadyClock::now() + std::chrono::milliseconds(kDrainAfterLossMs);
    TagReport report;
    for (uint64_t n = 0; n < kDrainAfterLossReports && SteadyClock::now() < until && !shouldStop();
         ++n) {
        const int result = take(report);
        if (result == 0) {
            break;
        }
        if (result == -1) {
            // A finished single read or a reached limit outranks the lost link, so the caller does
            // not reconnect for a job already done. An empty queue, or either bound, ends as
            // LinkLost.
            return End::SingleDone;
        }
        if (result == 2) {
            m_lost += lostCount(m_link.library(), m_link.handle());
        } else if (!file(report, sink)) {
            return End::Stopped;
        }
    }
    return End::LinkLost;
}

void ReadLoop::stop(const Sink& sink, int drainMs) {
    ReaderLibrary& lib = m_link.library();
    lib.powerOff(m_link.handle());
    // The power-off reply follows every report sent before it: what is queued now was read.
    const auto until = SteadyClock::now() + std::chrono::milliseconds(drainMs);
    // If the limit is already reached, the queue is still emptied and losses are counted, but no
    // report is filed.
    bool deliver = m_reports < m_limit;
    TagReport report;
    while (SteadyClock::now() < until) {
        const int result = take(report);
        // Ends at an empty queue or a finished single read, and at the latest after drainMs.
        if (result == 0 || result == -1) {
            break;
        }
        if (result == 2) {
            m_lost += lostCount(lib, m_link.handle());
        } else if (deliver) {
            deliver = file(report, sink);
        }
    }
}

}  // namespace orvel::cli
