// Every library call against the emulated reader over real sockets and a pseudo-terminal: what
// the call sets shows up in the reader's state, and what it queries comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/SimWireClient.h"
#include "protocol/Commands.h"
#include "rfidapi/rfidapi.h"
#include "sim/Emulator.h"

using orvel::protocol::Command;
using orvel::protocol::Status;
using orvel::sim::Emulator;
using orvel::sim::EmulatorOptions;
using orvel::testing::tagId8;

namespace {

using Bytes = std::vector<uint8_t>;

enum class Link { Tcp, Udp, Pty };

const char* linkName(Link l) {
    return l == Link::Tcp ? "TCP" : l == Link::Udp ? "UDP" : "pty";
}

// The emulated tags accept this as the old access password and as the old configuration password,
// until a case changes one of them.
const uint8_t kDefaultPwd[4] = {0x7E, 0x3A, 0x5C, 0x91};

uint32_t errorCode(ReaderHandle h) {
    uint32_t code = 0;
    VELT_GetErrorCode(h, &code);
    return code;
}

// EXPECT_LE records a failure but does not leave the function, so the range is tested again and an
// empty result returned, which keeps the iterators inside v.
Bytes slice(const Bytes& v, size_t from, size_t count) {
    EXPECT_LE(from + count, v.size());
    return from + count <= v.size() ? Bytes(v.begin() + from, v.begin() + from + count) : Bytes{};
}

// An emulator and one open handle to it.
class Reader {
public:
    // The link decides which endpoint exists and overrides the ports and pty flag in options. The
    // bus address and baud rate go to the library from the same options as to the emulator, so
    // both ends of a serial link agree. A constructor can't use ASSERT, so callers must check ok
    // before using the handle.
    explicit Reader(Link link, EmulatorOptions options = {}) {
        options.tcpPort = link == Link::Tcp ? 0 : -1;
        options.udpPort = link == Link::Udp ? 0 : -1;
        options.pty = link == Link::Pty;
        emu = std::make_unique<Emulator>(options);
        std::string why;
        ok = emu->start(&why);
        EXPECT_TRUE(ok) << why;
        if (!ok) {
            // The handle stays VELT_INVALID_HANDLE, which tells the destructor there is nothing to
            // close.
            return;
        }
        switch (link) {
            case Link::Tcp:
                ok = VELT_TCPInit(&handle, "127.0.0.1", emu->tcpPort());
                break;
            case Link::Udp:
                ok = VELT_UDPInit(&handle, "127.0.0.1", emu->udpPort());
                break;
            case Link::Pty:
                ok =
                    VELT_COMInit(&handle, options.busAddress, emu->ptyPath().c_str(), options.baud);
                break;
        }
        EXPECT_TRUE(ok);
        // Open is tried only after a successful init, since a failed init leaves no usable handle.
        ok = ok && VELT_Open(handle);
        EXPECT_TRUE(ok) << "open failed, error " << errorCode(handle);
    }
    // Closes whatever handle is stored at the end, so a test that replaces it with a new one need
    // not close that one. The emulator, a member, is destroyed after this body and so outlives the
    // handle.
    ~Reader() {
        if (handle != VELT_INVALID_HANDLE) {
            VELT_Close(handle);
        }
    }

    // Throws when the emulator has no tags, as at() checks the index.
    uint32_t firstTag() const { return emu->tagNumbers().at(0); }

