/*
 * Forwards to one ReadEngine, which keeps the limit and the counts whichever pair of methods is
 * used. Run and stop pass reports through filing(), which fills the tag table first; runReports
 * and stopReports go straight to the caller's sink and leave the table untouched.
 */
#include "cli/ReadLoop.h"

#include "cli/ReaderLink.h"

namespace orvel::cli {

ReadLoop::ReadLoop(ReaderLink& link)
    : m_link(link),
      m_engine(link.library(), [&link] { return link.handle(); }),
      m_droppedAtStart(link.reportsDropped()) {
    setHeartbeatInterval(kHeartbeatMs);
}

void ReadLoop::setHeartbeatInterval(uint32_t ms) {
    ReadEngine::Supervision supervision;
    supervision.intervalMs = ms;
    supervision.probeOnLinkError = true;
    m_engine.setSupervision(supervision);
}

uint64_t ReadLoop::lost() const {
    // Only drops since construction count: 4 on the link then, 7 now and 2 lost in the engine give
    // 5.
    return m_engine.lost() + (m_link.reportsDropped() - m_droppedAtStart);
}

ReadEngine::Sink ReadLoop::filing(const Sink& sink) {
    // The sink is held by reference, so the returned function must not outlive the caller's sink.
    return [this, &sink](const TagReport& report, uint32_t) {
        // The tag tables' texts; the time of day is the caller's to give, as it wants it.
        const TagTexts texts = makeTexts(report, TimeText{});
        m_records.upsert(texts);
        return !sink || sink(report, texts);
    };
}

ReadLoop::End ReadLoop::run(const Sink& sink, const std::function<bool()>& shouldStop) {
    return m_engine.run(filing(sink), shouldStop);
}

void ReadLoop::stop(const Sink& sink, int drainMs) {
    m_engine.stop(filing(sink), drainMs);
}

ReadLoop::End ReadLoop::runReports(const ReportSink& sink,
                                   const std::function<bool()>& shouldStop) {
    return m_engine.run([&sink](const TagReport& report, uint32_t) { return sink(report); },
                        shouldStop);
}

void ReadLoop::stopReports(const ReportSink& sink, int drainMs) {
    m_engine.stop([&sink](const TagReport& report, uint32_t) { return sink(report); }, drainMs);
}

}  // namespace orvel::cli
