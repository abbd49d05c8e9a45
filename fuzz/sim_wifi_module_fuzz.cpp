// The emulated WiFi module's byte decoder (what the reader passes through from the host): the
// input is fed in pieces whose sizes come from the input, as a serial link splits it. Lines have
// a bounded length, so no answer grows without bound and the settings stay within their fields.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sim/WifiModule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orvel::sim::WifiModule module(7, size > 0 ? data[0] % (orvel::sim::kMaxWifiNetworks + 1) : 5);
    size_t at = size > 0 ? 1 : 0;
    while (at < size) {
        const size_t piece = 1 + data[at] % 32;
        const size_t n = piece < size - at ? piece : size - at;
        const auto answer = module.feed(std::span<const uint8_t>(data + at, n));
        // One scan of every network is the longest answer a piece can bring.
        if (answer.size() > 64 * 1024) {
            std::abort();
        }
        at += n;
    }
    (void)module.settings();
    (void)module.networks();
    return 0;
}
