// The VELT_* functions: each one checks its handle and arguments, makes one request, and checks
// the reply against the caller's buffers.
#include <atomic>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "protocol/Frame.h"
#include "rfidapi/ErrorText.h"
#include "rfidapi/Session.h"
#include "rfidapi/rfidapi.h"

using orvel::protocol::Command;
using orvel::protocol::Status;
using orvel::protocol::Writer;
using namespace orvel::rfidapi;

namespace {

// The size of this text is checked at compile time in VELT_Copyright, so a longer text can stop
// the build there.
constexpr char kVersionText[] = "librfidapi 2.0.0.0 (reader access library, wire protocol 1)";
// Upper limit in bytes for one user data read or write; both calls test it before they build a
// request.
constexpr int kMaxUserData = 1020;
// Longest wait a caller can ask for; larger values are cut down to it, not refused.
constexpr int kMaxTimeoutMs = 60000;

struct Registry {
    std::mutex mutex;
    std::map<ReaderHandle, std::shared_ptr<Session>> sessions;
    ReaderHandle next = 1;
    // Counts the handles added and closed, so that a thread's remembered handle (see
    // reportSession) is known to be current without the lock.
    std::atomic<uint64_t> generation{0};
    // Library-wide last error: init failures and calls on unknown handles.
    ErrorState error;
    // The language given to each new session, and the one reported for an unknown handle.
    uint8_t language = kSimplifiedChinese;
};

// Never destroyed: a caller may still close handles while the process exits.
Registry& registry() {
    // The static pointer is initialised once, even when several threads make the first call
    // together.
    static Registry* r = new Registry;
    return *r;
}

// Records an error that belongs to no session and returns 0, so callers can return its result
// directly. It locks the registry mutex, which is not recursive, so it must not be called while
// that mutex is held.
unsigned char globalFail(Status code) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.error = {code, 0};
    return 0;
}

// Returns a shared copy of the session pointer, which stays valid after the lock is released. An
// unknown handle gives null and leaves NotOpen as the library's error, so callers need not record
// anything themselves.
std::shared_ptr<Session> find(ReaderHandle handle) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.sessions.find(handle);
    if (it == r.sessions.end()) {
        r.error = {Status::NotOpen, 0};
        return nullptr;
    }
    return it->second;
}

unsigned char addSession(ReaderHandle* handle, std::unique_ptr<Transport> transport) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto session = std::make_shared<Session>(std::move(transport));
    session->setLanguage(r.language);
    while (r.sessions.count(r.next) != 0 || r.next <= 0) {
        r.next = r.next <= 0 ? 1 : r.next + 1;
    }
    const ReaderHandle h = r.next;
    r.next = h == INT32_MAX ? 1 : h + 1;
    r.sessions.emplace(h, std::move(session));
    r.generation.fetch_add(1, std::memory_order_release);
    *handle = h;
    return 1;
}

// The last error of a handle and its language; the library's own for an unknown handle.
std::pair<ErrorState, uint8_t> lastError(ReaderHandle handle) {
    // Error and language are copied under one lock, so VELT_Close cannot remove the session
    // between the lookup and the reads.
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.sessions.find(handle);
    if (it != r.sessions.end()) {
        return {it->second->error(), it->second->language()};
    }
    return {r.error, r.language};
}

// The report call's session. A read loop makes it for every report, millions a second, so each
// thread keeps the last handle it asked for with its session and the registry's generation, and
// takes the registry's lock (and a reference count) again only after a handle was added or
// closed. A closed handle's session is only kept alive until the thread's next report call.
Session* reportSession(ReaderHandle handle) {
    struct Remembered {
        ReaderHandle handle = VELT_INVALID_HANDLE;
        uint64_t generation = 0;
        std::shared_ptr<Session> session;
    };
    thread_local Remembered t_last;
    auto& r = registry();
    const uint64_t now = r.generation.load(std::memory_order_acquire);
    if (t_last.session && t_last.handle == handle && t_last.generation == now) {
        return t_last.session.get();
    }
    t_last.session.reset();
    std::lock_guard lock(r.mutex);
    const auto it = r.sessions.find(handle);
    if (it == r.sessions.end()) {
        r.error = {Status::NotOpen, 0};
        return nullptr;
    }
    t_last = {handle, r.generation.load(std::memory_order_relaxed), it->second};
    return t_last.session.get();
}

