#include "rfidapi/Session.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace orvel::rfidapi {

namespace {
constexpr int kWriteTimeoutMs = 2000;
constexpr int kGoodbyeTimeoutMs = 300;
// A taker's reports between two notes of its taking: a clock reading per few thousand reports.
constexpr size_t kTakesPerNote = 1024;

uint64_t thisThread() {
    return static_cast<uint64_t>(pthread_self());
}

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

Session::Session(std::unique_ptr<Transport> transport) : m_transport(std::move(transport)) {}

int Session::lineRate() const {
    return m_transport->lineRate();
}

Session::~Session() {
    shutdown();
}

Status Session::open() {
    std::lock_guard life(m_lifeMutex);
    if (m_open.load()) {
        shutdownLocked();
    }
    {
        std::lock_guard tx(m_txMutex);
        if (!m_transport->connect()) {
            return Status::ConnectFailed;
        }
        m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_kickFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wakeFd < 0 || m_kickFd < 0) {
            closeEvents();
            m_transport->close();
            return Status::ConnectFailed;
        }
        m_paused = false;
        {
            std::lock_guard lock(m_mutex);
            m_linkUp = true;
            m_waiting = false;
            m_closing = false;
        }
        // Reports received before a re-open stay queued: they were read, and nothing lost.
        // Module bytes of the last session answer nothing of this one.
        m_passThroughBytes.reset();
        m_stopping = false;
        m_open = true;
        m_reader = std::thread([this] { readerLoop(); });
    }
    std::vector<uint8_t> reply;
    const Status status = transact(Command::Open, {}, reply);
    if (status != Status::Ok) {
        shutdownLocked();
        return status;
    }
    return Status::Ok;
}

void Session::shutdown() {
    std::lock_guard life(m_lifeMutex);
    shutdownLocked();
}

void Session::shutdownLocked() {
    if (!m_open.load()) {
        return;
    }
    // A call waiting for its reply (a user-data call may wait long) gives up now.
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_replyCv.notify_all();
    std::lock_guard tx(m_txMutex);
    bool up;
    {
        std::lock_guard lock(m_mutex);
        up = m_linkUp;
    }
    if (up) {
        std::vector<uint8_t> reply;
        transactLocked(Command::Close, {}, reply, kGoodbyeTimeoutMs, true);
    }
    m_open = false;
    stopReader();
    m_transport->close();
    {
        std::lock_guard lock(m_mutex);
        m_linkUp = false;
    }
    m_replyCv.notify_all();
    m_reportCv.notify_all();
    m_passThroughBytes.close();
}

void Session::stopReader() {
    m_stopping = true;
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
    if (m_reader.joinable()) {
        m_reader.join();
    }
    closeEvents();
}

void Session::closeEvents() {
    for (int* fd : {&m_wakeFd, &m_kickFd}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void Session::linkDown() {
    {
        std::lock_guard lock(m_mutex);
        m_linkUp = false;
    }
    m_replyCv.notify_all();
    m_reportCv.notify_all();
    m_passThroughBytes.close();
}

bool Session::mayRead() {
    {
        std::lock_guard lock(m_reportMutex);
        if (m_reports.size() < kReportHighWater) {
            m_paused = false;
            return true;
        }
    }
    // A full queue stops reading a stream link so that flow control holds the reader back
    // instead of reports being dropped; but a reply stuck behind reports must still get through.
    // While another thread takes reports the queue drains and the reply comes through in its
    // turn: the queue keeps its bound. Only when nobody takes (the caller waiting for the reply
    // is the one that would), or the taking is too slow for the reply's time-out, does the queue
    // grow by what stands before the reply.
    std::lock_guard lock(m_mutex);
    const bool read = m_waiting && (m_waiterTakes || !takerActive() ||
                                    steadyMs() - m_waitSinceMs >= m_waitPatienceMs);
    m_paused = !read;
    return read;
}

bool Session::takerActive() const {
    return steadyMs() - m_lastTakeMs.load(std::memory_order_relaxed) < kTakerActiveMs;
}

void Session::kick() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_kickFd, &one, sizeof one);
}

