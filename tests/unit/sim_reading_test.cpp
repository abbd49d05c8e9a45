// Read modes of the emulated reader: what is reported, to whom, and when it stops.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/SimWireClient.h"
#include "protocol/Frame.h"
#include "sim/Emulator.h"
#include "sim/ReaderState.h"
#include "sim/StoredReads.h"

using orvel::protocol::Command;
using orvel::protocol::Frame;
using orvel::protocol::Status;
using orvel::sim::Emulator;
using orvel::sim::EmulatorOptions;
using orvel::sim::kMaxStoredRecords;
using orvel::sim::ReadMode;
using orvel::sim::StoredRead;
using orvel::testing::SimWireClient;
using Bytes = std::vector<uint8_t>;

namespace {

// Runs the emulator inside the test process, talks to it over TCP, UDP or a pseudo-terminal, and
// checks both the frames that come back and the emulator's own state. Most tests use the fixture:
// start() brings up the emulator and a TCP client, call() exchanges one request and keeps the
// reply's payload, and two helpers drive a whole read mode and decode its reports. start() has to
// come first, because the helpers dereference both pointers. The serial tests build their own
// emulator, as they need the network side turned off.
constexpr uint8_t kReport = static_cast<uint8_t>(Command::TagReport);
constexpr uint8_t kSingleDone = static_cast<uint8_t>(Command::SingleReadComplete);

// The 8-byte report payload taken apart: byte 0 is the type, bytes 1 to 4 the number, and bytes 5,
// 6 and 7 the last three fields. The tests hold a and b to different ranges depending on the type.
struct Report {
    uint8_t type;
    uint32_t number;
    uint8_t status;
    uint8_t a;
    uint8_t b;
};

// Takes four bytes, most significant first, so 12 34 56 78 gives 0x12345678. Each byte is widened
// before its shift, since a plain int would overflow for a top byte of 0x80 or more. The caller
// must have checked that i + 3 lies inside p.
uint32_t u32At(const Bytes& p, size_t i) {
    return (uint32_t(p[i]) << 24) | (uint32_t(p[i + 1]) << 16) | (uint32_t(p[i + 2]) << 8) |
           p[i + 3];
}

// Fatal gtest assertions need a void function, so this uses EXPECT and tests the size a second
// time: a payload of the wrong length records a failure and yields an all-zero Report instead of
// an out-of-range read.
Report decode(const Frame& f) {
    EXPECT_EQ(f.command, kReport);
    EXPECT_EQ(f.payload.size(), 8u);
    if (f.payload.size() != 8) {
        return {};
    }
    const auto& p = f.payload;
    return {p[0], u32At(p, 1), p[5], p[6], p[7]};
}

// gtest constructs a new fixture for each test, so no emulator or client object carries over from
// one test to the next.
class SimReading : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, which is read back through tcpPort() before
    // connecting; -1 leaves UDP off. It returns void so that ASSERT can be used inside.
    void start(int tags, int rate, bool udp = false) {
        EmulatorOptions o;
        o.tcpPort = 0;
        o.udpPort = udp ? 0 : -1;
        o.tags = tags;
        o.reportRate = rate;
        o.seed = 11;
        emulator = std::make_unique<Emulator>(o);
        std::string error;
        ASSERT_TRUE(emulator->start(&error)) << error;
        client = SimWireClient::connectTcp(emulator->tcpPort());
        ASSERT_NE(client, nullptr);
    }

    // A missing reply records a failure and comes back as Status::Timeout, with lastPayload still
    // holding the earlier reply. A reply with an error status does replace lastPayload.
    Status call(SimWireClient& c, Command command, Bytes payload = {}) {
        auto reply = c.call(command, std::move(payload));
        if (!reply) {
            ADD_FAILURE() << "no reply";
            return Status::Timeout;
        }
        lastPayload = reply->payload;
        return static_cast<Status>(reply->status);
    }
    Status call(Command command, Bytes payload = {}) {
        return call(*client, command, std::move(payload));
    }

