// The reader library against a scripted reader: the bytes each call puts on the wire, how it
// checks replies against the caller's buffers, time-outs, stale replies, lost links, the report
// queue, error codes and texts, and calls on handles that are not open.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/ScopedTempDir.h"
#include "core/ScriptedReader.h"
#include "protocol/Commands.h"
#include "rfidapi/rfidapi.h"

using orvel::protocol::Command;
using orvel::protocol::Frame;
using orvel::protocol::Status;
using orvel::test::ScriptedReader;

namespace {

using Bytes = std::vector<uint8_t>;

// The start value 0xFFFFFFFF matches no status these tests expect, so a query that claims success
// without writing the code still fails the comparison after it. The tests also call this with a
// closed handle or with VELT_INVALID_HANDLE and expect the query itself to succeed; that is how
// they read the library's own last error.
uint32_t errorCode(ReaderHandle h) {
    uint32_t code = 0xFFFFFFFF;
    EXPECT_TRUE(VELT_GetErrorCode(h, &code));
    return code;
}

// The buffer is filled with 'x' first, so the returned string ends in the right place only if the
// library wrote its own terminator. As with errorCode, VELT_INVALID_HANDLE is an accepted argument
// and gives the text of the library's last error.
std::string errorMessage(ReaderHandle h) {
    char buf[1024];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_TRUE(VELT_GetErrorMessage(h, buf, sizeof buf));
    return buf;
}

// A port on which nothing listens.
int deadPort() {
    // Binding with port 0, as left by the zeroed address, makes the kernel pick a free port, and
    // getsockname reads back which one. The socket never listens, so a TCP connect to the port is
    // refused. The number has to be read before the close, since it is known only through the
    // bound socket.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// The tag number sits in the last four bytes, high byte first: 0x0001E240 is 1 * 65536 + 226 * 256
// + 64 = 123456. The first four bytes are zero.
const uint8_t kTag[8] = {0, 0, 0, 0, 0x00, 0x01, 0xE2, 0x40};  // tag 123456
const uint8_t kPwd[4] = {0x7E, 0x3A, 0x5C, 0x91};
// Differs from kPwd in each of its four bytes, so a call that swapped its two password arguments
// would put a visibly different payload on the wire.
const uint8_t kPwd2[4] = {1, 2, 3, 4};

// Joins the parts in the order given, with nothing between them, so an expected payload can be
// written field by field. For example {{0}, kTagBytes, kPwdBytes} gives 1 + 8 + 4 = 13 bytes. It
// also joins whole encoded frames into one stream.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}
const Bytes kTagBytes(kTag, kTag + 8);
const Bytes kPwdBytes(kPwd, kPwd + 4);

// A scripted reader with an open TCP (or UDP) handle to it.
class Connected {
public:
    // The reader is built in the initialiser list, so its port is known before the handle is
    // initialised. The checks are EXPECT because a fatal gtest assertion cannot be used in a
    // constructor; if one fails, the test body still runs, with a handle that may not be open.
    // Tests that need no special answers pass nullptr as the handler and still expect their
    // heartbeats to be answered.
    explicit Connected(ScriptedReader::Handler rest, bool udp = false)
        : reader(ScriptedReader::withSession(std::move(rest)), udp) {
        const auto init = udp ? VELT_UDPInit : VELT_TCPInit;
        EXPECT_TRUE(init(&handle, "127.0.0.1", reader.port()));
        EXPECT_TRUE(VELT_Open(handle));
    }
    // The handle is closed here, before the reader member is destroyed, so the other end still
    // exists during the close. A test that closes the handle itself must set it back to
    // VELT_INVALID_HANDLE, or it would be closed a second time.
    ~Connected() {
        if (handle != VELT_INVALID_HANDLE) {
            VELT_Close(handle);
        }
    }
    // The requests other than the session's own greeting.
    std::vector<Frame> calls() const {
        // Gives a fresh copy on each call, in the order the reader holds its requests. Heartbeats
        // are not filtered out, so a test that compares counts has to take its starting count
        // after the last heartbeat it sent.
        std::vector<Frame> out;
        for (const auto& f : reader.requests()) {
            if (f.command != static_cast<uint8_t>(Command::Open)) {
                out.push_back(f);
            }
        }
        return out;
    }

    ScriptedReader reader;
    ReaderHandle handle = VELT_INVALID_HANDLE;
};

// One row of the request table. The call is run once on an open handle, must return 1 and must add
// exactly one request, whose command and whole payload are compared with the last two fields.
struct WireCase {
    const char* name;
    std::function<int(ReaderHandle)> call;
    Command command;
    Bytes payload;
};

}  // namespace

// Every call that talks to the reader sends exactly the documented request.
TEST(RfidapiLibrary, RequestsCarryTheDocumentedPayload) {
    const uint8_t name[8] = {'R', 'E', 'A', 'D', 'E', 'R', '0', '1'};
    const uint8_t block12[12] = {3, 3, 3, 0, 2, 1, 4, 0, 0, 0, 0, 0};
    const uint8_t clock[7] = {0x56, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12};
    const uint8_t shortId[4] = {0x00, 0x01, 0xE2, 0x40};
    const uint8_t data3[3] = {0xAA, 0xBB, 0xCC};
    const uint8_t one = 1;
    // Values wider than a byte are expected high byte first. ReadIDCode's 0x01020304 goes out as
    // 1, 2, 3, 4, and TagOp's 70 and 300 as 0, 0, 0, 70 and 0, 0, 1, 44, since 1 * 256 + 44 = 300.
    const WireCase cases[] = {
        {"PowerOff", [](ReaderHandle h) { return VELT_PowerOff(h); }, Command::PowerOff, {}},
        {"HeartSend", [](ReaderHandle h) { return VELT_HeartSend(h); }, Command::Heartbeat, {}},
        {"SysInfSet", [&](ReaderHandle h) { return VELT_SysInfSet(h, 0, name, 8); },
         Command::SysInfSet, cat({{0}, Bytes(name, name + 8)})},
        {"Reboot", [](ReaderHandle h) { return VELT_Reboot(h, 0); }, Command::Reboot, {0}},
        {"ParmOp write",
         [](ReaderHandle h) {
             // The length of 8 only tells the call how much room the buffer has; the fourth
             // argument, 1, says how many bytes to write. So just buf[0] follows the three leading
             // arguments, which gives {1, 0xF9, 1, 1}, and the length itself is not sent.
             uint8_t buf[8] = {1};
             uint8_t len = 8;
             return VELT_ParmOp(h, 1, 0xF9, 1, buf, &len);
         },
         Command::ParmOp,
         {1, 0xF9, 1, 1}},
        {"ParmOp restore",
         [](ReaderHandle h) {
             // With a count of 0 the payload ends after the three leading arguments. A buffer and
             // a length are still handed in, but nothing of either appears in the request.
             uint8_t buf[1] = {};
             uint8_t len = 1;
             return VELT_ParmOp(h, 0, 0, 0, buf, &len);
         },
         Command::ParmOp,
         {0, 0, 0}},
        {"CarrierWaveOp",
         [](ReaderHandle h) { return VELT_YCarrierWaveOp(h, 1); },
         Command::CarrierWaveOp,
         {1}},
        {"CommunicatParaSet",
         [&](ReaderHandle h) { return VELT_CommunicatParaSet(h, 16, &one, 1); },
         Command::CommunicatParaSet,
         {16, 1}},
        {"NetParaSet",
         [](ReaderHandle h) {
             // The port is passed as two bytes, high byte first: 0x4E * 256 + 0x5A = 19968 + 90 =
             // 20058. The call sends them on in the same order.
             const uint8_t port[2] = {0x4E, 0x5A};
             return VELT_NetParaSet(h, 3, port, 2);
         },
         Command::NetParaSet,
         {3, 0x4E, 0x5A}},
        {"RFParaSet",
         [](ReaderHandle h) { return VELT_YRFParaSet(h, 0, 23); },
         Command::RFParaSet,
         {0, 23}},
        {"AntennaParmSet", [&](ReaderHandle h) { return VELT_YAntennaParmSet(h, block12, 12); },
         Command::AntennaParmSet, Bytes(block12, block12 + 12)},
        {"IOOperate",
         [](ReaderHandle h) { return VELT_IOOperate(h, 2, 3); },
         Command::IOOperate,
         {2, 3}},
        {"BuzzerSet",
         [](ReaderHandle h) { return VELT_YBuzzerSet(h, 1); },
         Command::BuzzerSet,
         {1}},
        {"ReadIDCode",
         [](ReaderHandle h) { return VELT_YReadIDCode(h, 1, 3, 0x01020304); },
         Command::ReadIDCode,
         {1, 3, 1, 2, 3, 4}},
        {"MakeTagUpLoadIDCode",
         [](ReaderHandle h) { return VELT_YMakeTagUpLoadIDCode(h, 0, 2); },
         Command::MakeTagUpLoadIDCode,
         {0, 2}},
        {"TagOpParaSet",
         [&](ReaderHandle h) { return VELT_TagOpParaSet(h, 2, &one, 1); },
         Command::TagOpParaSet,
         {2, 1}},
        {"SetReaderTime", [&](ReaderHandle h) { return VELT_SetReaderTime(h, clock, 7); },
         Command::SetReaderTime, Bytes(clock, clock + 7)},
        {"ClearFlash", [](ReaderHandle h) { return VELT_ClearFlash(h); }, Command::ClearFlash, {}},
        {"WriteEIDCode",
         [](ReaderHandle h) {
             const uint8_t eid[8] = {0, 0, 0, 0, 0, 0, 0, 9};
             return VELT_YWriteEIDCode(h, 0, kTag, kPwd, eid);
         },
         Command::WriteEIDCode, cat({{0}, kTagBytes, kPwdBytes, {0, 0, 0, 0, 0, 0, 0, 9}})},
        {"AccessPWDSet",
         [](ReaderHandle h) { return VELT_YAccessPWDSet(h, 0, 1, kTag, kPwd, kPwd2); },
         Command::AccessPWDSet, cat({{0, 1}, kTagBytes, kPwdBytes, {1, 2, 3, 4}})},
        {"CFGPWDSet", [](ReaderHandle h) { return VELT_YCFGPWDSet(h, 0, 2, kTag, kPwd, kPwd2); },
         Command::CFGPWDSet, cat({{0, 2}, kTagBytes, kPwdBytes, {1, 2, 3, 4}})},
        {"TagOp", [](ReaderHandle h) { return VELT_YTagOp(h, 0, 1, kTag, kPwd, 1, 70, 300); },
         Command::TagOp, cat({{0, 1}, kTagBytes, kPwdBytes, {1, 0, 0, 0, 70, 0, 0, 1, 44}})},
        {"WriteUserData",
         [&](ReaderHandle h) {
             // The 61 is sent as four bytes, high byte first, while the 7 before it takes one.
             // Neither the data length 3 nor the final 3200 is part of the payload, so the reader
             // can tell the amount of data only from the frame's own length.
             return VELT_YWriteUserData(h, 0, 1, kTag, kPwd, 7, 61, data3, 3, 3200);
         },
         Command::WriteUserData,
         cat({{0, 1}, kTagBytes, kPwdBytes, {7, 0, 0, 0, 61, 0xAA, 0xBB, 0xCC}})},
        {"EASRegSet", [](ReaderHandle h) { return VELT_YEASRegSet(h, 1, 2, kTag, kPwd, 1, 0x81); },
         Command::EASRegSet, cat({{1, 2}, kTagBytes, kPwdBytes, {1, 0x81}})},
        {"EASMonitorEnable",
         [](ReaderHandle h) { return VELT_YEASMonitorEnable(h, 1, 1, 0x40); },
         Command::EASMonitorEnable,
         {1, 1, 0x40}},
        {"TagSelect",
         [&](ReaderHandle h) { return VELT_YTagSelect(h, 3, 1, shortId, 4); },
         Command::TagSelect,
         {3, 1, 0x00, 0x01, 0xE2, 0x40}},
        {"EnterTrans",
         [](ReaderHandle h) { return VELT_EnterTrans(h, 0); },
         Command::EnterTrans,
         {0}},
    };
    // The reader answers each request with a plain success reply, and all rows share this one
    // connection. That is why every row counts the requests before its call and looks only at the
    // newest one after it.
    Connected c([](const Frame& f) { return ScriptedReader::reply(f); });
    for (const auto& wc : cases) {
        SCOPED_TRACE(wc.name);
        const size_t before = c.calls().size();
        EXPECT_EQ(wc.call(c.handle), 1);
        const auto calls = c.calls();
        // This has to be a fatal check: the lines below use back(), which is undefined on an empty
        // list. The exact count also shows that a call sends one request, with no helper request
        // before or after it.
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().command, static_cast<uint8_t>(wc.command));
        EXPECT_EQ(calls.back().payload, wc.payload);
        EXPECT_NE(calls.back().sequence, 0);
        EXPECT_EQ(calls.back().status, 0);
    }
}

