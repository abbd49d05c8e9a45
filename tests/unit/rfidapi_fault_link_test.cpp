// Loop reading through a link that misbehaves (tests/support/core/FaultLink), over TCP, UDP and a
// pty: every report call comes back within its bound, the loop never crashes or hangs, and the
// counts are exact: every report the reader sent was either taken by the caller or lost on the
// link, none is invented and none disappears in the library; where the fault loses no byte
// nothing is lost at all, and reading goes on once the link is sound again. A cut link fails
// the heartbeat, and a second open reconnects with exact counts across the cut.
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
using Fault = FaultLink::Fault;
using Transport = FaultLink::Transport;
using namespace std::chrono_literals;

namespace {

// A report call waits 100 ms at most, a request 1000 ms; far beyond that on a loaded machine is
// a hang.
constexpr auto kCallBound = 2000ms;
constexpr auto kRequestBound = 5000ms;

class FaultLinkReading : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override {
        orvel::sim::EmulatorOptions options;
        options.tcpPort = GetParam() == Transport::Tcp ? 0 : -1;
        options.udpPort = GetParam() == Transport::Udp ? 0 : -1;
        options.pty = GetParam() == Transport::Pty;
        options.baud = 115200;
        options.tags = 16;
        // Datagrams and the paced serial line at a rate a busy machine keeps up with.
        options.reportRate = GetParam() == Transport::Tcp ? 400 : 200;
        options.seed = 11;
        emu = std::make_unique<orvel::sim::Emulator>(options);
        std::string why;
        ASSERT_TRUE(emu->start(&why)) << why;
        link = std::make_unique<FaultLink>(GetParam(), *emu);
        ASSERT_TRUE(link->listening());
        ASSERT_TRUE(link->initHandle(&handle));
        ASSERT_TRUE(VELT_Open(handle));
    }
    void TearDown() override {
        if (handle != VELT_INVALID_HANDLE) {
            VELT_Close(handle);
        }
        link.reset();
        emu->stop();
    }

    bool startReading() {
        const auto before = Clock::now();
        const bool ok = VELT_YReadIDCode(handle, 1, 1, 0) != 0;
        EXPECT_LT(Clock::now() - before, kRequestBound);
        return ok;
    }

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
            EXPECT_LT(Clock::now() - before, kCallBound) << "a report call hung";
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
        const auto before = Clock::now();
        EXPECT_TRUE(VELT_PowerOff(handle));
        EXPECT_LT(Clock::now() - before, kRequestBound);
        pump(5000ms, true);
    }

    // The counts since the last mark.
    struct Mark {
        uint64_t sent, fromReader, delivered, lost;
    };
    Mark mark() const {
        return {emu->reportsSent(), link->reportsFromReader(), link->reportsDelivered(),
                link->reportsLost()};
    }
    // Every report the reader sent since m reached the link, and was taken here or lost on the
    // link; nothing was lost in the library. Returns the number lost on the link.
    uint64_t expectExactSince(const Mark& m) {
        const uint64_t sent = emu->reportsSent() - m.sent;
        const uint64_t lost = link->reportsLost() - m.lost;
        EXPECT_EQ(link->reportsFromReader() - m.fromReader, sent);
        EXPECT_EQ(received, link->reportsDelivered() - m.delivered);
        EXPECT_EQ(received + lost, sent);
        EXPECT_EQ(lossReports, 0u);
        return lost;
    }

    std::unique_ptr<orvel::sim::Emulator> emu;
    std::unique_ptr<FaultLink> link;
    ReaderHandle handle = VELT_INVALID_HANDLE;
    uint64_t received = 0;
    uint64_t lossReports = 0;
};

std::string transportName(const ::testing::TestParamInfo<Transport>& info) {
    return FaultLink::name(info.param);
}

// Each fault for a while during loop reading, then a sound link: reading goes on, the counts
// are exact, and a fault that loses no byte loses no report.
TEST_P(FaultLinkReading, EachFaultKeepsTheCountsExact) {
    struct Case {
        Fault fault;
        int delayMs;
        bool losesOn[3];  // per transport: tcp, udp, pty
    };
    const Case cases[] = {
        {Fault::Delay, 80, {false, false, false}},
        {Fault::Stall, 0, {false, false, false}},
        // A datagram split in bytes is no frame at all.
        {Fault::Split, 0, {false, true, false}},
        {Fault::Drop, 0, {true, true, true}},
        {Fault::Corrupt, 0, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FaultLink::name(c.fault));
        const bool loses = c.losesOn[static_cast<int>(GetParam())];
        received = 0;
        const Mark m = mark();
        ASSERT_TRUE(startReading());
        pump(150ms);
        link->setFault(c.fault, c.delayMs);
        pump(400ms);
        link->setFault(Fault::None);
        const uint64_t beforeRecovery = received;
        pump(400ms);
        EXPECT_GT(received, beforeRecovery) << "no report after the link was sound again";
        stopAndDrain();
        const uint64_t lost = expectExactSince(m);
        if (loses) {
            EXPECT_GT(lost, 0u);
        } else {
            EXPECT_EQ(lost, 0u);
        }
    }
}