// One call on one handle: the request, its reply and the error bookkeeping.
class Exchange {
public:
    explicit Exchange(ReaderHandle handle) : m_keep(find(handle)), m_session(m_keep.get()) {}
    // For the report call: the thread's remembered session (see reportSession).
    struct Remembered {};
    Exchange(ReaderHandle handle, Remembered) : m_session(reportSession(handle)) {}
    bool valid() const { return m_session != nullptr; }
    Session& session() { return *m_session; }

    // Stores the error on the handle's session and returns 0, the failure result of the exported
    // calls, so that a check can end with "return ex.fail(...)".
    unsigned char fail(Status code) {
        m_session->setError(code);
        if (code == Status::NotOpen) {
            // Closed while the call ran: the handle is gone, so the library keeps the error too.
            globalFail(code);
        }
        return 0;
    }

    // Sends one request and keeps its reply in m_reply for expect, copyOut or reply. On false the
    // status is already recorded, so the caller only has to return 0.
    bool run(Command command, const std::vector<uint8_t>& request,
             int timeoutMs = kDefaultTimeoutMs) {
        m_reply.clear();
        const Status status = m_session->transact(command, request, m_reply, timeoutMs);
        if (status != Status::Ok) {
            fail(status);
            return false;
        }
        return true;
    }

    // The whole reply must be exactly size bytes.
    bool expect(size_t size) {
        // A reply that is too long is refused like one that is too short. After a true result the
        // caller may index reply() up to size - 1 without further tests.
        if (m_reply.size() != size) {
            fail(Status::BadReply);
            return false;
        }
        return true;
    }

    // Copies the reply into buf, whose capacity is *len (not negative); *len becomes the
    // reply's size.
    template <class Length>
    unsigned char copyOut(u8* buf, Length* len) {
        // The capacity is tested before anything is written, so on failure buf and *len keep their
        // values. With *len at 8, a reply of 10 bytes gives BufferTooSmall, while one of 6 bytes
        // is copied and sets *len to 6. A size that passes also fits Length, being no larger than
        // *len was.
        if (m_reply.size() > static_cast<size_t>(*len)) {
            return fail(Status::BufferTooSmall);
        }
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!m_reply.empty()) {
            std::memcpy(buf, m_reply.data(), m_reply.size());
        }
        *len = static_cast<Length>(m_reply.size());
        return 1;
    }

    const std::vector<uint8_t>& reply() const { return m_reply; }

private:
    std::shared_ptr<Session> m_keep;
    Session* m_session;
    std::vector<uint8_t> m_reply;
};

std::vector<uint8_t> bytes(std::initializer_list<uint8_t> list) {
    return std::vector<uint8_t>(list);
}

// The request of every addressed tag call starts alike.
std::vector<uint8_t> tagHeader(u8 fixed, u8 idType, const u8* tagId8, const u8* pwd4) {
    // Builds 14 bytes: fixed, idType, 8 of tag ID and 4 of password. It reads through both
    // pointers unchecked, so each caller tests them for null first.
    std::vector<uint8_t> out;
    Writer(out).u8(fixed).u8(idType).bytes({tagId8, 8}).bytes({pwd4, 4});
    return out;
}

// Carries the commands where only success or failure matters; bytes in the reply are ignored.
unsigned char simple(ReaderHandle handle, Command command, std::vector<uint8_t> request) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    return ex.run(command, request) ? 1 : 0;
}

// A query whose reply is copied into the caller's buffer.
unsigned char query(ReaderHandle handle, Command command, const std::vector<uint8_t>& request,
                    u8* buf, u8* len) {
    // The handle is checked before the pointers, so an unknown handle gives NotOpen whatever the
    // arguments are, and a bad pointer is recorded on the handle's own session. On entry *len is
    // the capacity of buf, on success the number of bytes copied.
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    if (buf == nullptr || len == nullptr) {
        return ex.fail(Status::BadParameter);
    }
    if (!ex.run(command, request)) {
        return 0;
    }
    return ex.copyOut(buf, len);
}