// Queries: request bytes, and the reply copied into the caller's buffer with its length.
TEST(RfidapiLibrary, QueriesFillTheCallersBuffers) {
    // Each query gets a reply of the size it expects, with byte values chosen so that a swapped or
    // shifted field would show. Any other command gets an empty success reply.
    Connected c([](const Frame& f) -> Bytes {
        switch (static_cast<Command>(f.command)) {
            case Command::SysInfQuery:
                return ScriptedReader::reply(f, Status::Ok, {'Q', '7', '3', '0', 'B', 'W'});
            case Command::RFParaQuery:
                return ScriptedReader::reply(f, Status::Ok, {17});
            case Command::AntennaParmQuery:
                return ScriptedReader::reply(f, Status::Ok, {2, 3, 9});
            case Command::IOStateQuery:
                return ScriptedReader::reply(f, Status::Ok, {0x02, 0x01});
            case Command::EASRegQuery:
                return ScriptedReader::reply(f, Status::Ok, cat({{1}, kTagBytes, {0xA5}}));
            case Command::ReadUserData:
                return ScriptedReader::reply(f, Status::Ok, {9, 8, 7});
            case Command::ParmOp:
                return ScriptedReader::reply(f, Status::Ok, {0x0A, 0x1B});
            default:
                return ScriptedReader::reply(f);
        }
    });
    uint8_t buf[255] = {};
    // The length works in both directions: it goes in as the room in the buffer and comes back as
    // the number of bytes copied, here 255 in and 6 out. It must therefore be set again before it
    // is reused for another call.
    uint8_t len = 255;
    ASSERT_TRUE(VELT_SysInfQuery(c.handle, 1, buf, &len));
    EXPECT_EQ(len, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), len), "Q730BW");
    EXPECT_EQ(c.calls().back().payload, Bytes{1});

    uint8_t value = 0;
    ASSERT_TRUE(VELT_YRFParaQuery(c.handle, 0, &value));
    EXPECT_EQ(value, 17);
    // The reply bytes are 2, 3 and 9, all different, so outputs filled in the wrong order would be
    // noticed. The order of the three pointers is the order of the bytes in the reply.
    uint8_t gain = 0, power = 0, atten = 0;
    ASSERT_TRUE(VELT_YAntennaParmQuery(c.handle, &gain, &power, &atten));
    EXPECT_EQ((Bytes{gain, power, atten}), (Bytes{2, 3, 9}));
    uint8_t state[2] = {};
    ASSERT_TRUE(VELT_IOStateQuery(c.handle, state));
    EXPECT_EQ((Bytes{state[0], state[1]}), (Bytes{2, 1}));

    // The reply is 1 + 8 + 1 = 10 bytes: the id type, the tag, then the flags. The outputs start
    // at zero, so values left unwritten cannot pass for the expected ones.
    uint8_t idType = 0, tag[8] = {}, flags = 0;
    ASSERT_TRUE(VELT_YEASRegQuery(c.handle, 1, 1, kTag, kPwd, &idType, tag, &flags));
    EXPECT_EQ(idType, 1);
    EXPECT_EQ(Bytes(tag, tag + 8), kTagBytes);
    EXPECT_EQ(flags, 0xA5);
    EXPECT_EQ(c.calls().back().payload, cat({{1, 1}, kTagBytes, kPwdBytes}));

    uint8_t data[1020] = {};
    // Going in, this is the number of bytes wanted, and it is sent as the last four bytes of the
    // request, 0, 0, 0, 3. Coming back, it is the number received. The 10 before it also takes
    // four bytes, the 5 one byte, and the 3200 is not sent.
    int32_t dataLen = 3;
    ASSERT_TRUE(VELT_YReadUserData(c.handle, 0, 2, kTag, kPwd, 5, 10, data, &dataLen, 3200));
    EXPECT_EQ(dataLen, 3);
    EXPECT_EQ(Bytes(data, data + 3), (Bytes{9, 8, 7}));
    EXPECT_EQ(c.calls().back().payload,
              cat({{0, 2}, kTagBytes, kPwdBytes, {5, 0, 0, 0, 10, 0, 0, 0, 3}}));

    uint8_t table[255] = {};
    // Here the room in the buffer and the amount asked for are separate: 255 is the room, while
    // the fourth argument, 2, is the count that goes into the request. After the call the length
    // holds the 2 bytes received.
    uint8_t tableLen = 255;
    ASSERT_TRUE(VELT_ParmOp(c.handle, 2, 100, 2, table, &tableLen));
    EXPECT_EQ(tableLen, 2);
    EXPECT_EQ((Bytes{table[0], table[1]}), (Bytes{0x0A, 0x1B}));
    EXPECT_EQ(c.calls().back().payload, (Bytes{2, 100, 2}));
}

