// The emulated reader's answers to every command, driven over TCP with the wire codec.
#include <gtest/gtest.h>

#include <optional>

#include "core/SimWireClient.h"
#include "protocol/Frame.h"
#include "sim/Emulator.h"

using orvel::protocol::Command;
using orvel::protocol::Frame;
using orvel::protocol::Status;
using orvel::sim::Emulator;
using orvel::sim::EmulatorOptions;
using orvel::testing::SimWireClient;
using orvel::testing::tagId8;
using Bytes = std::vector<uint8_t>;

namespace {

// Tags start with this value as both access and configuration password, which is why one constant
// serves for locking and unlocking until a test changes either.
const Bytes kFactoryPwd = {0x7E, 0x3A, 0x5C, 0x91};

// Joins request fields in order. A braced {0} among the parts is a vector holding one zero byte,
// not an empty one.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// Encodes a signed number as four bytes, high byte first. The cast to unsigned comes before the
// shifts so that negative values have a fixed bit pattern: -1 becomes FF FF FF FF and 138 becomes
// 00 00 00 8A.
Bytes i32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
}

// gtest builds a new fixture for each test, so each one has its own emulator and connection, and
// changes to tags, passwords or model do not leak into the next test. Within a test they do carry
// over from call to call.
class SimCommands : public ::testing::Test {
protected:
    // Starts an emulator and connects a client to it. The ASSERT macros return from the function
    // on failure, so it has to return void.
    void startWith(const std::string& model) {
        EmulatorOptions o;
        o.model = model;
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The real
        // number has to be read back through tcpPort() after start.
        o.tcpPort = 0;
        o.udpPort = -1;
        o.tags = 6;
        o.seed = 7;
        emulator = std::make_unique<Emulator>(o);
        std::string error;
        ASSERT_TRUE(emulator->start(&error)) << error;
        client = SimWireClient::connectTcp(emulator->tcpPort());
        ASSERT_NE(client, nullptr);
        // The tests work on the first tag and read its numbers from the emulator instead of
        // assuming them. The eid field keeps the starting value even after a command rewrites the
        // tag's EID, and the security test uses that to look for the old one.
        bid = emulator->tagNumbers().at(0);
        eid = emulator->tag(bid)->eid;
    }
    // gtest skips the test body after a fatal failure in SetUp, so the tests can use client
    // without checking it for null.
    void SetUp() override { startWith("Q730BW"); }

    // The reply's status; the payload lands in lastPayload.
    Status call(Command c, Bytes payload = {}) {
        auto reply = client->call(c, std::move(payload));
        if (!reply) {
            // A missing reply is recorded as a failure but does not stop the test. lastPayload
            // then still holds the bytes of an earlier reply.
            ADD_FAILURE() << "no reply to command 0x" << std::hex << int(c);
            return Status::Timeout;
        }
        // Overwritten by each reply, so a test has to look at it before its next call.
        lastPayload = reply->payload;
        return static_cast<Status>(reply->status);
    }

    // Members are destroyed in reverse order, so the client goes away before the emulator it is
    // connected to.
    std::unique_ptr<Emulator> emulator;
    std::unique_ptr<SimWireClient> client;
    uint32_t bid = 0;
    uint32_t eid = 0;
    Bytes lastPayload;
};

// One request and its expected answer. A reply of nullopt leaves the payload unchecked, while an
// empty Bytes demands an empty payload.
struct Case {
    const char* name;
    Command command;
    Bytes request;
    Status status;
    std::optional<Bytes> reply;  // checked when given
};

