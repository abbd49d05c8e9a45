// Report lines to stdout, buffered: written out when large or when a tenth of a second has passed,
// so a pipe sees reports as they come without one write per report. A write cut by a signal
// (Ctrl-C while a slow reader holds the pipe full) or taken in part goes on with the rest, so
// nothing taken is dropped; the count of lines is of those that reached stdout whole.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace orvel::cli {

// Milliseconds of the coarse monotonic clock. Asked for every report, it takes a few nanoseconds
// where the precise clock takes tens (a large part of a report's cost at full rate); its steps
// of a few milliseconds do not matter to a tenth of a second or to a duration in seconds.
int64_t coarseMilliseconds();

// Writes all of data to fd, again after EINTR and after a partial write; false when fd no longer
// takes output (a closed pipe, a full disk). written, when given, gets the bytes that went out.
bool writeAll(int fd, const char* data, size_t size, size_t* written = nullptr);

class StdoutWriter {
public:
    explicit StdoutWriter(int fd = 1) : m_fd(fd) {}
    ~StdoutWriter() { flush(); }
    StdoutWriter(const StdoutWriter&) = delete;
    StdoutWriter& operator=(const StdoutWriter&) = delete;

    // Appends one line; it counts once written, and its key (a tag) among the distinct keys. False
    // once stdout no longer takes output.
    bool line(const std::string& text, std::string_view key = {});
    // A line outside the count (a header).
    bool header(const std::string& text);
    // Writes what is buffered; false once stdout no longer takes output.
    bool flush();
    bool ok() const { return m_ok; }
    // Counted lines written whole, and the distinct keys among them.
    uint64_t linesWritten() const { return m_written; }
    uint64_t distinctKeys() const { return m_keys.size(); }

private:
    static constexpr size_t kFlushBytes = 1 << 16;
    int m_fd;
    std::string m_buffer;
    std::vector<std::string> m_pendingKeys;  // one per buffered line
    std::unordered_set<std::string> m_keys;
    uint64_t m_written = 0;
    int64_t m_lastFlushMs = coarseMilliseconds();
    bool m_ok = true;
};

}  // namespace orvel::cli