    // Reports up to the single-read end (which must come), in order.
    std::vector<Report> singleRead(uint8_t idType) {
        // The first byte is 0 for a single read and 1 for the loop, the second is the id type, and
        // the last four are the pre-read value, most significant byte first.
        EXPECT_EQ(call(Command::ReadIDCode, {0, idType, 0, 0, 0, 1}), Status::Ok);
        std::vector<Report> reports;
        // The bound keeps a reader that never sends the end frame from holding the test for ever.
        for (int i = 0; i < 1000; ++i) {
            auto f = client->nextUnsolicited(2000);
            if (!f) {
                ADD_FAILURE() << "single read did not complete";
                break;
            }
            // The end frame has no payload, so it must be caught before decode(), which expects 8
            // bytes.
            if (f->command == kSingleDone) {
                EXPECT_TRUE(f->payload.empty());
                return reports;
            }
            reports.push_back(decode(*f));
        }
        return reports;
    }

    // Passive reading with the Flash cache on until `count` reports came, then the power-off;
    // the reported tag numbers. What was sent before the power-off is stored as well.
    std::vector<uint32_t> readWithFlashCache(size_t count) {
        // The cache goes on before reading starts, so that the very first report is stored too.
        // Callers compare the reports with the store from its first free place, and a missed one
        // would shift them all.
        EXPECT_EQ(call(Command::ParmOp, {1, 0xF9, 1, 1}), Status::Ok);
        EXPECT_EQ(call(Command::ReadIDCode, {1, 1, 0, 0, 0, 1}), Status::Ok);
        std::vector<uint32_t> reported;
        // Nothing here checks that count reports really came, so callers assert the size of the
        // result.
        for (const auto& f : client->collect(count, 20000)) {
            reported.push_back(decode(f).number);
        }
        EXPECT_EQ(call(Command::PowerOff), Status::Ok);
        // Reports sent ahead of the power-off reply may still be waiting. Draining them keeps them
        // out of later waits; they are not in the result, so the store can hold more than count
        // reads.
        client->drain(100);
        return reported;
    }

    // Members are destroyed in reverse order, so the client goes first, while its emulator still
    // exists.
    std::unique_ptr<Emulator> emulator;
    std::unique_ptr<SimWireClient> client;
    // Payload of the latest reply to call(), whichever client was used. The next reply overwrites
    // it, so a test comparing two replies has to copy the first.
    Bytes lastPayload;
};

// With one of nine tags taken away, id types 1 and 2 must give 8 reports each, and type 3, which
// reports both numbers of a tag, 16.
TEST_F(SimReading, SingleReadReportsEveryPresentTagOnceThenCompletes) {
    start(9, 0);
    const auto bids = emulator->tagNumbers();
    emulator->setTagPresent(bids[4], false);
    std::map<uint32_t, uint32_t> eidOf;
    for (uint32_t bid : bids) {
        eidOf[bid] = emulator->tag(bid)->eid;
    }

    struct IdCase {
        uint8_t idType;
        bool bids;
        bool eids;
    };
    for (const IdCase c : {IdCase{1, true, false}, IdCase{2, false, true}, IdCase{3, true, true}}) {
        SCOPED_TRACE(int(c.idType));
        const auto reports = singleRead(c.idType);
        // A multiset ignores order but keeps duplicates, so a tag reported twice fails the
        // comparison; a set would hide it.
        std::multiset<uint32_t> got;
        for (const auto& r : reports) {
            got.insert(r.number);
        }
        std::multiset<uint32_t> expected;
        for (uint32_t bid : bids) {
            if (bid == bids[4]) {
                continue;
            }
            if (c.bids) {
                expected.insert(bid);
            }
            if (c.eids) {
                expected.insert(eidOf[bid]);
            }
        }
        EXPECT_EQ(got, expected);
        // A single read falls back to Idle by itself, without a power-off, and the next id type
        // starts from there.
        EXPECT_EQ(emulator->readMode(), ReadMode::Idle);
    }
}

TEST_F(SimReading, PassiveReadingKeepsItsArguments) {
    start(2, 0);
    // Four different bytes make a wrong byte order visible in preRead.
    ASSERT_EQ(call(Command::ReadIDCode, {1, 3, 0x12, 0x34, 0x56, 0x78}), Status::Ok);
    const auto settings = emulator->readSettings();
    EXPECT_EQ(settings.mode, ReadMode::PassiveLoop);
    EXPECT_EQ(settings.idType, 3);
    EXPECT_EQ(settings.preRead, 0x12345678u);
}