void Session::readerLoop() {
    protocol::Decoder decoder;
    uint64_t damagedSeen = 0;  // of the decoder's counts, what m_damagedFrames has
    std::vector<uint8_t> buffer(kReadChunk);
    protocol::Frame frame;
    const bool datagram = m_transport->isDatagram();
    while (!m_stopping.load()) {
        const bool reading = datagram || mayRead();
        pollfd fds[3] = {
            {m_wakeFd, POLLIN, 0}, {m_kickFd, POLLIN, 0}, {m_transport->fd(), POLLIN, 0}};
        const int rc = poll(fds, reading ? 3 : 2, reading ? -1 : kPausedLookMs);
        if (rc < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents != 0) {
            break;
        }
        if (fds[1].revents != 0) {
            uint64_t count;
            [[maybe_unused]] ssize_t n = ::read(m_kickFd, &count, sizeof count);
        }
        if (!reading) {
            continue;
        }
        if (fds[2].revents & POLLNVAL) {
            break;
        }
        if (fds[2].revents & (POLLIN | POLLERR | POLLHUP)) {
            // Drain what is there before polling again: reports come in bursts.
            for (int round = 0; round < 64 && (datagram || mayRead()); ++round) {
                size_t got = 0;
                const auto result = m_transport->read(buffer.data(), buffer.size(), got);
                if (result == Transport::ReadResult::Closed) {
                    linkDown();
                    return;
                }
                if (result == Transport::ReadResult::NothingYet) {
                    break;
                }
                if (datagram) {
                    decoder.reset();  // a datagram holds one frame; nothing carries over
                }
                decoder.feed(std::span<const uint8_t>(buffer.data(), got));
                while (decoder.next(frame)) {
                    handleFrame(frame);
                }
                const uint64_t damaged = decoder.badCrcFrames() + decoder.oversizeFrames();
                m_damagedFrames.fetch_add(damaged - damagedSeen, std::memory_order_relaxed);
                damagedSeen = damaged;
                flushReports();
            }
        }
    }
}

void Session::flushReports() {
    if (m_incoming.empty()) {
        return;
    }
    {
        std::lock_guard lock(m_reportMutex);
        if (m_reports.empty() && m_incoming.size() <= kReportQueueCapacity) {
            // The taker keeps up: the chunk's reports become the queue, nothing copied.
            m_reports.swap(m_incoming);
        } else {
            const size_t wanted = m_reports.size() + m_incoming.size();
            if (wanted > m_reports.capacity()) {
                // Below the high-water mark a chunk takes the queue at most one chunk past it:
                // room for exactly that, not a doubling. Past the mark only a reply awaited
                // behind the reports with nobody taking them lets the queue grow, by what was in
                // flight: grow by a quarter, so that the peak stays near what is queued.
                m_reports.reserve(m_reports.size() < kReportHighWater
                                      ? std::max(wanted, kReportQueueRoom)
                                      : std::max(wanted, m_reports.size() + m_reports.size() / 4));
            }
            for (const TagReportItem& item : m_incoming) {
                // The end marker always goes in: losing it would leave a single read hanging.
                if (m_reports.size() >= kReportQueueCapacity && !item.singleReadComplete) {
                    ++m_lostUnreported;
                    continue;
                }
                m_reports.push_back(item);
            }
        }
        if (m_reports.size() > m_queuePeak.load(std::memory_order_relaxed)) {
            m_queuePeak.store(m_reports.size(), std::memory_order_relaxed);
        }
    }
    m_incoming.clear();
    if (m_incoming.capacity() > kReportQueueRoom) {
        // The swap above handed over the queue's storage, grown by a backlog: a read chunk
        // needs a few thousand places, not what a reply's wait once needed.
        std::vector<TagReportItem>().swap(m_incoming);
    }
    m_reportCv.notify_one();
}