    std::unique_ptr<Emulator> emu;
    ReaderHandle handle = VELT_INVALID_HANDLE;
    bool ok = false;
};

std::string sysInf(ReaderHandle h, uint8_t item) {
    uint8_t buf[255] = {};
    // 255 is the most a one-byte length can announce. It goes in as the capacity and comes back as
    // the number of bytes written.
    uint8_t len = 255;
    EXPECT_TRUE(VELT_SysInfQuery(h, item, buf, &len)) << "item " << int(item);
    // Built from the returned length, so the reply needs no terminating zero and a padding space
    // at the end of a model name is kept.
    return std::string(reinterpret_cast<char*>(buf), len);
}

// One report as the library decodes it; the status and the two further bytes are dropped because
// no case looks at them.
struct Report {
    int result;
    uint8_t type;
    uint32_t tagNo;
};

// Takes reports until the single read completes, at most maxCalls calls.
std::vector<uint32_t> collectSingleRead(ReaderHandle h, int maxCalls, bool& completed) {
    std::vector<uint32_t> tags;
    completed = false;
    for (int i = 0; i < maxCalls && !completed; ++i) {
        uint8_t type = 0xFF, status = 0, a = 0, b = 0;
        uint32_t tagNo = 0;
        // -1 means the read has completed and 1 that a tag was decoded. Other results, such as 0
        // when there is nothing to take, only use up one of maxCalls, which keeps a silent reader
        // from looping forever.
        const int r = VELT_YRevIDMsgDecExpand(h, &type, &tagNo, &status, &a, &b);
        if (r == -1) {
            completed = true;
        } else if (r == 1) {
            tags.push_back(tagNo);
        }
    }
    return tags;
}

// A single read by BID reports every tag of the emulator once, then completes.
void expectSingleReadOfEveryTag(Reader& r) {
    // ASSERT in a helper leaves only the helper; the calling case goes on with a failure recorded.
    ASSERT_TRUE(VELT_YReadIDCode(r.handle, 0, 1, 1));
    bool completed = false;
    auto tags = collectSingleRead(r.handle, 300, completed);
    EXPECT_TRUE(completed);
    auto expected = r.emu->tagNumbers();
    // The order of the reports is not checked, so both lists are sorted. Duplicates are kept on
    // purpose: a tag reported twice makes the lists differ.
    std::sort(tags.begin(), tags.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tags, expected);
}

// Takes up to wanted tag reports and stops early once it has them. After maxCalls it returns
// fewer, so a caller that needs the full number must check the size.
std::vector<Report> collect(ReaderHandle h, size_t wanted, int maxCalls) {
    std::vector<Report> out;
    for (int i = 0; i < maxCalls && out.size() < wanted; ++i) {
        Report r{};
        uint8_t status = 0, a = 0, b = 0;
        r.result = VELT_YRevIDMsgDecExpand(h, &r.type, &r.tagNo, &status, &a, &b);
        if (r.result == 1) {
            out.push_back(r);
        }
    }
    return out;
}

// One row of the call table. A row gets a reader of its own and may leave its settings behind. A
// failed ASSERT ends that row only.
struct Case {
    const char* name;
    std::function<void(Reader&)> run;
};

// Each row sets something through the library, then checks it in the emulator and reads it back.
const Case kCalls[] = {
    {"identity items",
     [](Reader& r) {
         EXPECT_EQ(sysInf(r.handle, 0), "READER01");
         EXPECT_EQ(sysInf(r.handle, 1), "Q730BW");
         EXPECT_EQ(sysInf(r.handle, 2), "SN000001");
         // Items 3 and 5 are only required to be non-empty, so their exact text may change without
         // breaking this case.
         EXPECT_FALSE(sysInf(r.handle, 3).empty());
         EXPECT_FALSE(sysInf(r.handle, 5).empty());
     }},
    {"rename and change model",
     [](Reader& r) {
         // Item 0 takes exactly this form of 8 characters and item 1 one of 6. The 5-character
         // name below is refused, and so is a write to item 3.
         ASSERT_TRUE(VELT_SysInfSet(r.handle, 0, reinterpret_cast<const u8*>("DOCK-007"), 8));
         EXPECT_EQ(sysInf(r.handle, 0), "DOCK-007");
         ASSERT_TRUE(VELT_SysInfSet(r.handle, 1, reinterpret_cast<const u8*>("Q730AG"), 6));
         EXPECT_EQ(r.emu->model(), "Q730AG");
         EXPECT_FALSE(VELT_SysInfSet(r.handle, 0, reinterpret_cast<const u8*>("SHORT"), 5));
         EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::BadParameter));
         EXPECT_FALSE(VELT_SysInfSet(r.handle, 3, reinterpret_cast<const u8*>("V9"), 2));
     }},
    {"parameter table write, read, restore",
     [](Reader& r) {
         // A copy taken before any write, to compare with the table after the restore at the end.
         const Bytes factory = r.emu->parameterTable();
         uint8_t data[255] = {0xDE, 0xAD, 0xBE, 0xEF};
         uint8_t len = 255;
         // The first number picks the operation: 1 writes, 2 reads and 0 restores the whole table.
         // Then come the offset and the byte count.
         ASSERT_TRUE(VELT_ParmOp(r.handle, 1, 250, 4, data, &len));
         EXPECT_EQ(slice(r.emu->parameterTable(), 250, 4), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
         uint8_t back[255] = {};
         len = 255;
         ASSERT_TRUE(VELT_ParmOp(r.handle, 2, 250, 4, back, &len));
         EXPECT_EQ(len, 4);
         EXPECT_EQ(Bytes(back, back + 4), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
         len = 255;
         // 250 + 7 = 257 would run past offset 255, the last one a single byte can address.
         EXPECT_FALSE(VELT_ParmOp(r.handle, 2, 250, 7, back, &len));
         EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::OutOfRange));
         len = 1;
         ASSERT_TRUE(VELT_ParmOp(r.handle, 0, 0, 0, back, &len));
         EXPECT_EQ(r.emu->parameterTable(), factory);
     }},
    {"carrier",
     [](Reader& r) {
         ASSERT_TRUE(VELT_YCarrierWaveOp(r.handle, 1));
         EXPECT_TRUE(r.emu->carrierOn());
         ASSERT_TRUE(VELT_YCarrierWaveOp(r.handle, 0));
         EXPECT_FALSE(r.emu->carrierOn());
     }},
    {"bus address and serial rate",
     [](Reader& r) {
         const uint8_t address = 7, rate = 5;
         ASSERT_TRUE(VELT_CommunicatParaSet(r.handle, 0, &address, 1));
         // The case runs over TCP, so changing the serial rate and the bus address does not cut
         // off the calls that follow.
         ASSERT_TRUE(VELT_CommunicatParaSet(r.handle, 16, &rate, 1));
         EXPECT_EQ(r.emu->busAddress(), 7);
         EXPECT_EQ(r.emu->serialRateIndex(), 5);
         uint8_t buf[16] = {};
         uint8_t len = sizeof buf;
         ASSERT_TRUE(VELT_CommunicatParaQuery(r.handle, 0, buf, &len));
         EXPECT_EQ(buf[0], 7);
         len = sizeof buf;
         // The rate is set as item 16 but queried as item 32; the bus address is item 0 in both
         // directions.
         ASSERT_TRUE(VELT_CommunicatParaQuery(r.handle, 32, buf, &len));
         EXPECT_EQ(buf[0], 5);
         // The rate is an index, not a baud value: 5 was accepted above and 6 is the first one
         // refused.
         const uint8_t badRate = 6;
         EXPECT_FALSE(VELT_CommunicatParaSet(r.handle, 16, &badRate, 1));
         EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::OutOfRange));
     }},
    {"network parameters",
     [](Reader& r) {
         uint8_t buf[32] = {};
         uint8_t len = sizeof buf;
         ASSERT_TRUE(VELT_NetParaQuery(r.handle, 1, buf, &len));
         // Only the length of item 1 is checked, not its content.
         EXPECT_EQ(len, 6);
         const uint8_t ip[12] = {10, 0, 0, 9, 255, 255, 0, 0, 10, 0, 0, 1};
         // Item 2 takes three groups of four bytes in one block and needs all 12; the call with 11
         // at the end is refused. The open connection keeps answering after the new values are
         // stored.
         ASSERT_TRUE(VELT_NetParaSet(r.handle, 2, ip, 12));
         len = sizeof buf;
         ASSERT_TRUE(VELT_NetParaQuery(r.handle, 2, buf, &len));
         EXPECT_EQ(Bytes(buf, buf + len), Bytes(ip, ip + 12));
         const uint8_t port[2] = {0x1F, 0x90};
         ASSERT_TRUE(VELT_NetParaSet(r.handle, 4, port, 2));
         // The query overwrites len with the reply's length, so the full capacity is given again
         // before each one.
         len = sizeof buf;
         ASSERT_TRUE(VELT_NetParaQuery(r.handle, 4, buf, &len));
         EXPECT_EQ(Bytes(buf, buf + len), (Bytes{0x1F, 0x90}));
         EXPECT_FALSE(VELT_NetParaSet(r.handle, 2, ip, 11));
     }},
    {"carrier channel",
     [](Reader& r) {
         ASSERT_TRUE(VELT_YRFParaSet(r.handle, 0, 23));
         uint8_t channel = 0;
         ASSERT_TRUE(VELT_YRFParaQuery(r.handle, 0, &channel));
         EXPECT_EQ(channel, 23);
         // 23 is the highest channel accepted, so 24 tests the first value beyond the range.
         EXPECT_FALSE(VELT_YRFParaSet(r.handle, 0, 24));
         EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::OutOfRange));
     }},
    {"RF block",
     [](Reader& r) {
         // Bytes 0 to 2 say which settings to change and bytes 4 to 6 carry gain, power and
         // attenuation in the same order. All three are selected here, giving 3, 2 and 5.
         const uint8_t block[12] = {3, 3, 3, 0, 3, 2, 5, 0, 0, 0, 0, 0};
         ASSERT_TRUE(VELT_YAntennaParmSet(r.handle, block, 12));
         uint8_t gain = 0, power = 0, atten = 0;
         ASSERT_TRUE(VELT_YAntennaParmQuery(r.handle, &gain, &power, &atten));
         EXPECT_EQ((Bytes{gain, power, atten}), (Bytes{3, 2, 5}));
         // Only byte 1 is non-zero among the selectors, so power becomes 1 from byte 5. The zeros
         // in bytes 4 and 6 are ignored and the query still gives gain 3 and attenuation 5.
         const uint8_t onlyPower[12] = {0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
         ASSERT_TRUE(VELT_YAntennaParmSet(r.handle, onlyPower, 12));
         ASSERT_TRUE(VELT_YAntennaParmQuery(r.handle, &gain, &power, &atten));
         EXPECT_EQ((Bytes{gain, power, atten}), (Bytes{3, 1, 5}));
         EXPECT_FALSE(VELT_YAntennaParmSet(r.handle, block, 11));
     }},
    {"outputs and inputs",
     [](Reader& r) {
         ASSERT_TRUE(VELT_IOOperate(r.handle, 2, 1));
         // Output 2 is bit 0x02; the mask leaves the other outputs out of the check.
         EXPECT_EQ(r.emu->outputs() & 0x02, 0x02);
         ASSERT_TRUE(VELT_IOOperate(r.handle, 2, 0));
         EXPECT_EQ(r.emu->outputs() & 0x02, 0x00);
         EXPECT_FALSE(VELT_IOOperate(r.handle, 3, 1));
         r.emu->setInputs(0, 1);
         // Filled with ones so that an untouched buffer fails: 0xFF & 0x03 is 3, while the first
         // input off and the second on must give 2.
         uint8_t state[2] = {0xFF, 0xFF};
         ASSERT_TRUE(VELT_IOStateQuery(r.handle, state));
         EXPECT_EQ(state[0] & 0x03, 0x02);
     }},
    {"buzzer",
     [](Reader& r) {
         // On comes first and off second, so both changes are seen whatever the initial state was.
         for (uint8_t on : {1, 0}) {
             ASSERT_TRUE(VELT_YBuzzerSet(r.handle, on));
             EXPECT_EQ(r.emu->buzzerOn(), on == 1);
             // 0xFF is neither on nor off, so a query that writes nothing can't pass.
             uint8_t back = 0xFF;
             ASSERT_TRUE(VELT_YBuzzerQuery(r.handle, &back));
             EXPECT_EQ(back, on);
         }
     }},
    {"tag filter",
     [](Reader& r) {
         const uint8_t on = 1, time = 50;
         ASSERT_TRUE(VELT_TagOpParaSet(r.handle, 2, &on, 1));
         ASSERT_TRUE(VELT_TagOpParaSet(r.handle, 3, &time, 1));
         // Item 2 switches the filter and item 3 holds its time. Both are read back after both
         // writes, which shows that neither overwrote the other.
         for (auto [param, expected] : {std::pair<uint8_t, uint8_t>{2, 1}, {3, 50}}) {
             uint8_t value = 0, len = 1;
             ASSERT_TRUE(VELT_TagOpParaQuery(r.handle, param, &value, &len));
             EXPECT_EQ(len, 1);
             EXPECT_EQ(value, expected);
         }
         const uint8_t zero = 0;
         // A filter time of 0 is refused.
         EXPECT_FALSE(VELT_TagOpParaSet(r.handle, 3, &zero, 1));
     }},
    {"single read reports every tag once",
     [](Reader& r) {
         expectSingleReadOfEveryTag(r);
         uint8_t t, s, a, b;
         uint32_t n;
         // Completion is reported once: the call after it returns 0, nothing to take, and not -1
         // again.
         EXPECT_EQ(VELT_YRevIDMsgDecExpand(r.handle, &t, &n, &s, &a, &b), 0);
     }},
    {"active upload until power-off",
     [](Reader& r) {
         ASSERT_TRUE(VELT_YMakeTagUpLoadIDCode(r.handle, 1, 1));
         // 60 reports are three times the 20 tags that the TCP test creates, so tags must repeat
         // here, unlike in a single read.
         const auto reports = collect(r.handle, 60, 300);
         EXPECT_EQ(reports.size(), 60u);
         std::set<uint8_t> types;
         for (const auto& rep : reports) {
             types.insert(rep.type);
         }
         // All three report types must turn up among the 60, and no other.
         EXPECT_EQ(types, (std::set<uint8_t>{0, 1, 2}));
         ASSERT_TRUE(VELT_PowerOff(r.handle));
         EXPECT_EQ(r.emu->readMode(), orvel::sim::ReadMode::Idle);
     }},
    {"clock",
     [](Reader& r) {
         // Two decimal digits are packed into each byte, seconds first, then minutes and hours.
         const uint8_t clock[7] = {0x10, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12};
         ASSERT_TRUE(VELT_SetReaderTime(r.handle, clock, 7));
         uint8_t buf[200] = {};
         uint8_t len = 200;
         ASSERT_TRUE(VELT_ReaderTimeQuery(r.handle, buf, &len));
         ASSERT_EQ(len, 7);
         // The seconds are left out because the clock runs on between the set and the query.
         // Starting at 10, they have 50 s before they would change the minute and break this
         // comparison.
         EXPECT_EQ(Bytes(buf + 1, buf + 7), Bytes(clock + 1, clock + 7));
         EXPECT_GE(buf[0], 0x10);
         // The hour is in byte 2; 0x24 reads as 24, one past the last valid hour.
         const uint8_t badHour[7] = {0, 0, 0x24, 1, 1, 1, 0};
         EXPECT_FALSE(VELT_SetReaderTime(r.handle, badHour, 7));
         EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::OutOfRange));
     }},
    {"stored records in batches",
     [](Reader& r) {
         // Starts from an empty store, so the total below comes from this case alone.
         ASSERT_TRUE(VELT_ClearFlash(r.handle));
         uint8_t cache[8] = {1};
         uint8_t cacheLen = 8;
         // Parameter byte 0xF9 is set to 1 before the read starts, so that the reports taken below
         // are also stored as records.
         ASSERT_TRUE(VELT_ParmOp(r.handle, 1, 0xF9, 1, cache, &cacheLen));
         ASSERT_TRUE(VELT_YReadIDCode(r.handle, 1, 1, 1));
         // The reports themselves are not needed; taking 45 of them makes sure that at least that
         // many were made.
         collect(r.handle, 45, 300);
         // Reading must stop before the count is queried, or new records could arrive between the
         // count and the listing and the two totals would differ.
         ASSERT_TRUE(VELT_PowerOff(r.handle));
         uint8_t count[7] = {};
         uint8_t len = 7;
         ASSERT_TRUE(VELT_FlashTotalCountQuery(r.handle, count, &len));
         // The count is sent high byte first in the first four bytes. The casts come before the
         // shifts because a plain byte would be promoted to a signed int, which a shift by 24 can
         // overflow.
         const uint32_t total = (uint32_t(count[0]) << 24) | (uint32_t(count[1]) << 16) |
                                (uint32_t(count[2]) << 8) | count[3];
         EXPECT_EQ(total, r.emu->storedRecordCount());
         ASSERT_GE(total, 45u);
         uint32_t listed = 0;
         uint8_t cont = 0;
         const auto known = r.emu->tagNumbers();
         // A batch holds at most 20 records. With 45 stored the bound is 45 / 20 + 1 = 3, so four
         // calls are allowed: 20, 20, 5 and an empty one that ends the loop. The bound also stops
         // a reader that never sends an empty batch.
         for (uint32_t batch = 0; batch <= total / 20 + 1; ++batch) {
             uint8_t buf[255] = {};
             len = 255;
             ASSERT_TRUE(VELT_FlashDataQuery(r.handle, cont, buf, &len));
             const uint8_t n = buf[0];
             ASSERT_LE(n, 20);
             // One count byte, then 11 bytes for each record: a full batch is 1 + 11 * 20 = 221
             // bytes, which still fits the one-byte length.
             ASSERT_EQ(len, 1 + 11 * n);
             if (n == 0) {
                 break;
             }
             for (int i = 0; i < n; ++i) {
                 // Record i starts after the count byte and the i records before it, so record 2
                 // is at offset 23. Its first four bytes are the tag number, high byte first.
                 const uint8_t* rec = buf + 1 + 11 * i;
                 const uint32_t tag = (uint32_t(rec[0]) << 24) | (uint32_t(rec[1]) << 16) |
                                      (uint32_t(rec[2]) << 8) | rec[3];
                 EXPECT_NE(std::find(known.begin(), known.end(), tag), known.end());
             }
             listed += n;
             // 0 asks for the listing from its start and 1 for the next batch. Leaving it at 0
             // would request the first records again.
             cont = 1;
         }
         EXPECT_EQ(listed, total);
         ASSERT_TRUE(VELT_ClearFlash(r.handle));
         len = 7;
         ASSERT_TRUE(VELT_FlashTotalCountQuery(r.handle, count, &len));
         EXPECT_EQ(count[0] | count[1] | count[2] | count[3], 0);
     }},
    {"write EID",
     [](Reader& r) {
         const uint32_t bid = r.firstTag();
         // The new number is above 2147483647, so it also shows that the value is not squeezed
         // through a signed 32-bit integer on the way.
         const Bytes id = tagId8(bid), eid = tagId8(4000000001u);
         ASSERT_TRUE(VELT_YWriteEIDCode(r.handle, 0, id.data(), kDefaultPwd, eid.data()));
         EXPECT_EQ(r.emu->tag(bid)->eid, 4000000001u);
     }},
    {"passwords",
     [](Reader& r) {
         const uint32_t bid = r.firstTag();
         const Bytes id = tagId8(bid);
         const uint8_t next[4] = {1, 2, 3, 4};
         ASSERT_TRUE(VELT_YAccessPWDSet(r.handle, 0, 1, id.data(), kDefaultPwd, next));
         const auto access = r.emu->tag(bid)->accessPassword;
         EXPECT_EQ(Bytes(access.begin(), access.end()), Bytes(next, next + 4));
         // The access password has already changed, yet the default one is still accepted here:
         // the configuration password is kept separately and checked against its own old value.
         ASSERT_TRUE(VELT_YCFGPWDSet(r.handle, 0, 1, id.data(), kDefaultPwd, next));
         const auto config = r.emu->tag(bid)->configPassword;
         EXPECT_EQ(Bytes(config.begin(), config.end()), Bytes(next, next + 4));
     }},
    {"user data, lock and unlock",
     [](Reader& r) {
         const uint32_t bid = r.firstTag();
         const Bytes id = tagId8(bid);
         const uint8_t data[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
         ASSERT_TRUE(
             VELT_YWriteUserData(r.handle, 0, 1, id.data(), kDefaultPwd, 3, 59, data, 5, 3200));
         // Page 3, offset 59 is byte 3 * 64 + 59 = 251 of the tag's memory. Five bytes fill 251 to
         // 255, exactly to the end of the page.
         EXPECT_EQ(slice(r.emu->tag(bid)->userData, 3 * 64 + 59, 5), Bytes(data, data + 5));
         uint8_t out[1020] = {};
         // For a read the length goes in as the number of bytes wanted and comes back as the
         // number read.
         int32_t len = 5;
         ASSERT_TRUE(
             VELT_YReadUserData(r.handle, 0, 1, id.data(), kDefaultPwd, 3, 59, out, &len, 3200));
         EXPECT_EQ(Bytes(out, out + len), Bytes(data, data + 5));
         // One byte more gives 59 + 6 = 65, past the 64 bytes of a page. The read is refused and
         // does not run on into page 4.
         len = 6;
         EXPECT_FALSE(
             VELT_YReadUserData(r.handle, 0, 1, id.data(), kDefaultPwd, 3, 59, out, &len, 3200));
         EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::OutOfRange));

         // Locking takes an address across all pages, not a page and an offset: 3 * 64 + 60 = 252,
         // so bytes 252 and 253 are locked. The check looks at the second one to show that the
         // count is honoured.
         ASSERT_TRUE(VELT_YTagOp(r.handle, 0, 1, id.data(), kDefaultPwd, 0, 3 * 64 + 60, 2));
         EXPECT_TRUE(r.emu->tag(bid)->locked.at(3 * 64 + 61));
         // The write covers 251 to 255 and touches the two locked bytes, which is enough to refuse
         // it.
         EXPECT_FALSE(
             VELT_YWriteUserData(r.handle, 0, 1, id.data(), kDefaultPwd, 3, 59, data, 5, 3200));
         EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::Locked));
         // Operation 1 unlocks the same two bytes, after which the identical write succeeds.
         ASSERT_TRUE(VELT_YTagOp(r.handle, 0, 1, id.data(), kDefaultPwd, 1, 3 * 64 + 60, 2));
         EXPECT_TRUE(
             VELT_YWriteUserData(r.handle, 0, 1, id.data(), kDefaultPwd, 3, 59, data, 5, 3200));
         // 13 bytes from 500 would end at 513, while page 7 ends at 512.
         EXPECT_FALSE(VELT_YTagOp(r.handle, 0, 1, id.data(), kDefaultPwd, 0, 500, 13));
     }},
    {"EAS register",
     [](Reader& r) {
         const uint32_t bid = r.firstTag();
         const Bytes id = tagId8(bid);
         ASSERT_TRUE(VELT_YEASRegSet(r.handle, 1, 1, id.data(), kDefaultPwd, 1, 0x81));
         EXPECT_EQ(r.emu->tag(bid)->easFlags, 0x81);
         // With 0 in place of 1 the given bits are cleared and the rest stay: 0x81 without 0x01
         // leaves 0x80, which the query below must return.
         ASSERT_TRUE(VELT_YEASRegSet(r.handle, 1, 1, id.data(), kDefaultPwd, 0, 0x01));
         uint8_t outType = 0, outId[8] = {}, flags = 0;
         ASSERT_TRUE(
             VELT_YEASRegQuery(r.handle, 1, 1, id.data(), kDefaultPwd, &outType, outId, &flags));
         EXPECT_EQ(outType, 1);
         EXPECT_EQ(Bytes(outId, outId + 8), id);
         EXPECT_EQ(flags, 0x80);
     }},
    {"EAS monitoring reports only matching tags",
     [](Reader& r) {
         const auto tags = r.emu->tagNumbers();
         // All flags are cleared first, so only the two tags marked below can match.
         for (uint32_t t : tags) {
             r.emu->setTagEasFlags(t, 0);
         }
         r.emu->setTagEasFlags(tags.at(1), 0x40);
         // 0x41 has a further bit set and must still be reported: the flags are tested for the bit
         // 0x40, not for equality with it.
         r.emu->setTagEasFlags(tags.at(2), 0x41);
         ASSERT_TRUE(VELT_YEASMonitorEnable(r.handle, 1, 1, 0x40));
         const auto reports = collect(r.handle, 10, 300);
         ASSERT_EQ(reports.size(), 10u);
         for (const auto& rep : reports) {
             // Ten reports from two matching tags means they repeat. The check is that no other
             // tag slips in, not that both appear.
             EXPECT_TRUE(rep.tagNo == tags[1] || rep.tagNo == tags[2]) << rep.tagNo;
         }
         ASSERT_TRUE(VELT_PowerOff(r.handle));
     }},
    {"tag search",
     [](Reader& r) {
         const uint32_t bid = r.firstTag();
         const Bytes id = tagId8(bid);
         // The search takes a four-byte tag number, passed as the second half of the eight-byte
         // id.
         ASSERT_TRUE(VELT_YTagSelect(r.handle, 3, 1, id.data() + 4, 4));
         EXPECT_EQ(r.emu->tag(bid)->signal, 3);
         ASSERT_TRUE(VELT_YTagSelect(r.handle, 0, 1, id.data() + 4, 4));
         EXPECT_EQ(r.emu->tag(bid)->signal, 0);
     }},
    {"tag selection",
     [](Reader& r) {
         const Bytes sel = tagId8(123456);
         // The eight bytes sent must arrive in the emulator as the number 123456, and the query
         // must turn it back into the same eight bytes.
         ASSERT_TRUE(VELT_TagOpParaSet(r.handle, 0, sel.data(), 8));
         EXPECT_EQ(r.emu->tagSelection(), 123456u);
         uint8_t back[8] = {};
         uint8_t len = 8;
         ASSERT_TRUE(VELT_TagOpParaQuery(r.handle, 0, back, &len));
         EXPECT_EQ(Bytes(back, back + 8), sel);
     }},
    {"raw byte, heartbeat, pass-through",
     [](Reader& r) {
         const uint64_t before = r.emu->droppedBytes();
         const uint8_t raw = 0x03;
         ASSERT_TRUE(VELT_RawSendData(r.handle, &raw, 1));
         // The heartbeat follows the raw byte on the same stream, so once it is answered the raw
         // byte has been handled and the counter can be read. A rise of exactly 1 also shows that
         // the heartbeat itself lost nothing.
         ASSERT_TRUE(VELT_HeartSend(r.handle));
         EXPECT_EQ(r.emu->droppedBytes(), before + 1);
         ASSERT_TRUE(VELT_EnterTrans(r.handle, 0));
         EXPECT_TRUE(r.emu->passThrough());
         // Power-off gets through while pass-through is on, and ends it.
         ASSERT_TRUE(VELT_PowerOff(r.handle));
         EXPECT_FALSE(r.emu->passThrough());
     }},
};

}  // namespace