TEST_F(SimReading, ReportsCarryTheTagsKindOfValues) {
    start(6, 0);
    // Id type 1 reports bids, which is what lets tag() look up each reported number below.
    const auto reports = singleRead(1);
    ASSERT_EQ(reports.size(), 6u);
    std::set<uint8_t> types;
    for (const auto& r : reports) {
        const auto tag = emulator->tag(r.number);
        ASSERT_TRUE(tag);
        EXPECT_EQ(r.type, tag->reportType);
        types.insert(r.type);
        if (r.type == 1) {
            EXPECT_LT(r.b, 100);  // hundredths of a degree
            EXPECT_GE(r.a, 10);
            EXPECT_LE(r.a, 40);
        } else if (r.type == 2) {
            EXPECT_GE(r.a, 1);  // an address
        } else {
            EXPECT_EQ(r.a, 0);
            EXPECT_EQ(r.b, 0);
        }
    }
    // Makes sure that each branch above was really taken; with one type missing the loop would
    // still pass.
    EXPECT_EQ(types, (std::set<uint8_t>{0, 1, 2}));
}

// The end frame must be the very first to arrive; singleRead() itself fails if none comes.
TEST_F(SimReading, SingleReadWithNoTagsCompletesAtOnce) {
    start(0, 0);
    EXPECT_TRUE(singleRead(1).empty());
}

TEST_F(SimReading, LoopAndActiveModesRunUntilPowerOff) {
    start(4, 0);
    for (Command start : {Command::ReadIDCode, Command::MakeTagUpLoadIDCode}) {
        SCOPED_TRACE(int(start));
        // Both commands are given these two bytes, the second being the id type; ReadIDCode gets
        // the four pre-read bytes as well.
        Bytes args = {1, 1};
        if (start == Command::ReadIDCode) {
            args.insert(args.end(), {0, 0, 0, 1});
        }
        ASSERT_EQ(call(start, args), Status::Ok);
        const auto settings = emulator->readSettings();
        EXPECT_EQ(settings.mode,
                  start == Command::ReadIDCode ? ReadMode::PassiveLoop : ReadMode::ActiveUpload);
        EXPECT_EQ(settings.idType, 1);
        // Loop mode goes round the tags again and again.
        const auto frames = client->collect(40, 3000);
        ASSERT_EQ(frames.size(), 40u);
        // 40 reports over 4 tags are exactly 10 rounds, so each tag counts 10 wherever in the
        // cycle the first report falls. A skipped or doubled tag would upset the counts.
        std::map<uint32_t, int> counts;
        for (const auto& f : frames) {
            counts[decode(f).number]++;
        }
        EXPECT_EQ(counts.size(), 4u);
        for (const auto& [number, n] : counts) {
            EXPECT_EQ(n, 10) << number;
        }
        // Reads are answered while reporting, and power-off ends the mode: nothing follows
        // its reply.
        EXPECT_EQ(call(Command::Heartbeat), Status::Ok);
        ASSERT_EQ(call(Command::PowerOff), Status::Ok);
        // Taken straight after the power-off, while the last frame received is its reply. Reports
        // that came in earlier have a lower index, so a higher one would mean output after the
        // reply.
        const uint64_t replyIndex = client->lastIndex();
        EXPECT_EQ(emulator->readMode(), ReadMode::Idle);
        // Also empties the client's queue, so that the counts for the second command hold none of
        // the first one's reports.
        for (int i = 0; i < 100000; ++i) {
            if (!client->nextUnsolicited(200)) {
                break;
            }
            EXPECT_LT(client->lastIndex(), replyIndex);
        }
    }
}

TEST_F(SimReading, ReportsGoToTheConnectionThatStartedTheMode) {
    start(3, 0);
    auto other = SimWireClient::connectTcp(emulator->tcpPort());
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(call(*other, Command::ReadIDCode, {1, 1, 0, 0, 0, 1}), Status::Ok);
    EXPECT_EQ(other->collect(10, 2000).size(), 10u);
    // The answer shows that the first connection is alive, so the silence after it means that no
    // reports are sent there.
    EXPECT_EQ(call(Command::Heartbeat), Status::Ok);
    EXPECT_FALSE(client->nextUnsolicited(200));
    // Closing the other session ends its mode.
    EXPECT_EQ(call(*other, Command::Close), Status::Ok);
    EXPECT_EQ(emulator->readMode(), ReadMode::Idle);
}

