// The read engine on the real library and the emulator at full rate, with a taker slower than
// the stream (as a window filing a million tags): the library's queue stands at its high-water
// mark and the link is full when a heartbeat goes out and when the stop comes. Both replies
// come behind the reports in flight; the engine takes those while the reply is on its way, so
// the queue keeps its bound instead of growing by all of them, and every report the emulator
// sent is filed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "reading/ReadEngine.h"
#include "rfidapi/Session.h"
#include "rfidapi/rfidapi.h"
#include "sim/Emulator.h"

namespace {

TEST(ReadEngineOnTheLibrary, HeartbeatsAndTheStopKeepTheQueueWithinItsMark) {
    orvel::sim::EmulatorOptions options;
    options.tags = 50;
    options.reportRate = 0;
    options.tcpPort = 0;
    options.udpPort = -1;
    orvel::sim::Emulator emu(options);
    std::string why;
    ASSERT_TRUE(emu.start(&why)) << why;
    ReaderHandle h = VELT_INVALID_HANDLE;
    ASSERT_TRUE(VELT_TCPInit(&h, "127.0.0.1", emu.tcpPort()));
    ASSERT_TRUE(VELT_Open(h));

    ReadEngine engine([h] { return h; });
    ReadEngine::Supervision supervision;
    supervision.intervalMs = 250;  // a few heartbeats during the read
    engine.setSupervision(supervision);
    ReadStart start;
    start.mode = ReadStart::Active;
    ASSERT_TRUE(engine.start(start));
    volatile uint32_t work = 0;
    uint64_t filed = 0;
    const ReadEngine::Sink slow = [&](const TagReport& report, uint32_t) {
        for (int i = 0; i < 100; ++i) {
            work = work * 2654435761u + report.tagNumber;
        }
        ++filed;
        return true;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    EXPECT_EQ(engine.run(slow, [&] { return std::chrono::steady_clock::now() >= until; }),
              ReadEngine::End::Stopped);
    engine.stop(slow);

    uint64_t peak = 0;
    ASSERT_TRUE(VELT_GetReportQueuePeak(h, &peak));
    // The case arose: the taker fell behind and the queue reached its mark.
    ASSERT_GE(peak, orvel::rfidapi::kReportHighWater / 2) << "the taker kept up with the stream";
    // Held at the mark, give or take one read chunk's reports.
    EXPECT_LE(peak, orvel::rfidapi::kReportHighWater + orvel::rfidapi::kChunkReports);
    EXPECT_EQ(filed, engine.filed());
    EXPECT_EQ(engine.filed(), emu.reportsSent());
    EXPECT_EQ(engine.lost(), 0u);
    VELT_Close(h);
}

}  // namespace
