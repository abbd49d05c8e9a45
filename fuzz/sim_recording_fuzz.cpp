// The emulator's session recordings (orvel-reader-sim --replay): any text is refused with a line
// number and a reason, or gives reports in time order with a loop period past the last one.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orvel::sim::ReplayScript script;
    std::string error;
    if (!orvel::sim::parseReplay(text, script, &error)) {
        if (error.empty() || !script.reports.empty()) {
            std::abort();
        }
        return 0;
    }
    if (script.reports.empty() || script.reports.front().atMs != 0 ||
        script.periodMs <= script.reports.back().atMs) {
        std::abort();
    }
    for (size_t i = 1; i < script.reports.size(); ++i) {
        if (script.reports[i].atMs < script.reports[i - 1].atMs) {
            std::abort();
        }
    }
    return 0;
}