// A query whose reply is exactly one byte for each of outs, in order.
unsigned char fixedQuery(ReaderHandle handle, Command command, const std::vector<uint8_t>& request,
                         std::initializer_list<u8*> outs) {
    // Either all outputs are written or none. With three outputs, a reply of two or four bytes
    // ends in BadReply and leaves the caller's variables as they were.
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    // Tested before the request goes out, so a bad call never reaches the reader.
    for (u8* out : outs) {
        if (out == nullptr) {
            return ex.fail(Status::BadParameter);
        }
    }
    if (!ex.run(command, request) || !ex.expect(outs.size())) {
        return 0;
    }
    // The index follows the order of outs, so the order in which a caller lists its pointers must
    // match the byte order of the reply.
    size_t i = 0;
    for (u8* out : outs) {
        *out = ex.reply()[i++];
    }
    return 1;
}

// A request of fixed leading bytes and the caller's data block.
unsigned char send(ReaderHandle handle, Command command, std::vector<uint8_t> head, const u8* data,
                   u8 len) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    // A null pointer is accepted when len is 0; the request is then just the head.
    if (data == nullptr && len > 0) {
        return ex.fail(Status::BadParameter);
    }
    // head is the function's own copy, so the data can be appended to it: an item byte followed by
    // two data bytes makes a request of three bytes.
    Writer(head).bytes({data, len});
    return ex.run(command, head) ? 1 : 0;
}

// Shared by TCP and UDP, which differ only in the makeTransport function passed in. Failures go to
// the library's error, as there is no session yet to hold them. The caller's handle is set to the
// invalid value before the other checks, so a failed call does not leave an old handle in it.
unsigned char networkInit(ReaderHandle* handle, const char* host, int port,
                          std::unique_ptr<Transport> (*makeTransport)(const std::string&, int)) {
    if (handle == nullptr) {
        return globalFail(Status::BadParameter);
    }
    *handle = VELT_INVALID_HANDLE;
    if (host == nullptr || port < 1 || port > 65535) {
        return globalFail(Status::BadParameter);
    }
    // A host that fails here is reported as ConnectFailed, which tells it apart from a null host
    // or a port out of range.
    if (!resolvableHost(host)) {
        return globalFail(Status::ConnectFailed);
    }
    return addSession(handle, makeTransport(host, port));
}

// Zero and negative values select the default and large ones are capped: 0 or -5 gives
// kDefaultTimeoutMs, 1500 stays 1500 and 90000 becomes 60000.
int effectiveTimeout(int32_t timeoutMs) {
    if (timeoutMs <= 0) {
        return kDefaultTimeoutMs;
    }
    return timeoutMs > kMaxTimeoutMs ? kMaxTimeoutMs : timeoutMs;
}

// A count the session keeps, into *count (0 for a handle not open).
template <class Read>
unsigned char sessionCount(ReaderHandle handle, uint64_t* count, Read read) {
    Exchange ex(handle);
    if (count == nullptr) {
        return 0;
    }
    if (!ex.valid()) {
        *count = 0;
        return 0;
    }
    *count = read(ex.session());
    return 1;
}

}  // namespace

extern "C" {

/* ---- connection ------------------------------------------------------------------------------ */

unsigned char VELT_TCPInit(ReaderHandle* handle, const char* host, int port) {
    return networkInit(handle, host, port, makeTcpTransport);
}

unsigned char VELT_UDPInit(ReaderHandle* handle, const char* host, int port) {
    return networkInit(handle, host, port, makeUdpTransport);
}

unsigned char VELT_COMInit(ReaderHandle* handle, u8 busAddr, const char* portName, int baud) {
    if (handle == nullptr) {
        return globalFail(Status::BadParameter);
    }
    *handle = VELT_INVALID_HANDLE;
    // The null test has to come first, because the next one reads the first character of the name.
    if (portName == nullptr || *portName == '\0' || !supportedBaud(baud)) {
        return globalFail(Status::BadParameter);
    }
    return addSession(handle, makeSerialTransport(serialDevicePath(portName), baud, busAddr));
}

unsigned char VELT_Open(ReaderHandle handle) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    // Opening goes to the session directly instead of through run, so the status has to be passed
    // to fail here.
    const Status status = ex.session().open();
    return status == Status::Ok ? 1 : ex.fail(status);
}

