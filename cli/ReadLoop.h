// The read engine for one reader of the command-line tool: the engine on the reader's link, with
// the tag tables' texts for each report, the distinct tags, and the reports the link's closes
// dropped counted as lost. No threads of its own: a program reading many readers runs one
// ReadLoop per reader, each on its own thread.
#pragma once

#include <cstdint>
#include <functional>

#include "reading/ReadEngine.h"
#include "reading/TagReport.h"
#include "reading/TagTables.h"

namespace orvel::cli {

class ReaderLink;

using ReadStart = ::ReadStart;

class ReadLoop {
public:
    using End = ReadEngine::End;

    // Gets each report with its texts; false ends the loop.
    using Sink = std::function<bool(const TagReport&, const TagTexts&)>;

    explicit ReadLoop(ReaderLink& link);

    // The start command of the mode (ReadEngine::start).
    bool start(const ReadStart& start) { return m_engine.start(start); }
    int failureTextId() const { return m_engine.failureTextId(); }

    // ReadEngine::run: a lost link ends it with LinkLost unless setReconnect() answers it.
    End run(const Sink& sink, const std::function<bool()>& shouldStop);
    // ReadEngine::stop: the power-off, then the reports still queued.
    void stop(const Sink& sink = {}, int drainMs = ReadEngine::kStopDrainMs);

    // The same with the reports as taken, neither texts made nor tags counted here: for a
    // caller that makes what it needs on a thread of its own.
    using ReportSink = std::function<bool(const TagReport&)>;
    End runReports(const ReportSink& sink, const std::function<bool()>& shouldStop);
    void stopReports(const ReportSink& sink, int drainMs = ReadEngine::kStopDrainMs);

    void setLimit(uint64_t reports) { m_engine.setLimit(reports); }
    void setReconnect(ReadEngine::Reconnect reconnect) {
        m_engine.setReconnect(std::move(reconnect));
    }

    uint64_t reports() const { return m_engine.filed(); }
    uint64_t distinctTags() const { return m_records.size(); }
    // Reports the library said were lost: its queue overflowed, or a close (the reconnection's)
    // dropped them untaken.
    uint64_t lost() const;
    // Per tag: read count since the start and the latest texts.
    const TagTable& records() const { return m_records; }

    static constexpr uint32_t kHeartbeatMs = 6000;
    // Tests shorten the heartbeat's interval.
    void setHeartbeatInterval(uint32_t ms);

private:
    ReadEngine::Sink filing(const Sink& sink);

    ReaderLink& m_link;
    ReadEngine m_engine;
    TagTable m_records;
    uint64_t m_droppedAtStart = 0;
};

}  // namespace orvel::cli