TEST_F(SimReading, EasMonitoringReportsOnlyTagsSharingAFlagWithTheMask) {
    start(5, 0);
    const auto bids = emulator->tagNumbers();
    // The match is a bitwise AND: 0x81 & 0x80 is not zero, while 0x01 and 0x40 both give zero with
    // mask 0x80. The last two tags keep the flags they were created with.
    emulator->setTagEasFlags(bids[0], 0x81);
    emulator->setTagEasFlags(bids[1], 0x01);
    emulator->setTagEasFlags(bids[2], 0x40);
    ASSERT_EQ(call(Command::EASMonitorEnable, {1, 1, 0x80}), Status::Ok);
    EXPECT_EQ(emulator->readMode(), ReadMode::EasMonitor);
    EXPECT_EQ(emulator->readSettings().easMask, 0x80);
    const auto frames = client->collect(20, 2000);
    ASSERT_EQ(frames.size(), 20u);
    for (const auto& f : frames) {
        const Report r = decode(f);
        EXPECT_EQ(r.number, bids[0]);
        EXPECT_EQ(r.type, 0);
    }
    // Ends the first monitoring and clears its late reports, which would otherwise be counted as
    // seen under the second mask.
    ASSERT_EQ(call(Command::PowerOff), Status::Ok);
    client->drain(100);
    // Mask 0x41 takes tags 1 and 2 and 0 (0x81 shares bit 0).
    ASSERT_EQ(call(Command::EASMonitorEnable, {1, 1, 0x41}), Status::Ok);
    std::set<uint32_t> seen;
    for (const auto& f : client->collect(30, 2000)) {
        seen.insert(decode(f).number);
    }
    EXPECT_EQ(seen, (std::set<uint32_t>{bids[0], bids[1], bids[2]}));
    // Only the second byte differs from the accepted request, so it alone causes the refusal.
    EXPECT_EQ(call(Command::EASMonitorEnable, {1, 4, 0x41}), Status::OutOfRange);
}

TEST_F(SimReading, TagFilterHoldsBackRepeatsWithinTheFilterTime) {
    start(4, 0);
    // The filter is set up before reading starts, so it covers the first round too. Its 25.5 s
    // outlast the 20 s and 0.5 s waited below, so no repeat can fall due during the test.
    ASSERT_EQ(call(Command::TagOpParaSet, {3, 255}), Status::Ok);  // 25.5 s
    ASSERT_EQ(call(Command::TagOpParaSet, {2, 1}), Status::Ok);
    ASSERT_EQ(call(Command::ReadIDCode, {1, 1, 0, 0, 0, 1}), Status::Ok);
    // Each tag once, however long a loaded machine takes to deliver them; then no repeat.
    const auto frames = client->collect(4, 20000);
    std::set<uint32_t> seen;
    for (const auto& f : frames) {
        seen.insert(decode(f).number);
    }
    EXPECT_EQ(frames.size(), 4u);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_TRUE(client->collect(1, 500).empty());
}