unsigned char VELT_Close(ReaderHandle handle) {
    std::shared_ptr<Session> session;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        const auto it = r.sessions.find(handle);
        if (it == r.sessions.end()) {
            r.error = {Status::NotOpen, 0};
            return 0;
        }
        session = std::move(it->second);
        r.sessions.erase(it);
        r.generation.fetch_add(1, std::memory_order_release);
    }
    session->shutdown();
    // Reports nobody took go with the handle: the library's last error says how many, so a
    // caller can tell a clean close (0) from one that lost reports (Overflow with the count).
    const uint64_t dropped = session->discardReports();
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.error = {dropped > 0 ? Status::Overflow : Status::Ok, dropped};
    return 1;
}

unsigned char VELT_PowerOff(ReaderHandle handle) {
    return simple(handle, Command::PowerOff, {});
}

unsigned char VELT_HeartSend(ReaderHandle handle) {
    return simple(handle, Command::Heartbeat, {});
}

unsigned char VELT_GetDamagedFrames(ReaderHandle handle, uint64_t* count) {
    return sessionCount(handle, count, [](Session& s) { return s.damagedFrames(); });
}

unsigned char VELT_GetReportQueuePeak(ReaderHandle handle, uint64_t* count) {
    return sessionCount(handle, count, [](Session& s) { return s.takeReportQueuePeak(); });
}

/* ---- errors, language, version --------------------------------------------------------------- */

unsigned char VELT_GetErrorMessage(ReaderHandle handle, char* buf, int size) {
    // Bad arguments return 0 without recording an error, so the error the caller is asking about
    // is not overwritten.
    if (buf == nullptr || size <= 0) {
        return 0;
    }
    const auto [error, language] = lastError(handle);
    const std::string text = errorText(error.code, error.detail, language);
    size_t n = text.size();
    // One byte is kept for the terminator, so a size of 1 yields an empty string.
    if (n > static_cast<size_t>(size) - 1) {
        n = static_cast<size_t>(size) - 1;
        // Never cut a UTF-8 character in two.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
            // Steps back to the start of the character that does not fit. With size 6 and two
            // characters of three bytes each, n starts at 5, passes the continuation bytes at 5
            // and 4 and stops at 3, so only the first character is copied.
            --n;
        }
    }
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return 1;
}

// For an unknown or closed handle this gives the library's own error, which is how the result of a
// failed init or of VELT_Close can be read.
unsigned char VELT_GetErrorCode(ReaderHandle handle, uint32_t* code) {
    if (code == nullptr) {
        return 0;
    }
    *code = static_cast<uint32_t>(lastError(handle).first.code);
    return 1;
}

unsigned char VELT_SetLangId(ReaderHandle handle, u8 code) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    if (code > kEnglish) {
        return ex.fail(Status::BadParameter);
    }
    // The choice applies to this handle and to sessions created later; other handles already
    // registered keep their language. On an unknown handle neither is changed.
    ex.session().setLanguage(code);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.language = code;
    return 1;
}

// An unknown handle still succeeds and gives the library's language.
unsigned char VELT_GetLangId(ReaderHandle handle, u8* code) {
    if (code == nullptr) {
        return 0;
    }
    *code = lastError(handle).second;
    return 1;
}

// The handle is ignored, so the text can be fetched before any reader is set up.
unsigned char VELT_Copyright(ReaderHandle* /*handle*/, char* buf) {
    if (buf == nullptr) {
        return globalFail(Status::BadParameter);
    }
    // sizeof counts the terminator too, so the whole copy made by strcpy is covered. The call has
    // no size parameter, which makes this the only check on the length.
    static_assert(sizeof(kVersionText) <= 260);  // the documented size of the caller's buffer
    std::strcpy(buf, kVersionText);
    return 1;
}

/* ---- reader system --------------------------------------------------------------------------- */

unsigned char VELT_SysInfQuery(ReaderHandle handle, u8 item, u8* buf, u8* len) {
    return query(handle, Command::SysInfQuery, {item}, buf, len);
}

unsigned char VELT_SysInfSet(ReaderHandle handle, u8 item, const u8* data, u8 len) {
    return send(handle, Command::SysInfSet, {item}, data, len);
}

unsigned char VELT_Reboot(ReaderHandle handle, u8 mode) {
    return simple(handle, Command::Reboot, bytes({mode}));
}

