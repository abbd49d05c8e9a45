// Command and status codes of the reader wire protocol. docs/protocol.md gives the payload of
// every request and reply.
#pragma once

#include <cstdint>

namespace orvel::protocol {

// One command code per library function that talks to the reader.
enum class Command : uint8_t {
    Open = 0x01,  // VELT_Open: session start
    Close = 0x02,
    PowerOff = 0x03,
    Heartbeat = 0x04,
    SysInfQuery = 0x10,
    SysInfSet = 0x11,
    Reboot = 0x12,
    ParmOp = 0x13,
    CarrierWaveOp = 0x14,
    CommunicatParaQuery = 0x20,
    CommunicatParaSet = 0x21,
    NetParaQuery = 0x22,
    NetParaSet = 0x23,
    RFParaQuery = 0x30,
    RFParaSet = 0x31,
    AntennaParmQuery = 0x32,
    AntennaParmSet = 0x33,
    IOOperate = 0x40,
    IOStateQuery = 0x41,
    BuzzerQuery = 0x42,
    BuzzerSet = 0x43,
    ReadIDCode = 0x50,
    MakeTagUpLoadIDCode = 0x51,
    TagOpParaQuery = 0x52,
    TagOpParaSet = 0x53,
    ReaderTimeQuery = 0x60,
    SetReaderTime = 0x61,
    FlashTotalCountQuery = 0x62,
    FlashDataQuery = 0x63,
    ClearFlash = 0x64,
    WriteEIDCode = 0x70,
    AccessPWDSet = 0x71,
    CFGPWDSet = 0x72,
    TagOp = 0x73,
    ReadUserData = 0x74,
    WriteUserData = 0x75,
    EASRegQuery = 0x80,
    EASRegSet = 0x81,
    EASMonitorEnable = 0x82,
    TagSelect = 0x83,
    EnterTrans = 0x90,
    TransData = 0x91,  // pass-through bytes for the WiFi module, both directions
    // Unsolicited, reader to host (sequence 0, status 0).
    TagReport = 0xE0,          // type, tag number (4), status, value A, value B
    SingleReadComplete = 0xE1  // no payload
};

// Reply status codes. The library maps each to its error code (the same number) and a text.
enum class Status : uint8_t {
    Ok = 0x00,
    Timeout = 0x01,  // host side: no reply in time
    BadCrc = 0x02,   // reader side: request arrived damaged
    UnknownCommand = 0x03,
    BadParameter = 0x04,  // malformed payload or a value the command does not take
    NoSuchTag = 0x05,
    WrongPassword = 0x06,
    Locked = 0x07,
    OutOfRange = 0x08,
    Unsupported = 0x09,  // the reader model lacks this feature
    Busy = 0x0A,
    NotOpen = 0x0B,         // host side: handle unknown or closed
    ConnectFailed = 0x0C,   // host side: init or open failed
    BufferTooSmall = 0x0D,  // host side: reply longer than the caller's buffer
    LinkError = 0x0E,       // host side: send or receive failed, link lost
    Overflow = 0x0F,        // host side: tag reports were dropped, queue full
    Failed = 0x10,          // reader side: the operation failed for another reason
    BadReply = 0x11         // host side: the reply's payload does not have the documented form
};

}  // namespace orvel::protocol
