// Shared by the tag-dialog tests: an emulated reader reached through the real library on an
// ephemeral loopback port, a library wrapper that records the tag calls it forwards, and small
// helpers to read the operation log.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "core/FakeClock.h"
#include "core/FakePrompts.h"
#include "foundation/OperationLog.h"
#include "foundation/Texts.h"
#include "foundation/WindowMessenger.h"
#include "sim/Emulator.h"

namespace tagops_test {

using Bytes = std::vector<uint8_t>;

inline Bytes bytes(const uint8_t* p, size_t n) {
    return p ? Bytes(p, p + n) : Bytes{};
}

// One tag call as the dialog made it. Fields a call does not have stay -1 / empty.
struct TagCall {
    explicit TagCall(std::string n, int f = -1, int id = -1, Bytes t = {}, Bytes p = {})
        : name(std::move(n)), fixed(f), idType(id), tagId(std::move(t)), pwd(std::move(p)) {}

    std::string name;
    int fixed = -1;
    int idType = -1;
    Bytes tagId;
    Bytes pwd;
    Bytes second;  // new password, new EID or the short tag id
    int op = -1;   // lock op, EAS set mode, search signal
    int flags = -1;
    int block = -1;
    int32_t start = -1;
    int32_t len = -1;
    int32_t timeout = -1;
    Bytes data;
};

// The real library with the tag calls recorded on their way through. A test may replace the
// outcome of one kind of call (where the emulator cannot produce it) with `override`.
class RecordingLibrary : public RfidApiLibrary {
public:
    RecordingLibrary() { ReaderLibrary::setInstance(this); }
    ~RecordingLibrary() override { ReaderLibrary::setInstance(nullptr); }

    std::vector<TagCall> calls;
    // Runs inside every recorded call, before it is forwarded (e.g. to move a fake clock).
    std::function<void()> duringCall;
    // When set and it returns a value for a read, that value is returned instead of forwarding.
    std::function<std::optional<uint8_t>(u8* out, int32_t* len)> readOverride;
    std::function<std::optional<uint8_t>(u8* outIdType, u8* outTagId8, u8* outFlags)> queryOverride;

    uint8_t yWriteEIDCode(ReaderHandle h, u8 fixed, const u8* tagId8, const u8* pwd4,
                          const u8* newEid8) override {
        TagCall c{"WriteEIDCode", fixed};
        c.tagId = bytes(tagId8, 8);
        c.pwd = bytes(pwd4, 4);
        c.second = bytes(newEid8, 8);
        record(c);
        return RfidApiLibrary::yWriteEIDCode(h, fixed, tagId8, pwd4, newEid8);
    }
    uint8_t yAccessPWDSet(ReaderHandle h, u8 fixed, u8 idType, const u8* tagId8, const u8* oldPwd4,
                          const u8* newPwd4) override {
        record(pwdCall("AccessPWDSet", fixed, idType, tagId8, oldPwd4, newPwd4));
        return RfidApiLibrary::yAccessPWDSet(h, fixed, idType, tagId8, oldPwd4, newPwd4);
    }
    uint8_t yCFGPWDSet(ReaderHandle h, u8 fixed, u8 idType, const u8* tagId8, const u8* oldPwd4,
                       const u8* newPwd4) override {
        record(pwdCall("CFGPWDSet", fixed, idType, tagId8, oldPwd4, newPwd4));
        return RfidApiLibrary::yCFGPWDSet(h, fixed, idType, tagId8, oldPwd4, newPwd4);
    }
    uint8_t yTagOp(ReaderHandle h, u8 fixed, u8 idType, const u8* tagId8, const u8* pwd4, u8 op,
                   int32_t start, int32_t len) override {
        TagCall c{"TagOp", fixed, idType, bytes(tagId8, 8), bytes(pwd4, 4)};
        c.op = op;
        c.start = start;
        c.len = len;
        record(c);
        return RfidApiLibrary::yTagOp(h, fixed, idType, tagId8, pwd4, op, start, len);
    }
    uint8_t yReadUserData(ReaderHandle h, u8 fixed, u8 idType, const u8* tagId8, const u8* pwd4,
                          u8 block, int32_t start, u8* out, int32_t* len,
                          int32_t timeoutMs) override {
        TagCall c{"ReadUserData", fixed, idType, bytes(tagId8, 8), bytes(pwd4, 4)};
        c.block = block;
        c.start = start;
        c.len = *len;
        c.timeout = timeoutMs;
        record(c);
        if (readOverride) {
            if (const auto result = readOverride(out, len)) {
                return *result;
            }
        }
        return RfidApiLibrary::yReadUserData(h, fixed, idType, tagId8, pwd4, block, start, out, len,
                                             timeoutMs);
    }
    uint8_t yWriteUserData(ReaderHandle h, u8 fixed, u8 idType, const u8* tagId8, const u8* pwd4,
                           u8 block, int32_t start, const u8* data, int32_t len,
                           int32_t timeoutMs) override {
        TagCall c{"WriteUserData", fixed, idType, bytes(tagId8, 8), bytes(pwd4, 4)};
        c.block = block;
        c.start = start;
        c.len = len;
        c.timeout = timeoutMs;
        c.data = bytes(data, static_cast<size_t>(len));
        record(c);
        return RfidApiLibrary::yWriteUserData(h, fixed, idType, tagId8, pwd4, block, start, data,
                                              len, timeoutMs);
    }
    uint8_t yEASRegQuery(ReaderHandle h, u8 fixed, u8 idType, const u8* tagId8, const u8* pwd4,
                         u8* outIdType, u8* outTagId8, u8* outFlags) override {
        TagCall c{"EASRegQuery", fixed, idType, bytes(tagId8, 8), bytes(pwd4, 4)};
        // The dialog hands over zeroed out-values.
        c.data = {*outIdType, *outFlags};
        c.second = bytes(outTagId8, 8);
        record(c);
        if (queryOverride) {
            if (const auto result = queryOverride(outIdType, outTagId8, outFlags)) {
                return *result;
            }
        }
        return RfidApiLibrary::yEASRegQuery(h, fixed, idType, tagId8, pwd4, outIdType, outTagId8,
                                            outFlags);
    }
    uint8_t yEASRegSet(ReaderHandle h, u8 fixed, u8 idType, const u8* tagId8, const u8* pwd4,
                       u8 mode, u8 flags) override {
        TagCall c{"EASRegSet", fixed, idType, bytes(tagId8, 8), bytes(pwd4, 4)};
        c.op = mode;
        c.flags = flags;
        record(c);
        return RfidApiLibrary::yEASRegSet(h, fixed, idType, tagId8, pwd4, mode, flags);
    }
    uint8_t yEASMonitorEnable(ReaderHandle h, u8 fixed, u8 idType, u8 flags) override {
        TagCall c{"EASMonitorEnable", fixed, idType};
        c.flags = flags;
        record(c);
        return RfidApiLibrary::yEASMonitorEnable(h, fixed, idType, flags);
    }
    uint8_t yTagSelect(ReaderHandle h, u8 signal, u8 fixed1, const u8* shortId4, u8 len) override {
        TagCall c{"TagSelect", fixed1};
        c.op = signal;
        c.second = bytes(shortId4, len);
        c.len = len;
        record(c);
        return RfidApiLibrary::yTagSelect(h, signal, fixed1, shortId4, len);
    }
    uint8_t powerOff(ReaderHandle h) override {
        record(TagCall{"PowerOff"});
        return RfidApiLibrary::powerOff(h);
    }

private:
    static TagCall pwdCall(const char* name, u8 fixed, u8 idType, const u8* tagId8,
                           const u8* oldPwd4, const u8* newPwd4) {
        TagCall c{name, fixed, idType, bytes(tagId8, 8), bytes(oldPwd4, 4)};
        c.second = bytes(newPwd4, 4);
        return c;
    }
    void record(const TagCall& c) {
        calls.push_back(c);
        if (duringCall) {
            duringCall();
        }
    }
};

// An emulated reader on an ephemeral loopback TCP port, connected through the real library, its
// handle in ReaderConnection for the lifetime of the object.
class EmulatorLink {
public:
    explicit EmulatorLink(int tags = 4) {
        orvel::sim::EmulatorOptions options;
        options.tcpPort = 0;
        options.udpPort = -1;
        options.tags = tags;
        options.seed = 7;
        m_emulator = std::make_unique<orvel::sim::Emulator>(options);
        std::string error;
        m_started = m_emulator->start(&error);
        if (!m_started) {
            qWarning("emulator did not start: %s", error.c_str());
            return;
        }
        ReaderHandle handle = VELT_INVALID_HANDLE;
        if (VELT_TCPInit(&handle, "127.0.0.1", m_emulator->tcpPort()) && VELT_Open(handle)) {
            m_handle = handle;
            ReaderConnection::instance().setHandle(handle);
        }
    }
    ~EmulatorLink() {
        ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
        if (m_handle != VELT_INVALID_HANDLE) {
            VELT_Close(m_handle);
        }
        m_emulator->stop();
    }
    EmulatorLink(const EmulatorLink&) = delete;
    EmulatorLink& operator=(const EmulatorLink&) = delete;

