// The Wifi_* functions: each is one text command to the module through the reader's
// pass-through channel and one answer line, "+OK", "+OK=values" or "+ERR=n".
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "attrans/attrans.h"

namespace {

constexpr int kReplyTimeoutMs = 1000;
constexpr int kSearchTimeoutMs = 3000;
// Over a serial line an answer also needs the time its bytes take on the line (ten bits a byte):
// the deadline grows by what the longest answer of the call takes at the handle's rate.
constexpr size_t kTextAnswerBytes = 4 * WIFI_TEXT_SIZE + 16;
constexpr size_t kSearchAnswerBytes = WIFI_SEARCH_SIZE + 16;
// Twice the scan list's 4096 bytes, so an answer of 5000 bytes still arrives whole and is reported
// as 0x0D for the caller's buffer, while one past 8192 is given up as malformed, 0x11.
constexpr size_t kMaxAnswer = 8192;
constexpr int32_t kSendChunk = 1200;

// Codes of librfidapi's table.
constexpr uint32_t kTimeoutCode = 0x01;
constexpr uint32_t kBadParameter = 0x04;
constexpr uint32_t kBufferTooSmall = 0x0D;
constexpr uint32_t kFailed = 0x10;
constexpr uint32_t kBadReply = 0x11;

// The library's own failure texts, in the languages of VELT_SetLangId (0, 1, 2).
enum class Why {
    Reader,
    BadParameter,
    BufferTooSmall,
    Refused,
    NotJoined,
    BadReply,
    Timeout,
    Lost
};

struct Texts {
    const char* zhCN;
    const char* zhTW;
    const char* en;
};

// "%s" is the module's error number.
Texts textsOf(Why why) {
    switch (why) {
        case Why::BadParameter:
            return {"参数错误", "參數錯誤", "invalid parameter"};
        case Why::BufferTooSmall:
            return {"WIFI模块应答超出缓冲区长度", "WIFI模組應答超出緩衝區長度",
                    "the WiFi module's reply does not fit the caller's buffer"};
        case Why::Refused:
            return {"WIFI模块拒绝执行命令(%s)", "WIFI模組拒絕執行命令(%s)",
                    "the WiFi module refused the command (%s)"};
        case Why::NotJoined:
            return {"WIFI模块未连接网络", "WIFI模組未連接網路",
                    "the WiFi module is not joined to a network"};
        case Why::BadReply:
            return {"WIFI模块应答格式错误", "WIFI模組應答格式錯誤",
                    "the WiFi module's reply is malformed"};
        case Why::Timeout:
            return {"WIFI模块应答超时", "WIFI模組應答逾時", "the WiFi module's answer timed out"};
        case Why::Lost:
            return {"WIFI模块应答过长,%s字节未取走而丢失", "WIFI模組應答過長,%s位元組未取走而遺失",
                    "the WiFi module's answer overflowed: %s bytes were lost"};
        case Why::Reader:  // the reader library's own text is kept
            break;
    }
    return {"", "", ""};
}

// Keeps the cause, not a finished sentence, so a change of language after the failure still shows
// in the next message. Only the reader library's texts stay as they were fetched.
struct LastError {
    uint32_t code = 0;
    Why why = Why::Reader;
    std::string text;  // the reader library's text, or the module's error number for Refused