// The rows run in order over one connection and later rows rely on earlier ones: "channel back"
// reads the 23 that "channel 23" stored, and "trans data" works because "enter trans" came just
// before it. Moving or inserting a row can change the answers further down.
TEST_F(SimCommands, AnswersEachCommandAsDocumented) {
    // In the antenna rows, a 3 in one of the leading bytes goes with storing the value four bytes
    // later, and a 0 leaves that value alone. "Send power only" stores 2 as the second value,
    // "antenna all" then stores 3 and 15 around it, and the query returns 3, 2, 15. For the
    // parameter table, offset 254 with length 2 ends exactly at 256, while 250 with length 7 would
    // reach 257 and is refused.
    const Case cases[] = {
        {"open", Command::Open, {}, Status::Ok, Bytes{1}},
        {"heartbeat", Command::Heartbeat, {}, Status::Ok, Bytes{}},
        {"power off", Command::PowerOff, {}, Status::Ok, Bytes{}},
        {"name",
         Command::SysInfQuery,
         {0},
         Status::Ok,
         Bytes{'R', 'E', 'A', 'D', 'E', 'R', '0', '1'}},
        {"model", Command::SysInfQuery, {1}, Status::Ok, Bytes{'Q', '7', '3', '0', 'B', 'W'}},
        {"reserved item 4", Command::SysInfQuery, {4}, Status::Ok, Bytes{}},
        {"unknown item", Command::SysInfQuery, {9}, Status::BadParameter, std::nullopt},
        {"query without item", Command::SysInfQuery, {}, Status::BadParameter, std::nullopt},
        {"set name 7 chars",
         Command::SysInfSet,
         {0, 'A', 'B', 'C', 'D', 'E', 'F', 'G'},
         Status::BadParameter,
         std::nullopt},
        {"set version", Command::SysInfSet, {3, '1'}, Status::BadParameter, std::nullopt},
        {"reboot bad length", Command::Reboot, {}, Status::BadParameter, std::nullopt},
        {"parm read", Command::ParmOp, {2, 254, 2}, Status::Ok, Bytes{0x1B, 0xB1}},
        {"parm read past end", Command::ParmOp, {2, 250, 7}, Status::OutOfRange, std::nullopt},
        {"parm write short data",
         Command::ParmOp,
         {1, 0, 2, 0xAA},
         Status::BadParameter,
         std::nullopt},
        {"parm bad op", Command::ParmOp, {3, 0, 1}, Status::BadParameter, std::nullopt},
        {"carrier on", Command::CarrierWaveOp, {1}, Status::Ok, Bytes{}},
        {"bus address", Command::CommunicatParaQuery, {0}, Status::Ok, Bytes{0}},
        {"rate index", Command::CommunicatParaQuery, {32}, Status::Ok, Bytes{2}},
        {"comm unknown code",
         Command::CommunicatParaQuery,
         {5},
         Status::BadParameter,
         std::nullopt},
        {"rate index 6", Command::CommunicatParaSet, {16, 6}, Status::OutOfRange, std::nullopt},
        {"ip config",
         Command::NetParaQuery,
         {2},
         Status::Ok,
         Bytes{192, 168, 1, 200, 255, 255, 255, 0, 192, 168, 1, 1}},
        {"net code 5", Command::NetParaQuery, {5}, Status::BadParameter, std::nullopt},
        {"mac 5 bytes",
         Command::NetParaSet,
         {1, 1, 2, 3, 4, 5},
         Status::BadParameter,
         std::nullopt},
        {"udp port set", Command::NetParaSet, {4, 0x03, 0x28}, Status::Ok, Bytes{}},
        {"udp port back", Command::NetParaQuery, {4}, Status::Ok, Bytes{0x03, 0x28}},
        {"carrier channel", Command::RFParaQuery, {0}, Status::Ok, Bytes{0}},
        {"channel 24", Command::RFParaSet, {0, 24}, Status::OutOfRange, std::nullopt},
        {"channel 23", Command::RFParaSet, {0, 23}, Status::Ok, Bytes{}},
        {"channel back", Command::RFParaQuery, {0}, Status::Ok, Bytes{23}},
        {"rf code 1", Command::RFParaQuery, {1}, Status::BadParameter, std::nullopt},
        {"antenna block 11 bytes", Command::AntennaParmSet, Bytes(11, 0), Status::BadParameter,
         std::nullopt},
        {"antenna gain 4",
         Command::AntennaParmSet,
         {3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0},
         Status::OutOfRange,
         std::nullopt},
        {"antenna send power only",
         Command::AntennaParmSet,
         {0, 3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0},
         Status::Ok,
         Bytes{}},
        {"antenna all",
         Command::AntennaParmSet,
         {3, 0, 3, 0, 3, 0, 15, 0, 0, 0, 0, 0},
         Status::Ok,
         Bytes{}},
        {"antenna back", Command::AntennaParmQuery, {}, Status::Ok, Bytes{3, 2, 15}},
        {"io port 3", Command::IOOperate, {3, 0}, Status::OutOfRange, std::nullopt},
        {"io action 4", Command::IOOperate, {1, 4}, Status::OutOfRange, std::nullopt},
        {"io out 2 on", Command::IOOperate, {2, 1}, Status::Ok, Bytes{}},
        {"io state", Command::IOStateQuery, {}, Status::Ok, Bytes{0, 2}},
        {"buzzer 2", Command::BuzzerSet, {2}, Status::OutOfRange, std::nullopt},
        {"buzzer off", Command::BuzzerSet, {0}, Status::Ok, Bytes{}},
        {"buzzer back", Command::BuzzerQuery, {}, Status::Ok, Bytes{0}},
        {"filter on", Command::TagOpParaSet, {2, 1}, Status::Ok, Bytes{}},
        {"filter 2", Command::TagOpParaSet, {2, 2}, Status::OutOfRange, std::nullopt},
        {"filter time 0", Command::TagOpParaSet, {3, 0}, Status::OutOfRange, std::nullopt},
        {"filter time 255", Command::TagOpParaSet, {3, 255}, Status::Ok, Bytes{}},
        {"filter back", Command::TagOpParaQuery, {2}, Status::Ok, Bytes{1}},
        {"filter time back", Command::TagOpParaQuery, {3}, Status::Ok, Bytes{255}},
        {"selection",
         Command::TagOpParaSet,
         {0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78},
         Status::Ok,
         Bytes{}},
        {"selection back",
         Command::TagOpParaQuery,
         {0},
         Status::Ok,
         Bytes{0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78}},
        {"tag param 1", Command::TagOpParaQuery, {1}, Status::BadParameter, std::nullopt},
        {"read method 2",
         Command::ReadIDCode,
         {2, 1, 0, 0, 0, 1},
         Status::OutOfRange,
         std::nullopt},
        {"read id type 4",
         Command::ReadIDCode,
         {1, 4, 0, 0, 0, 1},
         Status::OutOfRange,
         std::nullopt},
        {"read without pre-read", Command::ReadIDCode, {1, 1}, Status::BadParameter, std::nullopt},
        {"clock bad length",
         Command::SetReaderTime,
         {0x56, 0x02},
         Status::BadParameter,
         std::nullopt},
        {"clock not bcd",
         Command::SetReaderTime,
         {0x5A, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12},
         Status::OutOfRange,
         std::nullopt},
        {"clock hour 24",
         Command::SetReaderTime,
         {0x00, 0x00, 0x24, 0x05, 0x26, 0x04, 0x12},
         Status::OutOfRange,
         std::nullopt},
        {"flash count", Command::FlashTotalCountQuery, {}, Status::Ok, Bytes{0, 0, 0, 0, 0, 0, 0}},
        {"flash empty batch", Command::FlashDataQuery, {0}, Status::Ok, Bytes{0}},
        {"flash cont 2", Command::FlashDataQuery, {2}, Status::BadParameter, std::nullopt},
        {"trans before enter", Command::TransData, {1, 2}, Status::Unsupported, std::nullopt},
        {"enter trans", Command::EnterTrans, {0}, Status::Ok, Bytes{}},
        {"trans data", Command::TransData, {1, 2}, Status::Ok, Bytes{}},
        {"unsolicited code as request",
         Command::TagReport,
         {},
         Status::UnknownCommand,
         std::nullopt},
        {"unknown code", static_cast<Command>(0x7F), {}, Status::UnknownCommand, std::nullopt},
    };
    for (const Case& c : cases) {
        // All rows fail on the same source lines, so the trace is what names the row in a failure
        // message.
        SCOPED_TRACE(c.name);
        // This call has to come before the payload check, since it fills lastPayload.
        EXPECT_EQ(call(c.command, c.request), c.status);
        if (c.reply) {
            EXPECT_EQ(lastPayload, *c.reply);
        }
    }
    // What the table left behind, read from the emulator itself and not through replies. The
    // carrier is on because its row comes after "power off", the refused buzzer value 2 did not
    // stick, and the selection is the low four bytes of the eight sent.
    EXPECT_TRUE(emulator->carrierOn());
    EXPECT_FALSE(emulator->buzzerOn());
    EXPECT_EQ(emulator->tagSelection(), 0x12345678u);
    EXPECT_TRUE(emulator->passThrough());
}

