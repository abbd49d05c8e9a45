// The library read straight from an emulator at full rate, the yardstick the throughput and the
// command-line benchmarks set their figures against.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "rfidapi/rfidapi.h"
#include "sim/Emulator.h"

namespace orvel::bench {

// An emulator on an ephemeral TCP port that sends as fast as the link takes reports.
inline orvel::sim::EmulatorOptions fullRate() {
    orvel::sim::EmulatorOptions options;
    options.tags = 50;
    options.reportRate = 0;
    options.tcpPort = 0;
    options.udpPort = -1;
    return options;
}

// The library's reports a second over span on a fresh emulator (0 when it cannot be reached), and
// the reports lost: sent by the emulator and never taken, what the power-off left included.
inline double libraryRate(std::chrono::seconds span, uint64_t& lost) {
    orvel::sim::Emulator emu(fullRate());
    std::string why;
    ReaderHandle h = VELT_INVALID_HANDLE;
    if (!emu.start(&why) || !VELT_TCPInit(&h, "127.0.0.1", emu.tcpPort()) || !VELT_Open(h) ||
        !VELT_YMakeTagUpLoadIDCode(h, 1, 1)) {
        return 0;
    }
    uint64_t received = 0;
    const auto take = [&] {
        uint8_t type, status, a, b;
        uint32_t tagNo;
        const int r = VELT_YRevIDMsgDecExpand(h, &type, &tagNo, &status, &a, &b);
        received += r == 1;
        return r;
    };
    const auto begin = std::chrono::steady_clock::now();
    auto now = begin;
    while (now - begin < span) {
        for (int i = 0; i < 256; ++i) {
            take();
        }
        now = std::chrono::steady_clock::now();
    }
    const uint64_t inTime = received;
    VELT_PowerOff(h);
    while (take() != 0) {
    }
    lost = emu.reportsSent() - received;
    VELT_Close(h);
    return static_cast<double>(inTime) / std::chrono::duration<double>(now - begin).count();
}

}  // namespace orvel::bench
