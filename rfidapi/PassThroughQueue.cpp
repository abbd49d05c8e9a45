/*
 * Passes bytes from push to take through a bounded deque, with one mutex guarding all state.
 * Closing stops take from waiting but keeps queued bytes, which it still hands out until reset
 * clears them.
 */
#include "rfidapi/PassThroughQueue.h"

#include <algorithm>
#include <chrono>

namespace orvel::rfidapi {

void PassThroughQueue::push(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        if (m_bytes.size() > kPassThroughCapacity) {
            // With 65,636 bytes held, the oldest 100 go and m_dropped grows by 100.
            const size_t excess = m_bytes.size() - kPassThroughCapacity;
            m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(excess));
            m_dropped += excess;
        }
    }
    m_cv.notify_all();
}

size_t PassThroughQueue::take(std::span<uint8_t> out, int waitMs) {
    std::unique_lock lock(m_mutex);
    if (m_bytes.empty() && waitMs > 0 && !m_closed) {
        // The wait releases the lock so push can get in; the predicate filters spurious wakeups.
        m_cv.wait_for(lock, std::chrono::milliseconds(waitMs),
                      [this] { return !m_bytes.empty() || m_closed; });
    }
    const size_t n = std::min(out.size(), m_bytes.size());
    std::copy_n(m_bytes.begin(), n, out.begin());
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

// m_dropped is left alone, so the count carries on across a reopen.
void PassThroughQueue::reset() {
    std::lock_guard lock(m_mutex);
    m_bytes.clear();
    m_closed = false;
}

void PassThroughQueue::close() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_cv.notify_all();
}

uint64_t PassThroughQueue::dropped() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

}  // namespace orvel::rfidapi
