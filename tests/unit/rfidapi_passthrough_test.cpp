// The reader library's pass-through exchange against the emulated reader: bytes handed to the
// module with VELT_TransSend come back through VELT_TransReceive within its bounded wait, in
// order, split to the caller's capacity; leaving pass-through, bad arguments, time-outs and a
// close while a receive waits.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Commands.h"
#include "rfidapi/rfidapi.h"
#include "sim/Emulator.h"

using orvel::protocol::Status;
using orvel::sim::Emulator;
using orvel::sim::EmulatorOptions;

namespace {

using Bytes = std::vector<uint8_t>;

// Drives the C reader API over a link to an emulator in the same process and checks bytes,
// capacities and error codes. Each test builds an EchoReader, which starts the emulator, installs
// the doubling handler and opens the handle; pass-through must then be entered with mode 0 before
// a send is accepted. Calls report failure by returning false, and this helper fetches the reason
// afterwards from the handle. The PassThrough tests run once over TCP and once over a pseudo
// terminal, the others over TCP.
uint32_t errorCode(ReaderHandle h) {
    uint32_t code = 0;
    VELT_GetErrorCode(h, &code);
    return code;
}

// An emulator whose module echoes what it gets, twice over, and one open handle to it.
class EchoReader {
public:
    // ASSERT macros cannot be used in a constructor, so a failure here is only recorded; a test
    // must check ok before it uses the handle.
    EchoReader(bool pty, const std::string& model = "Q730BW") {
        EmulatorOptions o;
        o.model = model;
        // Just one link is opened: -1 turns a port off, and 0 lets the system pick a free one,
        // which tcpPort() reports after the start.
        o.tcpPort = pty ? -1 : 0;
        o.udpPort = -1;
        o.pty = pty;
        o.baud = 115200;
        emu = std::make_unique<Emulator>(o);
        std::string why;
        EXPECT_TRUE(emu->start(&why)) << why;
        // The request is copied and then appended to itself, so 3 bytes give 6 back and the
        // longest send of 1200 gives 2400.
        emu->setPassThroughHandler([](std::span<const uint8_t> in) {
            Bytes out(in.begin(), in.end());
            out.insert(out.end(), in.begin(), in.end());
            return out;
        });
        ok = pty ? VELT_COMInit(&handle, 0, emu->ptyPath().c_str(), 115200)
                 : VELT_TCPInit(&handle, "127.0.0.1", emu->tcpPort());
        ok = ok && VELT_Open(handle);
        EXPECT_TRUE(ok);
    }
    // Runs before the members are destroyed, so the handle is closed while the emulator still
    // exists.
    ~EchoReader() { VELT_Close(handle); }

    // Everything that arrives within waitMs of the first byte, up to want bytes.
    Bytes receive(size_t want, int waitMs = 2000) {
        Bytes out;
        // The deadline is set once, at the call, and tested only between receives, so the last 200
        // ms wait may run past it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (out.size() < want && std::chrono::steady_clock::now() < end) {
            uint8_t buf[4096];
            // len goes in as the capacity and comes back as the count, so it has to be set again
            // on each pass.
            int32_t len = sizeof buf;
            if (VELT_TransReceive(handle, buf, &len, 200)) {
                out.insert(out.end(), buf, buf + len);
            }
        }
        return out;
    }

    std::unique_ptr<Emulator> emu;
    ReaderHandle handle = VELT_INVALID_HANDLE;
    bool ok = false;
};

// The parameter picks the link: true for the pseudo terminal, false for TCP.
class PassThrough : public ::testing::TestWithParam<bool> {};

