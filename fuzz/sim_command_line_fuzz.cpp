// The emulator program's command line: the input is cut into words at NUL bytes. Any word list
// is either refused with a reason, asks for help, or gives options within their ranges.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "NulWords.h"
#include "sim/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> words = wordsAtNul(data, size, 64);
    const orvel::sim::CommandLine line = orvel::sim::parseCommandLine(words);
    if (line.error.empty() && !line.help) {
        const auto& o = line.options;
        if (o.tcpPort < -1 || o.tcpPort > 65535 || o.udpPort < -1 || o.udpPort > 65535 ||
            o.tags < 0 || o.reportRate < 0) {
            std::abort();
        }
    }
    if (orvel::sim::usageText().empty()) {
        std::abort();
    }
    return 0;
}
