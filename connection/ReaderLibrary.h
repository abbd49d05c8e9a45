// The application's one way to the reader library: a small C++ seam over the VELT_* C ABI, so
// that a test can put a fake in where the emulator cannot produce a fault. Method names are the
// library's function names without the prefix.
#pragma once

#include <cstdint>

#include "rfidapi/rfidapi.h"

// Instance methods apart from the destructor are pure virtual, so a method added here must also be
// overridden in RfidApiLibrary and in a test's fake before either can be created. Callers such as
// openReader and closeReader take a zero uint8_t result as a refusal, and a fake must follow that.
// An object given to setInstance is kept as a bare pointer and is not owned: it has to outlive its
// use, and is not deleted when replaced.
class ReaderLibrary {
public:
    // Lets a fake be deleted through a base pointer; the real library object is deliberately never
    // deleted.
    virtual ~ReaderLibrary() = default;

    // The init calls take the handle by address because they produce it, while open and most later
    // calls take it by value. openReader passes a pointer into a local byte array as host, valid
    // only until the call returns.
    virtual uint8_t tcpInit(ReaderHandle* handle, const char* host, int port) = 0;
    // Has the same parameters as tcpInit, so mixing up the two compiles without complaint;
    // openReader picks by port index.
    virtual uint8_t udpInit(ReaderHandle* handle, const char* host, int port) = 0;
    // Here the bus address comes before the port name, and the last number is the baud rate, not a
    // network port.
    virtual uint8_t comInit(ReaderHandle* handle, u8 busAddr, const char* portName, int baud) = 0;
    // Needs a handle from a successful init. After a refusal the handle still exists and has to be
    // closed.
    virtual uint8_t open(ReaderHandle handle) = 0;
    // After success the handle can no longer be asked for its error; closeReader asks with
    // VELT_INVALID_HANDLE instead. After a refusal ConnectionSession::close keeps the handle.
    virtual uint8_t close(ReaderHandle handle) = 0;
    // openReader calls this between open and the model query and goes on whatever it returns.
    virtual uint8_t powerOff(ReaderHandle handle) = 0;
    virtual uint8_t heartSend(ReaderHandle handle) = 0;
    // The count is 64 bits wide, unlike the 32-bit error code, so the two need different
    // variables.
    virtual uint8_t getDamagedFrames(ReaderHandle handle, uint64_t* count) = 0;
    // size is the room in buf. Ask right after the failed call and on the same thread, before
    // another library call can replace the last error.
    virtual uint8_t getErrorMessage(ReaderHandle handle, char* buf, int size) = 0;
    // The code comes back through the pointer, and the return value only tells whether the query
    // worked. closeReader presets its variable to 0 so that an untouched one reads as no error.
    virtual uint8_t getErrorCode(ReaderHandle handle, uint32_t* code) = 0;
    // ConnectionSession::setLanguage turns a nonzero result into true.
    virtual uint8_t setLangId(ReaderHandle handle, u8 code) = 0;
    // Takes the handle by address, as the init calls do, and has no size parameter: the caller
    // must supply a buffer large enough for the whole text.
    virtual uint8_t copyright(ReaderHandle* handle, char* buf) = 0;
    // len works both ways in openReader: 255 goes in as the buffer's room, and the returned value
    // is used as the number of bytes filled. It must therefore be set again before a repeated
    // query. Item 1 gives the model text.
    virtual uint8_t sysInfQuery(ReaderHandle handle, u8 item, u8* buf, u8* len) = 0;
    // The length goes by value here, unlike in the query, and its type limits one call to 255
    // bytes.
    virtual uint8_t sysInfSet(ReaderHandle handle, u8 item, const u8* data, u8 len) = 0;
    virtual uint8_t reboot(ReaderHandle handle, u8 mode) = 0;
    // One entry point for different operations, chosen by op, which is why buf is not const. len
    // and bufLen are separate: the first is a plain value, the second a pointer the library can
    // write through.
    virtual uint8_t parmOp(ReaderHandle handle, u8 op, u8 start, u8 len, u8* buf, u8* bufLen) = 0;
    virtual uint8_t yCarrierWaveOp(ReaderHandle handle, u8 on) = 0;
    // Shares its parameter list with netParaQuery, so the compiler can't tell when a code meant
    // for one is sent to the other.
    virtual uint8_t communicatParaQuery(ReaderHandle handle, u8 code, u8* buf, u8* len) = 0;
    virtual uint8_t communicatParaSet(ReaderHandle handle, u8 code, const u8* data, u8 len) = 0;
    virtual uint8_t netParaQuery(ReaderHandle handle, u8 code, u8* buf, u8* len) = 0;
    virtual uint8_t netParaSet(ReaderHandle handle, u8 code, const u8* data, u8 len) = 0;
    // One byte comes back and no length is involved, unlike communicatParaQuery and netParaQuery.
    virtual uint8_t yRFParaQuery(ReaderHandle handle, u8 code, u8* value) = 0;
    virtual uint8_t yRFParaSet(ReaderHandle handle, u8 code, u8 value) = 0;
    // Three outputs of the same type stand side by side; swapping them compiles and silently
    // exchanges the values.
    virtual uint8_t yAntennaParmQuery(ReaderHandle handle, u8* gain, u8* power, u8* atten) = 0;
    // Takes one block with a length, not the three separate values of the query, so a caller can't
    // pass the query's results straight back.
    virtual uint8_t yAntennaParmSet(ReaderHandle handle, const u8* block, u8 len) = 0;
    virtual uint8_t ioOperate(ReaderHandle handle, u8 port, u8 action) = 0;
    // The state comes back as a single byte, so buf-and-length handling isn't needed.
    virtual uint8_t ioStateQuery(ReaderHandle handle, u8* state) = 0;
    virtual uint8_t yBuzzerQuery(ReaderHandle handle, u8* on) = 0;
    virtual uint8_t yBuzzerSet(ReaderHandle handle, u8 on) = 0;
    // preRead is 32 bits wide, while the two selectors before it are single bytes; a larger value
    // put in the wrong place would be cut to its low eight bits.
    virtual uint8_t yReadIDCode(ReaderHandle handle, u8 method, u8 idType, uint32_t preRead) = 0;
    virtual uint8_t yMakeTagUpLoadIDCode(ReaderHandle handle, u8 method, u8 idType) = 0;
    // Returns int, not uint8_t. Keep the result in an int: stored in a byte, 256 would become 0
    // and -1 would become 255.
    virtual int yRevIDMsgDecExpand(ReaderHandle handle, u8* type, uint32_t* tagNo, u8* status,
                                   u8* a, u8* b) = 0;
    virtual uint8_t tagOpParaQuery(ReaderHandle handle, u8 param, u8* buf, u8* len) = 0;
    virtual uint8_t tagOpParaSet(ReaderHandle handle, u8 param, const u8* data, u8 len) = 0;
    // buf and len follow the pattern of the other queries, with the length passed by address.
    virtual uint8_t readerTimeQuery(ReaderHandle handle, u8* buf, u8* len) = 0;
    virtual uint8_t setReaderTime(ReaderHandle handle, const u8* clock, u8 len) = 0;
    virtual uint8_t flashTotalCountQuery(ReaderHandle handle, u8* buf, u8* len) = 0;
    // cont is passed by value, so the caller has to keep track of it between calls.
    virtual uint8_t flashDataQuery(ReaderHandle handle, u8 cont, u8* buf, u8* len) = 0;
    virtual uint8_t clearFlash(ReaderHandle handle) = 0;
    // Has no idType, unlike the password calls below, so their argument lists can't be copied here
    // unchanged. The three byte pointers carry no lengths.
    virtual uint8_t yWriteEIDCode(ReaderHandle handle, u8 fixed, const u8* tagId8, const u8* pwd4,
                                  const u8* newEid8) = 0;
    // The old password comes before the new one. Both are const u8*, so exchanging them compiles.
    virtual uint8_t yAccessPWDSet(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                                  const u8* oldPwd4, const u8* newPwd4) = 0;
    // Identical in signature to yAccessPWDSet; only the method name decides which password is
    // changed.
    virtual uint8_t yCFGPWDSet(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                               const u8* oldPwd4, const u8* newPwd4) = 0;
    // start and len are signed 32-bit values passed by value, so nothing in this signature stops a
    // negative one.
    virtual uint8_t yTagOp(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                           const u8* pwd4, u8 op, int32_t start, int32_t len) = 0;
    // len is a pointer here but a plain value in yWriteUserData. The wait is given per call, in
    // milliseconds, as the last argument.
    virtual uint8_t yReadUserData(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                                  const u8* pwd4, u8 block, int32_t start, u8* out, int32_t* len,
                                  int32_t timeoutMs) = 0;
    // The data pointer is const and its length is 32 bits wide, so this signature isn't bound to
    // 255 bytes as the u8 lengths are.
    virtual uint8_t yWriteUserData(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                                   const u8* pwd4, u8 block, int32_t start, const u8* data,
                                   int32_t len, int32_t timeoutMs) = 0;
    // The inputs come first, then three u8* outputs; outTagId8 has no length parameter, so its
    // buffer's size is up to the caller.
    virtual uint8_t yEASRegQuery(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                                 const u8* pwd4, u8* outIdType, u8* outTagId8, u8* outFlags) = 0;
    // mode stands before flags and both are u8, so their order needs care.
    virtual uint8_t yEASRegSet(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                               const u8* pwd4, u8 mode, u8 flags) = 0;
    // Takes neither a tag id nor a password, unlike yEASRegSet.
    virtual uint8_t yEASMonitorEnable(ReaderHandle handle, u8 fixed, u8 idType, u8 flags) = 0;
    // The id comes with an explicit length, unlike the tagId8 parameters elsewhere.
    virtual uint8_t yTagSelect(ReaderHandle handle, u8 signal, u8 fixed1, const u8* shortId4,
                               u8 len) = 0;
    // The u8 length allows at most 255 bytes per call; longer data has to be split by the caller.
    virtual uint8_t rawSendData(ReaderHandle handle, const u8* data, u8 len) = 0;
    virtual uint8_t enterTrans(ReaderHandle handle, u8 mode) = 0;

