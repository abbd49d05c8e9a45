// The WiFi page's rules without any window: the key rules by security type and key format, the
// checks of the set commands, the last-character input filters, the scan list's rows and the
// connection status line.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace wifi {

// Security types in list order; the index is the value sent.
enum Security : int {
    Open = 0,
    Wep64 = 1,
    Wep128 = 2,
    WpaPskTkip = 3,
    WpaPskCcmp = 4,
    Wpa2PskTkip = 5,
    Wpa2PskCcmp = 6
};
inline constexpr int kSecurityCount = 7;
enum KeyFormat : int { Hex = 0, Ascii = 1 };

// The text numbers of the security types and key formats, in list order.
int securityTextId(int index);
int keyFormatTextId(int index);

bool isWep(int security);
bool isWpa(int security);
// The key box's length limit for a type and format: 0 for OPEN (no key).
int keyMaxLength(int security, int keyFormat);
// The failure text number when the key's length breaks the rules, nothing when it fits (OPEN
// takes no key and always fits).
std::optional<int> keyLengthError(int security, int keyFormat, int length);

// The boxes' length limits.
inline constexpr int kSsidMaxLength = 32;
inline constexpr int kAddressMaxLength = 15;  // IP, mask, gateway, DNS
inline constexpr int kKeyBoxMaxLength = 64;
inline constexpr int kServerAddressMaxLength = 64;
inline constexpr int kServerAddressMinLength = 8;
inline constexpr int kPortDigits = 5;  // 1-65535

// The network group's values; autoIp: the module obtains its address automatically (DHCP).
struct NetworkSettings {
    bool autoIp = false;
    QString ip;
    QString mask;
    QString gateway;
    QString dns;
};

// The checks of the set commands, in the page's order: the failure text number, nothing when the
// values may be sent. An SSID of 1 to 32 characters; IP, mask, gateway and DNS each not blank and
// four decimal fields 0-255 (checked in that order); a server address of at least 8 characters,
// then a port: not empty, and its whole text a decimal number 1-65535.
std::optional<int> checkSsid(const QString& ssid);
std::optional<int> checkNetwork(const NetworkSettings& network);
std::optional<int> checkWorkMode(const QString& serverAddress, const QString& port);
// The port of a text checkWorkMode takes.
unsigned short portNumber(const QString& port);

// The key of a security type: for any type but OPEN a key format must be chosen (keyFormat -1:
// none), a HEX key must be hexadecimal digits only, and the key's length must fit the rules.
std::optional<int> checkKey(int security, int keyFormat, const QString& key);

// The input filters: text passes when it is empty or its last character is one of allowed.
inline constexpr char kHexDigits[] = "0123456789ABCDEFabcdef";
inline constexpr char kDecimalDigits[] = "0123456789";
bool lastCharAllowed(const QString& text, const char* allowed);

// One row of the scan dialog, its cells in the texts shown.
struct ScanRow {
    QString networkType;  // "基础网" or "自组网"
    QString ssid;
    QString mac;
    QString signal;  // "-45db"
    QString channel;
    QString encrypted;  // "是" or "否"
};

struct ScanList {
    QList<ScanRow> rows;
    int skipped = 0;  // records with fewer than six fields
};

// The records of a scan text ("MAC,type,channel,encrypted,SSID,signal;" ...), in order. An empty
// record (the trailing separator) is no record; one with fewer than six fields is skipped and
// counted.
ScanList parseScanList(const QString& text);

// "查询结果:已连接:" and the four texts, separated as the language separates a list (the
// full-width semicolon in Chinese, "; " in English).
QString connectedStatusLine(const QStringList& texts);

}  // namespace wifi