// The direction of buf depends on op: with 1 its bytes are sent, with 2 it receives the reply, and
// with other values it is not used and may be null. bufLen is required every time, as the number
// of bytes available for op 1 and as the capacity for op 2.
unsigned char VELT_ParmOp(ReaderHandle handle, u8 op, u8 start, u8 len, u8* buf, u8* bufLen) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    if (bufLen == nullptr || (buf == nullptr && (op == 1 || op == 2))) {
        return ex.fail(Status::BadParameter);
    }
    std::vector<uint8_t> request{op, start, len};
    if (op == 1) {
        // Keeps the copy inside the caller's buffer: a len of 4 with *bufLen at 3 is refused
        // before anything is sent.
        if (len > *bufLen) {
            return ex.fail(Status::BadParameter);
        }
        Writer(request).bytes({buf, len});
    }
    if (!ex.run(Command::ParmOp, request)) {
        return 0;
    }
    // Only op 2 returns data, so for the others the length is set to 0 to show that buf holds no
    // reply.
    if (op != 2) {
        *bufLen = 0;
        return 1;
    }
    // The reply must have the length asked for, and copyOut then compares it with the capacity.
    // Asking for 16 bytes with *bufLen at 8 therefore fails with BufferTooSmall, but only after
    // the reader has answered.
    if (ex.reply().size() != len) {
        return ex.fail(Status::BadReply);
    }
    return ex.copyOut(buf, bufLen);
}

unsigned char VELT_YCarrierWaveOp(ReaderHandle handle, u8 on) {
    return simple(handle, Command::CarrierWaveOp, bytes({on}));
}

/* ---- communication --------------------------------------------------------------------------- */

unsigned char VELT_CommunicatParaQuery(ReaderHandle handle, u8 code, u8* buf, u8* len) {
    return query(handle, Command::CommunicatParaQuery, {code}, buf, len);
}

unsigned char VELT_CommunicatParaSet(ReaderHandle handle, u8 code, const u8* data, u8 len) {
    return send(handle, Command::CommunicatParaSet, {code}, data, len);
}

unsigned char VELT_NetParaQuery(ReaderHandle handle, u8 code, u8* buf, u8* len) {
    return query(handle, Command::NetParaQuery, {code}, buf, len);
}

unsigned char VELT_NetParaSet(ReaderHandle handle, u8 code, const u8* data, u8 len) {
    return send(handle, Command::NetParaSet, {code}, data, len);
}

/* ---- RF -------------------------------------------------------------------------------------- */

unsigned char VELT_YRFParaQuery(ReaderHandle handle, u8 code, u8* value) {
    return fixedQuery(handle, Command::RFParaQuery, {code}, {value});
}

unsigned char VELT_YRFParaSet(ReaderHandle handle, u8 code, u8 value) {
    return simple(handle, Command::RFParaSet, bytes({code, value}));
}

unsigned char VELT_YAntennaParmQuery(ReaderHandle handle, u8* gain, u8* power, u8* atten) {
    // The three reply bytes go to gain, power and atten in this order.
    return fixedQuery(handle, Command::AntennaParmQuery, {}, {gain, power, atten});
}

unsigned char VELT_YAntennaParmSet(ReaderHandle handle, const u8* block, u8 len) {
    return send(handle, Command::AntennaParmSet, {}, block, len);
}

/* ---- IO, buzzer ------------------------------------------------------------------------------ */

unsigned char VELT_IOOperate(ReaderHandle handle, u8 port, u8 action) {
    return simple(handle, Command::IOOperate, bytes({port, action}));
}

unsigned char VELT_IOStateQuery(ReaderHandle handle, u8* state) {
    // The caller's buffer must hold two bytes. For a null state both entries are null, which
    // fixedQuery refuses, and no pointer is computed from null.
    return fixedQuery(handle, Command::IOStateQuery, {},
                      {state, state == nullptr ? nullptr : state + 1});
}

unsigned char VELT_YBuzzerQuery(ReaderHandle handle, u8* on) {
    return fixedQuery(handle, Command::BuzzerQuery, {}, {on});
}

unsigned char VELT_YBuzzerSet(ReaderHandle handle, u8 on) {
    return simple(handle, Command::BuzzerSet, bytes({on}));
}

