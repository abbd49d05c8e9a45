/*
 * Checks the wire format of the protocol from both ends. Frames are encoded to bytes, sometimes
 * damaged, and fed to a decoder in pieces, which returns whole frames and counts what it threw
 * away. The CRC is compared with a known value and with a slow reference version, since encoder
 * and decoder could otherwise share the same mistake unnoticed. The payload reader and writer are
 * tested separately on a plain buffer.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "protocol/Commands.h"
#include "protocol/Frame.h"

using orvel::protocol::Decoder;
using orvel::protocol::Frame;
using orvel::protocol::kMaxPayload;
using orvel::protocol::Reader;
using orvel::protocol::Writer;

namespace {

std::vector<uint8_t> wire(const Frame& f) {
    return orvel::protocol::encode(f);
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Feeds the bytes in pieces and takes out every finished frame after each one, as a single piece
// may complete several. The chunk size must not be 0, or the loop would never advance.
std::vector<Frame> decodeAll(Decoder& d, const std::vector<uint8_t>& bytes, size_t chunk) {
    std::vector<Frame> frames;
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        const size_t n = std::min(chunk, bytes.size() - at);
        d.feed(std::span<const uint8_t>(bytes.data() + at, n));
        Frame f;
        while (d.next(f)) {
            frames.push_back(f);
        }
    }
    return frames;
}

bool sameFrame(const Frame& a, const Frame& b) {
    return a.address == b.address && a.command == b.command && a.sequence == b.sequence &&
           a.status == b.status && a.payload == b.payload;
}

// Encodes to 13 bytes: two of marker, two of length, four of header, three of payload and two of
// CRC. The frame below has eight payload bytes and so takes 18.
const Frame kFirst{1, 0x10, 7, 0, {1, 2, 3}};
const Frame kSecond{0, 0xE0, 0, 0, {1, 0x12, 0x34, 0x56, 0x78, 0, 25, 5}};

}  // namespace

TEST(Frame, CrcIsCcittFalse) {
    const std::string check = "123456789";
    EXPECT_EQ(orvel::protocol::crc16(std::span<const uint8_t>(
                  reinterpret_cast<const uint8_t*>(check.data()), check.size())),
              0x29B1);
}

// The codec's CRC is table driven; it must give what the plain bit-by-bit division gives, for
// every length (including none) and every byte value.
TEST(Frame, CrcMatchesBitwiseDivision) {
    // The reference starts at 0xFFFF and works from the high bit down with the polynomial 0x1021,
    // so empty input gives 0xFFFF.
    const auto bitwise = [](const std::vector<uint8_t>& data) {
        uint16_t crc = 0xFFFF;
        for (uint8_t byte : data) {
            // The byte enters at the top of the register because the highest bit is shifted out
            // first.
            crc ^= static_cast<uint16_t>(byte) << 8;
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                     : static_cast<uint16_t>(crc << 1);
            }
        }
        return crc;
    };
    // The fixed seed makes a failing input come back on the next run.
    std::mt19937 random(20261218);
    std::vector<std::vector<uint8_t>> inputs = {{}, {0x00}, {0xFF}, std::vector<uint8_t>(64, 0xFF)};
    std::vector<uint8_t> everyByte(256);
    for (int i = 0; i < 256; ++i) {
        everyByte[size_t(i)] = uint8_t(i);
    }
    inputs.push_back(everyByte);
    for (int n = 0; n < 2000; ++n) {
        // Lengths run from 0 to kMaxPayload + 11. That reaches past the longest stretch a frame's
        // CRC covers, which is the payload plus six bytes of length and header.
        std::vector<uint8_t> data(random() % (kMaxPayload + 12));
        for (uint8_t& b : data) {
            b = uint8_t(random());
        }
        inputs.push_back(std::move(data));
    }
    for (const auto& data : inputs) {
        ASSERT_EQ(orvel::protocol::crc16(data), bitwise(data)) << "length " << data.size();
    }
}

TEST(Frame, LayoutIsBigEndianWithTrailingCrc) {
    // One payload byte gives the smallest frame with a payload: 2 + 2 + 4 + 1 + 2 = 11 bytes.
    const auto bytes = wire(Frame{0x05, 0x41, 0x09, 0x00, {0xAB}});
    ASSERT_EQ(bytes.size(), 11u);
    EXPECT_EQ(bytes[0], 0xA5);
    EXPECT_EQ(bytes[1], 0x5A);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x05);  // address, command, sequence, status, one payload byte
    EXPECT_EQ(bytes[4], 0x05);
    EXPECT_EQ(bytes[5], 0x41);
    EXPECT_EQ(bytes[6], 0x09);
    EXPECT_EQ(bytes[8], 0xAB);
    // The CRC leaves out the marker but includes the length: two length bytes plus the five they
    // announce make seven.
    const uint16_t crc = orvel::protocol::crc16(std::span<const uint8_t>(bytes).subspan(2, 7));
    EXPECT_EQ(bytes[9], crc >> 8);
    EXPECT_EQ(bytes[10], crc & 0xFF);
}

// Every damage is followed by a good frame, which must come out whole; the counters say what was
// thrown away.
TEST(Frame, RecoversAtTheNextGoodFrame) {
    auto badCrc = wire(kFirst);
    // Just the CRC changes, so the decoder has to collect the whole frame before it can reject it.
    badCrc.back() ^= 0xFF;
    auto oversize = wire(kFirst);
    oversize[2] = 0x7F;  // length far beyond the maximum
    // The length says 2, but the four header bytes always count, so no valid frame can have less
    // than 4.
    const std::vector<uint8_t> tooShort = {0xA5, 0x5A, 0x00, 0x02, 0x00, 0x00, 0x11, 0x22};
    auto truncatedThenNew = wire(kFirst);
    truncatedThenNew.resize(6);

    struct Case {
        const char* name;
        std::vector<uint8_t> damage;
        uint64_t badCrc;
        uint64_t oversize;
    };
    const Case cases[] = {
        {"garbage", {0x00, 0xA5, 0x13, 0x5A, 0xFF}, 0, 0},
        {"marker halves", {0xA5, 0xA5, 0x5A, 0x5A}, 0, 1},  // 5A A5 reads as a length
        {"bad crc", badCrc, 1, 0},
        {"oversize length", oversize, 0, 1},
        {"length below header", tooShort, 0, 1},
        {"nothing", {}, 0, 0},
    };
    for (const auto& c : cases) {
        // One byte at a time splits each field, three cut across field borders, and 4096 delivers
        // the whole stream in one call. The result must not depend on this.
        for (size_t chunk : {size_t{1}, size_t{3}, size_t{4096}}) {
            SCOPED_TRACE(std::string(c.name) + " chunk " + std::to_string(chunk));
            Decoder d;
            const auto bytes = concat({wire(kSecond), c.damage, wire(kFirst), wire(kSecond)});
            const auto frames = decodeAll(d, bytes, chunk);
            ASSERT_EQ(frames.size(), 3u);
            EXPECT_TRUE(sameFrame(frames[0], kSecond));
            EXPECT_TRUE(sameFrame(frames[1], kFirst));
            EXPECT_TRUE(sameFrame(frames[2], kSecond));
            // Equality works in both directions: all of the damage was dropped, and not one byte
            // of the good frames around it.
            EXPECT_EQ(d.droppedBytes(), c.damage.size());
            EXPECT_EQ(d.badCrcFrames(), c.badCrc);
            EXPECT_EQ(d.oversizeFrames(), c.oversize);
            EXPECT_EQ(d.buffered(), 0u);
        }
    }
}

TEST(Frame, FrameHiddenInsideADamagedOneIsFound) {
    // A damaged frame whose payload happens to hold a complete good frame.
    Frame outer{0, 0x20, 3, 0, wire(kFirst)};
    auto bytes = wire(outer);
    // Spoils the outer CRC and leaves the inner frame, which starts at offset 8, untouched.
    bytes.back() ^= 0x01;
    Decoder d;
    const auto frames = decodeAll(d, bytes, bytes.size());
    ASSERT_EQ(frames.size(), 1u);
    // After a bad CRC the search must go on inside the rejected frame; skipping its full length
    // would lose this one.
    EXPECT_TRUE(sameFrame(frames[0], kFirst));
    EXPECT_EQ(d.badCrcFrames(), 1u);
}

TEST(Frame, IncompleteFrameWaitsAndNeverReadsPastItsInput) {
    const auto bytes = wire(kFirst);
    Decoder d;
    Frame f;
    // Stops before the last byte, so 12 of the 13 bytes are held back and none may be dropped as
    // garbage.
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        d.feed(std::span<const uint8_t>(&bytes[i], 1));
        ASSERT_FALSE(d.next(f)) << "after byte " << i;
    }
    EXPECT_EQ(d.buffered(), bytes.size() - 1);
    d.feed(std::span<const uint8_t>(&bytes.back(), 1));
    ASSERT_TRUE(d.next(f));
    EXPECT_TRUE(sameFrame(f, kFirst));
    EXPECT_EQ(d.droppedBytes(), 0u);
}

TEST(Frame, LargestPayloadRoundTripsAndLargerIsRefused) {
    Frame big{2, 0x74, 200, 0, std::vector<uint8_t>(kMaxPayload, 0x5A)};
    // The payload now begins with the marker A5 5A, which must not be taken for the start of a new
    // frame while this one is being collected.
    big.payload[0] = 0xA5;
    Decoder d;
    const auto frames = decodeAll(d, wire(big), 977);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(sameFrame(frames[0], big));

    Frame tooBig = big;
    tooBig.payload.push_back(0);
    // The byte already in the buffer shows that a refused frame appends nothing and leaves earlier
    // content alone.
    std::vector<uint8_t> out = {0x01};
    EXPECT_FALSE(orvel::protocol::encode(tooBig, out));
    EXPECT_EQ(out, (std::vector<uint8_t>{0x01}));
}

// Frames appended one at a time to one buffer (a serial line's queue) grow it geometrically: a
// reserve of exactly the next frame would copy the whole buffer for every frame.
TEST(Frame, AppendingGrowsTheBufferGeometrically) {
    Frame f;
    f.command = 0x30;
    f.payload = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> out;
    int reallocations = 0;
    for (int i = 0; i < 20000; ++i) {
        const size_t capacity = out.capacity();
        ASSERT_TRUE(orvel::protocol::encode(f, out));
        // A changed capacity means that the buffer was moved and copied.
        reallocations += out.capacity() != capacity ? 1 : 0;
    }
    EXPECT_EQ(out.size(), 20000u * wire(f).size());
    // The buffer grows from 18 to 360000 bytes. Doubling takes about 15 steps and growth by half
    // about 25, so 40 leaves room for either, while an exact reserve would need close to 20000.
    EXPECT_LE(reallocations, 40);
}

TEST(Frame, GarbageAloneIsDroppedAndBufferStaysSmall) {
    // A long run of bytes that keeps looking like the start of a frame must not pile up.
    std::vector<uint8_t> junk;
    for (int i = 0; i < 20000; ++i) {
        // Each marker is followed by A5 5A again, read as a length of 42330, which is above the
        // maximum.
        junk.push_back(i % 2 ? 0x5A : 0xA5);
    }
    Decoder d;
    const auto frames = decodeAll(d, junk, 512);
    EXPECT_TRUE(frames.empty());
    EXPECT_LE(d.buffered(), orvel::protocol::kMaxFrameSize);
    // A byte is either dropped or still buffered, so with at most one frame's worth held back the
    // rest must have been counted.
    EXPECT_GE(d.droppedBytes(), junk.size() - orvel::protocol::kMaxFrameSize);
}

TEST(PayloadReader, ReadsBigEndianAndStopsAtTheEnd) {
    std::vector<uint8_t> buf;
    // The calls append 1 + 2 + 4 + 4 = 11 bytes in this order; -2 is stored as FF FF FF FE.
    Writer(buf).u8(0x01).u16(0x0203).u32(0x04050607).i32(-2);
    ASSERT_EQ(buf.size(), 11u);
    Reader r(buf);
    uint8_t a = 0;
    uint16_t b = 0;
    uint32_t c = 0;
    int32_t e = 0;
    // Reads run from left to right and stop at the first failure, so the order must match the
    // writer's.
    ASSERT_TRUE(r.u8(a) && r.u16(b) && r.u32(c) && r.i32(e));
    EXPECT_EQ(a, 0x01);
    EXPECT_EQ(b, 0x0203);
    EXPECT_EQ(c, 0x04050607u);
    EXPECT_EQ(e, -2);
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(r.u8(a));
    // A failed read is remembered, so a caller can do several reads and check once at the end.
    EXPECT_FALSE(r.ok());

    Reader shortRead(std::span<const uint8_t>(buf.data(), 3));
    // Three bytes are too few for a 32-bit value. The failed read also uses up what was left, so
    // later reads cannot pick up the remains as if they were a field.
    EXPECT_FALSE(shortRead.u32(c));
    EXPECT_EQ(shortRead.remaining(), 0u);
    EXPECT_TRUE(shortRead.rest().empty());
}