// A reply that does not fit, or is not of the documented size, is an error and writes nothing
// beyond the caller's buffer.
TEST(RfidapiLibrary, OversizedOrMalformedRepliesAreErrors) {
    // Each of these replies has a success status but a size that is wrong for at least one of the
    // calls below: ten bytes for a buffer of nine, two bytes where a single value is read, two
    // instead of ten for the EAS query. The failures must come from the library's own size checks.
    Connected c([](const Frame& f) -> Bytes {
        switch (static_cast<Command>(f.command)) {
            case Command::SysInfQuery:
                return ScriptedReader::reply(f, Status::Ok, Bytes(10, 'A'));
            case Command::RFParaQuery:
            case Command::BuzzerQuery:
                return ScriptedReader::reply(f, Status::Ok, {1, 2});
            case Command::ParmOp:
                return ScriptedReader::reply(f, Status::Ok, {1, 2, 3});
            case Command::ReadUserData:
                return ScriptedReader::reply(f, Status::Ok, Bytes(5, 0x33));
            case Command::EASRegQuery:
                return ScriptedReader::reply(f, Status::Ok, {1, 2});
            default:
                return ScriptedReader::reply(f);
        }
    });
    uint8_t buf[16];
    // The 0xEE pattern shows whether a failed call wrote anything. With room for 9 and a reply of
    // 10 bytes, the call must leave both the first byte and the length as they were; the data is
    // not cut to fit.
    std::memset(buf, 0xEE, sizeof buf);
    uint8_t len = 9;
    EXPECT_FALSE(VELT_SysInfQuery(c.handle, 0, buf, &len));
    EXPECT_EQ(errorCode(c.handle), static_cast<uint32_t>(Status::BufferTooSmall));
    EXPECT_EQ(len, 9);
    EXPECT_EQ(buf[0], 0xEE);
    // The exact fit is accepted: 10 bytes into room for 10. Byte 10, the first one past the reply,
    // must still hold the pattern.
    len = 10;
    EXPECT_TRUE(VELT_SysInfQuery(c.handle, 0, buf, &len));
    EXPECT_EQ(buf[10], 0xEE);

    uint8_t value = 0;
    EXPECT_FALSE(VELT_YRFParaQuery(c.handle, 0, &value));
    EXPECT_EQ(errorCode(c.handle), static_cast<uint32_t>(Status::BadReply));
    EXPECT_FALSE(VELT_YBuzzerQuery(c.handle, &value));
    EXPECT_EQ(errorCode(c.handle), static_cast<uint32_t>(Status::BadReply));
    uint8_t outId = 0, outFlags = 0, outTag[8] = {};
    EXPECT_FALSE(VELT_YEASRegQuery(c.handle, 1, 1, kTag, kPwd, &outId, outTag, &outFlags));
    EXPECT_EQ(errorCode(c.handle), static_cast<uint32_t>(Status::BadReply));

    uint8_t table[4];
    std::memset(table, 0xEE, sizeof table);
    uint8_t tableLen = 2;
    EXPECT_FALSE(VELT_ParmOp(c.handle, 2, 0, 3, table, &tableLen));  // 3 bytes into room for 2
    EXPECT_EQ(errorCode(c.handle), static_cast<uint32_t>(Status::BufferTooSmall));
    EXPECT_EQ(table[2], 0xEE);
    // Room is no longer the limit, so the call can only fail because three bytes came back where
    // two were asked for. That is a wrong reply, BadReply, and not a buffer that is too small.
    tableLen = 255;
    EXPECT_FALSE(VELT_ParmOp(c.handle, 2, 0, 2, table, &tableLen));  // 3 bytes for 2 asked
    EXPECT_EQ(errorCode(c.handle), static_cast<uint32_t>(Status::BadReply));

    uint8_t data[1020];
    std::memset(data, 0xEE, sizeof data);
    // Four bytes are wanted and five arrive. The untouched first byte shows that the call does not
    // copy the four that would have fitted.
    int32_t dataLen = 4;
    EXPECT_FALSE(VELT_YReadUserData(c.handle, 0, 1, kTag, kPwd, 0, 0, data, &dataLen, 3200));
    EXPECT_EQ(errorCode(c.handle), static_cast<uint32_t>(Status::BufferTooSmall));
    EXPECT_EQ(data[0], 0xEE);

    // Refused before anything is sent.
    const size_t sent = c.calls().size();
    // One more than the 1020 bytes the array holds. This call and the three refused after it, with
    // a negative length, a write count above the room and a null buffer, must leave the request
    // count unchanged.
    dataLen = 1021;
    EXPECT_FALSE(VELT_YReadUserData(c.handle, 0, 1, kTag, kPwd, 0, 0, data, &dataLen, 3200));
    EXPECT_EQ(errorCode(c.handle), static_cast<uint32_t>(Status::BadParameter));
    EXPECT_FALSE(VELT_YWriteUserData(c.handle, 0, 1, kTag, kPwd, 0, 0, data, -1, 3200));
    uint8_t eight[8] = {};
    uint8_t small = 4;
    EXPECT_FALSE(VELT_ParmOp(c.handle, 1, 0, 8, eight, &small));  // 8 to write from room for 4
    EXPECT_FALSE(VELT_SysInfQuery(c.handle, 0, nullptr, &len));
    EXPECT_EQ(c.calls().size(), sent);
}