/* ---- reading --------------------------------------------------------------------------------- */

unsigned char VELT_YReadIDCode(ReaderHandle handle, u8 method, u8 idType, uint32_t preRead) {
    std::vector<uint8_t> request;
    // Six bytes: method, idType and the four of preRead.
    Writer(request).u8(method).u8(idType).u32(preRead);
    return simple(handle, Command::ReadIDCode, std::move(request));
}

unsigned char VELT_YMakeTagUpLoadIDCode(ReaderHandle handle, u8 method, u8 idType) {
    return simple(handle, Command::MakeTagUpLoadIDCode, bytes({method, idType}));
}

int VELT_YRevIDMsgDecExpand(ReaderHandle handle, u8* type, uint32_t* tagNo, u8* status, u8* a,
                            u8* b) {
    // Nothing to take is "no report this time" after the usual wait, so a read loop calling
    // again at once does not spin on a handle that is closed or whose link dropped.
    const auto idle = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kReportWaitMs));
        return 0;
    };
    Exchange ex(handle, Exchange::Remembered{});
    if (!ex.valid()) {
        return idle();
    }
    if (type == nullptr || tagNo == nullptr || status == nullptr || a == nullptr || b == nullptr) {
        return ex.fail(Status::BadParameter);
    }
    if (!ex.session().isOpen()) {
        ex.fail(Status::NotOpen);
        return idle();
    }
    TagReportItem item;
    uint64_t lost = 0;
    const int result = ex.session().nextReport(item, kReportWaitMs, lost);
    if (result == 0 && !ex.session().linkUp()) {
        // Reports received before the link dropped were still taken; now it is the link.
        ex.session().setError(Status::LinkError);
    }
    if (result == 2) {
        // Reports were dropped: say so once, as "no report this time" with the count in the error.
        ex.session().setError(Status::Overflow, lost);
        return 2;
    }
    if (result == 1) {
        *type = item.type;
        *tagNo = item.tagNo;
        *status = item.status;
        *a = item.a;
        *b = item.b;
    }
    return result;
}

unsigned char VELT_TagOpParaQuery(ReaderHandle handle, u8 param, u8* buf, u8* len) {
    return query(handle, Command::TagOpParaQuery, {param}, buf, len);
}

unsigned char VELT_TagOpParaSet(ReaderHandle handle, u8 param, const u8* data, u8 len) {
    return send(handle, Command::TagOpParaSet, {param}, data, len);
}

/* ---- clock, stored records ------------------------------------------------------------------- */

unsigned char VELT_ReaderTimeQuery(ReaderHandle handle, u8* buf, u8* len) {
    return query(handle, Command::ReaderTimeQuery, {}, buf, len);
}

unsigned char VELT_SetReaderTime(ReaderHandle handle, const u8* clock, u8 len) {
    return send(handle, Command::SetReaderTime, {}, clock, len);
}

unsigned char VELT_FlashTotalCountQuery(ReaderHandle handle, u8* buf, u8* len) {
    return query(handle, Command::FlashTotalCountQuery, {}, buf, len);
}

unsigned char VELT_FlashDataQuery(ReaderHandle handle, u8 cont, u8* buf, u8* len) {
    return query(handle, Command::FlashDataQuery, {cont}, buf, len);
}

unsigned char VELT_ClearFlash(ReaderHandle handle) {
    return simple(handle, Command::ClearFlash, {});
}

/* ---- tag security ---------------------------------------------------------------------------- */

unsigned char VELT_YWriteEIDCode(ReaderHandle handle, u8 fixed, const u8* tagId8, const u8* pwd4,
                                 const u8* newEid8) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    if (tagId8 == nullptr || pwd4 == nullptr || newEid8 == nullptr) {
        return ex.fail(Status::BadParameter);
    }
    std::vector<uint8_t> request;
    // Built by hand because this request has no idType byte, so tagHeader does not fit: 1 + 8 + 4
    // + 8 makes 21 bytes.
    Writer(request).u8(fixed).bytes({tagId8, 8}).bytes({pwd4, 4}).bytes({newEid8, 8});
    return ex.run(Command::WriteEIDCode, request) ? 1 : 0;
}

