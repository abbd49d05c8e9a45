// Fault injection of the emulated reader, and its robustness against malformed input.
#include <gtest/gtest.h>

#include <random>

#include "core/SimWireClient.h"
#include "protocol/Frame.h"
#include "sim/Emulator.h"

using orvel::protocol::Command;
using orvel::protocol::Frame;
using orvel::protocol::Status;
using orvel::sim::Emulator;
using orvel::sim::EmulatorOptions;
using orvel::sim::ReadMode;
using orvel::testing::SimWireClient;
using Bytes = std::vector<uint8_t>;

namespace {

class SimFaults : public ::testing::Test {
protected:
    void SetUp() override {
        EmulatorOptions o;
        o.tcpPort = 0;
        o.udpPort = 0;
        o.tags = 5;
        o.reportRate = 0;
        emulator = std::make_unique<Emulator>(o);
        std::string error;
        ASSERT_TRUE(emulator->start(&error)) << error;
        client = SimWireClient::connectTcp(emulator->tcpPort());
        ASSERT_NE(client, nullptr);
    }

    bool answered(SimWireClient& c, int timeoutMs = 1000, Command probe = Command::Heartbeat) {
        const auto reply = c.call(probe, {}, timeoutMs);
        return reply && reply->status == 0;
    }

    std::unique_ptr<Emulator> emulator;
    std::unique_ptr<SimWireClient> client;
};

TEST_F(SimFaults, StopAnsweringUntilResumed) {
    ASSERT_TRUE(answered(*client));
    ASSERT_TRUE(client->call(Command::ReadIDCode, {1, 1, 0, 0, 0, 1}));
    emulator->stopAnswering(std::chrono::milliseconds(0));
    EXPECT_FALSE(answered(*client, 200));
    client->drain(100);  // whatever was on its way before the reader fell silent
    EXPECT_FALSE(client->nextUnsolicited(200));  // no reports either
    emulator->resumeAnswering();
    EXPECT_TRUE(answered(*client));
    EXPECT_TRUE(client->nextUnsolicited(1000));  // the mode went on
}

TEST_F(SimFaults, StopAnsweringForAWhileEndsByItself) {
    emulator->stopAnswering(std::chrono::milliseconds(1500));
    EXPECT_FALSE(answered(*client, 200));
    bool back = false;
    for (int attempt = 0; attempt < 40 && !back; ++attempt) {
        back = answered(*client, 100);
    }
    EXPECT_TRUE(back);
}

TEST_F(SimFaults, DropConnectionsClosesTcpOnly) {
    auto udp = SimWireClient::connectUdp(emulator->udpPort());
    ASSERT_NE(udp, nullptr);
    ASSERT_TRUE(answered(*udp));
    ASSERT_TRUE(client->call(Command::ReadIDCode, {1, 1, 0, 0, 0, 1}));
    emulator->dropConnections();
    // The peer sees the end of the stream; bounded by the drain's own time-out.
    client->drain(300);
    uint8_t byte = 0;
    EXPECT_EQ(::read(client->fd(), &byte, 1), 0);
    EXPECT_TRUE(answered(*udp));
    auto again = SimWireClient::connectTcp(emulator->tcpPort());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(answered(*again));
    // The reader stays in its mode; a new start command sends its reports to the new link.
    EXPECT_EQ(emulator->readMode(), ReadMode::PassiveLoop);
    EXPECT_FALSE(again->nextUnsolicited(200));
    ASSERT_TRUE(again->call(Command::ReadIDCode, {1, 1, 0, 0, 0, 1}));
    EXPECT_TRUE(again->nextUnsolicited(1000));
}

TEST_F(SimFaults, CorruptedFramesAreDroppedByTheHostDecoder) {
    emulator->corruptNextFrames(2);
    EXPECT_FALSE(answered(*client, 200));
    EXPECT_FALSE(answered(*client, 200));
    EXPECT_TRUE(answered(*client));
    EXPECT_EQ(client->decoder().badCrcFrames(), 2u);
}

TEST_F(SimFaults, FailNextCommandAnswersTheStatusOnce) {
    struct Case {
        Command command;
        Bytes payload;
        Status status;
    };
    const Case cases[] = {
        {Command::SysInfQuery, {1}, Status::Busy},
        {Command::Heartbeat, {}, Status::Failed},
        {Command::ReadIDCode, {1, 1, 0, 0, 0, 1}, Status::Unsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.command));
        emulator->failNextCommand(c.command, c.status);
        EXPECT_TRUE(answered(*client, 1000, Command::BuzzerQuery));  // another one is not affected
        auto first = client->call(c.command, c.payload);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->status, static_cast<uint8_t>(c.status));
        EXPECT_TRUE(first->payload.empty());
        auto second = client->call(c.command, c.payload);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->status, 0);
    }
    // The failed start did not start anything; the second one did.
    EXPECT_EQ(emulator->readMode(), ReadMode::PassiveLoop);
}

TEST_F(SimFaults, AnswerNextCommandRepliesExactlyThatOnce) {
    // A TCP port of one byte, then a batch claiming 21 records: the next calls are normal again.
    emulator->answerNextCommand(Command::NetParaQuery, {0x50});
    emulator->answerNextCommand(Command::FlashDataQuery, {21});
    auto port = client->call(Command::NetParaQuery, {3});
    ASSERT_TRUE(port);
    EXPECT_EQ(port->status, 0);
    EXPECT_EQ(port->payload, Bytes{0x50});
    auto batch = client->call(Command::FlashDataQuery, {0});
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->payload, Bytes{21});
    port = client->call(Command::NetParaQuery, {3});
    ASSERT_TRUE(port);
    EXPECT_EQ(port->payload.size(), 2u);
    batch = client->call(Command::FlashDataQuery, {0});
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->payload, Bytes{0});
}