TEST_F(SimCommands, NetworkParametersNameTheServedPorts) {
    // The system chose this port, so the expected bytes have to be computed from it. The reply
    // must give the port in use and not the configured 0.
    const int port = emulator->tcpPort();
    EXPECT_EQ(call(Command::NetParaQuery, {3}), Status::Ok);
    EXPECT_EQ(lastPayload, (Bytes{static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port)}));
    EXPECT_EQ(call(Command::NetParaQuery, {4}), Status::Ok);
    // High byte first: 0x4E * 256 + 0x5B = 19968 + 91 = 20059.
    EXPECT_EQ(lastPayload, (Bytes{0x4E, 0x5B}));  // UDP is off here: the default 20059
}

TEST_F(SimCommands, IdentityAndParameterTableWritesStick) {
    // The leading 0 picks the name, and the eight characters after it fill it exactly; seven are
    // refused in the table test.
    EXPECT_EQ(call(Command::SysInfSet, {0, 'D', 'O', 'C', 'K', '-', '0', '0', '7'}), Status::Ok);
    EXPECT_EQ(call(Command::SysInfQuery, {0}), Status::Ok);
    EXPECT_EQ(lastPayload, (Bytes{'D', 'O', 'C', 'K', '-', '0', '0', '7'}));

    // Stores 12 as the third antenna value while the model still allows it, which sets up the
    // check after the model change.
    EXPECT_EQ(call(Command::AntennaParmSet, {0, 0, 3, 0, 0, 0, 12, 0, 0, 0, 0, 0}), Status::Ok);
    // The change takes effect on the running emulator and also pulls stored settings into the new
    // model's range: the 12 above becomes 7.
    EXPECT_EQ(call(Command::SysInfSet, {1, 'Q', '7', '3', '0', 'A', ' '}), Status::Ok);
    EXPECT_EQ(call(Command::AntennaParmQuery), Status::Ok);
    EXPECT_EQ(lastPayload.at(2), 7);  // kept within the A family's range
    EXPECT_EQ(emulator->model(), "Q730A ");
    // The A family has no stored records and no pass-through.
    EXPECT_EQ(call(Command::ReaderTimeQuery), Status::Unsupported);
    // Refused because of the model alone; the same request succeeds on the model the fixture
    // starts with.
    EXPECT_EQ(call(Command::EnterTrans, {0}), Status::Unsupported);
    // ... and attenuator indexes up to 7 only.
    EXPECT_EQ(call(Command::AntennaParmSet, {0, 0, 3, 0, 0, 0, 8, 0, 0, 0, 0, 0}),
              Status::OutOfRange);

    // Write four bytes at 126, read them back, restore the factory table.
    EXPECT_EQ(call(Command::ParmOp, {1, 126, 4, 'a', 'p', 'n', '1'}), Status::Ok);
    // Reads 125 to 130, one byte more on each side than the 126 to 129 just written, so a write
    // that spills over would show.
    EXPECT_EQ(call(Command::ParmOp, {2, 125, 6}), Status::Ok);
    EXPECT_EQ(lastPayload, (Bytes{0, 'a', 'p', 'n', '1', 0}));
    // The last of the four bytes lands at 126 + 3 = 129.
    EXPECT_EQ(emulator->parameterTable().at(129), '1');
    // Operation 0 restores the whole table, and the read that follows finds zeros where the text
    // was.
    EXPECT_EQ(call(Command::ParmOp, {0, 0, 0}), Status::Ok);
    EXPECT_EQ(call(Command::ParmOp, {2, 126, 4}), Status::Ok);
    EXPECT_EQ(lastPayload, (Bytes{0, 0, 0, 0}));
}

