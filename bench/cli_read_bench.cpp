// orvel-cli read --format csv against the emulator at full rate, its output thrown away: reports a
// second that came out of the tool, and how many the emulator sent that never did. Beside
// rfidapi_throughput_bench, which reads the same link straight through the library.
// BM_CliShareOfTheLibrary sets the tool in each format against the library read straight (in this
// process, on a fresh emulator) round after round in the same run, so that the ratios hold on a
// loaded machine.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/LibraryRate.h"
#include "rfidapi/rfidapi.h"
#include "sim/Emulator.h"

namespace {

using orvel::bench::fullRate;
using orvel::bench::libraryRate;

// Runs the command-line reader as a separate process against an emulator in this one, over TCP or
// a pseudo-terminal, and compares two counts: the reports the emulator sent and those named in the
// tool's JSON summary. The emulator has to start first, because its port or terminal path goes
// into the tool's arguments. A failed start or a bad exit marks the benchmark as skipped with an
// error.
constexpr int kSeconds = 10;

void runCliRead(benchmark::State& state, bool pty) {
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
    const QStringList address =
        pty ? QStringList{QStringLiteral("--serial"),
                          QString::fromStdString(emu.ptyPath()) + QStringLiteral("@115200")}
            : QStringList{QStringLiteral("--tcp"),
                          QStringLiteral("127.0.0.1:%1").arg(emu.tcpPort())};
    double reports = 0;
    double lost = 0;
    double seconds = 0;
    double sent = 0;
    for (auto _ : state) {
        const uint64_t sentBefore = emu.reportsSent();
        QProcess cli;
        // Goes straight to the null device, so this process neither buffers nor reads the CSV and
        // no pipe can slow the tool.
        cli.setStandardOutputFile(QStringLiteral("/dev/null"));
        cli.start(QStringLiteral(ORVEL_CLI),
                  address + QStringList{QStringLiteral("--json"), QStringLiteral("read"),
                                        QStringLiteral("--mode"), QStringLiteral("active"),
                                        QStringLiteral("--format"), QStringLiteral("csv"),
                                        QStringLiteral("--duration"), QString::number(kSeconds)});
        // 40 s in all: 10 s of reading and 30 s of slack for starting and finishing.
        if (!cli.waitForFinished((kSeconds + 30) * 1000) || cli.exitCode() != 0) {
            state.SkipWithError("orvel-cli read failed");
            break;
        }
        // The summary: one JSON object on stderr.
        const QJsonObject summary =
            QJsonDocument::fromJson(cli.readAllStandardError().trimmed()).object();
        reports = summary.value(QStringLiteral("reports")).toDouble();
        seconds = summary.value(QStringLiteral("seconds")).toDouble();
        // The emulator's counter runs on from its start, so the value from before the tool ran is
        // subtracted.
        sent = static_cast<double>(emu.reportsSent() - sentBefore);
        lost = sent - reports;
        // The tool's own count of losses, to set beside lost, which is the plain difference: 12000
        // sent and 11990 reported gives 10.
        state.counters["library_lost"] = summary.value(QStringLiteral("lost")).toDouble();
    }
    state.counters["sent"] = sent;
    state.counters["received"] = reports;
    state.counters["lost"] = lost;
    // seconds stays 0 when no summary could be read, hence the guard against dividing by it.
    state.counters["reports_per_s"] = seconds > 0 ? reports / seconds : 0;
}

void BM_CliTcpCsv(benchmark::State& state) {
    runCliRead(state, false);
}

void BM_CliPty115200Csv(benchmark::State& state) {
    runCliRead(state, true);
}

// orvel-cli read in format for seconds against a fresh emulator: its reports a second (0 when it
// failed); lost counted into lost.
double cliRate(const QString& format, int seconds, double& lost) {
    orvel::sim::Emulator emu(fullRate());
    std::string why;
    if (!emu.start(&why)) {
        return 0;
    }
    QProcess cli;
    cli.setStandardOutputFile(QStringLiteral("/dev/null"));
    cli.start(QStringLiteral(ORVEL_CLI),
              {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(emu.tcpPort()),
               QStringLiteral("--json"), QStringLiteral("read"), QStringLiteral("--mode"),
               QStringLiteral("active"), QStringLiteral("--format"), format,
               QStringLiteral("--duration"), QString::number(seconds)});
    if (!cli.waitForFinished((seconds + 30) * 1000) || cli.exitCode() != 0) {
        return 0;
    }
    const QJsonObject summary =
        QJsonDocument::fromJson(cli.readAllStandardError().trimmed()).object();
    const double reports = summary.value(QStringLiteral("reports")).toDouble();
    lost += static_cast<double>(emu.reportsSent()) - reports;
    const double took = summary.value(QStringLiteral("seconds")).toDouble();
    return took > 0 ? reports / took : 0;
}

void BM_CliShareOfTheLibrary(benchmark::State& state) {
    constexpr int kRounds = 3;
    constexpr int kSpan = 4;
    const QString formats[] = {QStringLiteral("text"), QStringLiteral("csv"),
                               QStringLiteral("json")};
    std::vector<double> shares[3];
    double lost = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            uint64_t libLost = 0;
            const double lib = libraryRate(std::chrono::seconds(kSpan), libLost);
            lost += static_cast<double>(libLost);
            for (int f = 0; f < 3; ++f) {
                const double cli = cliRate(formats[f], kSpan, lost);
                if (lib <= 0 || cli <= 0) {
                    state.SkipWithError("the emulator, the library or the tool failed");
                    return;
                }
                shares[f].push_back(cli / lib);
                std::printf("round %d: library %.2f M/s, orvel-cli %s %.2f M/s, share %.3f\n",
                            round + 1, lib / 1e6, qPrintable(formats[f]), cli / 1e6, cli / lib);
            }
        }
    }
    for (int f = 0; f < 3; ++f) {
        std::vector<double> v = shares[f];
        std::sort(v.begin(), v.end());
        std::printf("%s share of the library: min %.3f, median %.3f\n", qPrintable(formats[f]),
                    v.front(), v[v.size() / 2]);
        state.counters[(formats[f] + QStringLiteral("_share_min")).toStdString()] = v.front();
        state.counters[(formats[f] + QStringLiteral("_share_median")).toStdString()] =
            v[v.size() / 2];
    }
    std::printf("lost: %.0f\n", lost);
    state.counters["lost"] = lost;
}

}  // namespace

BENCHMARK(BM_CliShareOfTheLibrary)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_CliTcpCsv)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_CliPty115200Csv)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