    bool connected() const { return m_started && m_handle != VELT_INVALID_HANDLE; }
    ReaderHandle handle() const { return m_handle; }
    orvel::sim::Emulator& emulator() { return *m_emulator; }
    uint32_t firstBid() const { return m_emulator->tagNumbers().at(0); }
    orvel::sim::TagSnapshot tag(uint32_t bid) const { return *m_emulator->tag(bid); }

private:
    std::unique_ptr<orvel::sim::Emulator> m_emulator;
    bool m_started = false;
    ReaderHandle m_handle = VELT_INVALID_HANDLE;
};

// The last line of the operation log (empty when there is none).
inline QString lastLine() {
    const OperationLog& log = OperationLog::instance();
    return log.isEmpty() ? QString() : log.row(log.rowCount() - 1).text;
}
// True when the last line carries the alert colour (a failure line).
inline bool lastLineIsFailure() {
    const OperationLog& log = OperationLog::instance();
    return !log.isEmpty() &&
           log.rowColour(log.rowCount() - 1) == static_cast<int64_t>(OperationLog::kAlertColour);
}
// The failure line the log makes of text for a library error code and its simplified-Chinese text.
inline QString failureLine(int textId, int code, const char* libraryText) {
    return QString::asprintf("%s,[错误代码0x%02x,%s]", Text(textId).toUtf8().constData(), code,
                             libraryText);
}

inline Bytes tagIdOf(uint32_t n) {
    return {0,
            0,
            0,
            0,
            static_cast<uint8_t>(n >> 24),
            static_cast<uint8_t>(n >> 16),
            static_cast<uint8_t>(n >> 8),
            static_cast<uint8_t>(n)};
}
inline const Bytes kDefaultPwd = {0x7E, 0x3A, 0x5C, 0x91};

template <typename T>
T* child(QObject* root, const char* name) {
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    if (!w) {
        qFatal("no child %s", name);
    }
    return w;
}

inline void click(QObject* root, const char* buttonName) {
    QTest::mouseClick(child<QAbstractButton>(root, buttonName), Qt::LeftButton);
}

// Brings the window thread and the log into a known state once per test program.
inline void initTestProgram() {
    WindowMessenger::init();
}

}  // namespace tagops_test

Q_DECLARE_METATYPE(tagops_test::Bytes)