// Common body of the two password calls, which differ only in the command.
static unsigned char passwordSet(Command command, ReaderHandle handle, u8 fixed, u8 idType,
                                 const u8* tagId8, const u8* oldPwd4, const u8* newPwd4) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    if (tagId8 == nullptr || oldPwd4 == nullptr || newPwd4 == nullptr) {
        return ex.fail(Status::BadParameter);
    }
    // The old password takes the password place in the header and the new one follows, 18 bytes in
    // total.
    std::vector<uint8_t> request = tagHeader(fixed, idType, tagId8, oldPwd4);
    Writer(request).bytes({newPwd4, 4});
    return ex.run(command, request) ? 1 : 0;
}

unsigned char VELT_YAccessPWDSet(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                                 const u8* oldPwd4, const u8* newPwd4) {
    return passwordSet(Command::AccessPWDSet, handle, fixed, idType, tagId8, oldPwd4, newPwd4);
}

unsigned char VELT_YCFGPWDSet(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                              const u8* oldPwd4, const u8* newPwd4) {
    return passwordSet(Command::CFGPWDSet, handle, fixed, idType, tagId8, oldPwd4, newPwd4);
}

unsigned char VELT_YTagOp(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                          const u8* pwd4, u8 op, int32_t start, int32_t len) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    if (tagId8 == nullptr || pwd4 == nullptr) {
        return ex.fail(Status::BadParameter);
    }
    std::vector<uint8_t> request = tagHeader(fixed, idType, tagId8, pwd4);
    // op, start and len are sent as given; if the command fails, run records the status.
    Writer(request).u8(op).i32(start).i32(len);
    return ex.run(Command::TagOp, request) ? 1 : 0;
}

/* ---- tag user data --------------------------------------------------------------------------- */

unsigned char VELT_YReadUserData(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                                 const u8* pwd4, u8 block, int32_t start, u8* out, int32_t* len,
                                 int32_t timeoutMs) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    // *len is both the number of bytes asked for and the capacity of out, from 0 to 1020. The null
    // test stands before the reads of *len, so a null len is refused without being followed.
    if (tagId8 == nullptr || pwd4 == nullptr || out == nullptr || len == nullptr || *len < 0 ||
        *len > kMaxUserData) {
        return ex.fail(Status::BadParameter);
    }
    std::vector<uint8_t> request = tagHeader(fixed, idType, tagId8, pwd4);
    Writer(request).u8(block).i32(start).i32(*len);
    if (!ex.run(Command::ReadUserData, request, effectiveTimeout(timeoutMs))) {
        return 0;
    }
    // A reply shorter than asked is accepted: asking for 64 bytes and getting 60 returns 1 with
    // *len at 60. A longer one fails with BufferTooSmall.
    return ex.copyOut(out, len);
}

unsigned char VELT_YWriteUserData(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                                  const u8* pwd4, u8 block, int32_t start, const u8* data,
                                  int32_t len, int32_t timeoutMs) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    // A negative len has to be stopped here, since the cast to size_t below would turn -1 into a
    // huge length. Null data is allowed only for an empty write.
    if (tagId8 == nullptr || pwd4 == nullptr || len < 0 || len > kMaxUserData ||
        (data == nullptr && len > 0)) {
        return ex.fail(Status::BadParameter);
    }
    std::vector<uint8_t> request = tagHeader(fixed, idType, tagId8, pwd4);
    Writer(request).u8(block).i32(start).bytes({data, static_cast<size_t>(len)});
    return ex.run(Command::WriteUserData, request, effectiveTimeout(timeoutMs)) ? 1 : 0;
}

/* ---- EAS, search ----------------------------------------------------------------------------- */

unsigned char VELT_YEASRegQuery(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                                const u8* pwd4, u8* outIdType, u8* outTagId8, u8* outFlags) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    if (tagId8 == nullptr || pwd4 == nullptr || outIdType == nullptr || outTagId8 == nullptr ||
        outFlags == nullptr) {
        return ex.fail(Status::BadParameter);
    }
    // The reply is ten bytes: the ID type at 0, the tag ID at 1 to 8 and the flags at 9. The size
    // is checked before any output is written, so a failure leaves all three untouched.
    if (!ex.run(Command::EASRegQuery, tagHeader(fixed, idType, tagId8, pwd4)) || !ex.expect(10)) {
        return 0;
    }
    *outIdType = ex.reply()[0];
    std::memcpy(outTagId8, ex.reply().data() + 1, 8);
    *outFlags = ex.reply()[9];
    return 1;
}