TEST_F(SimReading, FlashCacheStoresReadsAndHandsThemOutInBatches) {
    // At a paced rate the store cannot fill within the test's time-out (100 000 reads at 200 a
    // second take 500 s), so every report sent before the power-off is stored, however long the
    // machine keeps this thread from sending it. Unpaced, what is sent first depends only on how
    // much the socket buffers hold.
    start(7, 200);
    const std::vector<uint32_t> reported = readWithFlashCache(45);
    ASSERT_EQ(reported.size(), 45u);
    const uint32_t stored = emulator->storedRecordCount();
    ASSERT_GE(stored, 45u);
    // Compared after the power-off, when both counts have stopped. They may exceed 45, since
    // reports go on until the power-off is handled.
    EXPECT_EQ(stored, emulator->reportsSent());

    ASSERT_EQ(call(Command::FlashTotalCountQuery), Status::Ok);
    ASSERT_EQ(lastPayload.size(), 7u);
    EXPECT_EQ(u32At(lastPayload, 0), stored);

    std::vector<uint32_t> exported;
    // 0 asks for the first batch and 1 for the one after the last handed out. It must change to 1
    // after the first turn, or the loop would fetch the same batch until its bound.
    uint8_t cont = 0;
    for (int batch = 0; batch < 10000; ++batch) {
        ASSERT_EQ(call(Command::FlashDataQuery, {cont}), Status::Ok);
        ASSERT_FALSE(lastPayload.empty());
        const size_t n = lastPayload[0];
        ASSERT_LE(n, 20u);
        // One count byte, then 11 bytes a record: four for the number and seven for the clock. A
        // full batch of 20 takes 221 bytes.
        ASSERT_EQ(lastPayload.size(), 1 + 11 * n);
        // An empty batch marks the end of the store; 45 reads would come as 20, 20 and 5, then
        // this one.
        if (n == 0) {
            break;
        }
        if (batch == 0 && cont == 0) {
            // Asking again without continuation repeats the batch.
            const Bytes first = lastPayload;
            // The repeat must also leave the reading position where it was: the loop goes on with
            // continuation from here, and a batch lost or doubled would show in the final count.
            ASSERT_EQ(call(Command::FlashDataQuery, {0}), Status::Ok);
            EXPECT_EQ(lastPayload, first);
        }
        for (size_t i = 0; i < n; ++i) {
            exported.push_back(u32At(lastPayload, 1 + 11 * i));
            // The reader's clock follows the number: weekday 1..7, month 1..12 in BCD.
            const uint8_t weekday = lastPayload[1 + 11 * i + 7];
            const uint8_t month = lastPayload[1 + 11 * i + 9];
            EXPECT_TRUE(weekday >= 1 && weekday <= 7) << int(weekday);
            // Two ranges are needed because 0x0A to 0x0F are not BCD numbers.
            EXPECT_TRUE((month >= 0x01 && month <= 0x09) || (month >= 0x10 && month <= 0x12));
        }
        cont = 1;
    }
    ASSERT_EQ(exported.size(), stored);
    // Only the front is compared, as reported stops at 45. The size checks above make sure that
    // exported is at least that long, which equal() relies on.
    EXPECT_TRUE(std::equal(reported.begin(), reported.end(), exported.begin()));

    ASSERT_EQ(call(Command::ClearFlash), Status::Ok);
    EXPECT_EQ(emulator->storedRecordCount(), 0u);
    ASSERT_EQ(call(Command::FlashDataQuery, {0}), Status::Ok);
    // An empty store is not an error: the reply is Ok with a lone count byte of 0.
    EXPECT_EQ(lastPayload, Bytes{0});
}

// Reading on with the store full: reports still go out, the last free places take the first of
// them, and what was stored before stays.
TEST_F(SimReading, AFullFlashCacheKeepsReportingAndStoresNoMore) {
    start(7, 0);
    constexpr size_t kRoom = 5;
    // Filling the store through the in-process API leaves just kRoom places free before the read
    // mode starts.
    emulator->storeRecords(std::vector<StoredRead>(kMaxStoredRecords - kRoom, StoredRead{1, {}}));
    const std::vector<uint32_t> reported = readWithFlashCache(45);
    ASSERT_EQ(reported.size(), 45u);
    EXPECT_GE(emulator->reportsSent(), 45u);

    const auto stored = emulator->storedRecords();
    ASSERT_EQ(stored.size(), kMaxStoredRecords);
    EXPECT_EQ(stored.front().tagNumber, 1u);
    // The last filler record, right before the free places, must be untouched as well as the
    // first.
    EXPECT_EQ(stored[kMaxStoredRecords - kRoom - 1].tagNumber, 1u);
    // Of the 45 or more reports only the first five find a place, in the order they were sent; the
    // others are reported but not stored.
    for (size_t i = 0; i < kRoom; ++i) {
        EXPECT_EQ(stored[kMaxStoredRecords - kRoom + i].tagNumber, reported[i]) << i;
    }
    ASSERT_EQ(call(Command::FlashTotalCountQuery), Status::Ok);
    ASSERT_EQ(lastPayload.size(), 7u);
    EXPECT_EQ(u32At(lastPayload, 0), kMaxStoredRecords);
}

