// The communication page's rules without any window: the serial rates, the checks of the typed
// values with their messages, the byte blocks sent to the reader and the texts shown from its
// replies. The command-line tool uses the same functions.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace comm {

// Codes of the communication and network calls.
inline constexpr uint8_t kBusAddressCode = 0;      // CommunicatParaSet / Query
inline constexpr uint8_t kSerialRateSetCode = 16;  // CommunicatParaSet
inline constexpr uint8_t kSerialRateQueryCode = 32;
inline constexpr uint8_t kMacCode = 1;  // NetParaSet / Query
inline constexpr uint8_t kIpConfigCode = 2;
inline constexpr uint8_t kTcpPortCode = 3;
inline constexpr uint8_t kUdpPortCode = 4;

// The data-centre block of the parameter table: start address and length of each item.
struct TableItem {
    uint8_t start;
    uint8_t length;
};
inline constexpr TableItem kApnItem{126, 20};
inline constexpr TableItem kApnUserItem{146, 18};
inline constexpr TableItem kApnPasswordItem{212, 16};
inline constexpr TableItem kServerIpItem{250, 4};
inline constexpr TableItem kServerPortItem{254, 2};

inline constexpr int kApnMaxChars = 19;
inline constexpr int kApnUserMaxChars = 17;
inline constexpr int kApnPasswordMaxChars = 15;
inline constexpr int kDefaultServerPort = 7089;

// The rates of the list "串口速率"; the index is what the reader stores.
inline constexpr std::array<int, 6> kSerialRates = {4800, 9600, 19200, 38400, 57600, 115200};
inline constexpr int kDefaultRateIndex = 2;  // 19200
// The rate of an index, 0 for an index outside the list.
int baudOfRateIndex(int index);

// Models with the data-centre group: Q730AG, Q730AC, Q730BG, Q730BC, Q730VG and Q730VC.
bool modelHasDataCentre(int modelCode);

// A check's outcome: nothing to say, or the text number of the message box refusing the input.
using Refusal = std::optional<int>;

// A number box's value: its whole text as a decimal number of at most maxDigits ASCII digits,
// within [low, high]; nothing for any other text (signs, spaces, letters, decimals).
std::optional<int> parseDecimal(const QString& text, int maxDigits, int low, int high);

// Bus address: empty text, or anything but a decimal number 0-255.
Refusal checkBusAddress(const QString& text);
uint8_t busAddressByte(const QString& text);  // of a text checkBusAddress takes

// UDP or TCP port: a decimal number 1-65535 of at most 5 digits ("0808" is 808), sent most
// significant byte first.
inline constexpr int kPortMaxDigits = 5;
Refusal checkPortText(const QString& text);
std::array<uint8_t, 2> portBytes(const QString& text);  // of a text checkPortText takes

// A dotted IPv4 text as the connection panel takes it: exactly four decimal fields 0-255.
std::optional<std::array<uint8_t, 4>> parseAddress(const QString& text);
QString addressText(const uint8_t* bytes);
// A blank box (nothing but spaces) gives emptyId, any other text that is no address invalidId.
Refusal checkAddress(const QString& text, int emptyId, int invalidId);

// IP configuration: each box in order, blank or no address refuses with its message; otherwise
// the 12 bytes IP, mask, gateway in network byte order.
struct IpConfig {
    QString ip;
    QString mask;
    QString gateway;
};
Refusal checkIpConfig(const IpConfig& config);
std::array<uint8_t, 12> ipConfigBytes(const IpConfig& config);  // of a checked configuration

// MAC address: six boxes of exactly two hexadecimal digits each.
Refusal checkMac(const std::array<QString, 6>& boxes);
std::array<uint8_t, 6> macBytes(const std::array<QString, 6>& boxes);  // of checked boxes
// The six boxes of an address typed as one text: six pairs separated by ":" or "-", or twelve
// digits; what does not split so gives boxes that checkMac refuses.
std::array<QString, 6> macBoxesOf(const QString& text);
// The six boxes of a queried address, two lower-case hexadecimal digits each.
std::array<QString, 6> macTexts(const uint8_t* bytes);

// Data-centre listening port: a whole positive number of at most 5 digits, else
// "请输入一个正整数。"; 0 or above 65535: "端口号必须在1~65535之间".
inline constexpr int kServerPortMaxDigits = 5;
std::optional<int> parseServerPort(const QString& text);
Refusal checkDataCentre(const QString& serverIp, const QString& portText);
std::array<uint8_t, 2> serverPortBytes(int port);

// APN, account name and password: the APN without its surrounding white space must not be
// empty; the encoded lengths may not pass 19, 17 and 15 bytes.
struct Apn {
    QString apn;
    QString user;
    QString password;
};
Refusal checkApn(const Apn& apn);
// A text as a zero-padded block of length bytes (locale encoding, cut to length - 1 so a zero
// byte always ends it).
std::vector<uint8_t> paddedBlock(const QString& text, int length);
// The text of a block up to its first zero byte.
QString blockText(const uint8_t* bytes, int length);

}  // namespace comm