TEST_F(SimFaults, SplitFramesAndGarbageBetweenFramesAreHandled) {
    Frame request;
    request.command = static_cast<uint8_t>(Command::SysInfQuery);
    request.sequence = 77;
    request.payload = {1};
    const Bytes encoded = orvel::protocol::encode(request);
    // One byte at a time.
    for (uint8_t b : encoded) {
        ASSERT_TRUE(client->sendRaw(std::span<const uint8_t>(&b, 1)));
    }
    // Garbage, a stray start marker with an impossible length and a frame with a bad CRC before
    // a good frame.
    Bytes noise = {0x00, 0xA5, 0x13, 0xA5, 0x5A, 0x00, 0x02};
    Bytes bad = encoded;
    bad[orvel::protocol::kHeaderSize] ^= 0xFF;
    noise.insert(noise.end(), bad.begin(), bad.end());
    ASSERT_TRUE(client->sendRaw(noise));
    const auto reply = client->call(Command::SysInfQuery, {1});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->payload, (Bytes{'Q', '7', '3', '0', 'B', 'W'}));
    EXPECT_GT(emulator->droppedBytes(), 0u);
    // The byte-by-byte request was answered too, with its own sequence number.
    EXPECT_EQ(emulator->requestsAnswered(), 2u);
}

TEST_F(SimFaults, OversizeLengthIsSkipped) {
    const Bytes oversize = {0xA5, 0x5A, 0xFF, 0xFF, 0x00, 0x04, 0x01, 0x00};
    ASSERT_TRUE(client->sendRaw(oversize));
    EXPECT_TRUE(answered(*client));
}

TEST_F(SimFaults, RandomInputNeverStopsTheReader) {
    std::mt19937 gen(20261218);
    auto udp = SimWireClient::connectUdp(emulator->udpPort());
    ASSERT_NE(udp, nullptr);
    for (int round = 0; round < 400; ++round) {
        Bytes bytes;
        if (round % 2 == 0) {
            // A well-formed frame with any command and any payload.
            Frame f;
            f.address = static_cast<uint8_t>(gen());
            f.command = static_cast<uint8_t>(gen());
            f.sequence = static_cast<uint8_t>(gen());
            f.payload.resize(gen() % 40);
            for (auto& b : f.payload) {
                b = static_cast<uint8_t>(gen());
            }
            if (f.command == static_cast<uint8_t>(Command::Reboot) ||
                f.command == static_cast<uint8_t>(Command::CommunicatParaSet)) {
                f.command = static_cast<uint8_t>(Command::Heartbeat);  // keep the link and address
            }
            bytes = orvel::protocol::encode(f);
        } else {
            bytes.resize(1 + gen() % 64);
            for (auto& b : bytes) {
                b = static_cast<uint8_t>(gen());
            }
        }
        ASSERT_TRUE(client->sendRaw(bytes));
        ASSERT_TRUE(udp->sendRaw(bytes));
    }
    // A random frame may have left a read mode running: power off, then both links answer.
    // Zeros end any frame the garbage began (its length is bounded, its CRC will not match).
    ASSERT_TRUE(client->sendRaw(Bytes(orvel::protocol::kMaxFrameSize + 16, 0)));
    client->drain(200);
    EXPECT_TRUE(client->call(Command::PowerOff));
    EXPECT_TRUE(answered(*client));
    udp->drain(100);
    EXPECT_TRUE(answered(*udp));
    EXPECT_GT(emulator->requestsAnswered(), 100u);
}

}  // namespace

namespace {

TEST(SimServers, BusyPortIsReportedAndNothingKeepsRunning) {
    EmulatorOptions o;
    o.tcpPort = 0;
    o.udpPort = 0;
    Emulator first(o);
    ASSERT_TRUE(first.start());
    EmulatorOptions same = o;
    same.udpPort = first.udpPort();  // TCP is free, UDP is taken
    Emulator second(same);
    std::string error;
    EXPECT_FALSE(second.start(&error));
    EXPECT_NE(error.find(std::to_string(first.udpPort())), std::string::npos) << error;
    EXPECT_FALSE(second.running());
    EXPECT_EQ(second.tcpPort(), -1);  // the TCP socket it had bound is closed again

    EmulatorOptions badBind = o;
    badBind.bind = "not-an-address";
    Emulator third(badBind);
    EXPECT_FALSE(third.start(&error));
    EXPECT_NE(error.find("not-an-address"), std::string::npos) << error;
}

TEST(SimServers, StopsAndStartsAgainKeepingItsState) {
    EmulatorOptions o;
    o.tcpPort = 0;
    o.udpPort = -1;
    Emulator emulator(o);
    ASSERT_TRUE(emulator.start());
    EXPECT_EQ(emulator.udpPort(), -1);
    auto client = SimWireClient::connectTcp(emulator.tcpPort());
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->call(Command::SysInfSet, {0, 'N', 'E', 'W', 'N', 'A', 'M', 'E', '1'}));
    emulator.stop();
    EXPECT_FALSE(emulator.running());
    EXPECT_FALSE(client->call(Command::Heartbeat, {}, 200));
    ASSERT_TRUE(emulator.start());
    auto again = SimWireClient::connectTcp(emulator.tcpPort());
    ASSERT_NE(again, nullptr);
    const auto name = again->call(Command::SysInfQuery, {0});
    ASSERT_TRUE(name);
    EXPECT_EQ(name->payload, (Bytes{'N', 'E', 'W', 'N', 'A', 'M', 'E', '1'}));
}

}  // namespace
