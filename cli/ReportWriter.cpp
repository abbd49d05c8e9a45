#include "cli/ReportWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "cli/StdoutWriter.h"

namespace orvel::cli {

ReportWriter::ReportWriter(ReportFormat format, int fd)
    : m_format(format), m_fd(fd), m_queue(kQueue) {
    m_lastFlushMs = coarseMilliseconds();
    m_thread = std::thread([this] { run(); });
}

ReportWriter::~ReportWriter() {
    finish();
}

bool ReportWriter::header(const std::string& text) {
    std::fflush(stdout);
    const std::string line = text + '\n';
    if (!writeAll(m_fd, line.data(), line.size())) {
        m_failed = true;
    }
    return ok();
}

bool ReportWriter::add(const TagReport& report) {
    const uint64_t head = m_head.load(std::memory_order_relaxed);
    if (head - m_tailSeen >= kQueue) {
        m_tailSeen = m_tail.load(std::memory_order_acquire);
        if (head - m_tailSeen >= kQueue && !waitForRoom(head)) {
            return false;
        }
    }
    m_queue[head % kQueue] = report;
    // A plain store (a fence for every report would cost a fifth of the taking): a report put
    // out the moment the writer's idle flag goes up may miss it, and the writer looks again
    // shortly after raising it.
    m_head.store(head + 1, std::memory_order_release);
    if (m_writerIdle.load(std::memory_order_acquire)) {
        std::lock_guard lock(m_mutex);
        m_work.notify_one();
    }
    return ok();
}

bool ReportWriter::waitForRoom(uint64_t head) {
    std::unique_lock lock(m_mutex);
    m_takerWaits.store(true, std::memory_order_seq_cst);
    while (ok()) {
        m_tailSeen = m_tail.load(std::memory_order_seq_cst);
        if (head - m_tailSeen < kQueue) {
            break;
        }
        // Bounded: the writer's wake-up is the rule, the time-out only a safety net.
        m_room.wait_for(lock, std::chrono::milliseconds(10));
    }
    m_takerWaits.store(false, std::memory_order_relaxed);
    return ok();
}

bool ReportWriter::finish() {
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_finishing = true;
        }
        m_work.notify_one();
        m_thread.join();
    }
    return ok();
}

void ReportWriter::run() {
    uint64_t tail = 0;
    uint64_t lastBatch = 0;
    for (;;) {
        uint64_t head = m_head.load(std::memory_order_acquire);
        // Reports in quick succession: short naps let them gather (each line of the queue then
        // passes between the threads once), where falling asleep and being woken for every few
        // would cost two system calls and a switch, the taker's among them. A nap is a tenth of
        // a millisecond at most: the lines' times stay right to the millisecond.
        // Reports coming one by one are made at once, woken for each.
        const int naps = lastBatch >= kQuickBatch ? kNaps : 0;
        for (int i = 0; i < naps && head == tail; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(kNapUs));
            head = m_head.load(std::memory_order_acquire);
        }
        if (head == tail) {
            if (!m_buffer.empty() && coarseMilliseconds() - m_lastFlushMs >= kFlushMs) {
                flush();
            }
            std::unique_lock lock(m_mutex);
            m_writerIdle.store(true, std::memory_order_seq_cst);
            head = m_head.load(std::memory_order_seq_cst);
            if (head == tail && !m_finishing) {
                // A report put out as the flag went up may not have seen it: a short look first.
                // Any later one sees the flag and wakes this.
                m_work.wait_for(lock, std::chrono::milliseconds(kRaceLookMs));
                head = m_head.load(std::memory_order_seq_cst);
            }
            if (head == tail && !m_finishing) {
                // Lines still buffered go out a tenth of a second after the last flush.
                const int64_t waitMs =
                    m_buffer.empty()
                        ? 1000
                        : std::max<int64_t>(1, kFlushMs - (coarseMilliseconds() - m_lastFlushMs));
                m_work.wait_for(lock, std::chrono::milliseconds(waitMs));
                head = m_head.load(std::memory_order_seq_cst);
            }
            m_writerIdle.store(false, std::memory_order_relaxed);
            if (head == tail) {
                if (m_finishing) {
                    break;
                }
                continue;
            }
        }
        // These reports were taken just now, back to back: a fresh time for them.
        m_clock.renew();
        lastBatch = head - tail;
        for (; tail != head; ++tail) {
            make(m_queue[tail % kQueue]);
        }
        m_tail.store(tail, std::memory_order_seq_cst);
        if (m_takerWaits.load(std::memory_order_seq_cst)) {
            std::lock_guard lock(m_mutex);
            m_room.notify_one();
        }
        if (m_buffer.size() >= kFlushBytes || coarseMilliseconds() - m_lastFlushMs >= kFlushMs) {
            flush();
        }
    }
    flush();
}

void ReportWriter::make(const TagReport& report) {
    if (!ok()) {
        return;  // stdout is gone: the taker stops at its next report
    }
    const TagTexts texts = makeTexts(report, TimeText{});
    appendReportLine(m_format, m_clock, report, texts, m_buffer);
    m_buffer += '\n';
    m_bufferedTags.push_back(report.tagNumber);
}

bool ReportWriter::flush() {
    m_lastFlushMs = coarseMilliseconds();
    if (m_buffer.empty()) {
        return ok();
    }
    // Whatever went through stdio before (messages) goes first.
    std::fflush(stdout);
    size_t written = 0;
    size_t whole = m_bufferedTags.size();
    if (!ok() || !writeAll(m_fd, m_buffer.data(), m_buffer.size(), &written)) {
        // The lines that went out whole before stdout failed still count.
        whole = static_cast<size_t>(std::count(
            m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(written), '\n'));
        whole = std::min(whole, m_bufferedTags.size());
        m_failed = true;
    }
    for (size_t i = 0; i < whole; ++i) {
        if (m_tags.find(m_bufferedTags[i]) == TagIndex::kNone) {
            m_tags.insert(m_bufferedTags[i], m_tagCount++);
        }
    }
    m_written.fetch_add(whole, std::memory_order_relaxed);
    m_distinct.store(m_tagCount, std::memory_order_relaxed);
    m_bufferedTags.clear();
    m_buffer.clear();
    if (!ok()) {
        // The taker may be waiting for room that a failed stdout would never make.
        std::lock_guard lock(m_mutex);
        m_room.notify_one();
    }
    return ok();
}

}  // namespace orvel::cli
