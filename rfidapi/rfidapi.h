/* librfidapi: access to an active RFID reader over TCP, UDP or a serial port.
 *
 * Every function returns a truth value (non-zero = success) except VELT_YRevIDMsgDecExpand.
 * After a failure VELT_GetErrorCode and VELT_GetErrorMessage tell why (kept per handle; an
 * init failure, and any failure on a handle that is not open, is kept for the library as a
 * whole and read back with any such handle, e.g. -1). A later success does not clear the last
 * error: read it right after the call that failed. The codes (VELT_GetErrorCode):
 *   0x00 success                  0x0A the reader is busy
 *   0x01 no reply in time         0x0B the handle is not open
 *   0x02 request damaged (CRC)    0x0C connecting failed
 *   0x03 unknown command          0x0D the reply does not fit the caller's buffer
 *   0x04 invalid parameter        0x0E the link to the reader failed
 *   0x05 no such tag              0x0F tag reports were lost (the text gives how many)
 *   0x06 wrong password           0x10 the operation failed
 *   0x07 the tag area is locked   0x11 the reader's reply is malformed
 *   0x08 value out of range
 *   0x09 not supported by this reader model
 * The texts (VELT_GetErrorMessage) are in simplified Chinese until VELT_SetLangId chooses
 * another language. The wire protocol behind these calls, and the emulator orvel-reader-sim to
 * try them against, are described in protocol.md and emulator.md, installed with an example
 * client (read_tags.c) in /usr/share/doc/orvel/ (docs/ in the source tree).
 * Every call that talks to the reader waits at most 1000 ms for its reply (the user-data calls
 * take their own time-out); no reply in time is error 0x01.
 * Every "u8* len" (and the int32_t* len of VELT_YReadUserData) is in and out: the capacity of
 * the buffer beside it on the way in, the length of what was written on the way out. A reply
 * that does not fit fails with 0x0D and leaves the buffer and the length as they were.
 * Functions are safe to call from several threads on one handle: one transaction runs at a time.
 * Multi-byte numbers on the wire are most significant byte first. */
#ifndef ORVEL_RFIDAPI_H
#define ORVEL_RFIDAPI_H

#include <stdint.h>

#if defined(__GNUC__)
#define VELT_API __attribute__((visibility("default")))
#else
#define VELT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t ReaderHandle; /* -1 = none */
typedef uint8_t u8;

#define VELT_INVALID_HANDLE (-1)

/* Connection.
 * An init only checks its arguments and makes the handle: it succeeds even when nothing
 * listens there. VELT_Open then connects and greets the reader; every other call needs it.
 * VELT_Open on an open handle connects again; reports received before stay queued.
 * VELT_Close frees the handle, also after a failed VELT_Open. Tag reports still queued are
 * dropped with it, and the library's last error (VELT_GetErrorCode(-1, ...)) says so right
 * after the close: 0x0F with the count in the text, or 0 when none were dropped. */
VELT_API unsigned char VELT_TCPInit(ReaderHandle* handle, const char* host, int port);
VELT_API unsigned char VELT_UDPInit(ReaderHandle* handle, const char* host, int port);
VELT_API unsigned char VELT_COMInit(ReaderHandle* handle, u8 busAddr, const char* portName,
                                    int baud);
VELT_API unsigned char VELT_Open(ReaderHandle handle);
VELT_API unsigned char VELT_Close(ReaderHandle handle);
VELT_API unsigned char VELT_PowerOff(ReaderHandle handle);
VELT_API unsigned char VELT_HeartSend(ReaderHandle handle);
/* How many frames the library dropped as damaged on the handle's link since it was opened: a
 * bad CRC, an impossible length, a tag report too short to be one. A tag report among them is
 * lost without a count of lost reports saying so. 0 (error 0x0B) for a handle not open. */
VELT_API unsigned char VELT_GetDamagedFrames(ReaderHandle handle, uint64_t* count);
/* The most tag reports the handle's queue held at once since the last call (or since it was
 * opened); the count then starts again from what is queued. Taken, the queue stays within a
 * high-water mark plus a read chunk's reports; it grows past that only while a reply is awaited
 * behind the queued reports and nobody takes them. 0 for a handle not open. */
VELT_API unsigned char VELT_GetReportQueuePeak(ReaderHandle handle, uint64_t* count);

/* Errors, language, version.
 * VELT_SetLangId: 0 simplified Chinese (the default), 1 traditional Chinese, 2 English; for
 * the handle's texts and the library's own, and for handles made later. VELT_GetLangId gives
 * the handle's language (the library's own for a handle that is not open) and leaves the last
 * error as it is, so that a library built on this one can give its texts in the same language. */
