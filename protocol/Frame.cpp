/*
 * Builds and parses the frames of the wire protocol and the big-endian values inside their
 * payloads. Encoding appends a whole frame with its CRC to a byte vector. Decoding buffers
 * whatever feed() delivers, and next() is called repeatedly until it returns false, since one feed
 * may complete several frames. After damage the decoder moves on one byte at a time, so a good
 * frame behind a bad one is still found.
 */
#include "protocol/Frame.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace orvel::protocol {

namespace {

// One entry per value of the top byte: the remainder of that byte shifted through the
// polynomial 0x1021, eight bit steps at once. A frame costs a table look-up per byte.
constexpr std::array<uint16_t, 256> makeCrcTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        // For value 1 the register starts at 0x0100; seven shifts bring the bit to 0x8000 and the
        // eighth pushes it out and leaves 0x1021, which is entry 1.
        uint16_t crc = static_cast<uint16_t>(value << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<uint16_t>(crc << 1);
        }
        table[value] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = makeCrcTable();

}  // namespace

uint16_t crc16(std::span<const uint8_t> data) {
    // The non-zero start makes leading zero bytes affect the result; empty data returns 0xFFFF.
    uint16_t crc = 0xFFFF;
    for (uint8_t byte : data) {
        crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[(crc >> 8) ^ byte]);
    }
    return crc;
}

void reserveMore(std::vector<uint8_t>& out, size_t more) {
    const size_t needed = out.size() + more;
    if (needed > out.capacity()) {
        // With capacity 100, a need of 101 reserves 200, while a need of 500 reserves 500.
        out.reserve(std::max(needed, 2 * out.capacity()));
    }
}

bool encode(const Frame& frame, std::vector<uint8_t>& out) {
    if (frame.payload.size() > kMaxPayload) {
        return false;
    }
    // out may already hold earlier frames, so the CRC range below is counted from here.
    const size_t begin = out.size();
    // At most 4 + 1200 = 1204, which fits the two length bytes. A 3-byte payload gives length 7
    // and a frame of 13 bytes.
    const auto length = static_cast<uint16_t>(4 + frame.payload.size());
    reserveMore(out, kHeaderSize + frame.payload.size() + kCrcSize);
    out.push_back(kStart0);
    out.push_back(kStart1);
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(frame.address);
    out.push_back(frame.command);
    out.push_back(frame.sequence);
    out.push_back(frame.status);
    out.insert(out.end(), frame.payload.begin(), frame.payload.end());
    // Taken after the payload is in place and before the CRC bytes are added; the + 2 skips this
    // frame's start marker.
    const uint16_t crc = crc16(std::span<const uint8_t>(out).subspan(begin + 2));
    out.push_back(static_cast<uint8_t>(crc >> 8));
    out.push_back(static_cast<uint8_t>(crc));
    return true;
}

// An oversized payload yields an empty vector, the only sign of failure here.
std::vector<uint8_t> encode(const Frame& frame) {
    std::vector<uint8_t> out;
    encode(frame, out);
    return out;
}

