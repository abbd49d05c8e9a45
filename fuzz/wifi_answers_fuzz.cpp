// The WiFi module's answers as libattrans takes them, and the WiFi pages' reading of the scan
// list and the connection status: a scripted reader passes the input through as the module's
// answer to one Wifi_* query (first byte: which query and how many times the answer repeats, so
// that it may pass the longest answer taken; second: the size of the pass-through frames; the
// rest: the answer, ended by a line end when it has none, so no call waits out its time). Whatever
// the answer, every text out is terminated within its buffer, the numbers are within their ranges,
// and the scan list's rows come from its records.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "attrans/attrans.h"
#include "core/ScriptedReader.h"
#include "protocol/Commands.h"
#include "protocol/Frame.h"
#include "readerconfig/WifiRules.h"
#include "rfidapi/rfidapi.h"

using orvel::protocol::Command;
using orvel::protocol::Frame;
using orvel::test::ScriptedReader;

namespace {

std::mutex g_mutex;
std::vector<uint8_t> g_answer;
size_t g_piece = 1;

// Each piece of the answer as an unsolicited pass-through frame, after the reply to the send.
std::vector<uint8_t> passThrough(const Frame& request) {
    std::vector<uint8_t> out = ScriptedReader::reply(request);
    if (static_cast<Command>(request.command) != Command::TransData) {
        return out;
    }
    std::lock_guard lock(g_mutex);
    for (size_t at = 0; at < g_answer.size(); at += g_piece) {
        Frame f;
        f.command = static_cast<uint8_t>(Command::TransData);
        const size_t n = std::min(g_piece, g_answer.size() - at);
        f.payload.assign(g_answer.begin() + static_cast<std::ptrdiff_t>(at),
                         g_answer.begin() + static_cast<std::ptrdiff_t>(at + n));
        orvel::protocol::encode(f, out);
    }
    g_answer.clear();  // answered once: a repeated send gets no second answer
    return out;
}

struct Session {
    ScriptedReader reader{ScriptedReader::withSession(passThrough)};
    ReaderHandle handle = VELT_INVALID_HANDLE;
    Session() {
        if (!VELT_TCPInit(&handle, "127.0.0.1", reader.port()) || !VELT_Open(handle)) {
            std::abort();
        }
    }
};

// A text buffer of exactly the size the library documents, on the heap, so that a write past it
// is an ASan report; filled with a mark so that a missing terminator shows.
struct Text {
    explicit Text(size_t n) : bytes(new char[n]), size(n) { std::memset(bytes.get(), 'x', n); }
    std::unique_ptr<char[]> bytes;
    size_t size;
    char* data() { return bytes.get(); }
    QString terminated() {
        const void* end = std::memchr(bytes.get(), 0, size);
        if (end == nullptr) {
            std::abort();
        }
        return QString::fromUtf8(bytes.get());
    }
};

void expect(bool condition) {
    if (!condition) {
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
        g_piece = 1 + data[1] % 255 * 4;  // up to the frame's 1020 bytes
        g_answer.clear();
        for (int i = 0; i <= data[0] / 9 % 4; ++i) {
            g_answer.insert(g_answer.end(), data + 2, data + std::min<size_t>(size, 2 + 6000));
        }
        if (std::find(g_answer.begin(), g_answer.end(), '\n') == g_answer.end()) {
            g_answer.push_back('\n');
        }
    }
    session.reader.clearRequests();  // nothing here looks at them: keep memory flat
    const ReaderHandle h = session.handle;
    unsigned char a = 0xEE;
    unsigned char b = 0xEE;
    Text t1(WIFI_TEXT_SIZE), t2(WIFI_TEXT_SIZE), t3(WIFI_TEXT_SIZE), t4(WIFI_TEXT_SIZE);
    switch (data[0] % 9) {
        case 0:
            if (Wifi_ReadNetPara(h, &a, t1.data(), t2.data(), t3.data(), t4.data())) {
                expect(a <= 1);
            }
            (void)t1.terminated(), (void)t2.terminated(), (void)t3.terminated();
            (void)t4.terminated();  // emptied first, so terminated on failure too
            break;
        case 1:
            Wifi_QuerySSID(h, t1.data());
            (void)t1.terminated();
            break;
        case 2:
            if (Wifi_QuerySecurityType(h, &a)) {
                expect(a < wifi::kSecurityCount);
            }
            break;
        case 3:
            if (Wifi_QueryKey(h, &a, &b, t1.data())) {
                expect(a <= 1 && b <= 4);
            }
            (void)t1.terminated();
            break;
        case 4:
            Wifi_QueryMac(h, t1.data());
            (void)t1.terminated();
            break;
        case 5: {
            unsigned short port = 0;
            if (Wifi_QuerySocketConnectInfo(h, &a, &b, t1.data(), &port)) {
                expect(a <= 1 && b <= 1);
            }
            (void)t1.terminated();
            break;
        }
        case 6:
            Wifi_QueryWorkMode(h, &a);
            break;
        case 7: {
            const bool ok =
                Wifi_QueryConnectStauts(h, &a, t1.data(), t2.data(), t3.data(), t4.data());
            expect(ok == (a == 1));
            const QStringList texts{t1.terminated(), t2.terminated(), t3.terminated(),
                                    t4.terminated()};
            if (ok) {
                (void)wifi::connectedStatusLine(texts);
            }
            break;
        }
        default: {
            Text list(WIFI_SEARCH_SIZE);
            const bool ok = Wifi_Search(h, list.data());
            const QString text = list.terminated();
            if (ok) {
                const wifi::ScanList scan = wifi::parseScanList(text);
                expect(scan.rows.size() + scan.skipped <= text.count(QLatin1Char(';')) + 1);
                for (const wifi::ScanRow& row : scan.rows) {
                    expect(!row.networkType.isEmpty() && !row.encrypted.isEmpty() &&
                           row.signal.startsWith(QLatin1Char('-')));
                }
            }
            break;
        }
    }
    Text message(128);
    expect(Wifi_GetErrorMessage(h, message.data(), 128));
    (void)message.terminated();
    return 0;
}
