// The report lines of orvel-cli read, made and written on a thread of their own: the thread that
// takes reports from the library hands each one over and goes on taking, so that at full rate
// the making of texts and lines does not slow the taking down. The lines go to stdout buffered,
// written out when large or when a tenth of a second has passed. A report handed over while the
// writer waits is made at once; one handed over while it works waits at most for the batch in
// hand, a fraction of a millisecond, so each line's time is its report's to the millisecond.
// The count of lines is of those that reached stdout whole, and so are the distinct tags.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/ReportLines.h"
#include "reading/TagReport.h"
#include "reading/TagTables.h"

namespace orvel::cli {

class ReportWriter {
public:
    explicit ReportWriter(ReportFormat format, int fd = 1);
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // A line outside the count (a header), written at once; before the first report.
    bool header(const std::string& text);
    // Hands one report over (one thread only); false once stdout no longer takes output. Waits
    // while the writer is a whole queue behind, so that a slow stdout holds the reading back
    // instead of reports piling up.
    bool add(const TagReport& report);
    // Writes everything handed over and ends the thread; false when stdout failed on the way.
    bool finish();

    bool ok() const { return !m_failed.load(std::memory_order_relaxed); }
    // Lines written whole, and the distinct tags among them; any thread.
    uint64_t linesWritten() const { return m_written.load(std::memory_order_relaxed); }
    uint64_t distinctKeys() const { return m_distinct.load(std::memory_order_relaxed); }

private:
    static constexpr size_t kQueue = size_t(1) << 16;  // reports handed over, not yet made
    static constexpr size_t kFlushBytes = size_t(1) << 16;
    static constexpr int64_t kFlushMs = 100;
    // Lines made back to back share a reading of the clock for this many lines (microseconds).
    static constexpr int kClockUses = 64;
    // Naps this many times, this long each, while no report comes, before waiting to be woken.
    static constexpr int kNaps = 20;
    static constexpr int kNapUs = 50;
    // ... after a batch of at least this many: reports in quick succession.
    static constexpr uint64_t kQuickBatch = 16;
    // The look again after raising the idle flag.
    static constexpr int kRaceLookMs = 1;

    void run();
    void make(const TagReport& report);
    bool flush();
    bool waitForRoom(uint64_t head);

    const ReportFormat m_format;
    const int m_fd;
    std::vector<TagReport> m_queue;  // a ring of kQueue
    // The taker writes m_head, the writer m_tail; each reads the other's.
    alignas(64) std::atomic<uint64_t> m_head{0};
    uint64_t m_tailSeen = 0;  // the taker's last look at m_tail
    alignas(64) std::atomic<uint64_t> m_tail{0};
    alignas(64) std::atomic<bool> m_writerIdle{false};
    std::atomic<bool> m_takerWaits{false};
    std::atomic<bool> m_failed{false};
    std::atomic<uint64_t> m_written{0};
    std::atomic<uint64_t> m_distinct{0};

    std::mutex m_mutex;
    std::condition_variable m_work;  // the writer waits for reports
    std::condition_variable m_room;  // the taker waits for room
    bool m_finishing = false;

    // The writer thread's own.
    TimeStamp m_clock{kClockUses};
    std::string m_buffer;
    std::vector<uint32_t> m_bufferedTags;  // one per buffered line
    TagIndex m_tags;
    uint32_t m_tagCount = 0;
    int64_t m_lastFlushMs = 0;
    std::thread m_thread;
};

}  // namespace orvel::cli
