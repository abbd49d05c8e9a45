// Loop reading through a link that misbehaves (tests/support/core/FaultLink): every report call
// comes back within its bound, the loop never crashes or hangs, and the counts hold: where no byte
// is lost every report the reader sent is taken, where bytes are lost none is invented and
// reading goes on once the link is sound again, and a closed link reads as lost and reconnects.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/FaultLink.h"
#include "rfidapi/rfidapi.h"
#include "sim/Emulator.h"

using orvel::test::FaultLink;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// A report call waits 100 ms at most; far beyond that on a loaded machine is a hang.
constexpr auto kCallBound = 2000ms;

class FaultLinkReading : public ::testing::Test {
protected:
    void SetUp() override {
        orvel::sim::EmulatorOptions options;
        options.tcpPort = 0;
        options.udpPort = -1;
        options.tags = 16;
        options.reportRate = 400;
        options.seed = 11;
        emu = std::make_unique<orvel::sim::Emulator>(options);
        std::string why;
        ASSERT_TRUE(emu->start(&why)) << why;
        link = std::make_unique<FaultLink>(emu->tcpPort());
        ASSERT_TRUE(link->listening());
        ASSERT_TRUE(VELT_TCPInit(&handle, "127.0.0.1", link->port()));
        ASSERT_TRUE(VELT_Open(handle));
    }
    void TearDown() override {
        if (handle != VELT_INVALID_HANDLE) {
            VELT_Close(handle);
        }
        link.reset();
        emu->stop();
    }

    static bool startReading(ReaderHandle h) { return VELT_YReadIDCode(h, 1, 1, 0) != 0; }

    // Calls the report function for the given time (or, with untilEmpty, until it has nothing),
    // counting reports and checking every call's duration. Returns the last call's result.
    int pump(std::chrono::milliseconds span, bool untilEmpty = false) {
        const auto end = Clock::now() + span;
        int r = 0;
        for (int calls = 0; calls < 100000; ++calls) {
            u8 type = 0, status = 0, a = 0, b = 0;
            uint32_t tag = 0;
            const auto before = Clock::now();
            r = VELT_YRevIDMsgDecExpand(handle, &type, &tag, &status, &a, &b);
            const auto took = Clock::now() - before;
            longest = std::max(longest, took);
            EXPECT_LT(took, kCallBound) << "a report call hung";
            if (r == 1) {
                ++received;
            } else if (r == 2) {
                ++lossReports;
            }
            if ((untilEmpty && r == 0) || Clock::now() >= end) {
                break;
            }
        }
        return r;
    }

    // Stops reading and takes what is queued: the stop's reply follows every report the reader
    // sent, so after it the counts can be compared.
    void stopAndDrain() {
        EXPECT_TRUE(VELT_PowerOff(handle));
        pump(5000ms, true);
    }

    std::unique_ptr<orvel::sim::Emulator> emu;
    std::unique_ptr<FaultLink> link;
    ReaderHandle handle = VELT_INVALID_HANDLE;
    uint64_t received = 0;
    uint64_t lossReports = 0;
    Clock::duration longest{};
};

