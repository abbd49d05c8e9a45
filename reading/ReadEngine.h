// The read engine: the start command of a read mode, the report loop with its heartbeat, the
// reports the library had received when the link was found lost, the reconnection request, the
// end of a single read, the stop with the reports still on their way, and the counts of reports
// filed and lost. The reading page, orvel-cli read and each stream reader run it, each on a
// thread of its own, and each answers the reconnection request its own way (the reconnection
// window, the tool's retry policy). No windows of its own, and no threads but the stop's
// power-off call, made beside the taking of what comes before its reply.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "reading/TagReport.h"
#include "rfidapi/rfidapi.h"

class ReaderLibrary;

// What a read starts with.
struct ReadStart {
    enum Mode { Passive, Active, Eas };
    Mode mode = Passive;
    bool single = false;   // read method 0 (single) instead of 1 (loop)
    uint8_t idType = 1;    // 1 BID, 2 EID, 3 both (not for EAS)
    uint32_t preRead = 1;  // passive reading only
    uint8_t easFlags = 0;  // EAS monitoring: the EAS flag byte
};

class ReadEngine {
public:
    enum class End {
        Stopped,     // shouldStop(), the sink or the limit
        SingleDone,  // the library said the single read has completed
        LinkLost,    // the heartbeat found the link gone and no reconnection brought it back
    };

    // Gets each report with the tick count it was taken at; false ends the loop.
    using Sink = std::function<bool(const TagReport& report, uint32_t tick)>;
    // Asked on the loop's thread when the heartbeat finds the link gone, once the reports the
    // library had received are taken. readEnded: the single read completed among them. True:
    // connected again (and the read command sent again when wanted); the loop goes on, or ends
    // with SingleDone when the read had ended. False: the loop ends with LinkLost.
    using Reconnect = std::function<bool(bool readEnded)>;

    struct Supervision {
        bool heartbeat = true;       // false: a lost link is never noticed
        uint32_t intervalMs = 6000;  // a heartbeat when more than this has passed
        // A pass without a report that finds the library's link error sends a heartbeat at
        // once instead of at the interval (the command-line tool notices a cut link sooner).
        bool probeOnLinkError = false;
    };

    // handle gives the handle to read from now: a reconnection may change it.
    ReadEngine(ReaderLibrary& lib, std::function<ReaderHandle()> handle);
    // The program's reader library.
    explicit ReadEngine(std::function<ReaderHandle()> handle);

    void setSupervision(const Supervision& supervision) { m_supervision = supervision; }
    // Without one, a lost link ends the loop (SingleDone when the read had completed).
    void setReconnect(Reconnect reconnect) { m_reconnect = std::move(reconnect); }
    // At most this many reports are filed, over run() and stop() together.
    void setLimit(uint64_t reports) { m_limit = reports; }

    // Sends the start command of the mode; false when the reader refused it. failureTextId()
    // is the message of the refusal.
    bool start(const ReadStart& start);
    int failureTextId() const { return m_failureTextId; }

    // Takes reports until shouldStop() (asked once a pass; a pass is one library wait), the
    // sink or the limit ends it, the single read completes or the link is lost for good.
    End run(const Sink& sink, const std::function<bool()>& shouldStop);

    // Powers the reader off and takes what comes before the power-off's reply (it follows every
    // report the reader sent before it), while the reply is on its way, and what is still queued
    // after it for at most drainMs. Handed to sink when given, and within the limit. A drainMs
    // of 0 takes nothing, not even while the reply is on its way.
    void stop(const Sink& sink = {}, int drainMs = kStopDrainMs);

    uint64_t filed() const { return m_filed.load(); }
    // Reports the library said it lost (its queue overflowed) while this engine read.
    uint64_t lost() const { return m_lost.load(); }

    // The number of reports the library's lost-reports error on handle stands for: the last
    // number in its text.
    static uint64_t lostReports(ReaderLibrary& lib, ReaderHandle handle);

    // From a heartbeat's sending to the reconnection request when it is lost, reports are taken
    // for at most this long and at most this many (those taken while its reply was awaited
    // included), so that a link that keeps delivering cannot hold the reconnection off.
    static constexpr int kDrainAfterLossMs = 1000;
    static constexpr uint64_t kDrainAfterLossReports = 1 << 20;
    static constexpr int kStopDrainMs = 2000;

private:
    enum class Taken { Nothing, Filed, Full, ReadEnded };
    // One library call and what it gave: -1 the single read's end, 0 none, 2 reports lost,
    // anything else a report.
    int next(TagReport& report);
    // Acts on one result: files a report, counts a loss.
    Taken take(int result, const TagReport& report, uint32_t tick, const Sink& sink);
    // After a lost heartbeat: what the library holds. True when the single read completed.
    // At most reports reports, until the time until.
    bool takeReceived(const Sink& sink, const std::function<bool()>& shouldStop, bool* full,
                      uint64_t reports, std::chrono::steady_clock::time_point until);

    ReaderLibrary& m_lib;
    std::function<ReaderHandle()> m_handle;
    Supervision m_supervision;
    Reconnect m_reconnect;
    uint64_t m_limit = UINT64_MAX;
    std::atomic<uint64_t> m_filed{0};
    std::atomic<uint64_t> m_lost{0};
    int m_failureTextId = 0;
};
