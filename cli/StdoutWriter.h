// Output to a descriptor that nothing taken is lost to: a write cut by a signal (Ctrl-C while a
// slow reader holds the pipe full) or taken in part goes on with the rest.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvel::cli {

// Milliseconds of the coarse monotonic clock. Asked for every report, it takes a few nanoseconds
// where the precise clock takes tens (a large part of a report's cost at full rate); its steps
// of a few milliseconds do not matter to a tenth of a second or to a duration in seconds.
int64_t coarseMilliseconds();

// Writes all of data to fd, again after EINTR and after a partial write; false when fd no longer
// takes output (a closed pipe, a full disk). written, when given, gets the bytes that went out.
bool writeAll(int fd, const char* data, size_t size, size_t* written = nullptr);

}  // namespace orvel::cli