VELT_API unsigned char VELT_GetErrorMessage(ReaderHandle handle, char* buf, int size);
VELT_API unsigned char VELT_GetErrorCode(ReaderHandle handle, uint32_t* code);
VELT_API unsigned char VELT_SetLangId(ReaderHandle handle, u8 code);
VELT_API unsigned char VELT_GetLangId(ReaderHandle handle, u8* code);
VELT_API unsigned char VELT_Copyright(ReaderHandle* handle, char* buf /* 260 */);

/* Reader system */
VELT_API unsigned char VELT_SysInfQuery(ReaderHandle handle, u8 item, u8* buf /* 255 */, u8* len);
VELT_API unsigned char VELT_SysInfSet(ReaderHandle handle, u8 item, const u8* data, u8 len);
VELT_API unsigned char VELT_Reboot(ReaderHandle handle, u8 mode);
VELT_API unsigned char VELT_ParmOp(ReaderHandle handle, u8 op, u8 start, u8 len, u8* buf /* 255 */,
                                   u8* bufLen);
VELT_API unsigned char VELT_YCarrierWaveOp(ReaderHandle handle, u8 on);

/* Communication */
VELT_API unsigned char VELT_CommunicatParaQuery(ReaderHandle handle, u8 code, u8* buf, u8* len);
VELT_API unsigned char VELT_CommunicatParaSet(ReaderHandle handle, u8 code, const u8* data, u8 len);
VELT_API unsigned char VELT_NetParaQuery(ReaderHandle handle, u8 code, u8* buf, u8* len);
VELT_API unsigned char VELT_NetParaSet(ReaderHandle handle, u8 code, const u8* data, u8 len);

/* RF */
VELT_API unsigned char VELT_YRFParaQuery(ReaderHandle handle, u8 code, u8* value);
VELT_API unsigned char VELT_YRFParaSet(ReaderHandle handle, u8 code, u8 value);
VELT_API unsigned char VELT_YAntennaParmQuery(ReaderHandle handle, u8* gain, u8* power, u8* atten);
VELT_API unsigned char VELT_YAntennaParmSet(ReaderHandle handle, const u8* block, u8 len);

/* IO, buzzer */
VELT_API unsigned char VELT_IOOperate(ReaderHandle handle, u8 port, u8 action);
VELT_API unsigned char VELT_IOStateQuery(ReaderHandle handle, u8* state /* 2 */);
VELT_API unsigned char VELT_YBuzzerQuery(ReaderHandle handle, u8* on);
VELT_API unsigned char VELT_YBuzzerSet(ReaderHandle handle, u8 on);

/* Reading.
 * VELT_YReadIDCode starts passive reading. method: 0 = single (every tag present reports once,
 * then VELT_YRevIDMsgDecExpand returns -1 and the reader is idle again), 1 = loop (tags report
 * continuously until VELT_PowerOff). idType: which number a report carries, 1 = the tag's BID,
 * 2 = its EID, 3 = both (two reports per tag, the BID one first; nothing in a report says which).
 * preRead: the reader's pre-read count (1 is usual). Other method or idType values: error 0x08.
 * VELT_YMakeTagUpLoadIDCode starts active upload (the tags send on their own, continuously
 * until VELT_PowerOff); method 0 or 1 (both continuous), idType as above.
 * A new start replaces the running mode; VELT_PowerOff stops any. */
VELT_API unsigned char VELT_YReadIDCode(ReaderHandle handle, u8 method, u8 idType,
                                        uint32_t preRead);
VELT_API unsigned char VELT_YMakeTagUpLoadIDCode(ReaderHandle handle, u8 method, u8 idType);
/* Waits at most 100 ms for a tag report: 0 = none, -1 = the single read completed,
 * 1 = a report, with the out-values filled, 2 = no report this time because reports were lost
 * (the queue was full); the error code is then 0x0F and the text gives how many.
 * 0 always comes after the whole 100 ms, also on a handle that is not open (error 0x0B) or
 * whose link dropped (error 0x0E, once the reports received before the drop are taken), so a
 * loop calling it again at once does not spin.
 * A report (return 1):
 *   tagNo   the tag number, BID or EID as the start's idType chose;
 *   type    what a and b hold: 0 = nothing (identity only; ignore a and b),
 *           1 = temperature: a whole degrees Celsius, b hundredths (25, 50 = 25.50 degrees),
 *           2 = address and field strength: a the address, b the field strength;
 *   status  the tag's status bits: bit 0 = low battery, the others reserved. */
VELT_API int VELT_YRevIDMsgDecExpand(ReaderHandle handle, u8* type, uint32_t* tagNo, u8* status,
                                     u8* a, u8* b);
