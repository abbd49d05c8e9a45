// The reader state machine on its own, without sockets: timing-dependent behaviour is driven
// with explicit time points.
#include <gtest/gtest.h>

#include <stdexcept>
#include <unordered_set>

#include "protocol/Frame.h"
#include "sim/ReaderState.h"

using orvel::protocol::Command;
using orvel::protocol::Frame;
using orvel::protocol::Status;
using orvel::sim::LinkActions;
using orvel::sim::ReaderState;
using orvel::sim::SteadyClock;

namespace {

Frame request(Command c, std::vector<uint8_t> payload, uint8_t address = 0) {
    Frame f;
    f.address = address;
    f.command = static_cast<uint8_t>(c);
    f.sequence = 9;
    f.payload = std::move(payload);
    return f;
}

Status answer(ReaderState& state, Command c, std::vector<uint8_t> payload, int link = 1) {
    LinkActions actions;
    const auto frames = state.handle(request(c, std::move(payload)), link, false, actions);
    EXPECT_FALSE(frames.empty());
    return frames.empty() ? Status::Timeout : static_cast<Status>(frames.front().status);
}

TEST(SimState, PulsesEndAfterHalfASecond) {
    ReaderState state(orvel::sim::EmulatorOptions{});
    const auto before = SteadyClock::now();
    ASSERT_EQ(answer(state, Command::IOOperate, {1, 2}), Status::Ok);  // positive pulse
    ASSERT_EQ(answer(state, Command::IOOperate, {2, 3}), Status::Ok);  // negative pulse
    EXPECT_EQ(state.outputs(before), 0x01);  // output 1 high, output 2 low while pulsing
    EXPECT_EQ(state.outputs(before + std::chrono::milliseconds(499)), 0x01);
    EXPECT_EQ(state.outputs(SteadyClock::now() + std::chrono::milliseconds(501)), 0x02);
}

// A serial line takes a few reports a pass while earlier ones still wait in the same buffer: the
// buffer must grow geometrically, not be copied whole on every pass.
TEST(SimState, ReportsAppendedAFewAtATimeGrowTheBufferGeometrically) {
    orvel::sim::EmulatorOptions o;
    o.tags = 50;
    ReaderState state(o);
    ASSERT_EQ(answer(state, Command::ReadIDCode, {1, 1, 0, 0, 0, 1}, 4), Status::Ok);  // loop
    std::vector<uint8_t> out;
    int reallocations = 0;
    size_t produced = 0;
    auto now = SteadyClock::now();
    for (int pass = 0; pass < 20000; ++pass) {
        const size_t capacity = out.capacity();
        produced += state.produceReports(3, now, out, nullptr);
        reallocations += out.capacity() != capacity ? 1 : 0;
        now += std::chrono::milliseconds(1);
    }
    EXPECT_GT(produced, 20000u);
    EXPECT_LE(reallocations, 40);
}

TEST(SimState, ReportsRespectTheAllowanceAndTheSink) {
    orvel::sim::EmulatorOptions o;
    o.tags = 3;
    ReaderState state(o);
    std::vector<uint8_t> out;
    const auto now = SteadyClock::now();
    EXPECT_EQ(state.produceReports(10, now, out, nullptr), 0u);  // idle
    ASSERT_EQ(answer(state, Command::ReadIDCode, {0, 1, 0, 0, 0, 1}, 4), Status::Ok);
    EXPECT_EQ(state.sink(), 4);
    std::vector<size_t> ends;
    EXPECT_EQ(state.produceReports(2, now, out, &ends), 2u);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1], out.size());
    // The third tag, then the single-read end, then nothing.
    EXPECT_EQ(state.produceReports(10, now, out, &ends), 2u);
    EXPECT_EQ(state.produceReports(10, now, out, &ends), 0u);
    orvel::protocol::Decoder decoder;
    decoder.feed(out);
    Frame f;
    std::vector<uint8_t> commands;
    while (decoder.next(f)) {
        commands.push_back(f.command);
    }
    const auto report = static_cast<uint8_t>(Command::TagReport);
    EXPECT_EQ(commands, (std::vector<uint8_t>{report, report, report,
                                              static_cast<uint8_t>(Command::SingleReadComplete)}));
    EXPECT_EQ(state.reportsSent(), 3u);

    // A closed sink ends the output but not the mode.
    ASSERT_EQ(answer(state, Command::ReadIDCode, {1, 1, 0, 0, 0, 1}, 4), Status::Ok);
    state.linkClosed(4);
    EXPECT_EQ(state.sink(), -1);
    EXPECT_EQ(state.produceReports(10, now, out, nullptr), 0u);
}