    // In the language the reader library has for handle now, as its own texts are.
    std::string message(ReaderHandle handle) const {
        if (why == Why::Reader) {
            return text;
        }
        u8 language = 0;
        VELT_GetLangId(handle, &language);
        const Texts t = textsOf(why);
        std::string out = language == 1 ? t.zhTW : language == 2 ? t.en : t.zhCN;
        // Only the Refused texts hold the mark: after "+ERR=7" text is "7" and the English message
        // ends in "(7)".
        const size_t at = out.find("%s");
        if (at != std::string::npos) {
            out.replace(at, 2, text);
        }
        return out;
    }
};

// Two mutexes, so that reading the last error does not wait for an exchange that may take seconds.
// Where both are held, exchange is taken first and errorMutex inside it, in fail; keep that order.
struct HandleState {
    std::mutex exchange;  // one command and its answer at a time
    std::mutex errorMutex;
    LastError error;
};

// Never destroyed: a caller may still use handles while the process exits.
std::shared_ptr<HandleState> state(ReaderHandle handle) {
    static auto* mutex = new std::mutex;
    static auto* states = new std::map<ReaderHandle, std::shared_ptr<HandleState>>;
    std::lock_guard lock(*mutex);
    // A handle seen for the first time gets an empty pointer, filled below. Later calls with that
    // handle share the same object, without which its mutexes would exclude nobody.
    auto& slot = (*states)[handle];
    if (!slot) {
        slot = std::make_shared<HandleState>();
    }
    return slot;
}

class Call {
public:
    explicit Call(ReaderHandle handle) : m_handle(handle), m_state(state(handle)) {}

    // Returns 0, the API's failure value, so a caller can record the reason and return in one
    // statement. The fields change together under the mutex, so a copy taken under it is
    // consistent.
    unsigned char fail(uint32_t code, Why why, std::string text = {}) {
        std::lock_guard lock(m_state->errorMutex);
        m_state->error = {code, why, std::move(text)};
        return 0;
    }

    // The reader library refused a call: its code and text are the reason.
    unsigned char failFromReader() {
        uint32_t code = 0;
        VELT_GetErrorCode(m_handle, &code);
        char text[1024] = {};
        VELT_GetErrorMessage(m_handle, text, sizeof text);
        text[sizeof text - 1] = '\0';
        return fail(code, Why::Reader, text);
    }

    unsigned char badReply() { return fail(kBadReply, Why::BadReply); }

    // Sends line (with CR LF unless it is the escape) and waits for one answer line. On "+OK"
    // values gets what follows "=" (bare, when given, says whether the answer was "+OK" alone).
    // False with the error set otherwise.
    bool exchange(const std::string& line, std::string& values, int timeoutMs = kReplyTimeoutMs,
                  bool* bare = nullptr, size_t longestAnswer = kTextAnswerBytes) {
        std::lock_guard lock(m_state->exchange);
        drain();
        uint64_t droppedBefore = 0;
        VELT_TransDropped(m_handle, &droppedBefore);
        const std::string wire = line == "+++" ? line : line + "\r\n";
        for (size_t pos = 0; pos < wire.size(); pos += kSendChunk) {
            const auto n = static_cast<int32_t>(std::min<size_t>(kSendChunk, wire.size() - pos));
            if (VELT_TransSend(m_handle, reinterpret_cast<const u8*>(wire.data() + pos), n) == 0) {
                failFromReader();
                return false;
            }
        }
        std::string answer;
        int32_t baud = 0;
        VELT_GetLineRate(m_handle, &baud);
        const int64_t lineMs =
            baud > 0 ? static_cast<int64_t>(longestAnswer + line.size()) * 10 * 1000 / baud : 0;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs + lineMs);
        size_t end = std::string::npos;
        while ((end = answer.find('\n')) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            u8 buffer[1024];
            int32_t got = sizeof buffer;
            if (left <= 0 ||
                VELT_TransReceive(m_handle, buffer, &got, static_cast<int32_t>(left)) == 0) {
                // Nothing at all in time is the reader library's time-out (or its link error);
                // an answer that stopped coming before its end is a time-out too.
                uint32_t code = 0;
                VELT_GetErrorCode(m_handle, &code);
                if (!answer.empty() && (left <= 0 || code == kTimeoutCode)) {
                    fail(kTimeoutCode, Why::Timeout);
                } else {
                    failFromReader();
                }
                return false;
            }
            answer.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(got));
            if (answer.size() > kMaxAnswer) {
                badReply();
                return false;
            }
        }
        // Bytes the reader library had to drop while the answer came: it is not whole.
        uint64_t droppedAfter = 0;
        VELT_TransDropped(m_handle, &droppedAfter);
        if (droppedAfter > droppedBefore) {
            fail(kBadReply, Why::Lost, std::to_string(droppedAfter - droppedBefore));
            return false;
        }
        answer.resize(end);
        if (!answer.empty() && answer.back() == '\r') {
            answer.pop_back();
        }
        for (const char c : answer) {
            if (static_cast<unsigned char>(c) < 0x20) {
                badReply();
                return false;
            }
        }
        if (answer == "+OK") {
            values.clear();
            if (bare != nullptr) {
                *bare = true;
            }
            return true;
        }
        if (bare != nullptr) {
            *bare = false;
        }
        if (answer.rfind("+OK=", 0) == 0) {
            values = answer.substr(4);
            return true;
        }
        if (answer.rfind("+ERR=", 0) == 0) {
            fail(kFailed, Why::Refused, answer.substr(5, 8));
            return false;
        }
        badReply();
        return false;
    }

    ReaderHandle handle() const { return m_handle; }

