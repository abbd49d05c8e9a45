// Tag reports from the emulator through a link into the library, read back with
// VELT_YRevIDMsgDecExpand as fast as a read loop would: reports a second received, and how many
// the emulator sent that never came out of the library. BM_TcpShareOfTheStream sets that against
// the emulator's raw stream (its TCP link read and decoded by the bare frame decoder) in the same
// run, round after round, so that the ratio holds on a loaded machine.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Commands.h"
#include "protocol/Frame.h"

#include "bench/LibraryRate.h"
#include "rfidapi/rfidapi.h"
#include "sim/Emulator.h"

namespace {

using orvel::bench::fullRate;
using orvel::bench::libraryRate;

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
        // The clock a few hundred calls apart: the library's cost, not the clock's.
        while (std::chrono::steady_clock::now() < end) {
            for (int i = 0; i < 256; ++i) {
                take();
            }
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

int connectTcp(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The emulator's raw stream: reports a second its TCP link delivers to the bare decoder; 0 when
// it cannot be reached.
double rawRate(std::chrono::seconds span) {
    orvel::sim::Emulator emu(fullRate());
    std::string why;
    const int fd = emu.start(&why) ? connectTcp(emu.tcpPort()) : -1;
    if (fd < 0) {
        return 0;
    }
    orvel::protocol::Frame start;
    start.command = static_cast<uint8_t>(orvel::protocol::Command::MakeTagUpLoadIDCode);
    start.sequence = 1;
    start.payload = {1, 1};
    const auto bytes = orvel::protocol::encode(start);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        ::close(fd);
        return 0;
    }
    orvel::protocol::Decoder decoder;
    orvel::protocol::Frame frame;
    std::vector<uint8_t> buffer(65536);
    uint64_t reports = 0;
    const auto begin = std::chrono::steady_clock::now();
    auto now = begin;
    while (now - begin < span) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) {
            break;
        }
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0) {
            break;
        }
        decoder.feed(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
        while (decoder.next(frame)) {
            reports += frame.command == static_cast<uint8_t>(orvel::protocol::Command::TagReport);
        }
        now = std::chrono::steady_clock::now();
    }
    ::close(fd);
    return static_cast<double>(reports) / std::chrono::duration<double>(now - begin).count();
}

// Rounds of the raw stream and the library, each on a fresh emulator, one after the other: the
// library's share of the stream per round, and its min and median.
void BM_TcpShareOfTheStream(benchmark::State& state) {
    constexpr int kRounds = 3;
    constexpr auto kSpan = std::chrono::seconds(4);
    std::vector<double> shares, raws, libs;
    uint64_t lostAll = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const double raw = rawRate(kSpan);
            uint64_t lost = 0;
            const double lib = libraryRate(kSpan, lost);
            if (raw <= 0 || lib <= 0) {
                state.SkipWithError("the emulator could not be read");
                return;
            }
            lostAll += lost;
            raws.push_back(raw);
            libs.push_back(lib);
            shares.push_back(lib / raw);
            std::printf("round %d: raw %.2f M/s, library %.2f M/s, share %.3f, lost %llu\n",
                        round + 1, raw / 1e6, lib / 1e6, lib / raw, (unsigned long long)lost);
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("share: min %.3f, median %.3f (raw median %.2f M/s, library median %.2f M/s)\n",
                *std::min_element(shares.begin(), shares.end()), median(shares), median(raws) / 1e6,
                median(libs) / 1e6);
    state.counters["share_min"] = *std::min_element(shares.begin(), shares.end());
    state.counters["share_median"] = median(shares);
    state.counters["lost"] = static_cast<double>(lostAll);
}

// The report queue's peak at a stop at full rate, with a taker slower than the stream (a few
// hundred nanoseconds a report, as a window filing a million tags), so that the queue stands at
// its high-water mark and the link is full: the power-off sent from a second thread while the
// first goes on taking (as the program's read engine stops), against the power-off sent from the
// taking thread itself, nobody taking while its reply is awaited. A round each, three rounds;
// the peak in reports (12 bytes each), and the reports lost.
void BM_QueuePeakAtAStop(benchmark::State& state) {
    constexpr int kRounds = 3;
    std::vector<double> beside, alone;
    double lost = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds * 2; ++round) {
            const bool takenMeanwhile = round % 2 == 0;
            orvel::sim::Emulator emu(fullRate());
            std::string why;
            ReaderHandle h = VELT_INVALID_HANDLE;
            if (!emu.start(&why) || !VELT_TCPInit(&h, "127.0.0.1", emu.tcpPort()) ||
                !VELT_Open(h) || !VELT_YMakeTagUpLoadIDCode(h, 1, 1)) {
                state.SkipWithError("the emulator or the library failed");
                return;
            }
            uint64_t received = 0;
            uint32_t work = 0;
            const auto take = [&] {
                uint8_t type, status, a, b;
                uint32_t tagNo;
                const int r = VELT_YRevIDMsgDecExpand(h, &type, &tagNo, &status, &a, &b);
                received += r == 1;
                for (int i = 0; i < 300; ++i) {  // the filing's cost
                    work = work * 2654435761u + tagNo;
                }
                benchmark::DoNotOptimize(work);
                return r;
            };
            // The peak from here on (a start's reply may come behind the first reports).
            uint64_t peak = 0;
            VELT_GetReportQueuePeak(h, &peak);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < until) {
                for (int i = 0; i < 256; ++i) {
                    take();
                }
            }
            if (takenMeanwhile) {
                std::atomic<bool> done{false};
                std::thread off([&] {
                    VELT_PowerOff(h);
                    done = true;
                });
                while (take() != 0 || !done.load()) {
                }
                off.join();
            } else {
                VELT_PowerOff(h);
            }
            while (take() != 0) {
            }
            VELT_GetReportQueuePeak(h, &peak);
            const double rate = static_cast<double>(received) / 2.0;
            lost += static_cast<double>(emu.reportsSent() - received);
            VELT_Close(h);
            (takenMeanwhile ? beside : alone).push_back(static_cast<double>(peak));
            std::printf("round %d, %s: queue peak %.0f reports (taker about %.1f M/s)\n",
                        round / 2 + 1, takenMeanwhile ? "taken meanwhile" : "nobody taking",
                        double(peak), rate / 1e6);
        }
    }
    for (auto* v : {&beside, &alone}) {
        std::sort(v->begin(), v->end());
    }
    state.counters["peak_taken_meanwhile_min"] = beside.front();
    state.counters["peak_taken_meanwhile_median"] = beside[beside.size() / 2];
    state.counters["peak_taken_meanwhile_max"] = beside.back();
    state.counters["peak_nobody_taking_median"] = alone[alone.size() / 2];
    state.counters["lost"] = lost;
}

}  // namespace

BENCHMARK(BM_TcpShareOfTheStream)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_QueuePeakAtAStop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TcpReports)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Pty115200Reports)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