// A missing buffer is a bad parameter of the call: refused with that error, nothing sent.
TEST(RfidapiLibrary, MissingBuffersAreRefusedBeforeAnythingIsSent) {
    Connected c([](const Frame& f) { return ScriptedReader::reply(f); });
    uint8_t buf[16] = {};
    uint8_t len = sizeof buf;
    // Each row leaves out one pointer and passes usable values for the rest, so the missing
    // pointer is the only ground for refusal. AntennaParmQuery leaves out the middle one of its
    // three outputs.
    const struct {
        const char* name;
        std::function<int(ReaderHandle)> call;
    } cases[] = {
        {"SysInfQuery no length",
         [&](ReaderHandle h) { return VELT_SysInfQuery(h, 0, buf, nullptr); }},
        {"ReaderTimeQuery no buffer",
         [&](ReaderHandle h) { return VELT_ReaderTimeQuery(h, nullptr, &len); }},
        {"SysInfSet no data", [](ReaderHandle h) { return VELT_SysInfSet(h, 0, nullptr, 8); }},
        {"AntennaParmSet no block",
         [](ReaderHandle h) { return VELT_YAntennaParmSet(h, nullptr, 12); }},
        {"SetReaderTime no clock",
         [](ReaderHandle h) { return VELT_SetReaderTime(h, nullptr, 7); }},
        {"TagSelect no id", [](ReaderHandle h) { return VELT_YTagSelect(h, 1, 0, nullptr, 4); }},
        {"AntennaParmQuery no power",
         [&](ReaderHandle h) { return VELT_YAntennaParmQuery(h, buf, nullptr, buf + 1); }},
        {"IOStateQuery no state", [](ReaderHandle h) { return VELT_IOStateQuery(h, nullptr); }},
        {"BuzzerQuery no flag", [](ReaderHandle h) { return VELT_YBuzzerQuery(h, nullptr); }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Counted afresh in each row, because the heartbeat at the end of the previous row added a
        // request of its own.
        const size_t sent = c.calls().size();
        EXPECT_FALSE(tc.call(c.handle));
        EXPECT_EQ(errorCode(c.handle), static_cast<uint32_t>(Status::BadParameter));
        EXPECT_EQ(c.calls().size(), sent);
        // The same handle still works: the refusal did not touch the link.
        ASSERT_TRUE(VELT_HeartSend(c.handle));
    }
}

// The reader answers the password call with a wrong-password status, and that status byte becomes
// the handle's last error unchanged. The text is not fixed at the time of the failure: it is
// produced from the stored code in whatever language is set when it is asked for.
TEST(RfidapiLibrary, ReaderStatusBecomesTheErrorCodeAndText) {
    Connected c([](const Frame& f) { return ScriptedReader::reply(f, Status::WrongPassword); });
    EXPECT_FALSE(VELT_YAccessPWDSet(c.handle, 0, 1, kTag, kPwd, kPwd2));
    EXPECT_EQ(errorCode(c.handle), 0x06u);
    struct Case {
        uint8_t lang;
        const char* text;
    };
    for (const Case& lc : {Case{2, "wrong password"}, Case{1, "密碼錯誤"}, Case{0, "密码错误"}}) {
        ASSERT_TRUE(VELT_SetLangId(c.handle, lc.lang));
        // No failing call is made between the languages, so the same stored error has to give all
        // three texts.
        EXPECT_EQ(errorMessage(c.handle), lc.text);
        // Read back, for this handle and as the library's own, leaving the last error as it is.
        for (const ReaderHandle h : {c.handle, VELT_INVALID_HANDLE}) {
            const uint32_t before = errorCode(h);
            // 9 is none of the languages used here, so an output that was not written would show.
            // Asking through VELT_INVALID_HANDLE must give the same answer, since setting the
            // language on one handle also sets it for the library.
            uint8_t language = 9;
            ASSERT_TRUE(VELT_GetLangId(h, &language));
            EXPECT_EQ(language, lc.lang);
            EXPECT_EQ(errorCode(h), before);
        }
    }
    // The successful language calls in between have not cleared the error of the password call.
    // The refused language 3 below, one past the highest used, does replace it, with BadParameter.
    EXPECT_EQ(errorCode(c.handle), 0x06u);
    EXPECT_FALSE(VELT_GetLangId(c.handle, nullptr));
    EXPECT_FALSE(VELT_SetLangId(c.handle, 3));
    EXPECT_EQ(errorCode(c.handle), static_cast<uint32_t>(Status::BadParameter));
}

// A reply that comes after its call has given up must not be taken by a later call of the same
// kind. The command alone cannot tell the two apart, because both requests are buzzer queries; the
// sequence number of the request being answered does.
TEST(RfidapiLibrary, SilenceTimesOutAndTheLateReplyIsNotTakenForTheNextCall) {
    std::atomic<int> buzzerQueries{0};
    Frame held;
    Connected c([&](const Frame& f) -> Bytes {
        if (f.command != static_cast<uint8_t>(Command::BuzzerQuery)) {
            return ScriptedReader::reply(f);
        }
        // The counter separates the first query, which is kept and left unanswered, from the
        // second. An empty result means that nothing is sent, so the first call has to run into
        // its time-out.
        if (buzzerQueries++ == 0) {
            held = f;  // no answer now
            return {};
        }
        // The answer to the first query arrives late, right before the real one.
        return cat({ScriptedReader::reply(held, Status::Ok, {7}),
                    ScriptedReader::reply(f, Status::Ok, {1})});
    });
    // 0xFF is neither of the two answers, so it shows that the timed-out call left the output
    // alone. Afterwards 1 means the real reply was taken; 7 would mean the late one was.
    uint8_t on = 0xFF;
    EXPECT_FALSE(VELT_YBuzzerQuery(c.handle, &on));
    EXPECT_EQ(errorCode(c.handle), static_cast<uint32_t>(Status::Timeout));
    EXPECT_EQ(on, 0xFF);
    EXPECT_TRUE(VELT_YBuzzerQuery(c.handle, &on));
    EXPECT_EQ(on, 1);
}

TEST(RfidapiLibrary, UdpMatchesRepliesBySequence) {
    // After each reply a stale copy with other data follows in its own datagram; it must never
    // answer the next call.
    Connected c(
        [](const Frame& f) {
            // The reply repeats the item number from the request, so each answer shows which
            // request it belongs to. The at(0) throws on an empty payload, so a call that sends
            // none, such as a heartbeat, does not fit this handler.
            const Bytes r = ScriptedReader::reply(f, Status::Ok, {f.payload.at(0)});
            return r;
        },
        true);
    for (uint8_t item = 0; item < 10; ++item) {
        uint8_t buf[8] = {};
        uint8_t len = sizeof buf;
        ASSERT_TRUE(VELT_SysInfQuery(c.handle, item, buf, &len)) << int(item);
        ASSERT_EQ(len, 1);
        EXPECT_EQ(buf[0], item);
        // The copy is built from the last request and so carries that request's sequence number.
        // Its 0xEE is outside the items 0 to 9, so a next call that accepted it would fail the
        // comparison. It is sent after the real reply was taken, so no call is waiting for it.
        const auto last = c.calls().back();
        c.reader.send(ScriptedReader::reply(last, Status::Ok, {0xEE}));  // stale copy
    }
}

TEST(RfidapiLibrary, LostLinkFailsPromptlyWithLinkError) {
    Connected c([](const Frame& f) { return ScriptedReader::reply(f, Status::Ok, {0}); });
    uint8_t on = 0;
    ASSERT_TRUE(VELT_YBuzzerQuery(c.handle, &on));
    c.reader.dropClient();
    // The reader thread notices the close; the next call fails with a link error, not a time-out.
    uint32_t code = 0;
    // Each heartbeat must fail from the moment the link is dropped. Only the error code may take a
    // few calls to settle, so the loop goes on until it reads LinkError, 50 calls at most. The
    // close below must still succeed on the dead link.
    for (int i = 0; i < 50 && code != static_cast<uint32_t>(Status::LinkError); ++i) {
        EXPECT_FALSE(VELT_HeartSend(c.handle));
        code = errorCode(c.handle);
    }
    EXPECT_EQ(code, static_cast<uint32_t>(Status::LinkError));
    EXPECT_TRUE(VELT_Close(c.handle));
    c.handle = VELT_INVALID_HANDLE;
}

// Reports already received belong to the caller: a re-open keeps them, and a close that has to
// drop them says how many in the library's last error (0 after a close that dropped none).
TEST(RfidapiLibrary, ReportsSurviveAReopenAndACloseCountsWhatItDrops) {
    Connected c(nullptr);
    // Sends count reports with consecutive tag numbers in one write. A fatal check inside a lambda
    // leaves only the lambda, so after a failure here the test goes on and fails again at the
    // reports it then misses.
    const auto queue = [&c](uint32_t first, uint32_t count) {
        Bytes out;
        for (uint32_t i = first; i < first + count; ++i) {
            const Bytes r = ScriptedReader::report(0, i, 0, 0, 0);
            out.insert(out.end(), r.begin(), r.end());
        }
        ASSERT_TRUE(c.reader.send(out));
        // The heartbeat's reply comes behind the reports on the stream: once it is in, so are
        // they.
        ASSERT_TRUE(VELT_HeartSend(c.handle)) << "heartbeat behind the reports";
    };
    uint8_t type, status, a, b;
    uint32_t tagNo = 0;
    queue(100, 3);
    ASSERT_TRUE(VELT_Open(c.handle)) << "re-open, error " << errorCode(c.handle);
    for (uint32_t want = 100; want < 103; ++want) {
        ASSERT_EQ(VELT_YRevIDMsgDecExpand(c.handle, &type, &tagNo, &status, &a, &b), 1)
            << "report " << want << " received before the re-open";
        EXPECT_EQ(tagNo, want);
    }
    // Nothing is left after the three, so the re-open has not queued any of them twice either.
    EXPECT_EQ(VELT_YRevIDMsgDecExpand(c.handle, &type, &tagNo, &status, &a, &b), 0);

    queue(200, 2);
    ASSERT_TRUE(VELT_Close(c.handle));
    // The value is kept so that the closed handle can still be asked for its error. It must give
    // the same overflow as VELT_INVALID_HANDLE, because a close leaves no open handle behind to
    // carry an error of its own.
    const ReaderHandle closed = c.handle;
    c.handle = VELT_INVALID_HANDLE;
    EXPECT_EQ(errorCode(VELT_INVALID_HANDLE), static_cast<uint32_t>(Status::Overflow));
    EXPECT_EQ(errorCode(closed), static_cast<uint32_t>(Status::Overflow));
    // In the language of the last VELT_SetLangId (simplified Chinese unless changed).
    const std::string text = errorMessage(VELT_INVALID_HANDLE);
    EXPECT_TRUE(text.find("丢失2条") != std::string::npos ||
                text.find("(2 lost)") != std::string::npos ||
                text.find("遺失2筆") != std::string::npos)
        << text;

    Connected clean(nullptr);
    ASSERT_TRUE(VELT_Close(clean.handle));
    clean.handle = VELT_INVALID_HANDLE;
    EXPECT_EQ(errorCode(VELT_INVALID_HANDLE), 0u);
}

// The report call remembers the handle its thread asked for last: calls alternating between two
// handles each take their own handle's reports, a closed handle gives nothing and says so, and a
// handle opened after it is served from its own reader.
TEST(RfidapiLibrary, ReportCallsOnSeveralHandlesTakeEachHandlesOwn) {
    const auto queue = [](Connected& c, uint32_t first, uint32_t count) {
        Bytes out;
        for (uint32_t i = first; i < first + count; ++i) {
            const Bytes r = ScriptedReader::report(0, i, 0, 0, 0);
            out.insert(out.end(), r.begin(), r.end());
        }
        ASSERT_TRUE(c.reader.send(out));
        ASSERT_TRUE(VELT_HeartSend(c.handle)) << "heartbeat behind the reports";
    };
    uint8_t type, status, a, b;
    uint32_t tagNo = 0;
    Connected one(nullptr);
    Connected two(nullptr);
    queue(one, 1000, 4);
    queue(two, 2000, 4);
    // Both queues are full before the first take, and the handle changes with each call. The
    // ranges from 1000 and from 2000 do not overlap, so a report taken from the wrong reader shows
    // at once.
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(VELT_YRevIDMsgDecExpand(one.handle, &type, &tagNo, &status, &a, &b), 1) << i;
        EXPECT_EQ(tagNo, 1000 + i);
        ASSERT_EQ(VELT_YRevIDMsgDecExpand(two.handle, &type, &tagNo, &status, &a, &b), 1) << i;
        EXPECT_EQ(tagNo, 2000 + i);
    }
    queue(one, 1100, 1);
    ASSERT_EQ(VELT_YRevIDMsgDecExpand(one.handle, &type, &tagNo, &status, &a, &b), 1);
    EXPECT_EQ(tagNo, 1100u);
    queue(one, 1200, 1);  // queued, then the handle goes
    ASSERT_TRUE(VELT_Close(one.handle));
    const ReaderHandle closed = one.handle;
    one.handle = VELT_INVALID_HANDLE;
    // Report 1200 was queued before the close but must not come out now. The call also replaces
    // the overflow error that the close left with NotOpen.
    EXPECT_EQ(VELT_YRevIDMsgDecExpand(closed, &type, &tagNo, &status, &a, &b), 0);
    EXPECT_EQ(errorCode(closed), static_cast<uint32_t>(Status::NotOpen));

    // Opened after the first handle has gone, while this thread's last report call was for that
    // closed handle. The calls must find the new reader's queue, and the report queued for the
    // second handle in between must wait there untouched.
    Connected three(nullptr);
    queue(three, 3000, 2);
    queue(two, 2100, 1);
    for (uint32_t want : {3000u, 3001u}) {
        ASSERT_EQ(VELT_YRevIDMsgDecExpand(three.handle, &type, &tagNo, &status, &a, &b), 1);
        EXPECT_EQ(tagNo, want);
    }
    ASSERT_EQ(VELT_YRevIDMsgDecExpand(two.handle, &type, &tagNo, &status, &a, &b), 1);
    EXPECT_EQ(tagNo, 2100u);
    // And from another thread, which remembers its own.
    queue(three, 3100, 1);
    // This thread has made no report call before, so it has nothing remembered and must find the
    // handle's queue by itself. It is joined in the same statement, which keeps the captured
    // variables alive for as long as it runs.
    std::thread([&] {
        uint8_t t, st, va, vb;
        uint32_t n = 0;
        EXPECT_EQ(VELT_YRevIDMsgDecExpand(three.handle, &t, &n, &st, &va, &vb), 1);
        EXPECT_EQ(n, 3100u);
    }).join();
}