VELT_API unsigned char VELT_TagOpParaQuery(ReaderHandle handle, u8 param, u8* buf, u8* len);
VELT_API unsigned char VELT_TagOpParaSet(ReaderHandle handle, u8 param, const u8* data, u8 len);

/* Clock, stored records */
VELT_API unsigned char VELT_ReaderTimeQuery(ReaderHandle handle, u8* buf /* 200 */, u8* len);
VELT_API unsigned char VELT_SetReaderTime(ReaderHandle handle, const u8* clock, u8 len);
VELT_API unsigned char VELT_FlashTotalCountQuery(ReaderHandle handle, u8* buf /* 7 */, u8* len);
VELT_API unsigned char VELT_FlashDataQuery(ReaderHandle handle, u8 cont, u8* buf /* 255 */,
                                           u8* len);
VELT_API unsigned char VELT_ClearFlash(ReaderHandle handle);

/* Tag security */
VELT_API unsigned char VELT_YWriteEIDCode(ReaderHandle handle, u8 fixed, const u8* tagId8,
                                          const u8* pwd4, const u8* newEid8);
VELT_API unsigned char VELT_YAccessPWDSet(ReaderHandle handle, u8 fixed, u8 idType,
                                          const u8* tagId8, const u8* oldPwd4, const u8* newPwd4);
VELT_API unsigned char VELT_YCFGPWDSet(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                                       const u8* oldPwd4, const u8* newPwd4);
VELT_API unsigned char VELT_YTagOp(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                                   const u8* pwd4, u8 op, int32_t start, int32_t len);

/* Tag user data */
VELT_API unsigned char VELT_YReadUserData(ReaderHandle handle, u8 fixed, u8 idType,
                                          const u8* tagId8, const u8* pwd4, u8 block, int32_t start,
                                          u8* out /* 1020 */, int32_t* len, int32_t timeoutMs);
VELT_API unsigned char VELT_YWriteUserData(ReaderHandle handle, u8 fixed, u8 idType,
                                           const u8* tagId8, const u8* pwd4, u8 block,
                                           int32_t start, const u8* data, int32_t len,
                                           int32_t timeoutMs);

/* EAS, search */
VELT_API unsigned char VELT_YEASRegQuery(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                                         const u8* pwd4, u8* outIdType, u8* outTagId8,
                                         u8* outFlags);
VELT_API unsigned char VELT_YEASRegSet(ReaderHandle handle, u8 fixed, u8 idType, const u8* tagId8,
                                       const u8* pwd4, u8 mode, u8 flags);
VELT_API unsigned char VELT_YEASMonitorEnable(ReaderHandle handle, u8 fixed, u8 idType, u8 flags);
VELT_API unsigned char VELT_YTagSelect(ReaderHandle handle, u8 signal, u8 fixed1,
                                       const u8* shortId4, u8 len);

/* Raw frames and pass-through */
VELT_API unsigned char VELT_RawSendData(ReaderHandle handle, const u8* data, u8 len);
/* mode 0 switches the reader into pass-through to its WiFi module, mode 1 switches it back (also
 * when it was not on). */
VELT_API unsigned char VELT_EnterTrans(ReaderHandle handle, u8 mode);

/* The pass-through exchange with the WiFi module, while pass-through is on. Same handle and
 * transaction rules as every other call.
 * VELT_TransSend hands len bytes (1..1200) to the module; true once the reader took them.
 * VELT_TransReceive copies the module's bytes that arrived since the last call, at most *len
 * (1..65536); it waits at most timeoutMs (0 = not at all, at most 60000) for the first byte and
 * sets *len to the number copied. Nothing in time fails with Timeout and *len 0. The library
 * keeps up to 65536 unread bytes: older ones are dropped and counted (VELT_TransDropped);
 * VELT_Open discards them.
 * VELT_TransDropped sets *count to the number of the module's bytes dropped unread since the
 * handle was made, so that a caller can tell an answer that lost bytes from a whole one. */
VELT_API unsigned char VELT_TransSend(ReaderHandle handle, const u8* data, int32_t len);
VELT_API unsigned char VELT_TransReceive(ReaderHandle handle, u8* buf, int32_t* len,
                                         int32_t timeoutMs);
VELT_API unsigned char VELT_TransDropped(ReaderHandle handle, uint64_t* count);
/* The handle's serial line rate in baud (what VELT_COMInit was given); 0 for a network link. A
 * caller waiting for a long answer over a serial line lets its deadline follow the rate. */
VELT_API unsigned char VELT_GetLineRate(ReaderHandle handle, int32_t* baud);

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_RFIDAPI_H */
