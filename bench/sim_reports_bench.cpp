// How fast the emulated reader delivers tag reports: over TCP at the unlimited report rate, and
// over its pseudo-terminal paced at 115200 baud. The host side is the bare frame decoder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "protocol/Commands.h"
#include "protocol/Frame.h"
#include "sim/Emulator.h"

namespace {

using orvel::protocol::Command;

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

bool sendStartLoop(int fd) {
    orvel::protocol::Frame f;
    f.command = static_cast<uint8_t>(Command::ReadIDCode);
    f.sequence = 1;
    f.payload = {1, 1, 0, 0, 0, 1};
    const auto bytes = orvel::protocol::encode(f);
    return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// Reads until count reports were decoded; false when the link goes quiet for a second.
bool receiveReports(int fd, orvel::protocol::Decoder& decoder, uint64_t count, uint64_t& received) {
    uint8_t buffer[65536];
    orvel::protocol::Frame frame;
    uint64_t got = 0;
    while (got < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) {
            return false;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        decoder.feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
        while (decoder.next(frame)) {
            if (frame.command == static_cast<uint8_t>(Command::TagReport)) {
                ++got;
            }
        }
    }
    received += got;
    return true;
}

int openPty(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (fd >= 0 && ::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return -1;
    }
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

// Starts the emulator at the unlimited report rate, opens the host side of its link, starts a
// loop read and takes batch reports an iteration. Returns the reports received.
uint64_t runReports(benchmark::State& state, orvel::sim::EmulatorOptions o, uint64_t batch) {
    o.reportRate = 0;
    o.tags = 50;
    orvel::sim::Emulator emulator(o);
    std::string error;
    if (!emulator.start(&error)) {
        state.SkipWithError(error.c_str());
        return 0;
    }
    const int fd = o.pty ? openPty(emulator.ptyPath()) : connectTcp(emulator.tcpPort());
    if (fd < 0 || !sendStartLoop(fd)) {
        state.SkipWithError("cannot reach the emulator");
        if (fd >= 0) {
            ::close(fd);
        }
        return 0;
    }
    orvel::protocol::Decoder decoder;
    uint64_t received = 0;
    for (auto _ : state) {
        if (!receiveReports(fd, decoder, batch, received)) {
            state.SkipWithError("reports stopped");
            break;
        }
    }
    state.counters["reports"] =
        benchmark::Counter(static_cast<double>(received), benchmark::Counter::kIsRate);
    state.counters["dropped_bytes"] = static_cast<double>(decoder.droppedBytes());
    ::close(fd);
    return received;
}

void BM_TcpReportsUnlimited(benchmark::State& state) {
    orvel::sim::EmulatorOptions o;
    o.tcpPort = 0;
    o.udpPort = -1;
    runReports(state, o, 10000);
}
BENCHMARK(BM_TcpReportsUnlimited)->UseRealTime()->MinTime(2.0);

void BM_PtyReports115200(benchmark::State& state) {
    orvel::sim::EmulatorOptions o;
    o.tcpPort = -1;
    o.udpPort = -1;
    o.pty = true;
    o.baud = 115200;
    const uint64_t received = runReports(state, o, 200);
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(received * 18), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PtyReports115200)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
