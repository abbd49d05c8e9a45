// The rules of the tag operations beyond addressing: the lock range, the user-data range, the
// user-data text both ways, and the fixed values the calls take. Shared by the tag dialogs and
// the command-line tool.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "rfidapi/rfidapi.h"

class ReaderLibrary;

// Lock and unlock: the operation codes of VELT_YTagOp, and the user-data area they address.
inline constexpr uint8_t kTagOpLock = 0x00;
inline constexpr uint8_t kTagOpUnlock = 0x01;
inline constexpr int64_t kUserAreaLimit = 512;  // start + length may not exceed it

// User data: eight blocks; start + length within a block may not exceed 64.
inline constexpr int kUserDataBlocks = 8;
inline constexpr int kUserDataBlockSize = 64;
inline constexpr int kUserDataReadBufferSize = 1020;   // room the read call may fill
inline constexpr int32_t kUserDataCallTimeout = 3200;  // passed unchanged with every read and write

// Lock / unlock after the password check: "操作长度必须大于0" for a length of 0 or less, then
// "起始地址必须大于等于0" for a negative start, then the 512 message. nullopt when it passes.
// Summed in 64 bits, so two large values cannot wrap past the limit.
std::optional<QString> CheckLockRange(int64_t start, int64_t length);

// A start address or length as a script must give it: decimal digits only, at least one (at
// most 10, which no range check passes beyond); nullopt otherwise.
std::optional<int64_t> ParseExactDecimal(const QString& text);

// User data: start + length above 64 gives "初始地址加长度的和不能大于%d" formatted with 64.
std::optional<QString> CheckUserDataRange(int64_t start, int64_t length);

// One piece of hex text converted as "%02x" does (at most two characters; nothing converted: 0).
uint8_t HexPiece(const QString& piece);

// A write's data text: nullopt when it does not hold exactly twice length characters (the
// caller reports "标签数据区数据与写入长度不符"), else the bytes, pair by pair.
std::optional<std::vector<uint8_t>> UserDataBytes(const QString& text, int32_t length);

// Bytes as a read shows them: two lower-case hexadecimal digits each, followed by separator
// when it is not empty ("01,ab,ff," for the dialog).
QString UserDataText(const uint8_t* bytes, int count, const QString& separator);

// Tag selection: VELT_TagOpParaSet with the selection rule (always 0) and the tag's eight bytes
// (four zero bytes, then the number, most significant byte first). True when the reader took it.
inline constexpr uint8_t kTagSelectionRule = 0;
bool ConfigureTagSelection(ReaderLibrary& lib, ReaderHandle handle, uint32_t number);