// The last of the six characters decides: G and C bring stored records, W brings those and
// pass-through, a blank brings neither. Lower case counts the same, and an unknown name gets no
// extras.
TEST_F(SimCommands, ModelsDecideWhatIsSupported) {
    struct ModelCase {
        const char* model;
        bool storedRecords;
        bool wifi;
    };
    const ModelCase models[] = {
        {"Q730A ", false, false}, {"Q730B ", false, false}, {"Q730V ", false, false},
        {"Q730AG", true, false},  {"Q730BC", true, false},  {"Q730VW", true, true},
        {"q730bw", true, true},   {"Q730A", false, false},  {"XYZ123", false, false},
    };
    for (const auto& m : models) {
        SCOPED_TRACE(m.model);
        // The model is switched on the running emulator and the connection stays open. "Q730A"
        // gets here without the padding that the command line would add, and has to behave like
        // the plain family.
        emulator->setModel(m.model);
        const Status records = m.storedRecords ? Status::Ok : Status::Unsupported;
        // The five clock and flash commands share one expected status, because they are supported
        // or refused together.
        EXPECT_EQ(call(Command::ReaderTimeQuery), records);
        EXPECT_EQ(call(Command::SetReaderTime, {0x00, 0x02, 0x08, 0x03, 0x26, 0x04, 0x12}),
                  records);
        EXPECT_EQ(call(Command::FlashTotalCountQuery), records);
        EXPECT_EQ(call(Command::FlashDataQuery, {0}), records);
        EXPECT_EQ(call(Command::ClearFlash), records);
        // Checked apart from the records, since the G and C models have records but no
        // pass-through. On the W models the commands below also show that ordinary requests are
        // still answered while pass-through is on.
        EXPECT_EQ(call(Command::EnterTrans, {0}), m.wifi ? Status::Ok : Status::Unsupported);
        // Everything else works on every model.
        EXPECT_EQ(call(Command::Heartbeat), Status::Ok);
        EXPECT_EQ(call(Command::ParmOp, {2, 0xF9, 1}), Status::Ok);
    }
}

