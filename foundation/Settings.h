// The settings file (one section of Ini/sysit.cfg), its two helpers and the values kept after the
// settings load.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace Settings {

inline constexpr const char* kSection = "VELT-Q730B Reader";
inline constexpr int kMaxValueChars = 259;

// Keys.
inline constexpr const char* kPortType = "VELT_PORT_TYPE";
inline constexpr const char* kHostName = "VELT_HOST_NAME";
inline constexpr const char* kTcpPort = "VELT_TCP_PORT";
inline constexpr const char* kUdpPort = "VELT_UDP_PORT";
inline constexpr const char* kComNumber = "VELT_COM_NUMBER";
inline constexpr const char* kComAddr = "VELT_COM_ADDR";
inline constexpr const char* kComBaud = "VELT_COM_BAUD";
inline constexpr const char* kConfigPort = "ZR_CONFIG_PORT";
inline constexpr const char* kGate = "ZR_GATE";
inline constexpr const char* kSubnet = "ZR_SUBNET";
inline constexpr const char* kTestEnable = "VELT_TEST_ENABLE";
inline constexpr const char* kRecordTime = "VELT_RECORDTIME";
inline constexpr const char* kClearTime = "VELT_CLEARTIME";
inline constexpr const char* kSendHeart = "VELT_SEND_HEART";
inline constexpr const char* kHeartCheckTime = "VELT_HEARTCHECK_TIME";
inline constexpr const char* kFrequency = "VELT_FRENY";
inline constexpr const char* kDuration = "VELT_DURATION";

// The settings file in use: ReaderConnection's settings path. ReaderConnection, which keeps the
// program folder, installs the source; until then the program folder's Ini/sysit.cfg.
QString path();
using PathSource = QString (*)();
void setPathSource(PathSource source);

// The key's text with the default "0" (at most 259 characters), every blank and tab dropped and
// cut at the first ";". A missing key or file reads "0".
QString readSetting(const QString& key);
QString readSetting(const QString& path, const QString& key);
// The key's raw text as ReadSetting cleans it: blanks and tabs dropped, cut at the first ";".
QString cleanValue(const QString& raw);
// Writes value under key; the outcome is ignored (a missing Ini/ folder stores nothing).
void writeSetting(const QString& key, const QString& value);
void writeSetting(const QString& path, const QString& key, const QString& value);
// A settings file that is not a regular file, is larger than IniFile::kMaxFileBytes or cannot
// be read is neither read (every key has its default) nor written. The first time a read or a
// write finds it so, a normal log line says which file and why; fileProblem() is that line's
// text until the file reads again (empty when there is none).
QString fileProblem();
// Optional blanks, an optional sign and the leading decimal digits; no digits: 0. Out of the
// 32-bit range saturates.
int32_t toNumber(const QString& text);
int32_t readNumber(const QString& key);

// A dotted IPv4 text as the host-order address the IP field shows: "0" is 0.0.0.0, a text that
// is not an address 255.255.255.255.
uint32_t dottedToAddress(const QString& text);
QString addressToDotted(uint32_t address);
// The address of a text of exactly four decimal fields from 0 to 255, one to three digits each
// and nothing else (what a four-field address control holds); std::nullopt for any other text.
std::optional<uint32_t> parseIpv4(const QString& text);

struct Values {
    int32_t testLevel = 0;      // VELT_TEST_ENABLE: 0 ordinary, 1 test, 2 customer demonstration
    int32_t recordTime = 0;     // VELT_RECORDTIME, ms; 5000 after load when 0
    int32_t clearTime = 0;      // VELT_CLEARTIME, ms; -1 never
    int32_t sendHeart = 0;      // VELT_SEND_HEART: 0 no heartbeat
    int32_t heartInterval = 0;  // VELT_HEARTCHECK_TIME, ms; 6000 after load when 0
    int32_t beepFrequency = 1500;
    int32_t beepDuration = 1;
    uint32_t hostAddress = 0;  // VELT_HOST_NAME for the IP field
};

// Reads every value from the settings file (the load and the main window's adjustments: record
// time 0 -> 5000, interval 0 -> 6000, the beep pair) and keeps it as values().
Values load();
Values load(const QString& path);
// The values of the last load (the defaults before any).
Values values();
// Replaces the kept values (tests, demo).
void setValues(const Values& v);
// A feature level for this run only (orvel --level, and the demo's test mode): load() takes it
// instead of VELT_TEST_ENABLE and nothing is written. std::nullopt goes back to the file's value.
void setTestLevelOverride(std::optional<int32_t> level);

}  // namespace Settings
