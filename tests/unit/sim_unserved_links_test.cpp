// The emulator's link layer without sockets (the entry its fuzz target uses): per-link decoders
// over split TCP bytes, one frame per UDP datagram, the serial bus address, reports to the link
// that started reading, and a connection closed by its peer.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "protocol/Frame.h"
#include "sim/Emulator.h"

using orvel::protocol::Command;
using orvel::protocol::Decoder;
using orvel::protocol::Frame;
using orvel::sim::Emulator;
using orvel::sim::EmulatorOptions;
using orvel::sim::ReadMode;
using Bytes = std::vector<uint8_t>;
using Type = Emulator::LinkType;
using namespace std::chrono_literals;

namespace {

// Builds one encoded frame as a client would send it. Address 0 serves the TCP and UDP tests; only
// the serial test passes another one, because only there does the address decide whether an answer
// comes.
Bytes request(Command command, uint8_t sequence, Bytes payload = {}, uint8_t address = 0) {
    Frame f;
    f.address = address;
    f.command = static_cast<uint8_t>(command);
    f.sequence = sequence;
    f.payload = std::move(payload);
    return orvel::protocol::encode(f);
}

// Decodes replies with a fresh decoder, so nothing carries over between calls. The count in
// dropped adds the bytes the decoder skipped to those still waiting for the rest of a frame; 0
// therefore means that the input was whole frames and nothing else.
std::vector<Frame> frames(const Bytes& bytes, uint64_t* dropped = nullptr) {
    Decoder d;
    d.feed(bytes);
    std::vector<Frame> out;
    Frame f;
    while (d.next(f)) {
        out.push_back(f);
    }
    if (dropped) {
        *dropped = d.droppedBytes() + d.buffered();
    }
    return out;
}

// Both ports are -1 and start() is not called on this emulator, so the tests are its only driver:
// bytes go in through receiveUnserved and whatever it sends comes back as the return value.
class SimUnservedLinks : public ::testing::Test {
protected:
    SimUnservedLinks() {
        EmulatorOptions o;
        o.tcpPort = -1;
        o.udpPort = -1;
        o.tags = 3;
        // High enough for reports to fall due within the 50 ms steps by which the reading test
        // moves the clock.
        o.reportRate = 1000;
        o.busAddress = 7;
        emulator = std::make_unique<Emulator>(o);
    }

    // Moves the test's clock on by 1 ms per call and hands it to the emulator, so time passes
    // without sleeping. A test that needs a longer gap adds to now before it calls.
    Bytes receive(Type type, uint16_t which, const Bytes& bytes) {
        now += 1ms;
        return emulator->receiveUnserved(type, which, bytes, now);
    }

    std::unique_ptr<Emulator> emulator;
    // Taken from the real clock once, then moved by the tests alone.
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
};

TEST_F(SimUnservedLinks, TcpBytesSplitAnywhereAreAnsweredOnceWhole) {
    const Bytes open = request(Command::Open, 1);
    const Bytes query = request(Command::BuzzerQuery, 2);
    Bytes both = open;
    both.insert(both.end(), query.begin(), query.end());
    // Another connection's half frame must not mix with this one's.
    EXPECT_TRUE(receive(Type::Tcp, 1, Bytes(open.begin(), open.begin() + 3)).empty());
    // The cut runs from 1 to size - 1, so neither piece is empty and it falls inside the first
    // frame, on the border between the two and inside the second. All rounds share link 0, so each
    // must leave that link's decoder empty for the next one.
    for (size_t cut = 1; cut < both.size(); ++cut) {
        SCOPED_TRACE(cut);
        Bytes sent = receive(Type::Tcp, 0, Bytes(both.begin(), both.begin() + cut));
        const Bytes more = receive(Type::Tcp, 0, Bytes(both.begin() + cut, both.end()));
        // Which call returns the Open reply depends on the cut: with the cut past the first frame
        // it comes from the first call, otherwise from the second. Joining both makes the
        // expectation the same for every cut.
        sent.insert(sent.end(), more.begin(), more.end());
        uint64_t dropped = 0;
        const auto replies = frames(sent, &dropped);
        EXPECT_EQ(dropped, 0u);
        ASSERT_EQ(replies.size(), 2u);
        EXPECT_EQ(replies[0].command, static_cast<uint8_t>(Command::Open));
        EXPECT_EQ(replies[1].command, static_cast<uint8_t>(Command::BuzzerQuery));
        EXPECT_EQ(replies[1].sequence, 2);
    }
    // Link 1 has held its three bytes through all the rounds on link 0; the remaining bytes
    // complete that same frame.
    const auto rest = frames(receive(Type::Tcp, 1, Bytes(open.begin() + 3, open.end())));
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].command, static_cast<uint8_t>(Command::Open));
}

