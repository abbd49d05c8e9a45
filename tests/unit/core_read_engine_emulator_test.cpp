// The read engine on the real library and the emulator at full rate, with a taker slower than
// the stream (as a window filing a million tags): the library's queue stands at its high-water
// mark and the link is full when a heartbeat goes out and when the stop comes. Both replies
// come behind the reports in flight; the engine takes those while the reply is on its way, so
// the queue keeps its bound instead of growing by all of them, and every report the emulator
// sent is filed. A taker far slower still does not make the replies late: the heartbeats keep
// the link (what its stop leaves untaken after its drain's time is the stop's bound, not tested
// here).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "reading/ReadEngine.h"
#include "rfidapi/Session.h"
#include "rfidapi/rfidapi.h"
#include "sim/Emulator.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Reading {
    orvel::sim::Emulator emu{[] {
        orvel::sim::EmulatorOptions options;
        options.tags = 50;
        options.reportRate = 0;
        options.tcpPort = 0;
        options.udpPort = -1;
        return options;
    }()};
    ReaderHandle h = VELT_INVALID_HANDLE;

    bool open() {
        std::string why;
        return emu.start(&why) && VELT_TCPInit(&h, "127.0.0.1", emu.tcpPort()) && VELT_Open(h);
    }
    ~Reading() { VELT_Close(h); }

    // The stream's rate as this build takes it, reports a second, over span.
    double rate(std::chrono::milliseconds span) {
        ReadEngine engine([this] { return h; });
        ReadStart start;
        start.mode = ReadStart::Active;
        if (!engine.start(start)) {
            return 0;
        }
        const auto until = SteadyClock::now() + span;
        engine.run({}, [&] { return SteadyClock::now() >= until; });
        engine.stop();
        return static_cast<double>(engine.filed()) / std::chrono::duration<double>(span).count();
    }
};

// A sink that files at most perSecond reports a second, resting between.
ReadEngine::Sink paced(double perSecond, uint64_t& filed) {
    const auto began = SteadyClock::now();
    return [&filed, perSecond, began](const TagReport&, uint32_t) {
        if (++filed % 256 == 0) {
            std::this_thread::sleep_until(
                began + std::chrono::duration_cast<SteadyClock::duration>(
                            std::chrono::duration<double>(double(filed) / perSecond)));
        }
        return true;
    };
}

// Reads for span with heartbeats every 250 ms, then stops; the engine's end. The queue's peak
// counts from after the start: its reply may come behind the first reports, the caller that
// would take them waiting for it, and that wait lets the queue grow. leftByStart, when given,
// gets what the queue held once the start was done.
ReadEngine::End readAndStop(ReaderHandle h, const ReadEngine::Sink& sink, ReadEngine& engine,
                            std::chrono::milliseconds span, uint64_t* leftByStart = nullptr,
                            int drainMs = ReadEngine::kStopDrainMs) {
    ReadEngine::Supervision supervision;
    supervision.intervalMs = 250;
    engine.setSupervision(supervision);
    ReadStart start;
    start.mode = ReadStart::Active;
    EXPECT_TRUE(engine.start(start));
    uint64_t atStart = 0;
    EXPECT_TRUE(VELT_GetReportQueuePeak(h, &atStart));
    // Asked again at once: what is queued now (the count started again from it).
    EXPECT_TRUE(VELT_GetReportQueuePeak(h, &atStart));
    if (leftByStart != nullptr) {
        *leftByStart = atStart;
    }
    const auto until = SteadyClock::now() + span;
    const ReadEngine::End end = engine.run(sink, [&] { return SteadyClock::now() >= until; });
    engine.stop(sink, drainMs);
    return end;
}

TEST(ReadEngineOnTheLibrary, HeartbeatsAndTheStopKeepTheQueueWithinItsMark) {
    Reading r;
    ASSERT_TRUE(r.open());
    const double stream = r.rate(std::chrono::milliseconds(300));
    ASSERT_GT(stream, 0);
    const uint64_t sentBefore = r.emu.reportsSent();
    uint64_t filed = 0;
    ReadEngine engine([&r] { return r.h; });
    // Half the stream: behind it whatever this build's speed.
    uint64_t leftByStart = 0;
    // The drain after the reply with time enough for the slowest build to take what is queued:
    // the stop's own bound is not what this measures.
    EXPECT_EQ(readAndStop(r.h, paced(stream / 2, filed), engine, std::chrono::milliseconds(1500),
                          &leftByStart, 20000),
              ReadEngine::End::Stopped);

    uint64_t peak = 0;
    ASSERT_TRUE(VELT_GetReportQueuePeak(r.h, &peak));
    // The case arose: the taker fell behind and the queue reached its mark.
    ASSERT_GE(peak, orvel::rfidapi::kReportHighWater / 2) << "the taker kept up with the stream";
    // Held at the mark, give or take one read chunk's reports, or at what the start left while
    // that drains. A build this slow to take them (a sanitizer's) needs longer than half a
    // reply's time-out to take what the link's buffers hold, and the library then lets the reply
    // in before the queue's bound.
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LE(peak,
              std::max<uint64_t>(orvel::rfidapi::kReportHighWater + orvel::rfidapi::kChunkReports,
                                 leftByStart))
        << "left by the start: " << leftByStart;
#endif
    EXPECT_EQ(filed, engine.filed());
    EXPECT_EQ(engine.filed(), r.emu.reportsSent() - sentBefore);
    EXPECT_EQ(engine.lost(), 0u);
}

TEST(ReadEngineOnTheLibrary, ATakerFarSlowerThanTheStreamStillGetsItsRepliesInTime) {
    Reading r;
    ASSERT_TRUE(r.open());
    uint64_t filed = 0;
    ReadEngine engine([&r] { return r.h; });
    // The queue alone, at its mark, takes this taker longer than a reply's time-out.
    EXPECT_EQ(readAndStop(r.h, paced(25000, filed), engine, std::chrono::milliseconds(2000)),
              ReadEngine::End::Stopped)
        << "a heartbeat's reply came too late: the link was taken for lost";
    // What the library had to drop meanwhile (a taker this slow for long fills even its full
    // capacity) it counted, and nothing filed went missing.
    EXPECT_EQ(filed, engine.filed());
    EXPECT_EQ(engine.filed() + engine.lost() <= r.emu.reportsSent(), true);
}

}  // namespace