private:
    // Answers that came too late for an earlier command must not pass for this one's.
    void drain() {
        // Reads with a zero time-out until a receive fails, which is the normal end here. The 64
        // rounds of 1024 bytes stop it at 64 KiB, so a module that keeps sending cannot hold up
        // the command forever.
        for (int round = 0; round < 64; ++round) {
            u8 buffer[1024];
            int32_t got = sizeof buffer;
            if (VELT_TransReceive(m_handle, buffer, &got, 0) == 0) {
                return;
            }
        }
    }

    ReaderHandle m_handle;
    std::shared_ptr<HandleState> m_state;
};

// The last piece keeps any further separators: "1,0,ab,cd" with maxParts 3 gives "1", "0" and
// "ab,cd", which is why a key may contain commas. Empty text gives one empty piece, so callers
// must test the count to notice missing values.
std::vector<std::string> split(const std::string& text, char separator, size_t maxParts) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() + 1 < maxParts) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            break;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// A small whole number of the answer.
bool number(const std::string& text, unsigned long high, unsigned long& value) {
    // Five digits are enough for 65535, the largest limit used, and keep the sum at 99999 or less,
    // far from overflow. Leading zeros count: "00007" is 7, "000007" is refused.
    if (text.empty() || text.size() > 5) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return value <= high;
}

// Copies text into a caller's buffer of size bytes, terminated.
bool copyOut(Call& call, const std::string& text, char* out, size_t size) {
    // Counts the terminator: 254 characters fit a 255-byte buffer, 255 do not. A text that does
    // not fit is refused, not cut.
    if (text.size() + 1 > size) {
        call.fail(kBufferTooSmall, Why::BufferTooSmall);
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// An argument text: present, not longer than maxLength, no control characters or line ends,
// and none of the characters in forbidden.
bool goodText(const char* text, size_t minLength, size_t maxLength, const char* forbidden = "") {
    if (text == nullptr) {
        return false;
    }
    const size_t length = std::strlen(text);
    if (length < minLength || length > maxLength) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A line end inside an argument would end the command early and begin another; a forbidden
        // separator would shift the fields behind it.
        if (c < 0x20 || c == 0x7F || std::strchr(forbidden, text[i]) != nullptr) {
            return false;
        }
    }
    return true;
}

// Exactly four decimal fields of 0-255, one to three digits each.
bool dottedAddress(const char* text) {
    if (text == nullptr) {
        return false;
    }
    int fields = 0;
    const char* p = text;
    while (true) {
        int digits = 0;
        int value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + (*p - '0');
            ++p;
            if (++digits > 3) {
                return false;
            }
        }
        if (digits == 0 || value > 255) {
            return false;
        }
        ++fields;
        if (*p == '\0') {
            return fields == 4;
        }
        if (*p != '.' || fields == 4) {
            return false;
        }
        ++p;
    }
}