TEST(RfidapiRoundTrip, EveryCallOverTcp) {
    for (const auto& c : kCalls) {
        SCOPED_TRACE(c.name);
        EmulatorOptions options;
        options.tags = 20;
        options.reportRate = 0;
        // Each row gets a new emulator and connection, so a renamed reader, a changed password or
        // a lock from one row can't affect the next.
        Reader r(Link::Tcp, options);
        ASSERT_TRUE(r.ok);
        c.run(r);
    }
}

// The main calls over the other links: identity, a set and a query, a single read.
TEST(RfidapiRoundTrip, MainCallsOverUdpAndPty) {
    for (Link link : {Link::Udp, Link::Pty}) {
        SCOPED_TRACE(linkName(link));
        EmulatorOptions options;
        options.tags = 15;
        // Only the serial link is given a non-zero bus address; Reader hands the same value to the
        // library and to the emulator.
        options.busAddress = link == Link::Pty ? 5 : 0;
        options.model = "Q730VC";
        Reader r(link, options);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(sysInf(r.handle, 1), "Q730VC");
        ASSERT_TRUE(VELT_PowerOff(r.handle));
        ASSERT_TRUE(VELT_YBuzzerSet(r.handle, 1));
        uint8_t on = 0;
        ASSERT_TRUE(VELT_YBuzzerQuery(r.handle, &on));
        EXPECT_EQ(on, 1);
        ASSERT_TRUE(VELT_HeartSend(r.handle));
        const uint32_t bid = r.firstTag();
        const Bytes id = tagId8(bid);
        uint8_t out[1020] = {};
        int32_t len = 64;
        ASSERT_TRUE(
            VELT_YReadUserData(r.handle, 0, 1, id.data(), kDefaultPwd, 7, 0, out, &len, 3200));
        EXPECT_EQ(Bytes(out, out + 64), slice(r.emu->tag(bid)->userData, 7 * 64, 64));
        expectSingleReadOfEveryTag(r);
    }
}