// A cut link: the heartbeat fails within its bound (a closed TCP connection also says the link
// dropped);
// an open again reconnects, reading resumes, and the counts are exact across the cut.
TEST_P(FaultLinkReading, CutLinkFailsTheHeartbeatThenReconnects) {
    const Mark m = mark();
    ASSERT_TRUE(startReading());
    pump(200ms);
    EXPECT_GT(received, 0u);
    link->closeLink();
    bool heartbeatFailed = false;
    for (int i = 0; i < 20 && !heartbeatFailed; ++i) {  // at most 20 heartbeats of 1000 ms
        const auto before = Clock::now();
        heartbeatFailed = VELT_HeartSend(handle) == 0;
        EXPECT_LT(Clock::now() - before, kRequestBound);
    }
    EXPECT_TRUE(heartbeatFailed);
    if (GetParam() == Transport::Tcp) {
        uint32_t code = 0;
        bool sawLinkError = false;
        for (int i = 0; i < 100 && !sawLinkError; ++i) {  // at most 100 calls of 100 ms
            if (pump(0ms) == 0 && VELT_GetErrorCode(handle, &code) && code == 0x0E) {
                sawLinkError = true;
            }
        }
        EXPECT_TRUE(sawLinkError) << "last error " << code;
    }
    ASSERT_TRUE(VELT_Open(handle));
    EXPECT_EQ(link->connections(), 2);
    pump(0ms, true);  // what came before the cut
    ASSERT_TRUE(startReading());
    const uint64_t beforeRestart = received;
    pump(300ms);
    EXPECT_GT(received, beforeRestart);
    stopAndDrain();
    expectExactSince(m);
}

// At the emulator's full rate a delay that starts and ends many times while bytes are held must
// pass them on in the order they came: a piece passed before an earlier one still held breaks
// frames, and their reports are gone without a loss report.
TEST(FaultLinkOrder, DelaySwitchedOnAndOffUnderFullRateKeepsTheBytesInOrder) {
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
    ReaderHandle handle = VELT_INVALID_HANDLE;
    ASSERT_TRUE(VELT_TCPInit(&handle, "127.0.0.1", proxy.port()));
    ASSERT_TRUE(VELT_Open(handle));
    uint64_t received = 0;
    uint64_t lossReports = 0;
    // Takes reports for span, or until there is none; returns the last result.
    const auto pump = [&](std::chrono::milliseconds span, bool untilEmpty) {
        const auto end = Clock::now() + span;
        int r = 0;
        for (int calls = 0; calls < 100000; ++calls) {
            u8 type = 0, status = 0, a = 0, b = 0;
            uint32_t tag = 0;
            r = VELT_YRevIDMsgDecExpand(handle, &type, &tag, &status, &a, &b);
            received += r == 1 ? 1 : 0;
            lossReports += r == 2 ? 1 : 0;
            if ((untilEmpty && r == 0) || Clock::now() >= end) {
                break;
            }
        }
        return r;
    };

    const uint64_t sentBefore = fast.reportsSent();
    ASSERT_TRUE(VELT_YReadIDCode(handle, 1, 1, 0));
    for (int i = 0; i < 40; ++i) {
        proxy.setFault(Fault::Delay, 15);
        pump(20ms, false);
        proxy.setFault(Fault::None);
        pump(5ms, false);
    }
    ASSERT_TRUE(VELT_PowerOff(handle));
    // A pump takes at most 100 000 reports; the queue may hold more. At most 30 s.
    const auto deadline = Clock::now() + 30s;
    while (pump(5000ms, true) != 0 && Clock::now() < deadline) {
    }
    EXPECT_GT(received, 0u);
    EXPECT_EQ(received, fast.reportsSent() - sentBefore);
    EXPECT_EQ(lossReports, 0u);
    VELT_Close(handle);
}

INSTANTIATE_TEST_SUITE_P(Transports, FaultLinkReading,
                         ::testing::Values(Transport::Tcp, Transport::Udp, Transport::Pty),
                         transportName);

}  // namespace