TEST_F(SimUnservedLinks, UdpDatagramsStandAlone) {
    const Bytes open = request(Command::Open, 1);
    const Bytes beat = request(Command::Heartbeat, 2);
    Bytes oneAndAHalf = open;
    // One whole frame and the first 5 bytes of another, all in a single datagram.
    oneAndAHalf.insert(oneAndAHalf.end(), beat.begin(), beat.begin() + 5);
    const auto replies = frames(receive(Type::Udp, 4000, oneAndAHalf));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].command, static_cast<uint8_t>(Command::Open));
    EXPECT_EQ(emulator->droppedBytes(), 5u);  // the half frame went with its datagram
    // So the rest of it, sent next, is no frame either, and the datagram after is one again.
    EXPECT_TRUE(receive(Type::Udp, 4000, Bytes(beat.begin() + 5, beat.end())).empty());
    // The same peer and the same bytes, now in one piece: the two broken datagrams before left
    // nothing behind that could spoil it.
    const auto again = frames(receive(Type::Udp, 4000, beat));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].command, static_cast<uint8_t>(Command::Heartbeat));
    // Another peer is another link: its reply goes nowhere else.
    EXPECT_EQ(frames(receive(Type::Udp, 4001, open)).size(), 1u);
}

TEST_F(SimUnservedLinks, SerialAnswersItsBusAddressAndTheBroadcast) {
    // Address 3 is neither the fixture's bus address 7 nor the broadcast 0xFF, so the reader stays
    // silent instead of answering with an error.
    EXPECT_TRUE(receive(Type::Serial, 0, request(Command::Open, 1, {}, 3)).empty());
    for (const uint8_t address : {uint8_t(7), uint8_t(0xFF)}) {
        const auto replies =
            frames(receive(Type::Serial, 0, request(Command::Open, 2, {}, address)));
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].address, 7);  // the reader answers with its own address
    }
}

TEST_F(SimUnservedLinks, ReportsGoToTheReadingLinkUntilItCloses) {
    // Both links are opened first. Link 1 only serves to drive the emulator later, so that its
    // calls show what goes out for the reader on link 0.
    receive(Type::Tcp, 0, request(Command::Open, 1));
    receive(Type::Tcp, 1, request(Command::Open, 1));
    // More frames may follow the reply in the same return, so only the first one is checked for
    // its status.
    const auto started =
        frames(receive(Type::Tcp, 0, request(Command::ReadIDCode, 2, {1, 1, 0, 0, 0, 1})));
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started[0].status, 0);
    EXPECT_EQ(emulator->readMode(), ReadMode::PassiveLoop);
    // With the 1 ms that receive adds, the next call comes 51 ms after the start of reading.
    now += 50ms;
    size_t reports = 0;
    // The bytes returned are not limited to link 1's own reply: the reports caused by link 0's
    // reading come back from this call too, which is how the test sees them.
    for (const Frame& f : frames(receive(Type::Tcp, 1, request(Command::Heartbeat, 2)))) {
        reports += f.command == static_cast<uint8_t>(Command::TagReport);
    }
    EXPECT_GT(reports, 0u);
    emulator->closeUnserved(0);  // its reader went away: the reports have nowhere to go
    now += 50ms;
    // The same gap and the same kind of request as before the close, so the closed link is what
    // makes the difference.
    for (const Frame& f : frames(receive(Type::Tcp, 1, request(Command::Heartbeat, 3)))) {
        EXPECT_NE(f.command, static_cast<uint8_t>(Command::TagReport));
    }
}

// Once start() has succeeded, receiveUnserved returns nothing even for an Open request, which an
// emulator that was not started answers. The tests' thread and the serving thread thus do not both
// work the links.
TEST_F(SimUnservedLinks, AStartedEmulatorIsLeftToItsServingThread) {
    receive(Type::Tcp, 0, request(Command::Open, 1));
    EmulatorOptions o;
    o.tcpPort = 0;
    o.udpPort = -1;
    Emulator served(o);
    ASSERT_TRUE(served.start());
    EXPECT_TRUE(served.receiveUnserved(Type::Tcp, 0, request(Command::Open, 1), now).empty());
    served.stop();
}

}  // namespace