// Reports are handed over in batches: those already taken out of the queue but not yet returned
// are the caller's in order across a re-open, and a close counts them among the dropped ones.
TEST(RfidapiLibrary, ReportsInHandSurviveAReopenAndCountAtClose) {
    Connected c(nullptr);
    Bytes out;
    for (uint32_t i = 0; i < 6; ++i) {
        const Bytes r = ScriptedReader::report(0, 300 + i, 0, 0, 0);
        out.insert(out.end(), r.begin(), r.end());
    }
    ASSERT_TRUE(c.reader.send(out));
    ASSERT_TRUE(VELT_HeartSend(c.handle)) << "heartbeat behind the reports";
    uint8_t type, status, a, b;
    uint32_t tagNo = 0;
    ASSERT_EQ(VELT_YRevIDMsgDecExpand(c.handle, &type, &tagNo, &status, &a, &b), 1);
    EXPECT_EQ(tagNo, 300u);  // the rest in hand or still queued
    ASSERT_TRUE(VELT_Open(c.handle)) << "re-open, error " << errorCode(c.handle);
    for (uint32_t want = 301; want < 303; ++want) {
        ASSERT_EQ(VELT_YRevIDMsgDecExpand(c.handle, &type, &tagNo, &status, &a, &b), 1);
        EXPECT_EQ(tagNo, want);
    }
    // The language has to be set while the handle is open, since a closed one refuses the call.
    // Six reports were sent, 300 to 305, and three were taken, 300 to 302, so the close drops 303,
    // 304 and 305 and the text must say (3 lost).
    ASSERT_TRUE(VELT_SetLangId(c.handle, 2));
    ASSERT_TRUE(VELT_Close(c.handle));
    c.handle = VELT_INVALID_HANDLE;
    EXPECT_EQ(errorCode(VELT_INVALID_HANDLE), static_cast<uint32_t>(Status::Overflow));
    const std::string text = errorMessage(VELT_INVALID_HANDLE);
    EXPECT_NE(text.find("(3 lost)"), std::string::npos) << text;
}

// With nothing to take the call waits its 100 ms, whatever the handle's state, so a read loop
// never spins; the last error says why nothing comes. (Only a lower bound on time is checked.)
TEST(RfidapiLibrary, NothingToTakeWaitsOnClosedUnopenedAndDroppedHandles) {
    using Clock = std::chrono::steady_clock;
    uint8_t type, status, a, b;
    uint32_t tagNo = 0;
    // Returns the call's result and passes its duration out separately. The outputs of the report
    // call are shared by all uses, so tagNo is meaningful only right after a result of 1.
    const auto timedCall = [&](ReaderHandle h, Clock::duration* took) {
        const auto start = Clock::now();
        const int r = VELT_YRevIDMsgDecExpand(h, &type, &tagNo, &status, &a, &b);
        *took = Clock::now() - start;
        return r;
    };
    // 5 ms below the nominal wait of 100 ms, so a slightly short measurement does not fail the
    // test, while a call that returns at once does.
    const auto atLeast = std::chrono::milliseconds(95);
    Clock::duration took{};

    // Unknown and closed handles.
    for (ReaderHandle h : {ReaderHandle{VELT_INVALID_HANDLE}, ReaderHandle{987654}}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(timedCall(h, &took), 0);
        EXPECT_GE(took, atLeast);
        EXPECT_EQ(errorCode(h), static_cast<uint32_t>(Status::NotOpen));
    }
    // Initialised but never opened.
    ReaderHandle unopened = VELT_INVALID_HANDLE;
    // Initialising makes no connection, so it succeeds although nothing listens on the port. The
    // handle exists but is not open, and the report call must treat it like an unknown one: wait,
    // return 0 and set NotOpen.
    ASSERT_TRUE(VELT_TCPInit(&unopened, "127.0.0.1", deadPort()));
    EXPECT_EQ(timedCall(unopened, &took), 0);
    EXPECT_GE(took, atLeast);
    EXPECT_EQ(errorCode(unopened), static_cast<uint32_t>(Status::NotOpen));
    EXPECT_TRUE(VELT_Close(unopened));

    // The link dropped: the report that came before is still taken, then the link error stays.
    Connected c(nullptr);
    ASSERT_TRUE(c.reader.send(ScriptedReader::report(0, 77, 0, 0, 0)));
    ASSERT_TRUE(VELT_HeartSend(c.handle)) << "heartbeat behind the report";
    c.reader.dropClient();
    ASSERT_EQ(timedCall(c.handle, &took), 1) << "the report received before the drop";
    EXPECT_EQ(tagNo, 77u);
    bool linkError = false;
    // The drop may be noticed only after some calls. Until then each call must still return 0 and
    // use its full wait; only the error code may differ between them.
    for (int call = 0; call < 100 && !linkError; ++call) {
        ASSERT_EQ(timedCall(c.handle, &took), 0);
        EXPECT_GE(took, atLeast) << "call " << call;
        linkError = errorCode(c.handle) == static_cast<uint32_t>(Status::LinkError);
    }
    EXPECT_TRUE(linkError) << "waited 100 calls for the dropped link to show as the last error";
    // One more call after the link error has shown: it neither returns early nor clears the error.
    EXPECT_EQ(timedCall(c.handle, &took), 0);
    EXPECT_GE(took, atLeast);
    EXPECT_EQ(errorCode(c.handle), static_cast<uint32_t>(Status::LinkError));
}

