// The WiFi module's bytes that came through the reader's pass-through channel, kept apart from
// replies and tag reports until the caller takes them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>

namespace orvel::rfidapi {

// More than this many bytes waiting means nobody reads them: the oldest are dropped.
inline constexpr size_t kPassThroughCapacity = 64 * 1024;

class PassThroughQueue {
public:
    void push(std::span<const uint8_t> bytes);
    // Waits at most waitMs for the first byte, then copies up to out.size() bytes. The number of
    // bytes copied; 0 when nothing came in time or the queue was closed.
    size_t take(std::span<uint8_t> out, int waitMs);
    // Drops what waits; reopens a closed queue.
    void reset();
    // Wakes a waiting take for good: the link is gone.
    void close();
    uint64_t dropped() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<uint8_t> m_bytes;
    uint64_t m_dropped = 0;
    bool m_closed = false;
};

}  // namespace orvel::rfidapi