// Faults that lose no byte: the counts are exact.
TEST_F(FaultLinkReading, DelayStallAndSplitLoseNothing) {
    struct Case {
        const char* name;
        FaultLink::Fault fault;
        int delayMs;
    };
    const Case cases[] = {
        {"delay", FaultLink::Fault::Delay, 80},
        {"stall", FaultLink::Fault::Stall, 0},
        {"split", FaultLink::Fault::Split, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received = 0;
        const uint64_t sentBefore = emu->reportsSent();
        ASSERT_TRUE(startReading(handle));
        pump(150ms);
        link->setFault(c.fault, c.delayMs);
        pump(400ms);
        link->setFault(FaultLink::Fault::None);
        pump(100ms);
        stopAndDrain();
        EXPECT_GT(received, 0u);
        EXPECT_EQ(received, emu->reportsSent() - sentBefore);
        EXPECT_EQ(lossReports, 0u);
    }
}

// At the emulator's full rate a delay that starts and ends many times while bytes are held must
// pass them on in the order they came: a piece passed before an earlier one still held breaks
// frames, and their reports are gone without a loss report.
TEST_F(FaultLinkReading, DelaySwitchedOnAndOffUnderFullRateKeepsTheBytesInOrder) {
    orvel::sim::EmulatorOptions options;
    options.tcpPort = 0;
    options.udpPort = -1;
    options.tags = 200;
    options.reportRate = 0;
    orvel::sim::Emulator fast(options);
    std::string why;
    ASSERT_TRUE(fast.start(&why)) << why;
    FaultLink proxy(fast.tcpPort());
    ASSERT_TRUE(proxy.listening());
    VELT_Close(handle);
    handle = VELT_INVALID_HANDLE;
    ASSERT_TRUE(VELT_TCPInit(&handle, "127.0.0.1", proxy.port()));
    ASSERT_TRUE(VELT_Open(handle));

    const uint64_t sentBefore = fast.reportsSent();
    ASSERT_TRUE(startReading(handle));
    for (int i = 0; i < 40; ++i) {
        proxy.setFault(FaultLink::Fault::Delay, 15);
        pump(20ms);
        proxy.setFault(FaultLink::Fault::None);
        pump(5ms);
    }
    ASSERT_TRUE(VELT_PowerOff(handle));
    // A pump takes at most 100 000 reports; the queue may hold more. At most 30 s.
    const auto deadline = Clock::now() + 30s;
    while (pump(5000ms, true) != 0 && Clock::now() < deadline) {
    }
    EXPECT_GT(received, 0u);
    EXPECT_EQ(received, fast.reportsSent() - sentBefore);
    EXPECT_EQ(lossReports, 0u);
}

// Faults that lose bytes: nothing is invented, and reading continues when the link is sound.
TEST_F(FaultLinkReading, DropAndCorruptInventNothingAndReadingGoesOn) {
    for (const auto fault : {FaultLink::Fault::Drop, FaultLink::Fault::Corrupt}) {
        SCOPED_TRACE(fault == FaultLink::Fault::Drop ? "drop" : "corrupt");
        received = 0;
        const uint64_t sentBefore = emu->reportsSent();
        ASSERT_TRUE(startReading(handle));
        pump(150ms);
        link->setFault(fault);
        pump(300ms);
        link->setFault(FaultLink::Fault::None);
        const uint64_t beforeRecovery = received;
        pump(300ms);
        EXPECT_GT(received, beforeRecovery) << "no report after the link was sound again";
        stopAndDrain();
        const uint64_t sent = emu->reportsSent() - sentBefore;
        EXPECT_LT(received, sent);
        EXPECT_GT(received, 0u);
    }
}

// A link closed under the loop: the report call says so (0, link error) within its bound; an
// open again reconnects and reading resumes with exact counts from there.
TEST_F(FaultLinkReading, ClosedLinkReadsAsLostThenReconnects) {
    ASSERT_TRUE(startReading(handle));
    pump(150ms);
    link->closeLink();
    uint32_t code = 0;
    bool sawLinkError = false;
    for (int i = 0; i < 100 && !sawLinkError; ++i) {  // at most 100 calls of 100 ms
        if (pump(0ms) == 0 && VELT_GetErrorCode(handle, &code) && code == 0x0E) {
            sawLinkError = true;
        }
    }
    EXPECT_TRUE(sawLinkError) << "last error " << code;
    ASSERT_TRUE(VELT_Open(handle));
    EXPECT_EQ(link->connections(), 2);
    pump(0ms, true);  // what came before the close
    received = 0;
    const uint64_t sentBefore = emu->reportsSent();
    ASSERT_TRUE(startReading(handle));
    pump(200ms);
    stopAndDrain();
    EXPECT_GT(received, 0u);
    EXPECT_EQ(received, emu->reportsSent() - sentBefore);
}

}  // namespace