TEST_F(SimCommands, ClockRunsFromTheTimeSet) {
    // 2012-04-26 (a Thursday) 08:02:00; the weekday byte sent is checked, the date decides.
    EXPECT_EQ(call(Command::SetReaderTime, {0x00, 0x02, 0x08, 0x03, 0x26, 0x04, 0x12}), Status::Ok);
    EXPECT_EQ(call(Command::ReaderTimeQuery), Status::Ok);
    ASSERT_EQ(lastPayload.size(), 7u);
    // BCD bytes sort like the numbers they stand for, so this allows up to 30 seconds between
    // setting and reading.
    EXPECT_LE(lastPayload[0], 0x30);  // running from the time set, not from the host's clock
    // Compared from the minute on, as the seconds may have moved. Weekday 3 was sent and 5 comes
    // back.
    EXPECT_EQ(Bytes(lastPayload.begin() + 1, lastPayload.end()),
              (Bytes{0x02, 0x08, 0x05, 0x26, 0x04, 0x12}));
    // Times and days that do not exist are refused and leave the clock as it was.
    const Bytes refused[] = {{0x00, 0x60, 0x23, 0x05, 0x31, 0x12, 0x99},
                             {0x60, 0x00, 0x23, 0x05, 0x31, 0x12, 0x99},
                             {0x00, 0x00, 0x12, 0x03, 0x31, 0x02, 0x26},
                             {0x00, 0x00, 0x12, 0x03, 0x29, 0x02, 0x25}};
    // All four have the right length and valid BCD digits, so it is their meaning that is refused:
    // minute 60, second 60, 31 February, and 29 February in 2025.
    for (const Bytes& clock : refused) {
        EXPECT_EQ(call(Command::SetReaderTime, clock), Status::OutOfRange)
            << std::hex << int(clock[1]) << " " << int(clock[4]) << "." << int(clock[5]);
    }
    EXPECT_EQ(call(Command::ReaderTimeQuery), Status::Ok);
    ASSERT_EQ(lastPayload.size(), 7u);
    // Seconds and minutes are left out because the clock may have passed a full minute by now. A
    // refused time that was partly applied would still show in the hour, which was 23 or 12 in
    // those requests.
    EXPECT_EQ(Bytes(lastPayload.begin() + 2, lastPayload.end()),
              (Bytes{0x08, 0x05, 0x26, 0x04, 0x12}));
}