void Session::handleFrame(protocol::Frame& frame) {
    const auto command = static_cast<Command>(frame.command);
    if (frame.sequence == 0 &&
        (command == Command::TagReport || command == Command::SingleReadComplete)) {
        TagReportItem item;
        if (command == Command::TagReport) {
            // Type, tag number (big-endian), status, a, b; read in place, millions a second.
            const std::vector<uint8_t>& p = frame.payload;
            if (p.size() < 8) {
                m_damagedFrames.fetch_add(1, std::memory_order_relaxed);
                return;  // a damaged report is no report
            }
            item.type = p[0];
            item.tagNo = uint32_t(p[1]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 8 | p[4];
            item.status = p[5];
            item.a = p[6];
            item.b = p[7];
        } else {
            item.singleReadComplete = true;
        }
        // Queued with the others of this read chunk, in one hold of the queue's lock.
        m_incoming.push_back(item);
        return;
    }
    if (frame.sequence == 0) {
        if (command == Command::TransData) {
            m_passThroughBytes.push(frame.payload);
        }
        return;  // other unsolicited frames have no taker
    }
    // Reports that came before the reply are queued before its call returns: a caller that has
    // its reply finds them (and the count of any lost among them).
    flushReports();
    {
        std::lock_guard lock(m_mutex);
        if (!m_waiting || m_replyReady || frame.sequence != m_waitSequence ||
            frame.command != m_waitCommand) {
            return;  // stale, duplicate or for a call that gave up
        }
        m_reply = std::move(frame);
        m_replyReady = true;
    }
    m_replyCv.notify_all();
}

Status Session::transact(Command command, std::span<const uint8_t> payload,
                         std::vector<uint8_t>& reply, int timeoutMs) {
    std::lock_guard tx(m_txMutex);
    return transactLocked(command, payload, reply, timeoutMs, false);
}

Status Session::transactLocked(Command command, std::span<const uint8_t> payload,
                               std::vector<uint8_t>& reply, int timeoutMs, bool goodbye) {
    if (!m_open.load()) {
        return Status::NotOpen;
    }
    if (payload.size() > protocol::kMaxPayload) {
        return Status::BadParameter;
    }
    if (++m_sequence == 0) {
        m_sequence = 1;  // 0 marks unsolicited frames
    }
    protocol::Frame request;
    request.address = m_transport->busAddress();
    request.command = static_cast<uint8_t>(command);
    request.sequence = m_sequence;
    request.payload.assign(payload.begin(), payload.end());
    const std::vector<uint8_t> wire = protocol::encode(request);
    {
        std::lock_guard lock(m_mutex);
        if (m_closing && !goodbye) {
            return Status::NotOpen;
        }
        if (!m_linkUp) {
            return Status::LinkError;
        }
        m_waiting = true;
        // The thread that takes the reports cannot take them while it waits here; a taker too
        // slow to bring the reply in within half the time-out is waited for no longer.
        m_waiterTakes = m_takerThread.load(std::memory_order_relaxed) == thisThread();
        m_waitSinceMs = steadyMs();
        m_waitPatienceMs = timeoutMs / 2;
        m_replyReady = false;
        m_waitSequence = request.sequence;
        m_waitCommand = request.command;
    }
    if (m_paused.load()) {
        kick();  // the reply may sit behind reports the reader thread stopped taking
    }
    if (!m_transport->write(wire.data(), wire.size(), kWriteTimeoutMs)) {
        std::lock_guard lock(m_mutex);
        m_waiting = false;
        if (!m_transport->isDatagram()) {
            m_linkUp = false;
        }
        return Status::LinkError;
    }
    std::unique_lock lock(m_mutex);
    const bool done = m_replyCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return m_replyReady || !m_linkUp || (m_closing && !goodbye);
    });
    m_waiting = false;
    if (!done) {
        return Status::Timeout;
    }
    if (!m_replyReady && m_closing && !goodbye) {
        return Status::NotOpen;
    }
    if (!m_replyReady) {
        return Status::LinkError;
    }
    m_replyReady = false;
    const auto status = static_cast<Status>(m_reply.status);
    if (status == Status::Ok) {
        reply = std::move(m_reply.payload);
    }
    return status;
}