// A million tags and more are made (with distinct numbers) and each is read; what the emulator
// cannot make it refuses aloud instead of making fewer.
TEST(SimState, AMillionTagsAreEachReadAndMoreThanTheMostAreRefused) {
    orvel::sim::EmulatorOptions o;
    o.tags = 1000000;
    ReaderState state(o);
    ASSERT_EQ(state.tags().size(), 1000000u);
    ASSERT_EQ(answer(state, Command::ReadIDCode, {0, 1, 0, 0, 0, 1}, 4), Status::Ok);  // single
    std::vector<uint8_t> out;
    const auto now = SteadyClock::now();
    while (state.produceReports(100000, now, out, nullptr) > 0) {
    }
    orvel::protocol::Decoder decoder;
    decoder.feed(out);
    Frame f;
    std::unordered_set<uint32_t> seen;
    size_t reports = 0;
    while (decoder.next(f)) {
        if (f.command == static_cast<uint8_t>(Command::TagReport)) {
            ASSERT_EQ(f.payload.size(), 8u);
            seen.insert(uint32_t(f.payload[1]) << 24 | uint32_t(f.payload[2]) << 16 |
                        uint32_t(f.payload[3]) << 8 | f.payload[4]);
            ++reports;
        }
    }
    EXPECT_EQ(reports, 1000000u);
    EXPECT_EQ(seen.size(), 1000000u);

    for (const int tags : {-1, orvel::sim::kMaxTags + 1}) {
        SCOPED_TRACE(tags);
        o.tags = tags;
        EXPECT_THROW(ReaderState{o}, std::invalid_argument);
    }
}

// A tag's user area starts as its seed makes it, the same for the same emulator seed, and keeps
// what is written from then on.
TEST(SimState, UserAreaStartsFromTheSeedAndKeepsChanges) {
    orvel::sim::EmulatorOptions o;
    o.tags = 20;
    o.seed = 7;
    ReaderState a(o);
    ReaderState b(o);
    o.seed = 8;
    ReaderState other(o);
    int differing = 0;
    for (size_t i = 0; i < a.tags().size(); ++i) {
        EXPECT_EQ(a.tags()[i].userArea().data, b.tags()[i].userArea().data) << i;
        differing += a.tags()[i].userArea().data != other.tags()[i].userArea().data ? 1 : 0;
    }
    EXPECT_EQ(differing, 20);
    orvel::sim::SimTag tag = a.tags()[3];
    const auto before = tag.userArea();
    tag.changeUserArea().data[5] = uint8_t(before.data[5] ^ 0xFF);
    tag.changeUserArea().locked[6] = true;
    const orvel::sim::SimTag copy = tag;
    for (const orvel::sim::SimTag* t : {static_cast<const orvel::sim::SimTag*>(&tag), &copy}) {
        EXPECT_EQ(t->userArea().data[5], uint8_t(before.data[5] ^ 0xFF));
        EXPECT_EQ(t->userArea().data[4], before.data[4]);
        EXPECT_TRUE(t->userArea().locked[6]);
        EXPECT_FALSE(t->userArea().locked[5]);
    }
    EXPECT_EQ(a.tags()[3].userArea().data, before.data);  // the copy was changed, not the reader
}

TEST(SimState, ScanningForARareTagIsSpreadOverCalls) {
    orvel::sim::EmulatorOptions o;
    o.tags = 50000;
    ReaderState state(o);
    // Only the last tag carries the monitored EAS flag.
    const auto& tags = state.tags();
    const uint32_t last = tags.back().bid;
    state.findByBid(last)->easFlags = 0x10;
    ASSERT_EQ(answer(state, Command::EASMonitorEnable, {1, 1, 0x10}), Status::Ok);
    std::vector<uint8_t> out;
    const auto now = SteadyClock::now();
    // The first call gives up before the end of the 100 000 positions; the next one gets there.
    EXPECT_EQ(state.produceReports(1, now, out, nullptr), 0u);
    EXPECT_EQ(state.produceReports(1, now, out, nullptr), 1u);
    orvel::protocol::Decoder decoder;
    decoder.feed(out);
    Frame f;
    ASSERT_TRUE(decoder.next(f));
    ASSERT_EQ(f.payload.size(), 8u);
    const uint32_t number = (uint32_t(f.payload[1]) << 24) | (uint32_t(f.payload[2]) << 16) |
                            (uint32_t(f.payload[3]) << 8) | f.payload[4];
    EXPECT_EQ(number, last);
}

TEST(SimState, SerialRequestsForAnotherAddressGetNoAnswer) {
    orvel::sim::EmulatorOptions o;
    o.busAddress = 3;
    ReaderState state(o);
    LinkActions actions;
    EXPECT_TRUE(state.handle(request(Command::Heartbeat, {}, 4), 1, true, actions).empty());
    // On a network link the address is not checked and is echoed.
    const auto network = state.handle(request(Command::Heartbeat, {}, 4), 1, false, actions);
    ASSERT_EQ(network.size(), 1u);
    EXPECT_EQ(network[0].address, 4);
    EXPECT_EQ(network[0].sequence, 9);
    // A rate change is announced to the serial side, taking effect after the reply.
    const auto rate =
        state.handle(request(Command::CommunicatParaSet, {16, 5}, 3), 1, true, actions);
    ASSERT_EQ(rate.size(), 1u);
    EXPECT_EQ(rate[0].status, 0);
    EXPECT_EQ(actions.newSerialBaud, 115200);
}

TEST(SimState, ModelTable) {
    const struct {
        const char* model;
        int code;
    } cases[] = {{"Q730A ", 0}, {"q730bw", 8}, {"Q730VW", 11}, {"Q730A", 12}, {"", 12}};
    for (const auto& c : cases) {
        EXPECT_EQ(orvel::sim::modelCode(c.model), c.code) << c.model;
    }
}

}  // namespace
