// A recorded reading session, played back as the emulator's tag reports: the JSON lines that
// `orvel-cli read --format json` writes, one report a line. So a problem seen in the field
// reproduces on a desk with the same tags, report types, values and relative timing. No Qt.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::sim {

struct ReplayReport {
    int64_t atMs = 0;  // since the first report of the recording
    uint32_t tag = 0;
    uint8_t reportType = 0;
    uint8_t valueA = 0;  // type 1: whole degrees; type 2: address
    uint8_t valueB = 0;  // type 1: hundredths; type 2: field strength
};

struct ReplayScript {
    std::vector<ReplayReport> reports;  // in the recording's order
    // Time from the start of one pass to the start of the next, when played in a loop: the
    // recording's span plus its mean gap, so a loop keeps the recording's pace.
    int64_t periodMs = 0;
};

// The largest recording file taken: about 1.7 million reports of the tool's JSON lines.
constexpr uint64_t kMaxReplayFileBytes = 256ull << 20;

// Parses a recording. Lines that are empty or a JSON object without "tag" (a summary) are
// skipped; any other line that is not a report is refused with its line number in *error.
// A recording without a single report is refused too.
bool parseReplay(std::string_view text, ReplayScript& script, std::string* error);

// Reads and parses a recording file: a regular file only (a FIFO or a device is refused
// without waiting on it), at most kMaxReplayFileBytes.
bool loadReplay(const std::string& path, ReplayScript& script, std::string* error);

}  // namespace orvel::sim
