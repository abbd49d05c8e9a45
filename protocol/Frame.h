// Frame codec of the reader wire protocol, shared by the reader library and the emulator.
//
//   offset  size  field
//   0       2     start marker 0xA5 0x5A
//   2       2     length L = 4 + payload size (address .. end of payload), MSB first
//   4       1     bus address
//   5       1     command code (protocol/Commands.h)
//   6       1     sequence number (echoed by the reply; 0 in unsolicited frames)
//   7       1     status (0 in requests; a Status code in replies)
//   8       L-4   payload
//   4+L     2     CRC-16/CCITT-FALSE over bytes 2 .. 4+L-1, MSB first
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvel::protocol {

inline constexpr uint8_t kStart0 = 0xA5;
inline constexpr uint8_t kStart1 = 0x5A;
inline constexpr size_t kHeaderSize = 8;  // marker, length, address, command, sequence, status
inline constexpr size_t kCrcSize = 2;
inline constexpr size_t kMaxPayload = 1200;
inline constexpr size_t kMaxFrameSize = kHeaderSize + kMaxPayload + kCrcSize;

struct Frame {
    uint8_t address = 0;
    uint8_t command = 0;
    uint8_t sequence = 0;
    uint8_t status = 0;
    std::vector<uint8_t> payload;
};

uint16_t crc16(std::span<const uint8_t> data);

// Appends the encoded frame to out. Returns false (and appends nothing) when the payload is
// larger than kMaxPayload.
bool encode(const Frame& frame, std::vector<uint8_t>& out);
std::vector<uint8_t> encode(const Frame& frame);

// Room for `more` bytes after the end of out, growing it geometrically as push_back does: a
// buffer appended to piece by piece is then not copied whole for every piece.
void reserveMore(std::vector<uint8_t>& out, size_t more);

// Incremental decoder: feed it bytes as they arrive, take frames out. Garbage, frames with a bad
// CRC and lengths beyond the maximum are dropped by scanning for the next start marker; every
// dropped byte is counted.
class Decoder {
public:
    void feed(std::span<const uint8_t> bytes);
    // Takes the next complete frame out of the buffered bytes. Returns false when none is complete.
    bool next(Frame& frame);
    void reset();

    uint64_t droppedBytes() const { return m_droppedBytes; }
    uint64_t badCrcFrames() const { return m_badCrc; }
    uint64_t oversizeFrames() const { return m_oversize; }
    size_t buffered() const { return m_buffer.size() - m_start; }

private:
    void drop(size_t count);
    void compact();

    std::vector<uint8_t> m_buffer;
    size_t m_start = 0;  // first unconsumed byte
    uint64_t m_droppedBytes = 0;
    uint64_t m_badCrc = 0;
    uint64_t m_oversize = 0;
};

// Big-endian helpers for payloads.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : m_out(out) {}
    Writer& u8(uint8_t v);
    Writer& u16(uint16_t v);
    Writer& u32(uint32_t v);
    Writer& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Writer& bytes(std::span<const uint8_t> data);

private:
    std::vector<uint8_t>& m_out;
};

// Reads a payload without ever going past its end: a read beyond the end fails and sets ok()
// false; later reads fail too.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> data) : m_data(data) {}
    bool u8(uint8_t& v);
    bool u16(uint16_t& v);
    bool u32(uint32_t& v);
    bool i32(int32_t& v);
    bool bytes(uint8_t* out, size_t count);
    std::span<const uint8_t> rest();
    size_t remaining() const { return m_ok ? m_data.size() - m_pos : 0; }
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_ok && m_pos == m_data.size(); }

private:
    std::span<const uint8_t> m_data;
    size_t m_pos = 0;
    bool m_ok = true;
};

}  // namespace orvel::protocol