void Decoder::feed(std::span<const uint8_t> bytes) {
    // Removes consumed bytes first, so the buffer does not keep growing with frames already taken
    // out.
    compact();
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

// The error counters keep their totals; only buffered bytes are discarded.
void Decoder::reset() {
    m_buffer.clear();
    m_start = 0;
}

// For rejected bytes only: next() advances m_start itself for a good frame, so that frame is not
// counted as dropped.
void Decoder::drop(size_t count) {
    m_start += count;
    m_droppedBytes += count;
}

void Decoder::compact() {
    if (m_start == 0) {
        return;
    }
    if (m_start >= m_buffer.size()) {
        m_buffer.clear();
    } else {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
    }
    m_start = 0;
}

bool Decoder::next(Frame& frame) {
    for (;;) {
        // Worked out afresh each round, because drop() moves m_start.
        const size_t avail = m_buffer.size() - m_start;
        const uint8_t* p = m_buffer.data() + m_start;
        // Find the start marker.
        size_t skip = 0;
        while (skip < avail) {
            // A 0xA5 at the very end is kept, since its 0x5A may arrive with the next feed.
            if (p[skip] == kStart0 && (skip + 1 == avail || p[skip + 1] == kStart1)) {
                break;
            }
            ++skip;
        }
        if (skip > 0) {
            drop(skip);
            continue;
        }
        if (avail < 4) {
            return false;
        }
        const size_t length = (static_cast<size_t>(p[2]) << 8) | p[3];
        // Lengths below 4 cannot hold address to status, and they are counted as oversize as well.
        if (length < 4 || length > 4 + kMaxPayload) {
            ++m_oversize;
            // Dropping one byte breaks this marker, so the search resumes right behind it.
            drop(1);
            continue;
        }
        // The length excludes the marker and itself: a frame without payload has length 4 and
        // takes 4 + 4 + 2 = 10 bytes.
        const size_t total = 4 + length + kCrcSize;
        if (avail < total) {
            return false;
        }
        const uint16_t expected = static_cast<uint16_t>((p[4 + length] << 8) | p[5 + length]);
        if (crc16(std::span<const uint8_t>(p + 2, length + 2)) != expected) {
            ++m_badCrc;
            // The length itself may be damaged and span a following good frame, so only one byte
            // is given up, not the whole range.
            drop(1);
            continue;
        }
        frame.address = p[4];
        frame.command = p[5];
        frame.sequence = p[6];
        frame.status = p[7];
        // The payload is copied, so the frame stays valid when the buffer is later changed.
        frame.payload.assign(p + kHeaderSize, p + 4 + length);
        m_start += total;
        if (m_start == m_buffer.size()) {
            m_buffer.clear();
            m_start = 0;
        }
        return true;
    }
}

Writer& Writer::u8(uint8_t v) {
    m_out.push_back(v);
    return *this;
}

Writer& Writer::u16(uint16_t v) {
    m_out.push_back(static_cast<uint8_t>(v >> 8));
    m_out.push_back(static_cast<uint8_t>(v));
    return *this;
}

Writer& Writer::u32(uint32_t v) {
    // Most significant byte first: 0x01020304 is written as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8) {
        m_out.push_back(static_cast<uint8_t>(v >> shift));
    }
    return *this;
}

Writer& Writer::bytes(std::span<const uint8_t> data) {
    m_out.insert(m_out.end(), data.begin(), data.end());
    return *this;
}

bool Reader::u8(uint8_t& v) {
    return bytes(&v, 1);
}

bool Reader::u16(uint16_t& v) {
    // Read into a local array first, so v is unchanged when the read fails.
    uint8_t b[2];
    if (!bytes(b, 2)) {
        return false;
    }
    v = static_cast<uint16_t>((b[0] << 8) | b[1]);
    return true;
}

bool Reader::u32(uint32_t& v) {
    uint8_t b[4];
    if (!bytes(b, 4)) {
        return false;
    }
    v = (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
        (static_cast<uint32_t>(b[2]) << 8) | b[3];
    return true;
}

bool Reader::i32(int32_t& v) {
    uint32_t u = 0;
    if (!u32(u)) {
        return false;
    }
    v = static_cast<int32_t>(u);
    return true;
}

bool Reader::bytes(uint8_t* out, size_t count) {
    // m_pos never passes the size, so the subtraction cannot wrap, whereas m_pos + count could for
    // a huge count. A failed read consumes nothing.
    if (!m_ok || m_data.size() - m_pos < count) {
        m_ok = false;
        return false;
    }
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count > 0) {
        std::memcpy(out, m_data.data() + m_pos, count);
    }
    m_pos += count;
    return true;
}

// Returns a view into the caller's data, not a copy, and leaves the reader at its end; after a
// failed read it is empty.
std::span<const uint8_t> Reader::rest() {
    if (!m_ok) {
        return {};
    }
    auto r = m_data.subspan(m_pos);
    m_pos = m_data.size();
    return r;
}

}  // namespace orvel::protocol