// The rows act on one tag in order, and a password or EID changed by one row is what the later
// rows have to use. A request names the tag by type, 1 for BID and 2 for EID, followed by an
// eight-byte number and the password.
TEST_F(SimCommands, TagSecurityChecksPresenceThenPassword) {
    const Bytes wrongPwd = {0, 0, 0, 0};
    const Bytes newPwd = {0x11, 0x22, 0x33, 0x44};
    struct TagCase {
        const char* name;
        Command command;
        Bytes request;
        Status status;
    };
    // The lock rows address the user data as one area of 8 * 64 = 512 bytes. Start 511 with length
    // 1 is its last byte, 512 is already outside, and block 1 byte 4 is 64 + 4 = 68. In "high id
    // bytes" the upper half of the number is not zero, so it must match no tag instead of being
    // cut to its low part.
    const TagCase cases[] = {
        {"eid by BID, wrong pwd", Command::WriteEIDCode,
         cat({{0}, tagId8(bid), wrongPwd, tagId8(4242)}), Status::WrongPassword},
        {"eid of absent tag", Command::WriteEIDCode,
         cat({{0}, tagId8(123456789), kFactoryPwd, tagId8(4242)}), Status::NoSuchTag},
        {"eid zero", Command::WriteEIDCode, cat({{0}, tagId8(bid), kFactoryPwd, tagId8(0)}),
         Status::OutOfRange},
        {"eid write", Command::WriteEIDCode, cat({{0}, tagId8(bid), kFactoryPwd, tagId8(4242)}),
         Status::Ok},
        {"old EID no longer there", Command::AccessPWDSet,
         cat({{0, 2}, tagId8(eid), kFactoryPwd, newPwd}), Status::NoSuchTag},
        {"access pwd by new EID", Command::AccessPWDSet,
         cat({{0, 2}, tagId8(4242), kFactoryPwd, newPwd}), Status::Ok},
        {"access pwd old again", Command::AccessPWDSet,
         cat({{0, 1}, tagId8(bid), kFactoryPwd, newPwd}), Status::WrongPassword},
        {"id type 3", Command::AccessPWDSet, cat({{0, 3}, tagId8(bid), newPwd, newPwd}),
         Status::BadParameter},
        {"high id bytes", Command::CFGPWDSet,
         cat({{0, 1}, {1, 0, 0, 0, 0, 0, 0, 1}, kFactoryPwd, newPwd}), Status::NoSuchTag},
        {"short request", Command::CFGPWDSet, cat({{0, 1}, tagId8(bid), kFactoryPwd}),
         Status::BadParameter},
        // Lock needs the access password (now 11223344), unlock the configuration password.
        {"lock with factory", Command::TagOp,
         cat({{0, 1}, tagId8(bid), kFactoryPwd, {0}, i32(0), i32(4)}), Status::WrongPassword},
        {"lock 511+1", Command::TagOp, cat({{0, 1}, tagId8(bid), newPwd, {0}, i32(511), i32(1)}),
         Status::Ok},
        {"lock 512+1", Command::TagOp, cat({{0, 1}, tagId8(bid), newPwd, {0}, i32(512), i32(1)}),
         Status::OutOfRange},
        {"lock len 0", Command::TagOp, cat({{0, 1}, tagId8(bid), newPwd, {0}, i32(0), i32(0)}),
         Status::OutOfRange},
        {"lock start -1", Command::TagOp, cat({{0, 1}, tagId8(bid), newPwd, {0}, i32(-1), i32(2)}),
         Status::OutOfRange},
        {"lock op 2", Command::TagOp, cat({{0, 1}, tagId8(bid), newPwd, {2}, i32(0), i32(2)}),
         Status::BadParameter},
        {"lock block 1 bytes 4..7", Command::TagOp,
         cat({{0, 1}, tagId8(bid), newPwd, {0}, i32(68), i32(4)}), Status::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(c.command, c.request), c.status);
    }
    // Looks at the tag itself, because a status of Ok does not prove that the right field changed.
    const auto tag = emulator->tag(bid);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->eid, 4242u);
    // The access password was replaced through the new EID, while the configuration password is
    // still the factory one. The two are kept apart.
    EXPECT_EQ(Bytes(tag->accessPassword.begin(), tag->accessPassword.end()), newPwd);
    EXPECT_EQ(Bytes(tag->configPassword.begin(), tag->configPassword.end()), kFactoryPwd);
    EXPECT_TRUE(tag->locked[511]);
    // Start 68 with length 4 covers 68 to 71. The bytes on either side, 67 and 72, must stay
    // unlocked, which catches a range that is off by one.
    EXPECT_TRUE(tag->locked[68] && tag->locked[71]);
    EXPECT_FALSE(tag->locked[67] || tag->locked[72]);
}