Status Session::sendRaw(std::span<const uint8_t> bytes) {
    std::lock_guard tx(m_txMutex);
    if (!m_open.load()) {
        return Status::NotOpen;
    }
    {
        std::lock_guard lock(m_mutex);
        if (!m_linkUp) {
            return Status::LinkError;
        }
    }
    return m_transport->write(bytes.data(), bytes.size(), kWriteTimeoutMs) ? Status::Ok
                                                                           : Status::LinkError;
}

int Session::nextReport(TagReportItem& item, int waitMs, uint64_t& lost) {
    // Most calls are served from the batch taken last time, without the queue's lock.
    {
        std::lock_guard take(m_takeMutex);
        if (takeOne(item)) {
            if (m_takenAt % kTakesPerNote == 0) {
                m_lastTakeMs.store(steadyMs(), std::memory_order_relaxed);
            }
            return item.singleReadComplete ? -1 : 1;
        }
    }
    std::unique_lock lock(m_reportMutex);
    if (m_lostUnreported > 0) {
        lost = m_lostUnreported;
        m_lostUnreported = 0;
        return 2;
    }
    if (m_reports.empty()) {
        // The whole wait even when the link is gone or the session closes meanwhile: a read loop
        // calling again at once must not spin.
        m_reportCv.wait_for(lock, std::chrono::milliseconds(waitMs),
                            [this] { return !m_reports.empty(); });
    }
    std::lock_guard take(m_takeMutex);
    if (!takeOne(item)) {  // a second caller may have taken a batch meanwhile
        if (m_reports.empty()) {
            return 0;
        }
        // Everything queued becomes the next batch: one hold of the lock for all of it.
        m_taken.swap(m_reports);
        m_takenAt = 0;
        m_lastTakeMs.store(steadyMs(), std::memory_order_relaxed);
        m_takerThread.store(thisThread(), std::memory_order_relaxed);
        if (m_paused.load()) {
            kick();  // the queue is empty: the reader thread may read on
        }
        takeOne(item);
    }
    return item.singleReadComplete ? -1 : 1;
}

bool Session::takeOne(TagReportItem& item) {
    if (m_takenAt == m_taken.size()) {
        return false;
    }
    item = m_taken[m_takenAt++];
    if (m_takenAt == m_taken.size()) {
        // Spent; the storage goes back to the queue with the next swap, unless a backlog made it
        // large.
        m_taken.clear();
        m_takenAt = 0;
        if (m_taken.capacity() > kReportQueueRoom) {
            std::vector<TagReportItem>().swap(m_taken);
        }
    }
    return true;
}

uint64_t Session::takeReportQueuePeak() {
    std::lock_guard lock(m_reportMutex);
    const uint64_t peak = std::max<uint64_t>(m_queuePeak.load(), m_reports.size());
    m_queuePeak.store(m_reports.size());
    return peak;
}

uint64_t Session::discardReports() {
    std::lock_guard lock(m_reportMutex);
    std::lock_guard take(m_takeMutex);
    const uint64_t dropped = m_reports.size() + m_lostUnreported + (m_taken.size() - m_takenAt);
    m_reports.clear();
    m_taken.clear();
    m_takenAt = 0;
    m_lostUnreported = 0;
    return dropped;
}

bool Session::linkUp() const {
    std::lock_guard lock(m_mutex);
    return m_linkUp;
}

void Session::setError(Status code, uint64_t detail) {
    std::lock_guard lock(m_errorMutex);
    m_error = {code, detail};
}

ErrorState Session::error() const {
    std::lock_guard lock(m_errorMutex);
    return m_error;
}

}  // namespace orvel::rfidapi
