// The library's reply parsing, per command: a scripted reader on 127.0.0.1 answers every request
// of one library call with a well-framed reply whose status and payload are the input (first
// byte: which call, second: the status, the rest: the payload). Whatever the reply, the call
// writes no more than its buffer holds and says so in its length.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "core/ScriptedReader.h"
#include "protocol/Frame.h"
#include "rfidapi/rfidapi.h"

using orvel::protocol::Frame;
using orvel::protocol::Status;
using orvel::test::ScriptedReader;

namespace {

std::mutex g_mutex;
uint8_t g_status = 0;
std::vector<uint8_t> g_payload;

struct Session {
    ScriptedReader reader{ScriptedReader::withSession([](const Frame& f) {
        std::lock_guard lock(g_mutex);
        return ScriptedReader::reply(f, static_cast<Status>(g_status), g_payload);
    })};
    ReaderHandle handle = VELT_INVALID_HANDLE;
    Session() {
        if (!VELT_TCPInit(&handle, "127.0.0.1", reader.port()) || !VELT_Open(handle)) {
            std::abort();
        }
    }
};

// A buffer of exactly n bytes on the heap, so a write past it is an ASan report.
struct Buffer {
    explicit Buffer(size_t n) : bytes(new u8[n]), size(n) {}
    std::unique_ptr<u8[]> bytes;
    size_t size;
    u8* data() { return bytes.get(); }
};

void expectWithin(unsigned long len, size_t capacity) {
    if (len > capacity) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session session;
    if (size < 2) {
        return 0;
    }
    {
        std::lock_guard lock(g_mutex);
        g_status = data[1];
        g_payload.assign(data + 2, data + std::min<size_t>(size, 2 + 1200));
    }
    session.reader.clearRequests();  // nothing here looks at them: keep memory flat
    const ReaderHandle h = session.handle;
    const u8 tag[8] = {0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78};
    const u8 pwd[4] = {0x7E, 0x3A, 0x5C, 0x91};
    const u8 capacity = size > 2 ? data[2] : 255;  // the buffer offered, where the call takes one
    Buffer buf(255);
    u8 len = capacity;
    switch (data[0] % 16) {
        case 0:
            VELT_SysInfQuery(h, data[0] >> 4, buf.data(), &len);
            expectWithin(len, capacity);
            break;
        case 1: {
            // Factory settings, a write and a read of the table, the read into exactly the
            // buffer offered.
            const u8 op = (data[0] >> 4) % 3;
            const u8 want = size > 3 ? data[3] : 16;
            Buffer exact(capacity);
            VELT_ParmOp(h, op, 0, want, op == 2 ? exact.data() : buf.data(), &len);
            expectWithin(len, capacity);
            break;
        }
        case 2:
            VELT_CommunicatParaQuery(h, data[0] >> 4, buf.data(), &len);
            expectWithin(len, capacity);
            break;
        case 3:
            VELT_NetParaQuery(h, data[0] >> 4, buf.data(), &len);
            expectWithin(len, capacity);
            break;
        case 4: {
            Buffer one(1);
            VELT_YRFParaQuery(h, data[0] >> 4, one.data());
            break;
        }
        case 5: {
            Buffer gain(1), power(1), atten(1);
            VELT_YAntennaParmQuery(h, gain.data(), power.data(), atten.data());
            break;
        }
        case 6: {
            Buffer state(2), on(1);
            VELT_IOStateQuery(h, state.data());
            VELT_YBuzzerQuery(h, on.data());
            break;
        }
        case 7:
            VELT_TagOpParaQuery(h, data[0] >> 4, buf.data(), &len);
            expectWithin(len, capacity);
            break;
        case 8: {
            Buffer clock(200);
            len = std::min<u8>(capacity, 200);
            const u8 offered = len;
            VELT_ReaderTimeQuery(h, clock.data(), &len);
            expectWithin(len, offered);
            break;
        }
        case 9: {
            Buffer count(7);
            len = std::min<u8>(capacity, 7);
            const u8 offered = len;
            VELT_FlashTotalCountQuery(h, count.data(), &len);
            expectWithin(len, offered);
            break;
        }
        case 10:
            VELT_FlashDataQuery(h, data[0] >> 4, buf.data(), &len);
            expectWithin(len, capacity);
            break;
        case 11: {
            Buffer out(1020);
            int32_t want = capacity * 4;
            const int32_t offered = want;
            VELT_YReadUserData(h, 0, 1, tag, pwd, data[0] >> 4, 0, out.data(), &want, 200);
            if (want < 0 || want > offered) {
                std::abort();
            }
            break;
        }
        case 12: {
            Buffer idType(1), tagOut(8), flags(1);
            VELT_YEASRegQuery(h, 0, 1, tag, pwd, idType.data(), tagOut.data(), flags.data());
            break;
        }
        case 13: {
            Buffer trans(1024);
            int32_t want = 1024;
            VELT_TransReceive(h, trans.data(), &want, 0);
            if (want < 0 || want > 1024) {
                std::abort();
            }
            break;
        }
        default: {
            VELT_YTagOp(h, 0, 1, tag, pwd, 0, 0, 8);
            VELT_YWriteEIDCode(h, 0, tag, pwd, tag);
            break;
        }
    }
    // Whatever the reply was, the error text is a terminated string within its buffer.
    Buffer text(128);
    if (VELT_GetErrorMessage(h, reinterpret_cast<char*>(text.data()), 128)) {
        bool terminated = false;
        for (size_t i = 0; i < 128 && !terminated; ++i) {
            terminated = text.data()[i] == 0;
        }
        if (!terminated) {
            std::abort();
        }
    }
    return 0;
}