TEST_F(SimCommands, UserDataReadWriteAndLocks) {
    const Bytes data = {0x01, 0xAB, 0xFF};
    // A write request carries no length: whatever follows the start offset is the data. Start
    // counts from the beginning of the block.
    auto write = [&](uint8_t block, int32_t start, const Bytes& bytes, const Bytes& pwd) {
        return call(Command::WriteUserData,
                    cat({{0, 1}, tagId8(bid), pwd, {block}, i32(start), bytes}));
    };
    // A read has the same leading fields but ends with an explicit four-byte length.
    auto read = [&](uint8_t block, int32_t start, int32_t len, const Bytes& pwd) {
        return call(Command::ReadUserData,
                    cat({{0, 1}, tagId8(bid), pwd, {block}, i32(start), i32(len)}));
    };
    // 61 + 3 = 64, so this fills the last three bytes of the last block.
    EXPECT_EQ(write(7, 61, data, kFactoryPwd), Status::Ok);
    EXPECT_EQ(read(7, 61, 3, kFactoryPwd), Status::Ok);
    EXPECT_EQ(lastPayload, data);
    // The longest read allowed, one whole block.
    EXPECT_EQ(read(0, 0, 64, kFactoryPwd), Status::Ok);
    EXPECT_EQ(lastPayload.size(), 64u);

    // A read may not run past its block, even where another block follows: 1 + 64 = 65 is refused,
    // while 63 + 1 = 64 still fits. Valid blocks are 0 to 7.
    const struct {
        const char* name;
        uint8_t block;
        int32_t start;
        int32_t len;
        Status status;
    } reads[] = {
        {"start 1 len 64", 0, 1, 64, Status::OutOfRange},
        {"block 8", 8, 0, 1, Status::OutOfRange},
        {"len 0", 0, 0, 0, Status::OutOfRange},
        {"start -1", 0, -1, 2, Status::OutOfRange},
        {"start 63 len 1", 0, 63, 1, Status::Ok},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(read(r.block, r.start, r.len, kFactoryPwd), r.status);
    }
    // The range is fine here, so the password alone causes the refusal.
    EXPECT_EQ(read(0, 0, 1, {1, 2, 3, 4}), Status::WrongPassword);
    // With no length field, an empty write is the counterpart of a read of length 0 and gets the
    // same status.
    EXPECT_EQ(write(0, 0, {}, kFactoryPwd), Status::OutOfRange);
    // 60 + 5 = 65, one byte past the end of the block.
    EXPECT_EQ(write(0, 60, Bytes(5, 0), kFactoryPwd), Status::OutOfRange);

    // Lock block 2 bytes 10..11 (area 138..139): a write touching 139 fails, beside it works.
    EXPECT_EQ(call(Command::TagOp, cat({{0, 1}, tagId8(bid), kFactoryPwd, {0}, i32(138), i32(2)})),
              Status::Ok);
    // Block 2 starts at 128, so bytes 8 and 9 are 136 and 137, right below the locked pair.
    EXPECT_EQ(write(2, 8, {1, 2}, kFactoryPwd), Status::Ok);
    // Bytes 9 to 11 are 137 to 139. One locked byte in the range is enough to refuse the write.
    EXPECT_EQ(write(2, 9, {1, 2, 3}, kFactoryPwd), Status::Locked);
    EXPECT_EQ(read(2, 10, 2, kFactoryPwd), Status::Ok);  // locked bytes stay readable
    // Unlock with the configuration password and write again.
    EXPECT_EQ(call(Command::TagOp, cat({{0, 1}, tagId8(bid), kFactoryPwd, {1}, i32(138), i32(2)})),
              Status::Ok);
    // The request that was refused above now passes, so the lock was the cause.
    EXPECT_EQ(write(2, 9, {1, 2, 3}, kFactoryPwd), Status::Ok);
    // The third byte written, 3, sits at 2 * 64 + 11 = 139 in the flat area.
    EXPECT_EQ(emulator->tag(bid)->userData.at(2 * 64 + 11), 3);
}