unsigned char badArgument(Call& call) {
    return call.fail(kBadParameter, Why::BadParameter);
}

// Empties the four out texts of a query before anything is asked; false when one is missing.
bool clearOutTexts(char* const (&texts)[4]) {
    // All four are checked before the first is cleared, so a call with a missing buffer leaves the
    // others as they were.
    for (char* text : texts) {
        if (text == nullptr) {
            return false;
        }
    }
    for (char* text : texts) {
        std::memset(text, 0, WIFI_TEXT_SIZE);
    }
    return true;
}

unsigned char simpleCommand(ReaderHandle handle, const std::string& line) {
    Call call(handle);
    std::string values;
    return call.exchange(line, values) ? 1 : 0;
}

// A query answering exactly one small number.
unsigned char numberQuery(ReaderHandle handle, const char* line, unsigned long high,
                          unsigned char* out) {
    Call call(handle);
    if (out == nullptr) {
        return badArgument(call);
    }
    std::string values;
    if (!call.exchange(line, values)) {
        return 0;
    }
    unsigned long n = 0;
    // Plain "+OK" leaves values empty, which number refuses, so it ends as a malformed reply. high
    // must not exceed 255, or the cast below would change the value.
    if (!number(values, high, n)) {
        return call.badReply();
    }
    *out = static_cast<unsigned char>(n);
    return 1;
}

// A query answering one text ("+OK=text"; a bare "+OK" carries none and is no answer to it).
unsigned char textQuery(ReaderHandle handle, const char* line, char* out) {
    Call call(handle);
    if (out == nullptr) {
        return badArgument(call);
    }
    std::memset(out, 0, WIFI_TEXT_SIZE);
    std::string values;
    bool bare = false;
    if (!call.exchange(line, values, kReplyTimeoutMs, &bare)) {
        return 0;
    }
    if (bare) {
        return call.badReply();
    }
    return copyOut(call, values, out, WIFI_TEXT_SIZE) ? 1 : 0;
}

}  // namespace

