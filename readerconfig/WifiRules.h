// The WiFi page's rules without any window: the key rules by security type and key format, the
// last-character input filters, the scan list's rows and the connection status line.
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

// "查询结果:已连接:" and the four texts separated by the full-width semicolon.
QString connectedStatusLine(const QStringList& texts);

}  // namespace wifi