// While a call waits for its reply the library has to keep reading the stream, so a full report
// queue cannot hold the stream back and the surplus is dropped. The oldest reports are kept, the
// loss is announced once before them, and neither the reply nor the end marker is lost.
TEST(RfidapiLibrary, ReportsAreQueuedApartFromRepliesAndOverflowIsCounted) {
    // 1 << 20 is 1048576 reports, the most the queue holds. With 100 extra the flood has 1048676,
    // so tag numbers 0 to 1048575 are kept and the last 100 are counted as lost.
    constexpr uint32_t kCapacity = 1 << 20;
    constexpr uint32_t kExtra = 100;
    Bytes flood;
    for (uint32_t i = 0; i < kCapacity + kExtra; ++i) {
        const Bytes r = ScriptedReader::report(i % 3, i, 0x01, 25, 5);
        flood.insert(flood.end(), r.begin(), r.end());
    }
    const Bytes done = orvel::protocol::encode(
        Frame{0, static_cast<uint8_t>(Command::SingleReadComplete), 0, 0, {}});
    flood.insert(flood.end(), done.begin(), done.end());
    // The flood goes out ahead of the user-data reply, on the same stream, so the call is still
    // waiting for its reply while every report arrives: the library must read on and drop what
    // does not fit, counting it. (Sent from another thread, the reply could overtake the flood,
    // and the library rightly stops reading once nothing is awaited.)
    Connected c([&flood](const Frame& f) {
        if (f.command == static_cast<uint8_t>(Command::ReadUserData)) {
            Bytes out = flood;
            const Bytes r = ScriptedReader::reply(f, Status::Ok, {0x42});
            out.insert(out.end(), r.begin(), r.end());
            return out;
        }
        return ScriptedReader::reply(f, Status::Ok, {0x42});
    });
    // The queue is empty before the flood, so whatever the later calls return comes from it.
    uint8_t type = 0, status = 0, a = 0, b = 0;
    uint32_t tagNo = 0;
    EXPECT_EQ(VELT_YRevIDMsgDecExpand(c.handle, &type, &tagNo, &status, &a, &b), 0);

    uint8_t data[1020];
    int32_t dataLen = 1;
    const bool replied =
        VELT_YReadUserData(c.handle, 0, 1, kTag, kPwd, 0, 0, data, &dataLen, 60000);
    ASSERT_TRUE(replied) << errorCode(c.handle);

    // The loss is reported ahead of the queued reports, with the result 2 and no report taken. The
    // count of 100 is read from the error text, after switching to English.
    EXPECT_EQ(VELT_YRevIDMsgDecExpand(c.handle, &type, &tagNo, &status, &a, &b), 2);
    EXPECT_EQ(errorCode(c.handle), static_cast<uint32_t>(Status::Overflow));
    ASSERT_TRUE(VELT_SetLangId(c.handle, 2));
    EXPECT_NE(errorMessage(c.handle).find("(100 lost)"), std::string::npos)
        << errorMessage(c.handle);

    // The queue must hold exactly kCapacity reports, in the order sent and starting at 0, which
    // shows that the newest were dropped and not the oldest. The type runs through 0, 1 and 2 to
    // check a second field of each report.
    for (uint32_t i = 0; i < kCapacity; ++i) {
        ASSERT_EQ(VELT_YRevIDMsgDecExpand(c.handle, &type, &tagNo, &status, &a, &b), 1) << i;
        ASSERT_EQ(tagNo, i);
        ASSERT_EQ(type, i % 3);
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(a, 25);
    EXPECT_EQ(b, 5);
    // The end marker is never dropped, even behind a full queue.
    EXPECT_EQ(VELT_YRevIDMsgDecExpand(c.handle, &type, &tagNo, &status, &a, &b), -1);
    // The end marker is handed over once; after it the queue is empty again.
    EXPECT_EQ(VELT_YRevIDMsgDecExpand(c.handle, &type, &tagNo, &status, &a, &b), 0);
}

// No call is waiting for a reply here, so the library may stop reading when its queue is full. TCP
// then holds the sender back until the caller has taken reports, and nothing is dropped. With a
// call waiting it would have to read on and drop.
TEST(RfidapiLibrary, FullQueueHoldsTheStreamBackInsteadOfDropping) {
    Connected c(nullptr);
    constexpr uint32_t kReports = (1 << 20) + 5000;  // more than the queue holds
    Bytes flood;
    for (uint32_t i = 0; i < kReports; ++i) {
        const Bytes r = ScriptedReader::report(0, i, 0, 0, 0);
        flood.insert(flood.end(), r.begin(), r.end());
    }
    std::atomic<bool> sent{false};
    // The flood is larger than the queue, so the send can block until reports are taken. It needs
    // its own thread, as this one does the taking. The flag is set once send has returned, and
    // with its result.
    std::thread sender([&] { sent = c.reader.send(flood); });
    uint32_t received = 0;
    int lostSignals = 0;
    bool inOrder = true;
    // Bounded by time as well as by calls: a library that stalls fails here instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int call = 0;
         call < 4000000 && received < kReports && std::chrono::steady_clock::now() < deadline;
         ++call) {
        uint8_t type, status, a, b;
        uint32_t tagNo;
        const int r = VELT_YRevIDMsgDecExpand(c.handle, &type, &tagNo, &status, &a, &b);
        if (r == 1) {
            // The tag numbers count up from 0, so the next one must equal the number of reports
            // taken so far. It is compared before the counter goes up; one gap, repeat or swap
            // makes inOrder false for good.
            inOrder = inOrder && tagNo == received;
            ++received;
        } else if (r == 2) {
            ++lostSignals;
        } else if (r == 0 && sent.load()) {
            break;  // everything sent and nothing more within 100 ms
        }
    }
    // This has to come before the join: with nobody reading any more, a blocked sender would never
    // return and the join would wait forever.
    if (!sent.load()) {
        // A sender still blocked on a full socket is released by closing our end.
        VELT_Close(c.handle);
        c.handle = VELT_INVALID_HANDLE;
    }
    sender.join();
    EXPECT_TRUE(sent.load()) << "the flood was still being sent when the reading stopped";
    EXPECT_EQ(received, kReports);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(lostSignals, 0);
}