TEST(RfidapiRoundTrip, SerialLinkAtEveryBaudRate) {
    for (int baud : {4800, 9600, 19200, 38400, 57600, 115200}) {
        SCOPED_TRACE(baud);
        EmulatorOptions options;
        // Reader passes this rate to the library as well, so both ends change together. The calls
        // are few and short because they are repeated at each rate, down to 4800.
        options.baud = baud;
        options.busAddress = 0x21;
        options.tags = 3;
        Reader r(Link::Pty, options);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(sysInf(r.handle, 1), "Q730BW");
        EXPECT_TRUE(VELT_HeartSend(r.handle));
    }
}

// Built without Reader, which would give both ends the same bus address and expect the open to
// succeed.
TEST(RfidapiRoundTrip, SerialLinkOnlyReachesItsBusAddress) {
    EmulatorOptions options;
    options.busAddress = 5;
    options.tcpPort = -1;
    options.udpPort = -1;
    options.pty = true;
    options.baud = 115200;
    Emulator emu(options);
    ASSERT_TRUE(emu.start());
    ReaderHandle h = VELT_INVALID_HANDLE;
    // The init succeeds although nobody answers at address 6; the mismatch shows only when the
    // open waits for a reply and times out.
    ASSERT_TRUE(VELT_COMInit(&h, 6, emu.ptyPath().c_str(), 115200));
    EXPECT_FALSE(VELT_Open(h));
    EXPECT_EQ(errorCode(h), static_cast<uint32_t>(Status::Timeout));
    // A handle whose open failed must still be closed, and closing it succeeds.
    EXPECT_TRUE(VELT_Close(h));
}

