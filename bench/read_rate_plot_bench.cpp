// The reading page's read-rate plot, on the window thread: what one refresh tick of 50 ms costs
// it. A tick samples the meter; the plot takes a full ten-minute series and repaints at most
// twice a second, so one tick in ten redraws. Both kinds of tick are timed, the redrawing one with
// the whole view painted (offscreen, into a pixmap). The totals fed are those
// of the emulator's full rate (about 4 M reports a second over a 100 000-tag population); the
// plot's work does not depend on them, only on the 600 points it shows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "reading/ReadRateMeter.h"
#include "reading/ui/CReadRatePlot.h"

namespace {

constexpr int kTickMs = 50;
constexpr uint64_t kReportsPerTick = 4'000'000 / (1000 / kTickMs);
constexpr uint64_t kTagsPerTick = 100;  // new tags until the 100 000 are known, then none

struct Fixture {
    ReadRateMeter meter;
    CReadRatePlot plot;
    int64_t nowMs = 0;
    uint64_t reports = 0;
    uint64_t tags = 0;

    Fixture() {
        plot.resize(220, 130);
        plot.show();
        // Ten minutes and a little more already read, with a reconnection in them.
        for (int i = 0; i < (ReadRateMeter::kSeriesSeconds + 5) * (1000 / kTickMs); ++i) {
            tick();
            if (i == 3000) {
                meter.markReconnection(nowMs);
            }
        }
        plot.showMeter(meter, nowMs, true);
        QCoreApplication::processEvents();
        plot.grab();
    }
    void tick() {
        nowMs += kTickMs;
        reports += kReportsPerTick;
        tags = std::min<uint64_t>(100'000, tags + kTagsPerTick);
        meter.sample(nowMs, reports, tags);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// A tick that redraws: a new second in the meter, the series replaced, the plot repainted.
void BM_TickWithRedraw(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        for (int i = 0; i < 1000 / kTickMs - 1; ++i) {
            state.PauseTiming();
            f.tick();
            state.ResumeTiming();
        }
        f.tick();
        if (!f.plot.showMeter(f.meter, f.nowMs, true)) {
            state.SkipWithError("the plot did not redraw");
        }
        // The scene's changes reach the view through the event loop; then the whole view is
        // painted as a paint event would.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(f.plot.grab());
    }
    state.counters["points"] = f.plot.pointCount();
}
BENCHMARK(BM_TickWithRedraw)->Unit(benchmark::kMillisecond);

// A tick inside a second: the meter sampled, the plot asked and declining.
void BM_TickWithoutRedraw(benchmark::State& state) {
    Fixture& f = fixture();
    f.plot.showMeter(f.meter, f.nowMs, true);
    for (auto _ : state) {
        f.nowMs += 0;  // the same second: no new point
        f.reports += kReportsPerTick;
        f.meter.sample(f.nowMs, f.reports, f.tags);
        benchmark::DoNotOptimize(f.plot.showMeter(f.meter, f.nowMs));
    }
}
BENCHMARK(BM_TickWithoutRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
