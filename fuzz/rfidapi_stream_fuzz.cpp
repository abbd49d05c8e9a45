// What the library receives besides its replies: tag reports, the end of a single read, the WiFi
// module's pass-through bytes, stale replies and raw bytes, in any mix, ahead of the reply to a
// power-off (the input is a list of pieces, first byte of each: its kind). Raw bytes are
// followed by a frame's worth of zeros, so that whatever they start ends within them, and the
// frames they happen to hold are expected as any other. Every well-formed report is taken, in
// order and unchanged, every pass-through byte comes out as sent, and nothing else passes for
// either.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "core/ScriptedReader.h"
#include "protocol/Commands.h"
#include "protocol/Frame.h"
#include "rfidapi/rfidapi.h"

using orvel::protocol::Command;
using orvel::protocol::Frame;
using orvel::test::ScriptedReader;

namespace {

std::mutex g_mutex;
std::vector<uint8_t> g_stream;

struct Report {
    u8 type;
    uint32_t tagNo;
    u8 status;
    u8 a;
    u8 b;
    bool end;  // the single read's end
};

// What the library makes of one unsolicited frame.
void expectFrame(const Frame& f, std::vector<Report>& reports, std::vector<uint8_t>& passBytes) {
    if (f.sequence != 0) {
        return;  // a reply nobody waits for
    }
    switch (static_cast<Command>(f.command)) {
        case Command::TagReport: {
            const auto& p = f.payload;
            if (p.size() >= 8) {
                reports.push_back(
                    {p[0], uint32_t(p[1]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 8 | p[4],
                     p[5], p[6], p[7], false});
            }
            break;
        }
        case Command::SingleReadComplete:
            reports.push_back({0, 0, 0, 0, 0, true});
            break;
        case Command::TransData:
            passBytes.insert(passBytes.end(), f.payload.begin(), f.payload.end());
            break;
        default:
            break;
    }
}

struct Session {
    ScriptedReader reader{ScriptedReader::withSession([](const Frame& request) {
        std::lock_guard lock(g_mutex);
        std::vector<uint8_t> out;
        if (static_cast<Command>(request.command) == Command::PowerOff) {
            out = std::move(g_stream);  // the pieces, then the reply
            g_stream.clear();
        }
        const auto reply = ScriptedReader::reply(request);
        out.insert(out.end(), reply.begin(), reply.end());
        return out;
    })};
    ReaderHandle handle = VELT_INVALID_HANDLE;
    Session() {
        if (!VELT_TCPInit(&handle, "127.0.0.1", reader.port()) || !VELT_Open(handle)) {
            std::abort();
        }
    }
};

void expect(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void unsolicited(std::vector<uint8_t>& out, Command command, std::vector<uint8_t> payload) {
    Frame f;
    f.command = static_cast<uint8_t>(command);
    f.payload = std::move(payload);
    orvel::protocol::encode(f, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session session;
    std::vector<uint8_t> stream;
    std::vector<Report> reports;
    std::vector<uint8_t> passBytes;
    size_t at = 0;
    const auto byte = [&] { return at < size ? data[at++] : uint8_t(0); };
    // A length byte, then at most that many of the bytes after it (taken in two steps: the order
    // of a call's arguments is the compiler's).
    const auto length = [&](size_t most) {
        const size_t wanted = byte() % most;
        return std::min(wanted, size - at);
    };
    int pieces = 0;
    while (at < size && ++pieces <= 64) {
        const uint8_t kind = byte();
        switch (kind % 5) {
            case 0: {  // raw bytes
                const size_t n = length(256);
                std::vector<uint8_t> piece(data + at, data + at + n);
                at += n;
                piece.insert(piece.end(), orvel::protocol::kMaxFrameSize, 0);
                orvel::protocol::Decoder decoder;
                decoder.feed(piece);
                std::vector<Frame> held;
                Frame f;
                bool replyLike = false;
                while (decoder.next(f)) {
                    replyLike = replyLike || (f.sequence != 0 &&
                                              f.command == static_cast<uint8_t>(Command::PowerOff));
                    held.push_back(f);
                }
                if (replyLike) {
                    break;  // it might pass for the reply that ends the pieces
                }
                for (const Frame& h : held) {
                    expectFrame(h, reports, passBytes);
                }
                stream.insert(stream.end(), piece.begin(), piece.end());
                break;
            }
            case 1: {  // a tag report, its payload cut or lengthened by the kind's high bits
                std::vector<uint8_t> payload;
                for (int i = 0; i < 8; ++i) {
                    payload.push_back(byte());
                }
                const int extra = (kind >> 4) - 8;  // -8 .. 7
                if (extra < 0) {
                    payload.resize(8 + extra);
                } else {
                    payload.insert(payload.end(), static_cast<size_t>(extra), 0xEE);
                }
                Frame f;
                f.command = static_cast<uint8_t>(Command::TagReport);
                f.payload = std::move(payload);
                expectFrame(f, reports, passBytes);
                orvel::protocol::encode(f, stream);
                break;
            }
            case 2: {  // the WiFi module's bytes
                const size_t n = length(256);
                std::vector<uint8_t> payload(data + at, data + at + n);
                at += n;
                passBytes.insert(passBytes.end(), payload.begin(), payload.end());
                unsolicited(stream, Command::TransData, std::move(payload));
                break;
            }
            case 3:  // the single read ends
                reports.push_back({0, 0, 0, 0, 0, true});
                unsolicited(stream, Command::SingleReadComplete, {});
                break;
            default: {  // a reply nobody waits for (never to the power-off it precedes)
                Frame f;
                f.command = byte();
                if (f.command == static_cast<uint8_t>(Command::PowerOff)) {
                    f.command = static_cast<uint8_t>(Command::Heartbeat);
                }
                f.sequence = static_cast<uint8_t>(byte() | 1);
                f.status = byte();
                const size_t n = length(16);
                f.payload.assign(data + at, data + at + n);
                at += n;
                orvel::protocol::encode(f, stream);
                break;
            }
        }
    }
    {
        std::lock_guard lock(g_mutex);
        g_stream = std::move(stream);
    }
    session.reader.clearRequests();  // nothing here looks at them: keep memory flat
    const ReaderHandle h = session.handle;
    // Everything before its reply is queued when the call returns.
    expect(VELT_PowerOff(h) == 1);

    for (const Report& want : reports) {
        u8 type = 0, status = 0, a = 0, b = 0;
        uint32_t tagNo = 0;
        const int got = VELT_YRevIDMsgDecExpand(h, &type, &tagNo, &status, &a, &b);
        expect(got == (want.end ? -1 : 1));
        if (!want.end) {
            expect(type == want.type && tagNo == want.tagNo && status == want.status &&
                   a == want.a && b == want.b);
        }
    }
    std::vector<uint8_t> received;
    for (;;) {
        u8 buffer[1024];
        int32_t len = sizeof buffer;
        if (!VELT_TransReceive(h, buffer, &len, 0)) {
            break;
        }
        expect(len > 0 && len <= static_cast<int32_t>(sizeof buffer));
        received.insert(received.end(), buffer, buffer + len);
    }
    expect(received == passBytes);
    return 0;
}