TEST(RfidapiRoundTrip, ReaderRefusalsBecomeErrors) {
    // A way to make one call fail. The call prepares the emulator, returns the library's result,
    // which must be false, and leaves expected as the handle's last error.
    struct ErrorCase {
        const char* name;
        const char* model;
        std::function<bool(Reader&)> call;
        Status expected;
    };
    const uint8_t wrong[4] = {0, 0, 0, 0};
    const ErrorCase cases[] = {
        {"wrong access password", "Q730BW",
         [&](Reader& r) {
             const Bytes id = tagId8(r.firstTag());
             const uint8_t next[4] = {9, 9, 9, 9};
             return VELT_YAccessPWDSet(r.handle, 0, 1, id.data(), wrong, next);
         },
         Status::WrongPassword},
        {"wrong password for user data", "Q730BW",
         [&](Reader& r) {
             const Bytes id = tagId8(r.firstTag());
             uint8_t out[1020];
             int32_t len = 4;
             return VELT_YReadUserData(r.handle, 0, 1, id.data(), wrong, 0, 0, out, &len, 3200);
         },
         Status::WrongPassword},
        {"missing tag", "Q730BW",
         [&](Reader& r) {
             // The id is taken before the tag is made absent, so the query names a number the
             // emulator knows but can't reach. The next row uses a number that no tag has; both
             // end as NoSuchTag.
             const Bytes id = tagId8(r.firstTag());
             r.emu->setTagPresent(r.firstTag(), false);
             uint8_t t = 0, idOut[8], f = 0;
             return VELT_YEASRegQuery(r.handle, 1, 1, id.data(), kDefaultPwd, &t, idOut, &f);
         },
         Status::NoSuchTag},
        {"unknown tag number", "Q730BW",
         [&](Reader& r) {
             const Bytes id = tagId8(0);
             return VELT_YTagSelect(r.handle, 1, 1, id.data() + 4, 4);
         },
         Status::NoSuchTag},
        {"clock on a model without it", "Q730A ",
         [](Reader& r) {
             uint8_t buf[200];
             uint8_t len = 200;
             return VELT_ReaderTimeQuery(r.handle, buf, &len);
         },
         Status::Unsupported},
        {"stored records on a model without them", "Q730V ",
         [](Reader& r) { return VELT_ClearFlash(r.handle); }, Status::Unsupported},
        {"pass-through on a model without WiFi", "Q730BG",
         [](Reader& r) { return VELT_EnterTrans(r.handle, 0); }, Status::Unsupported},
        {"injected failure", "Q730BW",
         [](Reader& r) {
             // The failure is tied to the buzzer query, the very command sent next, so nothing
             // else can use it up.
             r.emu->failNextCommand(Command::BuzzerQuery, Status::Busy);
             uint8_t on = 0;
             return VELT_YBuzzerQuery(r.handle, &on);
         },
         Status::Busy},
        {"silent reader", "Q730BW",
         [](Reader& r) {
             // The connection stays up and only the answers stop, so the error is a time-out and
             // not a link error.
             r.emu->stopAnswering(std::chrono::milliseconds(0));
             return VELT_HeartSend(r.handle);
         },
         Status::Timeout},
        {"dropped connection", "Q730BW",
         [](Reader& r) {
             r.emu->dropConnections();
             // The library learns of the close asynchronously; a few heartbeats at most.
             bool ok = true;
             for (int i = 0; i < 50 && errorCode(r.handle) != uint32_t(Status::LinkError); ++i) {
                 // The heartbeat stands on the left of && so that it is still sent after an
                 // earlier one has failed. Once false, ok stays false.
                 ok = VELT_HeartSend(r.handle) && ok;
             }
             return ok;
         },
         Status::LinkError},
        {"damaged reply", "Q730BW",
         [](Reader& r) {
             // The damaged reply is not accepted as an answer, so for the caller it looks the same
             // as none at all.
             r.emu->corruptNextFrames(1);
             return VELT_HeartSend(r.handle);
         },
         Status::Timeout},
    };
    for (const auto& ec : cases) {
        SCOPED_TRACE(ec.name);
        EmulatorOptions options;
        options.model = ec.model;
        options.tags = 5;
        // A new emulator for each row, since some rows leave it silent, disconnected or without a
        // tag.
        Reader r(Link::Tcp, options);
        ASSERT_TRUE(r.ok);
        EXPECT_FALSE(ec.call(r));
        // The code is read right after the call, before another library call on this handle could
        // replace it.
        EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(ec.expected));
        char text[1024] = {};
        EXPECT_TRUE(VELT_GetErrorMessage(r.handle, text, sizeof text));
        EXPECT_GT(std::strlen(text), 0u);
    }
}

