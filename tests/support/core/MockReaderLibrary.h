// A gmock of the reader library, for faults the emulator cannot produce. Installs itself for
// its lifetime; every call not set up returns the type's default (false, 0).
#pragma once

#include <gmock/gmock.h>

#include "connection/ReaderLibrary.h"

namespace orvel::test {

// Takes the place of the reader library through setInstance, so code that gets its library from
// ReaderLibrary runs into gmock instead of a device. A test creates the mock, sets its
// expectations and actions, and then runs the code under test. The mocked methods share no state:
// a query does not return what a matching set was given unless the test scripts it. Pointer
// parameters are left unwritten by gmock's default action, so a test that needs output has to
// supply it along with the return value.
class MockReaderLibrary : public ReaderLibrary {
public:
    // Installed before any expectation exists, so a call made between construction and the test's
    // setup gets the default answer.
    MockReaderLibrary() { ReaderLibrary::setInstance(this); }
    // The body runs before the mocked methods are destroyed and their expectations verified, so
    // the mock is withdrawn first. It passes null rather than the library set earlier, so two of
    // these must not overlap: the end of one would also remove the other.
    ~MockReaderLibrary() override { ReaderLibrary::setInstance(nullptr); }

    // The override qualifier here and below makes a changed signature in ReaderLibrary a compile
    // error, instead of a mock that is silently never called. By default *handle keeps the value
    // the caller gave it.
    MOCK_METHOD(uint8_t, tcpInit, (ReaderHandle * handle, const char* host, int port), (override));
    MOCK_METHOD(uint8_t, udpInit, (ReaderHandle * handle, const char* host, int port), (override));
    MOCK_METHOD(uint8_t, comInit,
                (ReaderHandle * handle, u8 busAddr, const char* portName, int baud), (override));
    MOCK_METHOD(uint8_t, open, (ReaderHandle handle), (override));
    MOCK_METHOD(uint8_t, close, (ReaderHandle handle), (override));
    MOCK_METHOD(uint8_t, powerOff, (ReaderHandle handle), (override));
    MOCK_METHOD(uint8_t, heartSend, (ReaderHandle handle), (override));
    // With the default action buf stays as the caller left it, so a test that reads the text must
    // fill the buffer in its action.
    MOCK_METHOD(uint8_t, getErrorMessage, (ReaderHandle handle, char* buf, int size), (override));
    MOCK_METHOD(uint8_t, getErrorCode, (ReaderHandle handle, uint32_t* code), (override));
    MOCK_METHOD(uint8_t, getDamagedFrames, (ReaderHandle handle, uint64_t* count), (override));
    MOCK_METHOD(uint8_t, setLangId, (ReaderHandle handle, u8 code), (override));
    MOCK_METHOD(uint8_t, copyright, (ReaderHandle * handle, char* buf), (override));
    // For this shape of query a scripted answer needs both outputs. Counting arguments from 0, buf
    // is 2 and len is 3, so a three-byte answer is SetArrayArgument<2>(first, first + 3) together
    // with SetArgPointee<3>(3).
    MOCK_METHOD(uint8_t, sysInfQuery, (ReaderHandle handle, u8 item, u8* buf, u8* len), (override));
    MOCK_METHOD(uint8_t, sysInfSet, (ReaderHandle handle, u8 item, const u8* data, u8 len),
                (override));
    MOCK_METHOD(uint8_t, reboot, (ReaderHandle handle, u8 mode), (override));
    MOCK_METHOD(uint8_t, parmOp,
                (ReaderHandle handle, u8 op, u8 start, u8 len, u8* buf, u8* bufLen), (override));
    MOCK_METHOD(uint8_t, yCarrierWaveOp, (ReaderHandle handle, u8 on), (override));
    MOCK_METHOD(uint8_t, communicatParaQuery, (ReaderHandle handle, u8 code, u8* buf, u8* len),
                (override));
    MOCK_METHOD(uint8_t, communicatParaSet, (ReaderHandle handle, u8 code, const u8* data, u8 len),
                (override));
    MOCK_METHOD(uint8_t, netParaQuery, (ReaderHandle handle, u8 code, u8* buf, u8* len),
                (override));
    MOCK_METHOD(uint8_t, netParaSet, (ReaderHandle handle, u8 code, const u8* data, u8 len),
                (override));
    MOCK_METHOD(uint8_t, yRFParaQuery, (ReaderHandle handle, u8 code, u8* value), (override));
    MOCK_METHOD(uint8_t, yRFParaSet, (ReaderHandle handle, u8 code, u8 value), (override));
    MOCK_METHOD(uint8_t, yAntennaParmQuery, (ReaderHandle handle, u8* gain, u8* power, u8* atten),
                (override));
    MOCK_METHOD(uint8_t, yAntennaParmSet, (ReaderHandle handle, const u8* block, u8 len),
                (override));
    MOCK_METHOD(uint8_t, ioOperate, (ReaderHandle handle, u8 port, u8 action), (override));
    MOCK_METHOD(uint8_t, ioStateQuery, (ReaderHandle handle, u8* state), (override));
    MOCK_METHOD(uint8_t, yBuzzerQuery, (ReaderHandle handle, u8* on), (override));
    MOCK_METHOD(uint8_t, yBuzzerSet, (ReaderHandle handle, u8 on), (override));
    MOCK_METHOD(uint8_t, yReadIDCode, (ReaderHandle handle, u8 method, u8 idType, uint32_t preRead),
                (override));
    MOCK_METHOD(uint8_t, yMakeTagUpLoadIDCode, (ReaderHandle handle, u8 method, u8 idType),
                (override));
    // Returns int, unlike the other mocked calls. The default 0 comes with none of the five
    // outputs written, so a test delivering a message sets arguments 1 to 5 as well as the result.
    MOCK_METHOD(int, yRevIDMsgDecExpand,
                (ReaderHandle handle, u8* type, uint32_t* tagNo, u8* status, u8* a, u8* b),
                (override));
    MOCK_METHOD(uint8_t, tagOpParaQuery, (ReaderHandle handle, u8 param, u8* buf, u8* len),
                (override));
    MOCK_METHOD(uint8_t, tagOpParaSet, (ReaderHandle handle, u8 param, const u8* data, u8 len),
                (override));
    MOCK_METHOD(uint8_t, readerTimeQuery, (ReaderHandle handle, u8* buf, u8* len), (override));
    MOCK_METHOD(uint8_t, setReaderTime, (ReaderHandle handle, const u8* clock, u8 len), (override));
    MOCK_METHOD(uint8_t, flashTotalCountQuery, (ReaderHandle handle, u8* buf, u8* len), (override));
    MOCK_METHOD(uint8_t, flashDataQuery, (ReaderHandle handle, u8 cont, u8* buf, u8* len),
                (override));
    MOCK_METHOD(uint8_t, clearFlash, (ReaderHandle handle), (override));
    // The three byte pointers have the same type, so swapped arguments still compile. A plain
    // pointer in an expectation compares addresses; checking the bytes takes a matcher that reads
    // them while the call is running.
    MOCK_METHOD(uint8_t, yWriteEIDCode,
                (ReaderHandle handle, u8 fixed, const u8* tagId8, const u8* pwd4,
                 const u8* newEid8),
                (override));
    MOCK_METHOD(uint8_t, yAccessPWDSet,
                (ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8, const u8* oldPwd4,
                 const u8* newPwd4),
                (override));
    MOCK_METHOD(uint8_t, yCFGPWDSet,
                (ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8, const u8* oldPwd4,
                 const u8* newPwd4),
                (override));
    MOCK_METHOD(uint8_t, yTagOp,
                (ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8, const u8* pwd4, u8 op,
                 int32_t start, int32_t len),
                (override));
    // Counting from 0, out is argument 7 and len is argument 8, a pointer the action can write
    // through. The mock returns at once whatever timeoutMs says, so a test of slow replies must
    // put the delay in its action.
    MOCK_METHOD(uint8_t, yReadUserData,
                (ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8, const u8* pwd4,
                 u8 block, int32_t start, u8* out, int32_t* len, int32_t timeoutMs),
                (override));
    MOCK_METHOD(uint8_t, yWriteUserData,
                (ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8, const u8* pwd4,
                 u8 block, int32_t start, const u8* data, int32_t len, int32_t timeoutMs),
                (override));
    MOCK_METHOD(uint8_t, yEASRegQuery,
                (ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8, const u8* pwd4,
                 u8* outIdType, u8* outTagId8, u8* outFlags),
                (override));
    MOCK_METHOD(uint8_t, yEASRegSet,
                (ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8, const u8* pwd4,
                 u8 mode, u8 flags),
                (override));
    MOCK_METHOD(uint8_t, yEASMonitorEnable, (ReaderHandle handle, u8 fixed, u8 idType, u8 flags),
                (override));
    MOCK_METHOD(uint8_t, yTagSelect,
                (ReaderHandle handle, u8 signal, u8 fixed1, const u8* shortId4, u8 len),
                (override));
    MOCK_METHOD(uint8_t, rawSendData, (ReaderHandle handle, const u8* data, u8 len), (override));
    MOCK_METHOD(uint8_t, enterTrans, (ReaderHandle handle, u8 mode), (override));
};

}  // namespace orvel::test
