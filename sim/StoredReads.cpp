/*
 * Builds a list of stored reads by cycling through the tags and counting the time back from its
 * end.
 */
#include "sim/StoredReads.h"

#include "sim/ReaderClock.h"

namespace orvel::sim {

std::vector<StoredRead> makeStoredReads(const std::vector<uint32_t>& tags, int count,
                                        int64_t endSeconds) {
    std::vector<StoredRead> reads;
    if (count <= 0) {
        return reads;
    }
    reads.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        StoredRead r;
        const size_t k = static_cast<size_t>(i);
        r.tagNumber = tags.empty() ? static_cast<uint32_t>(i + 1) : tags[k % tags.size()];
        // With count 3 the offsets are 2, 1 and 0 seconds, so times rise to endSeconds.
        r.time = clockBytesAt(endSeconds - (count - 1 - i));
        reads.push_back(r);
    }
    return reads;
}

}  // namespace orvel::sim