TEST(RfidapiRoundTrip, LinkRecoversAfterSilenceAndAfterReopen) {
    EmulatorOptions options;
    options.tags = 5;
    Reader r(Link::Tcp, options);
    ASSERT_TRUE(r.ok);
    r.emu->stopAnswering(std::chrono::milliseconds(0));
    EXPECT_FALSE(VELT_HeartSend(r.handle));
    r.emu->resumeAnswering();
    // The same handle works again without being reopened: a time-out does not close the link.
    EXPECT_TRUE(VELT_HeartSend(r.handle));

    // A reboot drops the link; closing and opening a new handle brings the reader back.
    ASSERT_TRUE(VELT_Reboot(r.handle, 0));
    ASSERT_TRUE(VELT_Close(r.handle));
    // A closed handle is refused with NotOpen, and that error can still be read through the old
    // handle value.
    EXPECT_FALSE(VELT_HeartSend(r.handle));
    EXPECT_EQ(errorCode(r.handle), static_cast<uint32_t>(Status::NotOpen));
    // The new handle replaces the closed one in r, so Reader's destructor closes the right one.
    // The port is asked for again because the emulator is still the same object after the reboot.
    ASSERT_TRUE(VELT_TCPInit(&r.handle, "127.0.0.1", r.emu->tcpPort()));
    ASSERT_TRUE(VELT_Open(r.handle));
    EXPECT_TRUE(VELT_HeartSend(r.handle));
}