extern "C" {

unsigned char Wifi_Enter(ReaderHandle handle) {
    return simpleCommand(handle, "+++");
}

// Talks to the reader, not to the module, so it bypasses exchange and waits for no answer line;
// the reader library supplies the reason for a failure.
unsigned char Wifi_Exit(ReaderHandle handle) {
    Call call(handle);
    return VELT_EnterTrans(handle, 1) != 0 ? 1 : call.failFromReader();
}

unsigned char Wifi_ReadNetPara(ReaderHandle handle, unsigned char* dhcp, char* ip, char* mask,
                               char* gateway, char* dns) {
    Call call(handle);
    char* texts[4] = {ip, mask, gateway, dns};
    if (dhcp == nullptr) {
        return badArgument(call);
    }
    if (!clearOutTexts(texts)) {
        return badArgument(call);
    }
    std::string values;
    if (!call.exchange("NET?", values)) {
        return 0;
    }
    const auto parts = split(values, ',', 5);
    unsigned long flag = 0;
    if (parts.size() != 5 || !number(parts[0], 1, flag)) {
        return call.badReply();
    }
    // The module's addresses are dotted IPv4 addresses; anything else is no answer.
    for (size_t i = 1; i < 5; ++i) {
        if (!dottedAddress(parts[i].c_str())) {
            return call.badReply();
        }
    }
    for (size_t i = 0; i < 4; ++i) {
        if (!copyOut(call, parts[i + 1], texts[i], WIFI_TEXT_SIZE)) {
            return 0;
        }
    }
    *dhcp = static_cast<unsigned char>(flag);
    return 1;
}

unsigned char Wifi_SetNetPara(ReaderHandle handle, unsigned char dhcp, const char* ip,
                              const char* mask, const char* gateway, const char* dns) {
    Call call(handle);
    const char* texts[4] = {ip, mask, gateway, dns};
    std::string line = "NET=" + std::to_string(dhcp);
    if (dhcp > 1) {
        return badArgument(call);
    }
    for (const char* text : texts) {
        if (!goodText(text, 1, 15, ",;") || !dottedAddress(text)) {
            return badArgument(call);
        }
        line += ",";
        line += text;
    }
    std::string values;
    return call.exchange(line, values) ? 1 : 0;
}

unsigned char Wifi_QuerySSID(ReaderHandle handle, char* ssid) {
    return textQuery(handle, "SSID?", ssid);
}

unsigned char Wifi_SetSSID(ReaderHandle handle, const char* ssid) {
    Call call(handle);
    if (!goodText(ssid, 1, 32, ",;")) {
        return badArgument(call);
    }
    std::string values;
    return call.exchange(std::string("SSID=") + ssid, values) ? 1 : 0;
}

unsigned char Wifi_QuerySecurityType(ReaderHandle handle, unsigned char* type) {
    return numberQuery(handle, "SEC?", 6, type);
}

unsigned char Wifi_SetSecurityType(ReaderHandle handle, unsigned char type) {
    Call call(handle);
    if (type > 6) {
        return badArgument(call);
    }
    std::string values;
    return call.exchange("SEC=" + std::to_string(type), values) ? 1 : 0;
}

unsigned char Wifi_QueryKey(ReaderHandle handle, unsigned char* format, unsigned char* index,
                            char* key) {
    Call call(handle);
    if (format == nullptr || index == nullptr || key == nullptr) {
        return badArgument(call);
    }
    std::memset(key, 0, WIFI_TEXT_SIZE);
    std::string values;
    if (!call.exchange("KEY?", values)) {
        return 0;
    }
    const auto parts = split(values, ',', 3);
    unsigned long f = 0;
    unsigned long i = 0;
    if (parts.size() != 3 || !number(parts[0], 1, f) || !number(parts[1], 4, i)) {
        return call.badReply();
    }
    if (!copyOut(call, parts[2], key, WIFI_TEXT_SIZE)) {
        return 0;
    }
    *format = static_cast<unsigned char>(f);
    *index = static_cast<unsigned char>(i);
    return 1;
}

unsigned char Wifi_SetKey(ReaderHandle handle, unsigned char format, unsigned char index,
                          const char* key) {
    Call call(handle);
    // A key may be empty but not null. Commas are allowed because it is the last field, where
    // split leaves them alone when it is read back.
    if (format > 1 || index > 4 || !goodText(key, 0, 64)) {
        return badArgument(call);
    }
    std::string values;
    return call.exchange("KEY=" + std::to_string(format) + "," + std::to_string(index) + "," + key,
                         values)
               ? 1
               : 0;
}

unsigned char Wifi_QueryMac(ReaderHandle handle, char* mac) {
    return textQuery(handle, "MAC?", mac);
}

// On the wire the port comes before the address, the other way round from the parameters:
// "0,1,8080,host". Wifi_SetSocketConnectInfo sends the same order.
unsigned char Wifi_QuerySocketConnectInfo(ReaderHandle handle, unsigned char* protocol,
                                          unsigned char* clientServer, char* address,
                                          unsigned short* port) {
    Call call(handle);
    if (protocol == nullptr || clientServer == nullptr || address == nullptr || port == nullptr) {
        return badArgument(call);
    }
    std::memset(address, 0, WIFI_TEXT_SIZE);
    std::string values;
    if (!call.exchange("SOCK?", values)) {
        return 0;
    }
    const auto parts = split(values, ',', 4);
    unsigned long p = 0;
    unsigned long cs = 0;
    unsigned long n = 0;
    if (parts.size() != 4 || !number(parts[0], 1, p) || !number(parts[1], 1, cs) ||
        !number(parts[2], 65535, n)) {
        return call.badReply();
    }
    if (!copyOut(call, parts[3], address, WIFI_TEXT_SIZE)) {
        return 0;
    }
    *protocol = static_cast<unsigned char>(p);
    *clientServer = static_cast<unsigned char>(cs);
    *port = static_cast<unsigned short>(n);
    return 1;
}

unsigned char Wifi_SetSocketConnectInfo(ReaderHandle handle, unsigned char protocol,
                                        unsigned char clientServer, const char* address,
                                        unsigned short port) {
    Call call(handle);
    if (protocol > 1 || clientServer > 1 || !goodText(address, 1, 64)) {
        return badArgument(call);
    }
    std::string values;
    return call.exchange("SOCK=" + std::to_string(protocol) + "," + std::to_string(clientServer) +
                             "," + std::to_string(port) + "," + address,
                         values)
               ? 1
               : 0;
}

unsigned char Wifi_QueryWorkMode(ReaderHandle handle, unsigned char* mode) {
    return numberQuery(handle, "MODE?", 255, mode);
}

// The module leaves its command mode here, so Wifi_Enter is needed again before the next query.
unsigned char Wifi_Reset(ReaderHandle handle) {
    return simpleCommand(handle, "RESET");
}

unsigned char Wifi_QueryConnectStauts(ReaderHandle handle, unsigned char* status, char* text1,
                                      char* text2, char* text3, char* text4) {
    Call call(handle);
    char* texts[4] = {text1, text2, text3, text4};
    if (status == nullptr) {
        return badArgument(call);
    }
    if (!clearOutTexts(texts)) {
        return badArgument(call);
    }
    *status = 0;
    std::string values;
    if (!call.exchange("LINK?", values)) {
        return 0;
    }
    // A well-formed answer, yet reported as a failure, so a caller who tests only the return value
    // does not take empty texts for a connection. *status is already 0.
    if (values == "0") {
        return call.fail(kFailed, Why::NotJoined);
    }
    const auto parts = split(values, ',', 5);
    // Compared as text, so "01" is malformed here although number would accept it. *status becomes
    // 1 only after all four texts are copied.
    if (parts.size() != 5 || parts[0] != "1") {
        return call.badReply();
    }
    for (size_t i = 0; i < 4; ++i) {
        if (!copyOut(call, parts[i + 1], texts[i], WIFI_TEXT_SIZE)) {
            return 0;
        }
    }
    *status = 1;
    return 1;
}

unsigned char Wifi_Search(ReaderHandle handle, char* list) {
    Call call(handle);
    if (list == nullptr) {
        return badArgument(call);
    }
    std::memset(list, 0, WIFI_SEARCH_SIZE);
    std::string values;
    if (!call.exchange("SCAN?", values, kSearchTimeoutMs, nullptr, kSearchAnswerBytes)) {
        return 0;
    }
    return copyOut(call, values, list, WIFI_SEARCH_SIZE) ? 1 : 0;
}

// Makes no Call and records nothing for a null argument, so the failure being asked about is not
// overwritten. Before the first failure the code is 0.
unsigned char Wifi_GetErrorCode(ReaderHandle handle, uint32_t* code) {
    if (code == nullptr) {
        return 0;
    }
    auto s = state(handle);
    std::lock_guard lock(s->errorMutex);
    *code = s->error.code;
    return 1;
}

unsigned char Wifi_GetErrorMessage(ReaderHandle handle, char* buf, int size) {
    if (buf == nullptr || size < 1) {
        return 0;
    }
    auto s = state(handle);
    // Copies the record and unlocks before message runs, because message calls into the reader
    // library and a fail on another thread need not wait for that.
    std::unique_lock lock(s->errorMutex);
    const LastError error = s->error;
    lock.unlock();
    const std::string text = error.message(handle);
    // One byte is kept for the terminator, so size 1 yields an empty string. With size 6 and a
    // Chinese text, n starts at 5, inside the second three-byte character, and the loop moves it
    // back to 3, leaving one whole character. A shortened text still returns 1.
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    // Whole UTF-8 characters only.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
        --n;
    }
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return 1;
}

}  // extern "C"
