// Tag reports from the emulator through a link into the library, read back with
// VELT_YRevIDMsgDecExpand as fast as a read loop would: reports a second received, and how many
// the emulator sent that never came out of the library.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "rfidapi/rfidapi.h"
#include "sim/Emulator.h"

namespace {

constexpr auto kRunTime = std::chrono::seconds(10);

void runReports(benchmark::State& state, bool pty) {
    orvel::sim::EmulatorOptions options;
    options.tags = 50;
    options.reportRate = 0;  // as fast as the link takes them
    options.tcpPort = pty ? -1 : 0;
    options.udpPort = -1;
    options.pty = pty;
    options.baud = 115200;
    orvel::sim::Emulator emu(options);
    std::string why;
    if (!emu.start(&why)) {
        state.SkipWithError(("emulator: " + why).c_str());
        return;
    }
    ReaderHandle h = VELT_INVALID_HANDLE;
    const bool init = pty ? VELT_COMInit(&h, 0, emu.ptyPath().c_str(), 115200)
                          : VELT_TCPInit(&h, "127.0.0.1", emu.tcpPort());
    if (!init || !VELT_Open(h)) {
        state.SkipWithError("cannot open the reader");
        return;
    }
    uint64_t received = 0;
    uint64_t overflows = 0;
    double seconds = 0;
    for (auto _ : state) {
        received = 0;
        overflows = 0;
        const uint64_t sentBefore = emu.reportsSent();
        if (!VELT_YMakeTagUpLoadIDCode(h, 1, 1)) {
            state.SkipWithError("start refused");
            break;
        }
        // One read-loop call, counted; returns what the call returned.
        const auto take = [&] {
            uint8_t type, status, a, b;
            uint32_t tagNo;
            const int r = VELT_YRevIDMsgDecExpand(h, &type, &tagNo, &status, &a, &b);
            received += r == 1;
            overflows += r == 2;
            return r;
        };
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + kRunTime;
        while (std::chrono::steady_clock::now() < end) {
            take();
        }
        // The power-off reply follows every report sent before it, so draining the queue
        // afterwards accounts for all of them.
        VELT_PowerOff(h);
        while (take() != 0) {
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const uint64_t sent = emu.reportsSent() - sentBefore;
        state.counters["sent"] = static_cast<double>(sent);
        state.counters["received"] = static_cast<double>(received);
        state.counters["lost"] = static_cast<double>(sent - received);
        state.counters["overflow_events"] = static_cast<double>(overflows);
    }
    state.counters["reports_per_s"] = static_cast<double>(received) / seconds;
    VELT_Close(h);
}

void BM_TcpReports(benchmark::State& state) {
    runReports(state, false);
}

void BM_Pty115200Reports(benchmark::State& state) {
    runReports(state, true);
}

}  // namespace

BENCHMARK(BM_TcpReports)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Pty115200Reports)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
