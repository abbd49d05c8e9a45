// End to end: the emulator reporting as fast as it can, the real library, the reading page's read
// loop and its 50 ms list refresh. After the run the reader is powered off, the loop drains what
// is still queued, and every report the emulator sent must be in the total counter, and every one
// of the emulator's tags in the list.
//
// Arguments: the report rate (0 = as fast as the emulator can) and the tag count, which the
// emulator makes in full (it refuses a count it cannot make). ORVEL_E2E_SECONDS sets the reading
// time (default 10). BM_ReadLoopAsTheProgramRuns also has the read-record option ticked, so the
// read-record file takes a block every period (5 s) besides the 50 ms refresh. The window
// thread's worst stall over the run is measured by the tests' watchdog (its run-queue wait taken
// away, so a loaded machine does not make one). BM_WindowShareOfTheLibrary sets the window's rate
// against the library's own, read straight in the same process.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/LibraryRate.h"
#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "foundation/Settings.h"
#include "foundation/WindowMessenger.h"
#include "gui/WindowWatchdog.h"
#include "reading/TagListModel.h"
#include "reading/TagTables.h"
#include "reading/ui/CShowFun.h"
#include "sim/Emulator.h"
#include "widgets/PageHost.h"

namespace {

// The main window's part the page asks for: the read-record option ticked.
class RecordingHost : public PageHost {
public:
    RecordingHost() { setInstance(this); }
    ~RecordingHost() { setInstance(nullptr); }
    bool recordOption() const override { return true; }
    int onReconnect() override { return 0; }
    void disconnect() override {}
    QWidget* hostWindow() override { return nullptr; }
    int modelCode() const override { return 12; }
    void setModelCode(int) override {}
    void applyModel() override {}
    int language() const override { return 0x0804; }
};

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

// Runs the window thread's event loop (the 50 ms refresh, the loop's sent messages) for ms.
void spinEvents(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int64_t tableTotal(CShowFun& page) {
    auto lock = page.tables().lock();
    return page.tables().totalReads();
}

int64_t recordSum(CShowFun& page) {
    auto lock = page.tables().lock();
    return page.tables().records().readCountSum();
}

// The read counts of every block in the read-record file: the digits that end the second field
// of each line.
int64_t fileSum(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // Line by line: the file must not be what the heap's peak measures.
    int64_t sum = 0;
    char line[256];
    for (qint64 n; (n = f.readLine(line, sizeof line)) > 0;) {
        const std::string_view text(line, size_t(n));
        const size_t first = text.find('\t');
        const size_t second = first == text.npos ? text.npos : text.find('\t', first + 1);
        if (second == text.npos) {
            continue;
        }
        size_t digits = second;
        while (digits > first + 1 && text[digits - 1] >= '0' && text[digits - 1] <= '9') {
            --digits;
        }
        sum += std::atoll(std::string(text.substr(digits, second - digits)).c_str());
    }
    return sum;
}

// What one reading run saw.
struct Run {
    int64_t sent = 0;
    int64_t counted = 0;
    int64_t recorded = 0;
    int64_t distinct = 0;
    double reportsPerS = 0;
    double recordFileMb = 0;
    orvel::test::WindowWatchdog::Worst worst;
    std::string error;  // not empty: the run could not be made
};

// One reading run of seconds against a fresh emulator of tags tags sending rate reports a
// second (0: as fast as it can), the read-record option ticked when records.
Run readOnce(int rate, int tags, int seconds, bool records) {
    Run out;
    std::unique_ptr<RecordingHost> host;
    // A private folder of its own (mode 0700, a new name each run): nobody else's file is
    // written and nobody else reads the records.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orvel-e2e-XXXXXX"));
    if (!folder.isValid()) {
        out.error = "no temporary folder";
        return out;
    }
    const QString recordPath = folder.filePath(QStringLiteral("SaveCardRecord.txt"));
    if (records) {
        host = std::make_unique<RecordingHost>();
        QFile::remove(recordPath);
        ReaderConnection::instance().setRecordFilePath(recordPath);
    }

    Settings::Values values;
    values.clearTime = -1;  // the total counter must cover the whole run
    values.sendHeart = 1;
    values.heartInterval = 6000;
    Settings::setValues(values);

    orvel::sim::EmulatorOptions options;
    options.tcpPort = 0;
    options.udpPort = -1;
    options.tags = tags;
    options.reportRate = rate;
    std::unique_ptr<orvel::sim::Emulator> made;
    try {
        made = std::make_unique<orvel::sim::Emulator>(options);
    } catch (const std::exception& e) {
        out.error = e.what();
        return out;
    }
    orvel::sim::Emulator& emulator = *made;
    if (emulator.tagNumbers().size() != size_t(tags)) {
        out.error = "the emulator made another tag count";
        return out;
    }
    std::string error;
    if (!emulator.start(&error)) {
        out.error = "emulator: " + error;
        return out;
    }
    ReaderLibrary& lib = ReaderLibrary::instance();
    ReaderHandle handle = VELT_INVALID_HANDLE;
    if (!lib.tcpInit(&handle, "127.0.0.1", emulator.tcpPort()) || !lib.open(handle)) {
        out.error = "cannot connect to the emulator";
        return out;
    }
    ReaderConnection::instance().setHandle(handle);

    CShowFun page;
    page.resize(1000, 600);
    page.refreshControls();

    QElapsedTimer timer;
    timer.start();
    orvel::test::WindowWatchdog::Scenario watched(QStringLiteral("reading"));
    page.startActiveReceiving();
    spinEvents(seconds * 1000);
    out.worst = watched.finish();
    // Stop the reader, not the loop: what it already sent is still on its way.
    lib.powerOff(handle);
    // Drain: until everything sent is counted, or nothing more arrives for half a second.
    int64_t last = -1;
    int still = 0;
    for (int i = 0; i < 400 && still < 10; ++i) {
        spinEvents(50);
        const int64_t now = tableTotal(page);
        if (now >= int64_t(emulator.reportsSent())) {
            break;
        }
        still = now == last ? still + 1 : 0;
        last = now;
    }
    const double elapsedS = double(timer.elapsed()) / 1000.0;
    page.stopReceiving();
    page.refreshList();
    out.sent = int64_t(emulator.reportsSent());
    out.counted = page.listModel()->totalReads();
    out.recorded = recordSum(page) + (records ? fileSum(recordPath) : 0);
    out.distinct = page.listModel()->distinctTags();
    out.reportsPerS = elapsedS > 0 ? double(out.counted) / elapsedS : 0.0;
    if (records) {
        out.recordFileMb = double(QFile(recordPath).size()) / 1e6;
        QFile::remove(recordPath);
    }
    std::fprintf(stderr,
                 "rate %d/s, %d tags: sent %lld, counted %lld, recorded %lld, lost %lld, "
                 "distinct %lld, %.0f/s, worst window stall %.1f ms (wall %.1f ms) in %s\n",
                 rate, tags, (long long)out.sent, (long long)out.counted, (long long)out.recorded,
                 (long long)(out.sent - out.counted), (long long)out.distinct, out.reportsPerS,
                 out.worst.blockedMs, out.worst.wallMs, qPrintable(out.worst.where));
    lib.close(handle);
    ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
    return out;
}

void readLoop(benchmark::State& state, bool records) {
    const int rate = int(state.range(0));  // reports a second; 0 = as fast as the emulator can
    const int tags = int(state.range(1));
    Run run;
    for (auto _ : state) {
        run = readOnce(rate, tags, envInt("ORVEL_E2E_SECONDS", 10), records);
    }
    if (!run.error.empty()) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    if (records) {
        state.counters["record_file_mb"] = run.recordFileMb;
    }
    state.counters["sent"] = double(run.sent);
    state.counters["counted"] = double(run.counted);
    state.counters["recorded"] = double(run.recorded);
    state.counters["lost"] = double(run.sent - run.counted);
    state.counters["distinct"] = double(run.distinct);
    state.counters["reports_per_s"] = run.reportsPerS;
    state.counters["worst_stall_ms"] = run.worst.blockedMs;
    state.counters["worst_stall_wall_ms"] = run.worst.wallMs;
    if (rate == 0 && run.distinct != tags) {
        state.SkipWithError("the list does not hold every tag the emulator has");
    }
}

void BM_ReadLoopEndToEnd(benchmark::State& state) {
    readLoop(state, false);
}

void BM_ReadLoopAsTheProgramRuns(benchmark::State& state) {
    readLoop(state, true);
}

// The window's rate as a share of the library's own, each measured three times in turn at full
// rate on this machine (the library read straight from a fresh emulator for as long as the
// window reads), with the window thread's worst stall of each window run.
void BM_WindowShareOfTheLibrary(benchmark::State& state) {
    constexpr int kRounds = 3;
    const int tags = int(state.range(0));
    const int seconds = envInt("ORVEL_E2E_SECONDS", 10);
    std::vector<double> shares;
    std::vector<double> stalls;
    std::vector<double> wallStalls;
    double lost = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            uint64_t libLost = 0;
            const double lib = orvel::bench::libraryRate(std::chrono::seconds(seconds), libLost);
            const Run run = readOnce(0, tags, seconds, false);
            if (!run.error.empty() || lib <= 0) {
                state.SkipWithError(run.error.empty() ? "the library read nothing"
                                                      : run.error.c_str());
                return;
            }
            if (run.distinct != tags) {
                state.SkipWithError("the list does not hold every tag the emulator has");
                return;
            }
            lost += double(libLost) + double(run.sent - run.counted);
            shares.push_back(run.reportsPerS / lib);
            stalls.push_back(run.worst.blockedMs);
            wallStalls.push_back(run.worst.wallMs);
            std::printf(
                "round %d, %d tags: library %.2f M/s, window %.2f M/s, share %.3f, "
                "worst window stall %.1f ms (wall %.1f ms)\n",
                round + 1, tags, lib / 1e6, run.reportsPerS / 1e6, run.reportsPerS / lib,
                run.worst.blockedMs, run.worst.wallMs);
        }
    }
    const auto sorted = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    const std::vector<double> s = sorted(shares);
    const std::vector<double> w = sorted(stalls);
    const std::vector<double> ww = sorted(wallStalls);
    std::printf(
        "%d tags: share of the library min %.3f, median %.3f; worst window stall "
        "median %.1f ms, max %.1f ms (wall max %.1f ms); lost %.0f\n",
        tags, s.front(), s[s.size() / 2], w[w.size() / 2], w.back(), ww.back(), lost);
    state.counters["share_min"] = s.front();
    state.counters["share_median"] = s[s.size() / 2];
    state.counters["worst_stall_median_ms"] = w[w.size() / 2];
    state.counters["worst_stall_max_ms"] = w.back();
    state.counters["worst_stall_wall_max_ms"] = ww.back();
    state.counters["lost"] = lost;
}

BENCHMARK(BM_WindowShareOfTheLibrary)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_ReadLoopAsTheProgramRuns)
    ->Args({0, 0})  // idle: connected and receiving, with no tag to report
    ->Args({0, 100000})
    ->Args({0, 1000000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_ReadLoopEndToEnd)
    ->Args({0, 5000})
    ->Args({20000, 5000})
    ->Args({200000, 5000})
    ->Args({0, 100000})
    ->Args({0, 1000000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    orvel::test::WatchedApplication app(argc, argv);
    WindowMessenger::init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WindowMessenger::shutdown();
    return 0;
}