TEST_F(SimReading, UdpAnswersTheSenderAndReportsToIt) {
    start(3, 0, true);
    auto udp = SimWireClient::connectUdp(emulator->udpPort());
    ASSERT_NE(udp, nullptr);
    ASSERT_EQ(call(*udp, Command::Open), Status::Ok);
    // A raw byte in a datagram of its own is skipped; the next frame is answered.
    const uint8_t raw = 0x03;
    ASSERT_TRUE(udp->sendRaw(std::span<const uint8_t>(&raw, 1)));
    ASSERT_EQ(call(*udp, Command::SysInfQuery, {1}), Status::Ok);
    EXPECT_EQ(lastPayload, (Bytes{'Q', '7', '3', '0', 'B', 'W'}));
    EXPECT_GE(emulator->droppedBytes(), 1u);

    ASSERT_EQ(call(*udp, Command::ReadIDCode, {0, 1, 0, 0, 0, 1}), Status::Ok);
    // Three tags give three reports, and the end frame makes four.
    const auto frames = udp->collect(4, 2000);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames.back().command, kSingleDone);
    EXPECT_FALSE(client->nextUnsolicited(100));  // the TCP client gets none of it
}

TEST(SimSerial, AnswersOnlyItsBusAddressAtThePacedRate) {
    EmulatorOptions o;
    // With both network ports off, the pseudo-terminal is the only way in.
    o.tcpPort = -1;
    o.udpPort = -1;
    o.pty = true;
    o.busAddress = 5;
    o.baud = 115200;
    o.tags = 4;
    o.reportRate = 0;
    Emulator emulator(o);
    std::string error;
    ASSERT_TRUE(emulator.start(&error)) << error;
    ASSERT_FALSE(emulator.ptyPath().empty());
    auto serial = SimWireClient::openSerial(emulator.ptyPath());
    ASSERT_NE(serial, nullptr);

    serial->setAddress(6);
    // The reader is at address 5, so this call has to run into its time limit, which is kept
    // short.
    EXPECT_FALSE(serial->call(Command::Heartbeat, {}, 300));
    // The reader answers 0xFF as well as its own address, and the reply carries 5 in both cases. A
    // client therefore cannot expect the address it sent to come back.
    for (uint8_t address : {uint8_t{5}, uint8_t{0xFF}}) {
        serial->setAddress(address);
        const auto reply = serial->call(Command::Open);
        ASSERT_TRUE(reply) << int(address);
        EXPECT_EQ(reply->status, 0);
        EXPECT_EQ(reply->address, 5);  // the reader puts its own address in
    }
    serial->setAddress(5);
    const auto rate = serial->call(Command::CommunicatParaQuery, {32});
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->payload, Bytes{5});  // 115200

    // Unlimited reports over the line: every one arrives whole.
    ASSERT_TRUE(serial->call(Command::ReadIDCode, {1, 3, 0, 0, 0, 1}));
    const auto frames = serial->collect(300, 5000);
    EXPECT_EQ(frames.size(), 300u);
    for (const auto& f : frames) {
        EXPECT_EQ(f.address, 5);
    }
    const auto off = serial->call(Command::PowerOff, {}, 2000);
    ASSERT_TRUE(off);
    // The client's decoder had nothing to skip, so no frame was cut short or mixed with another on
    // the line.
    EXPECT_EQ(serial->decoder().droppedBytes(), 0u);

    // A new bus address holds from the next frame on.
    ASSERT_TRUE(serial->call(Command::CommunicatParaSet, {0, 9}));
    EXPECT_FALSE(serial->call(Command::Heartbeat, {}, 300));
    serial->setAddress(9);
    EXPECT_TRUE(serial->call(Command::Heartbeat));
    EXPECT_EQ(emulator.busAddress(), 9);
}

TEST(SimSerial, LinkNamesThePtyAndGoesAwayOnStop) {
    const std::string link = ::testing::TempDir() + "/sim-serial-link";
    EmulatorOptions o;
    o.tcpPort = -1;
    o.udpPort = -1;
    o.ptyLink = link;
    {
        // The inner block destroys the emulator before the link is checked; serial, declared
        // later, is closed first.
        Emulator emulator(o);
        std::string error;
        ASSERT_TRUE(emulator.start(&error)) << error;
        auto serial = SimWireClient::openSerial(link);
        ASSERT_NE(serial, nullptr);
        const auto reply = serial->call(Command::SysInfQuery, {1});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->payload, (Bytes{'Q', '7', '3', '0', 'B', 'W'}));
    }
    struct stat st {};
    // lstat() looks at the link itself. stat() follows it and would also fail on a link left
    // dangling, so the test would pass with the link still there.
    EXPECT_NE(::lstat(link.c_str(), &st), 0);
}

}  // namespace
