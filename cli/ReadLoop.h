// The read loop of one reader: the start command of a read mode, the reports taken from the
// library as they arrive with the tag tables' texts, heartbeats, the end of a single read, a
// lost link, and the stop (power off, then the reports still queued). No threads of its own: a
// program reading many readers runs one ReadLoop per reader, each on its own thread.
#pragma once

#include <cstdint>
#include <functional>

#include "reading/TagReport.h"
#include "reading/TagTables.h"

namespace orvel::cli {

class ReaderLink;

struct ReadStart {
    enum Mode { Passive, Active, Eas };
    Mode mode = Passive;
    bool single = false;   // read method 0 (single) instead of 1 (loop)
    uint8_t idType = 1;    // 1 BID, 2 EID, 3 both (not for EAS)
    uint32_t preRead = 1;  // passive reading only
    uint8_t easFlags = 0;  // EAS monitoring: the EAS flag byte
};

class ReadLoop {
public:
    enum class End { Stopped, SingleDone, LinkLost };

    // Gets each report with its texts; false ends the loop.
    using Sink = std::function<bool(const TagReport&, const TagTexts&)>;

    explicit ReadLoop(ReaderLink& link);

    // Sends the start command of the mode; false when the reader refused it (the link's failure
    // text then tells why; failureTextId() is the message the page gives).
    bool start(const ReadStart& start);
    int failureTextId() const { return m_failureTextId; }

    // Takes reports until shouldStop() (asked once a pass, at least every 100 ms), the sink says
    // stop, the single read completes or the link is lost. A lost link still hands on what the
    // library had received (for at most kDrainAfterLossMs).
    End run(const Sink& sink, const std::function<bool()>& shouldStop);

    // Powers the reader off and takes what was still queued (handed to sink when given), for at
    // most drainMs.
    void stop(const Sink& sink = {}, int drainMs = 2000);

    // At most this many reports are filed and handed on, over run() and stop() together.
    void setLimit(uint64_t reports) { m_limit = reports; }

    uint64_t reports() const { return m_reports; }
    uint64_t distinctTags() const { return m_records.size(); }
    // Reports the library said were lost: its queue overflowed, or a close (the reconnection's)
    // dropped them untaken.
    uint64_t lost() const;
    // Per tag: read count since the start and the latest texts.
    const TagTable& records() const { return m_records; }

    static constexpr uint32_t kHeartbeatMs = 6000;
    static constexpr int kDrainAfterLossMs = 1000;
    static constexpr uint64_t kDrainAfterLossReports = 1 << 20;
    // Tests shorten the heartbeat's interval.
    void setHeartbeatInterval(uint32_t ms) { m_heartbeatMs = ms; }

private:
    // One library call: 1 a report (filed), 0 none, -1 single read done, 2 reports lost.
    int take(TagReport& report);
    bool file(const TagReport& report, const Sink& sink);
    End takeReceived(const Sink& sink, const std::function<bool()>& shouldStop);

    ReaderLink& m_link;
    TagTable m_records;
    uint64_t m_reports = 0;
    uint64_t m_lost = 0;
    uint64_t m_droppedAtStart = 0;
    uint32_t m_heartbeatMs = kHeartbeatMs;
    uint64_t m_limit = UINT64_MAX;
    int m_failureTextId = 0;
};

}  // namespace orvel::cli