unsigned char VELT_YEASRegSet(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                              const u8* pwd4, u8 mode, u8 flags) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    if (tagId8 == nullptr || pwd4 == nullptr) {
        return ex.fail(Status::BadParameter);
    }
    std::vector<uint8_t> request = tagHeader(fixed, idType, tagId8, pwd4);
    Writer(request).u8(mode).u8(flags);
    return ex.run(Command::EASRegSet, request) ? 1 : 0;
}

unsigned char VELT_YEASMonitorEnable(ReaderHandle handle, u8 fixed, u8 idType, u8 flags) {
    return simple(handle, Command::EASMonitorEnable, bytes({fixed, idType, flags}));
}

unsigned char VELT_YTagSelect(ReaderHandle handle, u8 signal, u8 fixed1, const u8* shortId4,
                              u8 len) {
    // len decides how many bytes are read from shortId4, so the buffer must hold at least that
    // many.
    return send(handle, Command::TagSelect, {signal, fixed1}, shortId4, len);
}

/* ---- raw frames, pass-through ---------------------------------------------------------------- */

unsigned char VELT_RawSendData(ReaderHandle handle, const u8* data, u8 len) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    if (data == nullptr || len == 0) {
        return ex.fail(Status::BadParameter);
    }
    // The bytes go to sendRaw as they are, without a command code, and no reply is handed back to
    // the caller.
    const Status status = ex.session().sendRaw({data, len});
    return status == Status::Ok ? 1 : ex.fail(status);
}

unsigned char VELT_EnterTrans(ReaderHandle handle, u8 mode) {
    return simple(handle, Command::EnterTrans, bytes({mode}));
}

unsigned char VELT_TransSend(ReaderHandle handle, const u8* data, int32_t len) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    // The lower bound is tested before the cast, so a negative len cannot pass as a large unsigned
    // number.
    if (data == nullptr || len < 1 || static_cast<size_t>(len) > orvel::protocol::kMaxPayload) {
        return ex.fail(Status::BadParameter);
    }
    return ex.run(Command::TransData, std::vector<uint8_t>(data, data + len)) ? 1 : 0;
}

// Takes pass-through bytes already held by the session or arriving within the wait. *len is the
// capacity on entry and the count on return. Failures after the handle check set it to 0, so a
// caller cannot mistake the capacity for received data; an unknown handle leaves it unchanged.
unsigned char VELT_TransReceive(ReaderHandle handle, u8* buf, int32_t* len, int32_t timeoutMs) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    if (buf == nullptr || len == nullptr || *len < 1 ||
        static_cast<size_t>(*len) > kPassThroughCapacity || timeoutMs < 0) {
        if (len != nullptr) {
            *len = 0;
        }
        return ex.fail(Status::BadParameter);
    }
    Session& session = ex.session();
    if (!session.isOpen()) {
        *len = 0;
        return ex.fail(Status::NotOpen);
    }
    // Only the upper limit is applied here. Unlike in effectiveTimeout, 0 stays 0 and does not
    // select the default, and negative values were refused above.
    const int wait = timeoutMs > kMaxTimeoutMs ? kMaxTimeoutMs : timeoutMs;
    const size_t got = session.passThrough().take({buf, static_cast<size_t>(*len)}, wait);
    *len = static_cast<int32_t>(got);
    if (got == 0) {
        // The session may have been closed during the wait, so the state is read again to tell an
        // ordinary timeout from a closed handle.
        return ex.fail(session.isOpen() ? Status::Timeout : Status::NotOpen);
    }
    return 1;
}

unsigned char VELT_TransDropped(ReaderHandle handle, uint64_t* count) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    if (count == nullptr) {
        return ex.fail(Status::BadParameter);
    }
    *count = ex.session().passThrough().dropped();
    return 1;
}

unsigned char VELT_GetLineRate(ReaderHandle handle, int32_t* baud) {
    Exchange ex(handle);
    if (!ex.valid()) {
        return 0;
    }
    if (baud == nullptr) {
        return ex.fail(Status::BadParameter);
    }
    *baud = ex.session().lineRate();
    return 1;
}

}  // extern "C"
