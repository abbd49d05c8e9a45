// orvel-cli's start-up as a whole process, set against the least a C client of the reader library
// can be (bench/startup/c_client.c): "--version", and "info" on an emulator in this process, the
// same exchange with the reader on both sides; and the floor of any Qt Core program, to show how
// much of the gap Qt Core's own start is. The two programs run in pairs, one after the
// other, so that each ratio is taken on the same load; the figures are the min and median over
// all pairs. ORVEL_STARTUP_PAIRS sets how many (default 400); ORVEL_STARTUP_CLI runs another
// orvel-cli than the build's (an installed copy, whose RUNPATH is not the build tree's).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/Emulator.h"

extern char** environ;

namespace {

struct Run {
    int exitCode = -1;
    double ms = 0;
};

// Runs argv to its end, its stdout into *out (or /dev/null), stderr to /dev/null.
Run run(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out != nullptr) {
        if (pipe(pipeFds) != 0) {
            return {};
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Run result;
    pid_t pid = -1;
    const auto begin = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (out != nullptr) {
        close(pipeFds[1]);
        char buffer[4096];
        ssize_t n = 0;
        while (spawned == 0 && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
            out->append(buffer, static_cast<size_t>(n));
        }
        close(pipeFds[0]);
    }
    if (spawned != 0) {
        return result;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return result;
    }
    result.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string cliPath() {
    const char* path = std::getenv("ORVEL_STARTUP_CLI");
    return path != nullptr && *path != '\0' ? path : ORVEL_CLI;
}

int pairsToRun() {
    const char* text = std::getenv("ORVEL_STARTUP_PAIRS");
    const int pairs = text != nullptr ? std::atoi(text) : 400;
    return std::max(pairs, 5);
}

struct Spread {
    double min = 0;
    double median = 0;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

// The program (the tool, or the Qt floor) and the client in pairs, after a few runs of each that
// warm the page cache.
void comparePairs(benchmark::State& state, const char* what, const std::vector<std::string>& cli,
                  const std::vector<std::string>& client) {
    for (int i = 0; i < 5; ++i) {
        run(cli);
        run(client);
    }
    const int pairs = pairsToRun();
    std::vector<double> cliMs, clientMs, ratios;
    for (auto _ : state) {
        for (int i = 0; i < pairs; ++i) {
            const Run a = run(cli);
            const Run b = run(client);
            if (a.exitCode != 0 || b.exitCode != 0 || b.ms <= 0) {
                state.SkipWithError("a run failed");
                return;
            }
            cliMs.push_back(a.ms);
            clientMs.push_back(b.ms);
            ratios.push_back(a.ms / b.ms);
        }
    }
    const Spread a = spread(cliMs), b = spread(clientMs), r = spread(ratios);
    std::printf(
        "%s over %d pairs: %s min %.3f ms, median %.3f ms; C client min %.3f ms, median "
        "%.3f ms; ratio min %.2f, median %.2f\n",
        what, pairs, cli.front().substr(cli.front().rfind('/') + 1).c_str(), a.min, a.median, b.min,
        b.median, r.min, r.median);
    state.counters["program_min_ms"] = a.min;
    state.counters["program_median_ms"] = a.median;
    state.counters["client_min_ms"] = b.min;
    state.counters["client_median_ms"] = b.median;
    state.counters["ratio_min"] = r.min;
    state.counters["ratio_median"] = r.median;
}

void BM_StartupVersion(benchmark::State& state) {
    const std::vector<std::string> cli = {cliPath(), "--version"};
    const std::vector<std::string> client = {C_CLIENT, "--version"};
    std::string out;
    if (run(cli, &out).exitCode != 0 || out != "orvel-cli " ORVEL_VERSION "\n") {
        state.SkipWithError(("orvel-cli --version printed: " + out).c_str());
        return;
    }
    comparePairs(state, "--version", cli, client);
}

void BM_StartupInfo(benchmark::State& state) {
    orvel::sim::EmulatorOptions options;
    options.tcpPort = 0;
    options.udpPort = -1;
    orvel::sim::Emulator emu(options);
    std::string why;
    if (!emu.start(&why)) {
        state.SkipWithError(("emulator: " + why).c_str());
        return;
    }
    const std::string port = std::to_string(emu.tcpPort());
    const std::vector<std::string> cli = {cliPath(), "--tcp", "127.0.0.1:" + port, "info"};
    const std::vector<std::string> client = {C_CLIENT, "info", "127.0.0.1", port};
    // Both make the same exchange: they print the same identity.
    std::string cliOut, clientOut;
    const Run a = run(cli, &cliOut);
    const Run b = run(client, &clientOut);
    if (a.exitCode != 0 || b.exitCode != 0 || cliOut != clientOut ||
        cliOut.find("model: ") == std::string::npos) {
        state.SkipWithError(
            ("orvel-cli info printed: " + cliOut + "the client: " + clientOut).c_str());
        return;
    }
    comparePairs(state, "info", cli, client);
}

// The floor of any Qt Core program (bench/startup/qt_floor.cpp) against the C client's
// --version: how close to the client a tool built on Qt Core can start at all.
void BM_StartupQtFloor(benchmark::State& state) {
    const std::vector<std::string> floor = {QT_FLOOR};
    const std::vector<std::string> client = {C_CLIENT, "--version"};
    std::string out;
    if (run(floor, &out).exitCode != 0 || out.rfind("qt_floor ", 0) != 0) {
        state.SkipWithError(("the Qt floor printed: " + out).c_str());
        return;
    }
    comparePairs(state, "Qt Core floor", floor, client);
}

BENCHMARK(BM_StartupQtFloor)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupVersion)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupInfo)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
