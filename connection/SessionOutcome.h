// One outcome line of a configuration page's session, shared by the pages (which log it) and the
// command-line tool (which prints it): a normal line, a failure line with the library's reason,
// or a refused input (no reason; nothing was sent).
#pragma once

#include <QString>
#include <cstdint>

namespace config {

// Why a call failed: the library's error code and text, read right after it.
struct Reason {
    uint32_t code = 0;
    QString text;
};

struct Outcome {
    bool ok = true;
    int textId = 0;
    QString text;  // the line without the reason
    Reason why;
    // The input was refused before anything was sent (the page shows its message box).
    bool refused = false;
    // The whole line: text, or for a failure text with the library's code and text.
    QString line() const;
};

}  // namespace config