TEST_P(PassThrough, SentBytesComeBackInOrderWithinTheWait) {
    EchoReader r(GetParam());
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(VELT_EnterTrans(r.handle, 0));
    const Bytes a = {'a', 'b', 'c'};
    // Zero, 0xFF, CR and LF are values that string handling or a terminal layer could cut short or
    // translate, so they show whether the link is raw.
    const Bytes b = {0x00, 0xFF, 0x0D, 0x0A};
    ASSERT_TRUE(VELT_TransSend(r.handle, a.data(), static_cast<int32_t>(a.size())));
    ASSERT_TRUE(VELT_TransSend(r.handle, b.data(), static_cast<int32_t>(b.size())));
    // a doubled is 6 bytes and b doubled is 8, 14 together. The handler must see the sends one by
    // one: joined into one request they would come back as a, b, a, b.
    const Bytes expected = {'a',  'b',  'c',  'a',  'b',  'c',  0x00,
                            0xFF, 0x0D, 0x0A, 0x00, 0xFF, 0x0D, 0x0A};
    EXPECT_EQ(r.receive(expected.size()), expected);

    // Nothing more: the next receive gives up after its wait with a time-out.
    uint8_t buf[16];
    int32_t len = sizeof buf;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(VELT_TransReceive(r.handle, buf, &len, 150));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
    EXPECT_EQ(len, 0);
    EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::Timeout));
}

TEST_P(PassThrough, ALongAnswerArrivesWholeInPiecesOfTheCallersSize) {
    EchoReader r(GetParam());
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(VELT_EnterTrans(r.handle, 0));
    Bytes big(1200);
    for (size_t i = 0; i < big.size(); ++i) {
        // The cast keeps the value modulo 256, so i = 37 gives 259 - 256 = 3. The pattern repeats
        // only every 256 bytes, so a lost or swapped piece of 100 shows.
        big[i] = static_cast<uint8_t>(i * 7);
    }
    ASSERT_TRUE(VELT_TransSend(r.handle, big.data(), static_cast<int32_t>(big.size())));
    Bytes got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < 2400 && std::chrono::steady_clock::now() < end) {
        uint8_t buf[100];
        int32_t len = 100;
        if (VELT_TransReceive(r.handle, buf, &len, 200)) {
            ASSERT_LE(len, 100);
            got.insert(got.end(), buf, buf + len);
        }
    }
    Bytes expected = big;
    expected.insert(expected.end(), big.begin(), big.end());
    EXPECT_EQ(got, expected);
}

// Bytes nobody takes are kept up to 64 KiB; what falls out is counted, so that a caller can tell
// that an answer is not whole, and the newest bytes are the ones kept.
TEST(PassThroughRules, BytesDroppedBeyondTheQueueAreCounted) {
    EchoReader r(false);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(VELT_EnterTrans(r.handle, 0));
    uint64_t dropped = 99;
    ASSERT_TRUE(VELT_TransDropped(r.handle, &dropped));
    EXPECT_EQ(dropped, 0u);
    constexpr int kSends = 30;  // 30 x 1200 x 2 = 72 000 bytes echoed
    Bytes chunk(1200);
    for (int s = 0; s < kSends; ++s) {
        for (size_t i = 0; i < chunk.size(); ++i) {
            chunk[i] = static_cast<uint8_t>(s);
        }
        ASSERT_TRUE(VELT_TransSend(r.handle, chunk.data(), static_cast<int32_t>(chunk.size())));
    }
    // Everything echoed has arrived once the count stops growing and the queue is full.
    const uint64_t total = uint64_t(kSends) * 2400;
    // 72 000 - 65 536 = 6464 bytes, reached only once the whole echo has arrived, because nothing
    // is taken from the queue before the loop ends.
    const uint64_t expected = total - 65536;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        ASSERT_TRUE(VELT_TransDropped(r.handle, &dropped));
        if (dropped >= expected) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(dropped, expected);
    // Asks for one byte more than the queue holds, so the loop runs on until its 1500 ms are over
    // and a surplus byte would be seen.
    const Bytes kept = r.receive(65536 + 1, 1500);
    ASSERT_EQ(kept.size(), 65536u);
    EXPECT_EQ(kept.back(), kSends - 1);  // the newest stay
    EXPECT_FALSE(VELT_TransDropped(r.handle, nullptr));
    EXPECT_FALSE(VELT_TransDropped(987654, &dropped));
}

INSTANTIATE_TEST_SUITE_P(Links, PassThrough, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "pty" : "TCP"; });

