// One open reader: its link, the reader thread that decodes what arrives, the one transaction in
// flight, the queue of unsolicited tag reports and the last error.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Commands.h"
#include "protocol/Frame.h"
#include "rfidapi/PassThroughQueue.h"
#include "rfidapi/Transport.h"

namespace orvel::rfidapi {

using protocol::Command;
using protocol::Status;

inline constexpr int kDefaultTimeoutMs = 1000;
inline constexpr int kReportWaitMs = 100;
// Reports beyond this many queued are dropped and counted.
inline constexpr size_t kReportQueueCapacity = 1 << 20;
inline constexpr size_t kReadChunk = 64 * 1024;
// Stream links are not read while this many reports wait, so flow control holds the reader
// back; only a reply awaited behind the reports lets the queue grow past it, to the capacity.
inline constexpr size_t kReportHighWater = 1 << 15;
// The most reports one read chunk holds (a report frame has at least 18 bytes), a frame begun in
// the chunk before included; and the room the queue needs below the mark.
inline constexpr size_t kChunkReports = kReadChunk / 18 + 2;
inline constexpr size_t kReportQueueRoom = kReportHighWater + kChunkReports;
// A caller that took reports this recently still takes them: a reply awaited behind a full queue
// then waits its turn instead of the queue growing past the mark.
inline constexpr int64_t kTakerActiveMs = 50;
// How often a reader thread held back by a full queue looks again without being woken.
inline constexpr int kPausedLookMs = 20;

// Nine bytes, packed: the queue holds tens of thousands of these, and an aligned one took twelve.
struct [[gnu::packed]] TagReportItem {
    uint32_t tagNo = 0;
    uint8_t type = 0;
    uint8_t status = 0;
    uint8_t a = 0;
    uint8_t b = 0;
    bool singleReadComplete = false;
};
static_assert(sizeof(TagReportItem) == 9);

// A lock held for a few instructions, taken for every report: taking it is one atomic exchange
// and giving it back a plain store, where a mutex costs an atomic operation each way.
class SpinLock {
public:
    void lock() {
        while (m_held.exchange(true, std::memory_order_acquire)) {
            while (m_held.load(std::memory_order_relaxed)) {
                std::this_thread::yield();
            }
        }
    }
    void unlock() { m_held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_held{false};
};

// The last failure: a status code and, for Overflow, how many reports were lost.
struct ErrorState {
    Status code = Status::Ok;
    uint64_t detail = 0;
};

class Session {
public:
    explicit Session(std::unique_ptr<Transport> transport);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Brings the link up and greets the reader. A session may be opened again after a failure.
    Status open();
    bool isOpen() const { return m_open.load(); }
    // Says goodbye when the link is up, then stops the reader thread and closes the link.
    void shutdown();

    // One request and its reply. reply gets the reply payload on Ok.
    Status transact(Command command, std::span<const uint8_t> payload, std::vector<uint8_t>& reply,
                    int timeoutMs = kDefaultTimeoutMs);
    // Puts bytes on the link as they are.
    Status sendRaw(std::span<const uint8_t> bytes);

    // 1 = a report (item filled), -1 = the single read completed, 0 = nothing within waitMs,
    // 2 = reports were lost since the last call (lost filled; the queue keeps the rest).
    // Waits the whole waitMs when nothing comes, also on a link that is down.
    int nextReport(TagReportItem& item, int waitMs, uint64_t& lost);
    // Empties the queue; how many reports that lost (those counted lost but not yet reported
    // included).
    uint64_t discardReports();
    bool linkUp() const;
    // Frames dropped as damaged since the session began: a bad CRC, an impossible length, a tag
    // report too short to hold one.
    uint64_t damagedFrames() const { return m_damagedFrames.load(std::memory_order_relaxed); }
    // The most reports queued at once since the last call (or since the session began); the
    // count starts again from what is queued now.
    uint64_t takeReportQueuePeak();

    // The WiFi module's bytes from the pass-through channel.
    PassThroughQueue& passThrough() { return m_passThroughBytes; }
    int lineRate() const;

    void setError(Status code, uint64_t detail = 0);
    ErrorState error() const;
    void setLanguage(uint8_t lang) { m_lang.store(lang); }
    uint8_t language() const { return m_lang.load(); }

private:
    void shutdownLocked();
    Status transactLocked(Command command, std::span<const uint8_t> payload,
                          std::vector<uint8_t>& reply, int timeoutMs, bool goodbye);
    bool mayRead();
    bool takerActive() const;
    void kick();
    void closeEvents();
    void readerLoop();
    void handleFrame(protocol::Frame& frame);
    void flushReports();
    // The next report of the batch in hand; the caller holds m_takeMutex.
    bool takeOne(TagReportItem& item);
    void stopReader();
    void linkDown();

    std::mutex m_lifeMutex;  // open and shutdown, one at a time
    std::unique_ptr<Transport> m_transport;
    std::thread m_reader;
    int m_wakeFd = -1;  // stop the reader thread
    int m_kickFd = -1;  // re-check whether to read: queue drained or a reply awaited
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_stopping{false};

    std::mutex m_txMutex;  // one transaction (or raw write) at a time
    uint8_t m_sequence = 0;

    mutable std::mutex m_mutex;  // reply slot, link state
    std::condition_variable m_replyCv;
    bool m_linkUp = false;
    bool m_closing = false;  // shutdown under way: waiting calls give up
    bool m_waiting = false;
    bool m_waiterTakes = false;  // the waiting caller is the one that takes reports
    int64_t m_waitSinceMs = 0;
    int64_t m_waitPatienceMs = 0;  // how long a full queue may hold the awaited reply back
    uint8_t m_waitSequence = 0;
    uint8_t m_waitCommand = 0;
    bool m_replyReady = false;
    protocol::Frame m_reply;

    // Reports are handed over in batches: the reader thread queues a read chunk's reports in one
    // hold of m_reportMutex, and a caller with nothing left in hand takes the whole queue in one
    // hold. Lock order: m_reportMutex, then m_takeMutex.
    std::mutex m_reportMutex;
    std::condition_variable m_reportCv;
    std::vector<TagReportItem> m_reports;
    uint64_t m_lostUnreported = 0;
    std::atomic<uint64_t> m_damagedFrames{0};
    std::atomic<uint64_t> m_queuePeak{0};
    // The reader thread's and the taker's own state on cache lines of their own: written for
    // every report, a line they shared would pass between the two threads each time.
    alignas(64) std::vector<TagReportItem> m_incoming;  // reader thread only: this chunk's reports
    alignas(64) SpinLock m_takeMutex;                   // the batch in hand
    std::vector<TagReportItem> m_taken;
    size_t m_takenAt = 0;
    // Read by the reader thread when the queue is full: off the taker's line.
    alignas(64) std::atomic<int64_t> m_lastTakeMs{INT64_MIN / 2};  // when a batch was last taken
    std::atomic<uint64_t> m_takerThread{0};                        // and by which thread

    PassThroughQueue m_passThroughBytes;

    mutable std::mutex m_errorMutex;
    ErrorState m_error;
    std::atomic<uint8_t> m_lang{0};
};

}  // namespace orvel::rfidapi