TEST_F(SimCommands, EasRegisterAndTagSearch) {
    // The leading fields shared by the register requests, with the tag named by BID.
    const Bytes base = cat({{1, 1}, tagId8(bid), kFactoryPwd});
    // Operation 1 sets the given bits and operation 0 clears them. After setting 0xC1 and clearing
    // 0x40, the register holds 0x81.
    EXPECT_EQ(call(Command::EASRegSet, cat({base, {1, 0xC1}})), Status::Ok);
    EXPECT_EQ(call(Command::EASRegSet, cat({base, {0, 0x40}})), Status::Ok);
    // An unknown operation is refused and must leave the register alone, as the query below
    // confirms.
    EXPECT_EQ(call(Command::EASRegSet, cat({base, {2, 0x01}})), Status::BadParameter);
    EXPECT_EQ(call(Command::EASRegQuery, base), Status::Ok);
    // The reply gives the id type, the eight-byte number and then the register.
    EXPECT_EQ(lastPayload, cat({{1}, tagId8(bid), {0x81}}));
    // By EID the query names the EID it was asked for.
    EXPECT_EQ(call(Command::EASRegQuery, cat({{1, 2}, tagId8(eid), kFactoryPwd})), Status::Ok);
    EXPECT_EQ(lastPayload, cat({{2}, tagId8(eid), {0x81}}));
    EXPECT_EQ(call(Command::EASRegQuery, cat({{1, 1}, tagId8(bid), {9, 9, 9, 9}})),
              Status::WrongPassword);

    // TagSelect takes a four-byte number where the other tag commands take eight. It is unsigned,
    // so i32 would not fit the type.
    const auto shortId = [](uint32_t n) {
        return Bytes{static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                     static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
    };
    EXPECT_EQ(call(Command::TagSelect, cat({{3, 1}, shortId(eid)})), Status::Ok);
    // The signal takes the first byte of the request, 3 here.
    EXPECT_EQ(emulator->tag(bid)->signal, 3);
    EXPECT_EQ(call(Command::TagSelect, cat({{1, 1}, shortId(999999999)})), Status::NoSuchTag);
    // Three bytes are too few for the number, so the request is refused for its form before any
    // tag is looked up.
    EXPECT_EQ(call(Command::TagSelect, cat({{1, 1}, {1, 2, 3}})), Status::BadParameter);
    EXPECT_EQ(call(Command::PowerOff), Status::Ok);
    // Power off ends the signal that the selection started.
    EXPECT_EQ(emulator->tag(bid)->signal, 0);

    // An absent tag answers nothing but NoSuchTag.
    emulator->setTagPresent(bid, false);
    // The same request with the right password worked above, so the tag's absence is what changes
    // the answer.
    EXPECT_EQ(call(Command::EASRegQuery, base), Status::NoSuchTag);
    EXPECT_EQ(call(Command::TagSelect, cat({{2, 1}, shortId(bid)})), Status::NoSuchTag);
}

TEST_F(SimCommands, PassThroughHandsBytesToTheModule) {
    // Plays the attached module: it echoes the bytes with an extra '!', so its answer cannot be
    // mistaken for a plain copy of the request. The span is a view, so the bytes are copied into a
    // vector before one is added.
    emulator->setPassThroughHandler([](std::span<const uint8_t> in) {
        Bytes answer(in.begin(), in.end());
        answer.push_back('!');
        return answer;
    });
    // Data is refused until pass-through has been entered.
    EXPECT_EQ(call(Command::EnterTrans, {0}), Status::Ok);
    // The Ok only acknowledges the bytes. The module's answer arrives separately, as an
    // unsolicited frame with the same command code.
    EXPECT_EQ(call(Command::TransData, {'A', 'T'}), Status::Ok);
    const auto out = client->nextUnsolicited(1000);
    // Stops here when no frame arrived in time, as the lines below dereference it.
    ASSERT_TRUE(out);
    EXPECT_EQ(out->command, static_cast<uint8_t>(Command::TransData));
    EXPECT_EQ(out->payload, (Bytes{'A', 'T', '!'}));
    // Power off also leaves pass-through, so data is refused again until the next EnterTrans.
    EXPECT_EQ(call(Command::PowerOff), Status::Ok);
    EXPECT_FALSE(emulator->passThrough());
    EXPECT_EQ(call(Command::TransData, {'A', 'T'}), Status::Unsupported);
}

TEST_F(SimCommands, InputsFollowTheApiAndOutputsTheCommands) {
    // The reply holds the inputs in its first byte and the outputs in its second. Input 1 is bit 0
    // and input 2 is bit 1, so (0, 1) reads as 0x02.
    emulator->setInputs(0, 1);
    EXPECT_EQ(call(Command::IOStateQuery), Status::Ok);
    EXPECT_EQ(lastPayload, (Bytes{0x02, 0x00}));
    emulator->setInputs(1, 0);
    // Switches output 1 on. The inputs set just before must stay as they are, which gives 0x01 in
    // both bytes.
    EXPECT_EQ(call(Command::IOOperate, {1, 1}), Status::Ok);
    EXPECT_EQ(call(Command::IOStateQuery), Status::Ok);
    EXPECT_EQ(lastPayload, (Bytes{0x01, 0x01}));
    EXPECT_EQ(call(Command::IOOperate, {1, 0}), Status::Ok);
    // With output 1 off again no output bit is left, seen here through the API instead of a query.
    EXPECT_EQ(emulator->outputs(), 0x00);
}

TEST_F(SimCommands, RebootDropsTheConnection) {
    // Starts reading first, so that the Idle checked after the reboot is a real change.
    EXPECT_EQ(call(Command::ReadIDCode, {1, 1, 0, 0, 0, 1}), Status::Ok);
    // The reply still arrives, because the link is closed after it has been sent.
    EXPECT_EQ(call(Command::Reboot, {0}), Status::Ok);
    EXPECT_EQ(emulator->readMode(), orvel::sim::ReadMode::Idle);
    // The link is closed after the reply: the next call gets no answer.
    EXPECT_FALSE(client->call(Command::Heartbeat, {}, 300));
    // The emulator object keeps running and accepts new connections after the reboot. The port is
    // asked for again instead of being remembered.
    auto again = SimWireClient::connectTcp(emulator->tcpPort());
    ASSERT_NE(again, nullptr);
    const auto reply = again->call(Command::Heartbeat);
    // A reply on the new connection shows that the reboot closed the old link and not the whole
    // service.
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 0);
}

}  // namespace
