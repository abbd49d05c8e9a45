// read --progress: the read rate on stderr once a second, from the same meter as the reading
// page's. On a terminal the line rewrites itself; elsewhere (a log, a pipe) it is one line a
// second.
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <string>

#include "reading/ReadRateMeter.h"

namespace orvel::cli {

class ReadProgress {
public:
    // terminal: whether stderr is one (isatty).
    explicit ReadProgress(bool terminal) : m_terminal(terminal) {}

    // The totals now; returns the text to write when a second has passed since the last one,
    // else nothing. The first call only starts the count.
    std::string poll(int64_t nowMs, uint64_t reports, uint64_t distinctTags);
    // What ends the progress before the summary: a line end on a terminal, else nothing.
    std::string finish();

private:
    bool m_terminal;
    ReadRateMeter m_meter;
    int64_t m_next = INT64_MIN;
    size_t m_shown = 0;  // the length of the line on the terminal
};

}  // namespace orvel::cli