TEST(PassThroughRules, OnlyWhileOnAndWithSaneArguments) {
    EchoReader r(false);
    ASSERT_TRUE(r.ok);
    const uint8_t one = 'x';
    // Pass-through is not on yet, so even a well-formed send is refused, as Unsupported and not as
    // BadParameter.
    EXPECT_FALSE(VELT_TransSend(r.handle, &one, 1));
    EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::Unsupported));

    ASSERT_TRUE(VELT_EnterTrans(r.handle, 0));
    EXPECT_TRUE(r.emu->passThrough());
    Bytes tooMany(1201, 'y');
    struct Case {
        const char* name;
        const uint8_t* data;
        int32_t len;
    };
    for (const Case& c : {Case{"no data", nullptr, 1}, Case{"length 0", &one, 0},
                          Case{"length -1", &one, -1}, Case{"over 1200", tooMany.data(), 1201}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(VELT_TransSend(r.handle, c.data, c.len));
        EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::BadParameter));
    }
    uint8_t buf[8];
    int32_t len = 0;
    EXPECT_FALSE(VELT_TransReceive(r.handle, buf, &len, 0));
    EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::BadParameter));
    len = 8;
    EXPECT_FALSE(VELT_TransReceive(r.handle, nullptr, &len, 0));
    // The refused call still sets len to 0, which is why it is set to 8 again further down.
    EXPECT_EQ(len, 0);
    EXPECT_FALSE(VELT_TransReceive(r.handle, buf, nullptr, 0));
    len = 8;
    EXPECT_FALSE(VELT_TransReceive(r.handle, buf, &len, -5));
    EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::BadParameter));

    // Mode 1 leaves pass-through, also a second time; anything above 1 is refused.
    EXPECT_TRUE(VELT_EnterTrans(r.handle, 1));
    EXPECT_FALSE(r.emu->passThrough());
    EXPECT_TRUE(VELT_EnterTrans(r.handle, 1));
    EXPECT_FALSE(VELT_EnterTrans(r.handle, 2));
    EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::BadParameter));
    EXPECT_FALSE(VELT_TransSend(r.handle, &one, 1));
    EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::Unsupported));
}

TEST(PassThroughRules, ModelsWithoutWifiRefuseBothModes) {
    EchoReader r(false, "Q730B ");
    ASSERT_TRUE(r.ok);
    for (const uint8_t mode : {0, 1}) {
        EXPECT_FALSE(VELT_EnterTrans(r.handle, mode));
        EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::Unsupported));
    }
}

TEST(PassThroughRules, UnknownHandleAndCloseWhileWaiting) {
    uint8_t buf[8];
    int32_t len = 8;
    EXPECT_FALSE(VELT_TransReceive(987654, buf, &len, 0));
    EXPECT_FALSE(VELT_TransSend(987654, buf, 1));
    EXPECT_EQ(errorCode(VELT_INVALID_HANDLE), static_cast<uint32_t>(Status::NotOpen));

    EchoReader r(false);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(VELT_EnterTrans(r.handle, 0));
    // A receive waiting its full 10 s must end when the handle is closed.
    std::atomic<bool> done{false};
    // Starts at 1, so a final 0 can only come from the receive.
    unsigned char result = 1;
    std::thread waiter([&] {
        int32_t n = sizeof buf;
        result = VELT_TransReceive(r.handle, buf, &n, 10000);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    VELT_Close(r.handle);
    // result is a plain variable written by the other thread; the join is what makes reading it
    // below well defined.
    waiter.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(result, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(PassThroughRules, OpenDiscardsWhatTheLastSessionLeftUnread) {
    EchoReader r(false);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(VELT_EnterTrans(r.handle, 0));
    const uint8_t byte = 'z';
    ASSERT_TRUE(VELT_TransSend(r.handle, &byte, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the echo arrive
    // The constructor has opened this handle already. Without the discard, the receive below would
    // return the two echoed z bytes.
    ASSERT_TRUE(VELT_Open(r.handle));
    uint8_t buf[8];
    int32_t len = sizeof buf;
    EXPECT_FALSE(VELT_TransReceive(r.handle, buf, &len, 100));
    EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::Timeout));
}

}  // namespace
