// What the system and RF pages need of the emulated reader: a fault for one identity item or one
// parameter code, the reader's identity and RF front end as it keeps them, and the single raw
// byte sent before the page queries.
#include <gtest/gtest.h>

#include "core/SimWireClient.h"
#include "protocol/Frame.h"
#include "sim/Emulator.h"

using orvel::protocol::Command;
using orvel::protocol::Status;
using orvel::sim::Emulator;
using orvel::sim::EmulatorOptions;
using orvel::testing::SimWireClient;
using Bytes = std::vector<uint8_t>;

namespace {

class SimSysConfig : public ::testing::Test {
protected:
    void start(const std::string& model) {
        EmulatorOptions o;
        o.model = model;
        o.tcpPort = 0;
        o.udpPort = -1;
        o.tags = 0;
        emulator = std::make_unique<Emulator>(o);
        std::string error;
        ASSERT_TRUE(emulator->start(&error)) << error;
        client = SimWireClient::connectTcp(emulator->tcpPort());
        ASSERT_NE(client, nullptr);
    }

    uint8_t statusOf(Command command, Bytes payload) {
        const auto reply = client->call(command, std::move(payload));
        return reply ? reply->status : 0xFF;
    }

    std::unique_ptr<Emulator> emulator;
    std::unique_ptr<SimWireClient> client;
};

TEST_F(SimSysConfig, FailNextCommandForHitsOnlyThatItemOnce) {
    start("Q730BW");
    emulator->failNextCommandFor(Command::SysInfQuery, 2, Status::Failed);
    // Items before it in the page's query order answer as usual.
    for (uint8_t item : {0, 1}) {
        EXPECT_EQ(statusOf(Command::SysInfQuery, {item}), 0) << int(item);
    }
    EXPECT_EQ(statusOf(Command::SysInfQuery, {2}), uint8_t(Status::Failed));
    const auto again = client->call(Command::SysInfQuery, {2});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 0);
    EXPECT_EQ(again->payload, Bytes({'S', 'N', '0', '0', '0', '0', '0', '1'}));

    // The item fault goes first; a command-wide one waits for the next request.
    emulator->failNextCommand(Command::RFParaQuery, Status::Busy);
    emulator->failNextCommandFor(Command::RFParaQuery, 0, Status::Unsupported);
    EXPECT_EQ(statusOf(Command::RFParaQuery, {0}), uint8_t(Status::Unsupported));
    EXPECT_EQ(statusOf(Command::RFParaQuery, {0}), uint8_t(Status::Busy));
    EXPECT_EQ(statusOf(Command::RFParaQuery, {0}), 0);
    // A request without a payload never matches an item fault.
    emulator->failNextCommandFor(Command::AntennaParmQuery, 0, Status::Failed);
    EXPECT_EQ(statusOf(Command::AntennaParmQuery, {}), 0);
}

TEST_F(SimSysConfig, IdentityAsStored) {
    start("Q730A ");
    EXPECT_EQ(emulator->systemInfo(0), "READER01");
    EXPECT_EQ(emulator->systemInfo(1), "Q730A ");
    EXPECT_EQ(emulator->systemInfo(3), "V2.3.07");
    EXPECT_EQ(emulator->systemInfo(4), "");
    EXPECT_EQ(emulator->systemInfo(5), "HW1.20");
    EXPECT_EQ(emulator->systemInfo(6), "");
    EXPECT_EQ(emulator->systemInfo(200), "");
    EXPECT_EQ(statusOf(Command::SysInfSet, {0, 'N', 'E', 'W', 'N', 'A', 'M', 'E', '1'}), 0);
    EXPECT_EQ(statusOf(Command::SysInfSet, {2, 'S', 'N', '1', '2', '3', '4', '5', '6'}), 0);
    EXPECT_EQ(emulator->systemInfo(0), "NEWNAME1");
    EXPECT_EQ(emulator->systemInfo(2), "SN123456");
}

TEST_F(SimSysConfig, RfSettingsAsStoredAndTheFamilyLimit) {
    start("Q730AC");
    const auto factory = emulator->rfSettings();
    EXPECT_EQ(factory.gain, 2);
    EXPECT_EQ(factory.power, 3);
    EXPECT_EQ(factory.atten, 0);
    EXPECT_EQ(factory.channel, 0);
    // Only the parts flagged 3 change.
    EXPECT_EQ(statusOf(Command::AntennaParmSet, {0, 3, 3, 0, 0, 1, 7, 0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(statusOf(Command::RFParaSet, {0, 23}), 0);
    auto rf = emulator->rfSettings();
    EXPECT_EQ(rf.gain, 2);
    EXPECT_EQ(rf.power, 1);
    EXPECT_EQ(rf.atten, 7);
    EXPECT_EQ(rf.channel, 23);
    // -8 dB is past the A family's attenuator; after the model becomes a B family one it is not.
    EXPECT_EQ(statusOf(Command::AntennaParmSet, {0, 0, 3, 0, 0, 0, 8, 0, 0, 0, 0, 0}),
              uint8_t(Status::OutOfRange));
    EXPECT_EQ(statusOf(Command::SysInfSet, {1, 'Q', '7', '3', '0', 'B', ' '}), 0);
    EXPECT_EQ(statusOf(Command::AntennaParmSet, {0, 0, 3, 0, 0, 0, 15, 0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(emulator->rfSettings().atten, 15);
}

TEST_F(SimSysConfig, TheRawByteIsSkippedAndAnswersNothing) {
    start("Q730BW");
    const uint64_t answeredBefore = emulator->requestsAnswered();
    const uint8_t raw = 0x03;
    ASSERT_TRUE(client->sendRaw({&raw, 1}));
    // The next request is answered as if the byte had not been there.
    const auto reply = client->call(Command::AntennaParmQuery);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 0);
    EXPECT_EQ(reply->payload, Bytes({2, 3, 0}));
    EXPECT_EQ(emulator->requestsAnswered(), answeredBefore + 1);
    EXPECT_EQ(emulator->droppedBytes(), 1u);
}

}  // namespace
