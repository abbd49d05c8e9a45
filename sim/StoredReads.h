// Reads kept in the emulated flash store, as tests and the --stored-records option put them there.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace orvel::sim {

// One stored read: the tag number and the reader's time of the read (7 BCD bytes in the clock
// layout: s, min, h, weekday, day, month, year - 2000).
struct StoredRead {
    uint32_t tagNumber = 0;
    std::array<uint8_t, 7> time{};
};

// count reads of the given tags in turn, one second apart, the last one at the civil time
// endSeconds (seconds since 1970-01-01 00:00:00); no tags: tag numbers 1, 2, 3, ...
std::vector<StoredRead> makeStoredReads(const std::vector<uint32_t>& tags, int count,
                                        int64_t endSeconds);

}  // namespace orvel::sim
