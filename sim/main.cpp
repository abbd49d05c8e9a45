// orvel-reader-sim: the emulated reader as a program. Serves until SIGINT or SIGTERM; SIGUSR1
// prints its counters (a soak or a script compares them with what the host counted).
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/CommandLine.h"
#include "sim/Emulator.h"
#include "sim/Replay.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto cmd = orvel::sim::parseCommandLine(args);
    if (cmd.help) {
        std::fputs(orvel::sim::usageText().c_str(), stdout);
        return 0;
    }
    if (!cmd.error.empty()) {
        std::fprintf(stderr, "orvel-reader-sim: %s\n%s", cmd.error.c_str(),
                     orvel::sim::usageText().c_str());
        return 2;
    }

    // Block the stop signals before any thread starts, then wait for one of them here.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    orvel::sim::Emulator emulator(cmd.options);
    std::string error;
    if (!emulator.start(&error)) {
        std::fprintf(stderr, "orvel-reader-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("model \"%s\", %d tags, bus address %d\n", emulator.model().c_str(),
                cmd.options.tags, cmd.options.busAddress);
    if (cmd.options.replay) {
        std::printf("replay of %zu reports, speed %g, %s\n", cmd.options.replay->reports.size(),
                    cmd.options.replaySpeed, cmd.options.replayLoop ? "in a loop" : "once");
    }
    if (emulator.tcpPort() >= 0) {
        std::printf("tcp %s:%d\n", cmd.options.bind.c_str(), emulator.tcpPort());
    }
    if (emulator.udpPort() >= 0) {
        std::printf("udp %s:%d\n", cmd.options.bind.c_str(), emulator.udpPort());
    }
    if (!emulator.ptyPath().empty()) {
        std::printf("pty %s\n", emulator.ptyPath().c_str());
        if (!cmd.options.ptyLink.empty()) {
            std::printf("pty link %s\n", cmd.options.ptyLink.c_str());
        }
    }
    std::fflush(stdout);

    int received = 0;
    while (sigwait(&stopSignals, &received) == 0 && received == SIGUSR1) {
        std::printf("reports sent %llu, requests answered %llu, dropped bytes %llu\n",
                    static_cast<unsigned long long>(emulator.reportsSent()),
                    static_cast<unsigned long long>(emulator.requestsAnswered()),
                    static_cast<unsigned long long>(emulator.droppedBytes()));
        std::fflush(stdout);
    }
    emulator.stop();
    return 0;
}