// Eight threads share one handle, and each asks for its own item number, which the reader sends
// back. A reply given to the wrong thread would carry another number and not be counted as good.
// The totals must both be 8 * 100 = 800, so no request is lost or sent twice.
TEST(RfidapiLibrary, OneTransactionAtATimeFromManyThreads) {
    Connected c([](const Frame& f) {
        return ScriptedReader::reply(f, Status::Ok, {f.payload.at(0), f.sequence});
    });
    constexpr int kThreads = 8;
    constexpr int kCalls = 100;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                uint8_t buf[4] = {};
                // Set again for each call, because the call overwrites it with the reply's length.
                // The expected 2 covers the item number and the sequence number the handler puts
                // behind it.
                uint8_t len = sizeof buf;
                if (VELT_SysInfQuery(c.handle, static_cast<uint8_t>(t), buf, &len) && len == 2 &&
                    buf[0] == t) {
                    ++good;
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(good.load(), kThreads * kCalls);
    EXPECT_EQ(c.calls().size(), static_cast<size_t>(kThreads * kCalls));
}

TEST(RfidapiLibrary, CloseEndsACallStillWaitingForItsReply) {
    Connected c([](const Frame&) { return Bytes{}; });  // never answers
    // The caller thread uses this copy, because c.handle is changed below while that thread is
    // still running.
    const ReaderHandle h = c.handle;
    std::atomic<int> result{-1};
    std::atomic<uint32_t> code{0};
    std::thread caller([&] {
        uint8_t data[1020];
        int32_t len = 4;
        result = VELT_YReadUserData(h, 0, 1, kTag, kPwd, 0, 0, data, &len, 60000);
        uint32_t got = 0;
        // The error is read in the caller's thread, straight after the call returns. By then the
        // handle is closed, so this is also an error query on a handle that no longer exists.
        VELT_GetErrorCode(h, &got);
        code = got;
    });
    // Close once the call is on the wire.
    bool seen = false;
    // Waits up to about 5 seconds for the request to reach the reader. Closing earlier could end
    // the test before the call had begun to wait, which is the state it is about.
    for (int i = 0; i < 5000 && !seen; ++i) {
        for (const auto& f : c.calls()) {
            seen = seen || f.command == static_cast<uint8_t>(Command::ReadUserData);
        }
        if (!seen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_TRUE(seen);
    EXPECT_TRUE(VELT_Close(h));
    c.handle = VELT_INVALID_HANDLE;
    caller.join();
    EXPECT_EQ(result.load(), 0);
    // Not a time-out: the close ended the wait.
    EXPECT_EQ(code.load(), static_cast<uint32_t>(Status::NotOpen));
}

// The single byte is no frame, so the reader counts it as dropped. The heartbeat follows it on the
// same stream; once that is answered the byte has been read and the counter can be checked. It
// also shows that the stray byte does not spoil the frame behind it.
TEST(RfidapiLibrary, RawBytesGoOutUnframed) {
    Connected c(nullptr);
    const uint8_t raw = 0x03;
    ASSERT_TRUE(VELT_RawSendData(c.handle, &raw, 1));
    ASSERT_TRUE(VELT_HeartSend(c.handle));
    EXPECT_EQ(c.reader.droppedBytes(), 1u);
    EXPECT_FALSE(VELT_RawSendData(c.handle, &raw, 0));
    EXPECT_EQ(errorCode(c.handle), static_cast<uint32_t>(Status::BadParameter));
}

// When initialising fails there is no handle to hold the error, so it is read through
// VELT_INVALID_HANDLE. A missing host is a bad parameter, but an empty one passes that check and
// fails as ConnectFailed.
TEST(RfidapiLibrary, InitFailuresLeaveNoHandleAndAnError) {
    orvel::test::ScopedTempDir dir;
    struct Case {
        const char* name;
        std::function<int(ReaderHandle*)> init;
        Status expected;
    };
    const Case cases[] = {
        {"tcp port 0", [](ReaderHandle* h) { return VELT_TCPInit(h, "127.0.0.1", 0); },
         Status::BadParameter},
        {"tcp port 65536", [](ReaderHandle* h) { return VELT_TCPInit(h, "127.0.0.1", 65536); },
         Status::BadParameter},
        {"tcp no host", [](ReaderHandle* h) { return VELT_TCPInit(h, nullptr, 20058); },
         Status::BadParameter},
        {"tcp empty host", [](ReaderHandle* h) { return VELT_TCPInit(h, "", 20058); },
         Status::ConnectFailed},
        {"udp port -1", [](ReaderHandle* h) { return VELT_UDPInit(h, "127.0.0.1", -1); },
         Status::BadParameter},
        {"com baud 1200", [](ReaderHandle* h) { return VELT_COMInit(h, 0, "COM1", 1200); },
         Status::BadParameter},
        {"com baud 230400", [](ReaderHandle* h) { return VELT_COMInit(h, 0, "COM1", 230400); },
         Status::BadParameter},
        {"com empty name", [](ReaderHandle* h) { return VELT_COMInit(h, 0, "", 19200); },
         Status::BadParameter},
    };
    for (const auto& ic : cases) {
        SCOPED_TRACE(ic.name);
        // Starts with an ordinary number to show that a failed call overwrites it with
        // VELT_INVALID_HANDLE and does not leave the old value for the caller to use.
        ReaderHandle h = 42;
        EXPECT_EQ(ic.init(&h), 0);
        EXPECT_EQ(h, VELT_INVALID_HANDLE);
        EXPECT_EQ(errorCode(VELT_INVALID_HANDLE), static_cast<uint32_t>(ic.expected));
        EXPECT_FALSE(errorMessage(VELT_INVALID_HANDLE).empty());
    }
    EXPECT_EQ(VELT_TCPInit(nullptr, "127.0.0.1", 1), 0);
}

// In all of these cases initialising succeeds, because it does not touch the network or the
// device; the failure appears at VELT_Open. A TCP port with no listener refuses the connection,
// but UDP has no connection to refuse, so there the missing reader shows only as a time-out.
TEST(RfidapiLibrary, OpenFailsWithoutAReader) {
    orvel::test::ScopedTempDir dir;
    // A plain file can be opened but is not a terminal, unlike the missing device, which cannot be
    // opened at all. Both must end as ConnectFailed.
    const std::string notATty = dir.path().string() + "/plain-file";
    FILE* f = std::fopen(notATty.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const int port = deadPort();
    struct Case {
        const char* name;
        std::function<int(ReaderHandle*)> init;
        Status expected;
    };
    const Case cases[] = {
        {"tcp refused", [&](ReaderHandle* h) { return VELT_TCPInit(h, "127.0.0.1", port); },
         Status::ConnectFailed},
        {"udp silent", [&](ReaderHandle* h) { return VELT_UDPInit(h, "127.0.0.1", port); },
         Status::Timeout},
        {"serial missing",
         [&](ReaderHandle* h) {
             return VELT_COMInit(h, 0, (dir.path().string() + "/ttyNone").c_str(), 9600);
         },
         Status::ConnectFailed},
        {"serial not a tty",
         [&](ReaderHandle* h) { return VELT_COMInit(h, 0, notATty.c_str(), 9600); },
         Status::ConnectFailed},
    };
    for (const auto& oc : cases) {
        SCOPED_TRACE(oc.name);
        ReaderHandle h = VELT_INVALID_HANDLE;
        ASSERT_EQ(oc.init(&h), 1);
        ASSERT_NE(h, VELT_INVALID_HANDLE);
        EXPECT_EQ(VELT_Open(h), 0);
        // Read before the close, because a close sets the last error itself. The close must return
        // 1 even though the open failed, since the handle still exists.
        EXPECT_EQ(errorCode(h), static_cast<uint32_t>(oc.expected));
        EXPECT_EQ(VELT_Close(h), 1);
    }
}

// Every function on a handle that was closed (or never existed) fails with "not open".
TEST(RfidapiLibrary, EveryCallOnAClosedHandleFailsCleanly) {
    ReaderHandle closed = VELT_INVALID_HANDLE;
    {
        // Opens and closes a real connection to get a handle value that was once in use, as
        // opposed to the two below that never were.
        Connected c(nullptr);
        closed = c.handle;
        ASSERT_TRUE(VELT_Close(c.handle));
        c.handle = VELT_INVALID_HANDLE;
    }
    // The buffers and lengths are usable ones, so no call can be refused for its parameters before
    // the handle is looked at; the expected error is NotOpen throughout.
    uint8_t buf[1020] = {};
    uint8_t len = 255;
    int32_t len32 = 4;
    uint8_t x = 0, y = 0, z = 0;
    uint32_t tagNo = 0;
    const std::vector<std::pair<const char*, std::function<int(ReaderHandle)>>> calls = {
        {"Open", [](ReaderHandle h) { return VELT_Open(h); }},
        {"Close", [](ReaderHandle h) { return VELT_Close(h); }},
        {"PowerOff", [](ReaderHandle h) { return VELT_PowerOff(h); }},
        {"HeartSend", [](ReaderHandle h) { return VELT_HeartSend(h); }},
        {"SetLangId", [](ReaderHandle h) { return VELT_SetLangId(h, 2); }},
        {"SysInfQuery", [&](ReaderHandle h) { return VELT_SysInfQuery(h, 1, buf, &len); }},
        {"SysInfSet", [&](ReaderHandle h) { return VELT_SysInfSet(h, 0, buf, 8); }},
        {"Reboot", [](ReaderHandle h) { return VELT_Reboot(h, 0); }},
        {"ParmOp", [&](ReaderHandle h) { return VELT_ParmOp(h, 2, 0, 1, buf, &len); }},
        {"CarrierWaveOp", [](ReaderHandle h) { return VELT_YCarrierWaveOp(h, 1); }},
        {"CommunicatParaQuery",
         [&](ReaderHandle h) { return VELT_CommunicatParaQuery(h, 0, buf, &len); }},
        {"CommunicatParaSet", [&](ReaderHandle h) { return VELT_CommunicatParaSet(h, 0, buf, 1); }},
        {"NetParaQuery", [&](ReaderHandle h) { return VELT_NetParaQuery(h, 1, buf, &len); }},
        {"NetParaSet", [&](ReaderHandle h) { return VELT_NetParaSet(h, 3, buf, 2); }},
        {"RFParaQuery", [&](ReaderHandle h) { return VELT_YRFParaQuery(h, 0, &x); }},
        {"RFParaSet", [](ReaderHandle h) { return VELT_YRFParaSet(h, 0, 1); }},
        {"AntennaParmQuery", [&](ReaderHandle h) { return VELT_YAntennaParmQuery(h, &x, &y, &z); }},
        {"AntennaParmSet", [&](ReaderHandle h) { return VELT_YAntennaParmSet(h, buf, 12); }},
        {"IOOperate", [](ReaderHandle h) { return VELT_IOOperate(h, 1, 1); }},
        {"IOStateQuery", [&](ReaderHandle h) { return VELT_IOStateQuery(h, buf); }},
        {"BuzzerQuery", [&](ReaderHandle h) { return VELT_YBuzzerQuery(h, &x); }},
        {"BuzzerSet", [](ReaderHandle h) { return VELT_YBuzzerSet(h, 1); }},
        {"ReadIDCode", [](ReaderHandle h) { return VELT_YReadIDCode(h, 1, 1, 1); }},
        {"MakeTagUpLoadIDCode", [](ReaderHandle h) { return VELT_YMakeTagUpLoadIDCode(h, 1, 1); }},
        {"RevIDMsgDecExpand",
         [&](ReaderHandle h) { return VELT_YRevIDMsgDecExpand(h, &x, &tagNo, &y, &z, &x); }},
        {"TagOpParaQuery", [&](ReaderHandle h) { return VELT_TagOpParaQuery(h, 2, buf, &len); }},
        {"TagOpParaSet", [&](ReaderHandle h) { return VELT_TagOpParaSet(h, 2, buf, 1); }},
        {"ReaderTimeQuery", [&](ReaderHandle h) { return VELT_ReaderTimeQuery(h, buf, &len); }},
        {"SetReaderTime", [&](ReaderHandle h) { return VELT_SetReaderTime(h, buf, 7); }},
        {"FlashTotalCountQuery",
         [&](ReaderHandle h) { return VELT_FlashTotalCountQuery(h, buf, &len); }},
        {"FlashDataQuery", [&](ReaderHandle h) { return VELT_FlashDataQuery(h, 0, buf, &len); }},
        {"ClearFlash", [](ReaderHandle h) { return VELT_ClearFlash(h); }},
        {"WriteEIDCode", [](ReaderHandle h) { return VELT_YWriteEIDCode(h, 0, kTag, kPwd, kTag); }},
        {"AccessPWDSet",
         [](ReaderHandle h) { return VELT_YAccessPWDSet(h, 0, 1, kTag, kPwd, kPwd); }},
        {"CFGPWDSet", [](ReaderHandle h) { return VELT_YCFGPWDSet(h, 0, 1, kTag, kPwd, kPwd); }},
        {"TagOp", [](ReaderHandle h) { return VELT_YTagOp(h, 0, 1, kTag, kPwd, 0, 0, 8); }},
        {"ReadUserData",
         [&](ReaderHandle h) {
             return VELT_YReadUserData(h, 0, 1, kTag, kPwd, 0, 0, buf, &len32, 3200);
         }},
        {"WriteUserData",
         [&](ReaderHandle h) {
             return VELT_YWriteUserData(h, 0, 1, kTag, kPwd, 0, 0, buf, 4, 3200);
         }},
        {"EASRegQuery",
         [&](ReaderHandle h) { return VELT_YEASRegQuery(h, 1, 1, kTag, kPwd, &x, buf, &y); }},
        {"EASRegSet", [](ReaderHandle h) { return VELT_YEASRegSet(h, 1, 1, kTag, kPwd, 1, 1); }},
        {"EASMonitorEnable", [](ReaderHandle h) { return VELT_YEASMonitorEnable(h, 1, 1, 1); }},
        {"TagSelect", [](ReaderHandle h) { return VELT_YTagSelect(h, 1, 1, kTag + 4, 4); }},
        {"RawSendData", [&](ReaderHandle h) { return VELT_RawSendData(h, buf, 1); }},
        {"EnterTrans", [](ReaderHandle h) { return VELT_EnterTrans(h, 0); }},
    };
    for (ReaderHandle h : {closed, ReaderHandle{VELT_INVALID_HANDLE}, ReaderHandle{987654}}) {
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(std::string(name) + " on handle " + std::to_string(h));
            EXPECT_EQ(call(h), 0);
            EXPECT_EQ(errorCode(h), static_cast<uint32_t>(Status::NotOpen));
        }
    }
    EXPECT_FALSE(errorMessage(closed).empty());
}

// The buffers are filled with 'x' or kept very small to show that the library writes its
// terminator and stays within the size given.
TEST(RfidapiLibrary, VersionAndErrorTextBuffers) {
    char version[260];
    std::memset(version, 'x', sizeof version);
    ASSERT_TRUE(VELT_Copyright(nullptr, version));
    const std::string text(version);
    EXPECT_LT(text.size(), 260u);
    EXPECT_NE(text.find("2.0.0.0"), std::string::npos) << text;
    EXPECT_FALSE(VELT_Copyright(nullptr, nullptr));

    // "句柄未打开" for an unknown handle in simplified Chinese: 3 bytes a character.
    {
        // The language is set through an open handle, as a closed one refuses it, and it stays in
        // force after that handle has been closed at the end of the block.
        Connected c(nullptr);
        ASSERT_TRUE(VELT_SetLangId(c.handle, 0));
    }
    ReaderHandle none = VELT_INVALID_HANDLE;
    // Puts NotOpen into the library's last error, so that there is a known text to cut short
    // below.
    EXPECT_FALSE(VELT_HeartSend(none));
    // The five characters take 15 bytes. In 8 bytes there is room for 7 besides the terminator,
    // and 7 would cut the third character after its first byte, so at most two whole characters, 6
    // bytes, may be written.
    char small[8];
    ASSERT_TRUE(VELT_GetErrorMessage(none, small, sizeof small));
    EXPECT_EQ(std::strlen(small) % 3, 0u);  // whole characters only
    EXPECT_LT(std::strlen(small), sizeof small);
    // With a size of 1 only the terminator fits: the call succeeds with an empty text. A size of 0
    // leaves no room even for that and is refused, as is a null buffer.
    char one[1] = {'x'};
    ASSERT_TRUE(VELT_GetErrorMessage(none, one, 1));
    EXPECT_EQ(one[0], '\0');
    EXPECT_FALSE(VELT_GetErrorMessage(none, nullptr, 10));
    EXPECT_FALSE(VELT_GetErrorMessage(none, small, 0));
    EXPECT_FALSE(VELT_GetErrorCode(none, nullptr));
}

// Frames the link damaged are dropped and counted: a bad CRC, an impossible length and a report
// too short to hold one; the sound reports around them come through, and the count is the
// handle's (0 on a fresh handle, refused for a handle not open).
TEST(RfidapiLibrary, DamagedFramesAreCountedPerHandle) {
    Connected c(nullptr);
    // Starts at 99, so the 0 expected on a fresh handle must have been written by the call.
    uint64_t damaged = 99;
    ASSERT_TRUE(VELT_GetDamagedFrames(c.handle, &damaged));
    EXPECT_EQ(damaged, 0u);

    Bytes badCrc = ScriptedReader::report(0, 2, 0, 0, 0);
    // Flipping one bit of the last byte is enough to make the checksum and the contents disagree.
    badCrc.back() ^= 0x01;
    Bytes badLength = ScriptedReader::report(0, 3, 0, 0, 0);
    badLength[2] = 0xFF;  // a length far beyond the largest payload
    badLength[3] = 0xFF;
    // This frame is encoded properly, so its checksum and length are right; just its four payload
    // bytes are too few for a report. It has to be caught when the report is unpacked, not when
    // the frame is read.
    Frame shortReport{0, static_cast<uint8_t>(Command::TagReport), 0, 0, {0, 0, 0, 4}};
    ASSERT_TRUE(c.reader.send(
        cat({ScriptedReader::report(0, 1, 0, 0, 0), badCrc, badLength,
             orvel::protocol::encode(shortReport), ScriptedReader::report(0, 5, 0, 0, 0)})));
    ASSERT_TRUE(VELT_HeartSend(c.handle)) << "heartbeat behind the reports";
    std::vector<uint32_t> tags;
    uint8_t type, status, a, b;
    uint32_t tagNo = 0;
    // Ends at the first result other than 1. Five frames were sent, numbered 1 to 5; 1 and 5 come
    // through, and 2, 3 and 4 are the three damaged ones counted.
    while (VELT_YRevIDMsgDecExpand(c.handle, &type, &tagNo, &status, &a, &b) == 1) {
        tags.push_back(tagNo);
    }
    EXPECT_EQ(tags, (std::vector<uint32_t>{1, 5}));
    ASSERT_TRUE(VELT_GetDamagedFrames(c.handle, &damaged));
    EXPECT_EQ(damaged, 3u);

    ASSERT_TRUE(VELT_Close(c.handle));
    const ReaderHandle closed = c.handle;
    c.handle = VELT_INVALID_HANDLE;
    // The variable still held 3 from the call before, so the 0 below shows that a refused call
    // clears the output.
    EXPECT_FALSE(VELT_GetDamagedFrames(closed, &damaged));
    EXPECT_EQ(damaged, 0u);
    EXPECT_EQ(errorCode(closed), static_cast<uint32_t>(Status::NotOpen));
    EXPECT_FALSE(VELT_GetDamagedFrames(VELT_INVALID_HANDLE, nullptr));
}