    // The library in use: the real one unless a test installed another.
    static ReaderLibrary& instance();
    // Installs lib (nullptr restores the real library). Not thread-safe: call before any reader
    // traffic starts.
    static void setInstance(ReaderLibrary* lib);
};

// Forwards every call to librfidapi.
class RfidApiLibrary : public ReaderLibrary {
public:
    // The forwarders hold no state and make exactly one library call, returning its result
    // unchanged. Nothing runs between a failed call and the caller's question about its error, so
    // keep extra library calls out of them.
    uint8_t tcpInit(ReaderHandle* handle, const char* host, int port) override {
        return VELT_TCPInit(handle, host, port);
    }
    uint8_t udpInit(ReaderHandle* handle, const char* host, int port) override {
        return VELT_UDPInit(handle, host, port);
    }
    uint8_t comInit(ReaderHandle* handle, u8 busAddr, const char* portName, int baud) override {
        return VELT_COMInit(handle, busAddr, portName, baud);
    }
    uint8_t open(ReaderHandle handle) override { return VELT_Open(handle); }
    uint8_t close(ReaderHandle handle) override { return VELT_Close(handle); }
    uint8_t powerOff(ReaderHandle handle) override { return VELT_PowerOff(handle); }
    uint8_t heartSend(ReaderHandle handle) override { return VELT_HeartSend(handle); }
    uint8_t getDamagedFrames(ReaderHandle handle, uint64_t* count) override {
        return VELT_GetDamagedFrames(handle, count);
    }
    uint8_t getErrorMessage(ReaderHandle handle, char* buf, int size) override {
        return VELT_GetErrorMessage(handle, buf, size);
    }
    // Passes VELT_INVALID_HANDLE through like any other handle, which closeReader depends on.
    uint8_t getErrorCode(ReaderHandle handle, uint32_t* code) override {
        return VELT_GetErrorCode(handle, code);
    }
    uint8_t setLangId(ReaderHandle handle, u8 code) override {
        return VELT_SetLangId(handle, code);
    }
    uint8_t copyright(ReaderHandle* handle, char* buf) override {
        return VELT_Copyright(handle, buf);
    }
    // len is handed on as the same pointer, so the library sees the caller's capacity and writes
    // the resulting length directly.
    uint8_t sysInfQuery(ReaderHandle handle, u8 item, u8* buf, u8* len) override {
        return VELT_SysInfQuery(handle, item, buf, len);
    }
    uint8_t sysInfSet(ReaderHandle handle, u8 item, const u8* data, u8 len) override {
        return VELT_SysInfSet(handle, item, data, len);
    }
    uint8_t reboot(ReaderHandle handle, u8 mode) override { return VELT_Reboot(handle, mode); }
    uint8_t parmOp(ReaderHandle handle, u8 op, u8 start, u8 len, u8* buf, u8* bufLen) override {
        return VELT_ParmOp(handle, op, start, len, buf, bufLen);
    }
    uint8_t yCarrierWaveOp(ReaderHandle handle, u8 on) override {
        return VELT_YCarrierWaveOp(handle, on);
    }
    uint8_t communicatParaQuery(ReaderHandle handle, u8 code, u8* buf, u8* len) override {
        return VELT_CommunicatParaQuery(handle, code, buf, len);
    }
    uint8_t communicatParaSet(ReaderHandle handle, u8 code, const u8* data, u8 len) override {
        return VELT_CommunicatParaSet(handle, code, data, len);
    }
    uint8_t netParaQuery(ReaderHandle handle, u8 code, u8* buf, u8* len) override {
        return VELT_NetParaQuery(handle, code, buf, len);
    }
    uint8_t netParaSet(ReaderHandle handle, u8 code, const u8* data, u8 len) override {
        return VELT_NetParaSet(handle, code, data, len);
    }
    uint8_t yRFParaQuery(ReaderHandle handle, u8 code, u8* value) override {
        return VELT_YRFParaQuery(handle, code, value);
    }
    uint8_t yRFParaSet(ReaderHandle handle, u8 code, u8 value) override {
        return VELT_YRFParaSet(handle, code, value);
    }
    uint8_t yAntennaParmQuery(ReaderHandle handle, u8* gain, u8* power, u8* atten) override {
        return VELT_YAntennaParmQuery(handle, gain, power, atten);
    }
    uint8_t yAntennaParmSet(ReaderHandle handle, const u8* block, u8 len) override {
        return VELT_YAntennaParmSet(handle, block, len);
    }
    uint8_t ioOperate(ReaderHandle handle, u8 port, u8 action) override {
        return VELT_IOOperate(handle, port, action);
    }
    uint8_t ioStateQuery(ReaderHandle handle, u8* state) override {
        return VELT_IOStateQuery(handle, state);
    }
    uint8_t yBuzzerQuery(ReaderHandle handle, u8* on) override {
        return VELT_YBuzzerQuery(handle, on);
    }
    uint8_t yBuzzerSet(ReaderHandle handle, u8 on) override { return VELT_YBuzzerSet(handle, on); }
    uint8_t yReadIDCode(ReaderHandle handle, u8 method, u8 idType, uint32_t preRead) override {
        return VELT_YReadIDCode(handle, method, idType, preRead);
    }
    uint8_t yMakeTagUpLoadIDCode(ReaderHandle handle, u8 method, u8 idType) override {
        return VELT_YMakeTagUpLoadIDCode(handle, method, idType);
    }
    // The int result passes through without narrowing.
    int yRevIDMsgDecExpand(ReaderHandle handle, u8* type, uint32_t* tagNo, u8* status, u8* a,
                           u8* b) override {
        return VELT_YRevIDMsgDecExpand(handle, type, tagNo, status, a, b);
    }
    uint8_t tagOpParaQuery(ReaderHandle handle, u8 param, u8* buf, u8* len) override {
        return VELT_TagOpParaQuery(handle, param, buf, len);
    }
    uint8_t tagOpParaSet(ReaderHandle handle, u8 param, const u8* data, u8 len) override {
        return VELT_TagOpParaSet(handle, param, data, len);
    }
    uint8_t readerTimeQuery(ReaderHandle handle, u8* buf, u8* len) override {
        return VELT_ReaderTimeQuery(handle, buf, len);
    }
    uint8_t setReaderTime(ReaderHandle handle, const u8* clock, u8 len) override {
        return VELT_SetReaderTime(handle, clock, len);
    }
    uint8_t flashTotalCountQuery(ReaderHandle handle, u8* buf, u8* len) override {
        return VELT_FlashTotalCountQuery(handle, buf, len);
    }
    uint8_t flashDataQuery(ReaderHandle handle, u8 cont, u8* buf, u8* len) override {
        return VELT_FlashDataQuery(handle, cont, buf, len);
    }
    uint8_t clearFlash(ReaderHandle handle) override { return VELT_ClearFlash(handle); }
    uint8_t yWriteEIDCode(ReaderHandle handle, u8 fixed, const u8* tagId8, const u8* pwd4,
                          const u8* newEid8) override {
        return VELT_YWriteEIDCode(handle, fixed, tagId8, pwd4, newEid8);
    }
    // The argument order matches the library's, old password first; override checks types only and
    // would not notice an exchange.
    uint8_t yAccessPWDSet(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                          const u8* oldPwd4, const u8* newPwd4) override {
        return VELT_YAccessPWDSet(handle, fixed, idType, tagId8, oldPwd4, newPwd4);
    }
    uint8_t yCFGPWDSet(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                       const u8* oldPwd4, const u8* newPwd4) override {
        return VELT_YCFGPWDSet(handle, fixed, idType, tagId8, oldPwd4, newPwd4);
    }
    uint8_t yTagOp(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8, const u8* pwd4,
                   u8 op, int32_t start, int32_t len) override {
        return VELT_YTagOp(handle, fixed, idType, tagId8, pwd4, op, start, len);
    }
    // No default or limit is put on timeoutMs here; the caller's value reaches the library as it
    // is.
    uint8_t yReadUserData(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                          const u8* pwd4, u8 block, int32_t start, u8* out, int32_t* len,
                          int32_t timeoutMs) override {
        return VELT_YReadUserData(handle, fixed, idType, tagId8, pwd4, block, start, out, len,
                                  timeoutMs);
    }
    uint8_t yWriteUserData(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                           const u8* pwd4, u8 block, int32_t start, const u8* data, int32_t len,
                           int32_t timeoutMs) override {
        return VELT_YWriteUserData(handle, fixed, idType, tagId8, pwd4, block, start, data, len,
                                   timeoutMs);
    }
    // The output pointers go straight to the library, so what they hold after a refusal is decided
    // there.
    uint8_t yEASRegQuery(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8, const u8* pwd4,
                         u8* outIdType, u8* outTagId8, u8* outFlags) override {
        return VELT_YEASRegQuery(handle, fixed, idType, tagId8, pwd4, outIdType, outTagId8,
                                 outFlags);
    }
    uint8_t yEASRegSet(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8, const u8* pwd4,
                       u8 mode, u8 flags) override {
        return VELT_YEASRegSet(handle, fixed, idType, tagId8, pwd4, mode, flags);
    }
    uint8_t yEASMonitorEnable(ReaderHandle handle, u8 fixed, u8 idType, u8 flags) override {
        return VELT_YEASMonitorEnable(handle, fixed, idType, flags);
    }
    uint8_t yTagSelect(ReaderHandle handle, u8 signal, u8 fixed1, const u8* shortId4,
                       u8 len) override {
        return VELT_YTagSelect(handle, signal, fixed1, shortId4, len);
    }
    uint8_t rawSendData(ReaderHandle handle, const u8* data, u8 len) override {
        return VELT_RawSendData(handle, data, len);
    }
    // Adds no check on the mode or on the connection's state; that is left to the caller and the
    // library.
    uint8_t enterTrans(ReaderHandle handle, u8 mode) override {
        return VELT_EnterTrans(handle, mode);
    }
};
