/*
 * Checks WiFi settings before they are sent and turns scan and status answers into display text,
 * in free functions that keep no state. A check answers with the number of a failure text, or with
 * nothing when the values pass, so a caller can test the optional and show that text. checkKey
 * builds on lastCharAllowed and keyLengthError, and portNumber repeats the parse of checkWorkMode,
 * so those two must keep the same bounds.
 */
#include "readerconfig/WifiRules.h"

#include <algorithm>
#include <utility>

#include "foundation/Settings.h"
#include "foundation/Texts.h"
#include "readerconfig/CommSettings.h"

namespace wifi {

// The table must follow the order of Security, because the type itself is the index. An index
// outside 0 to 6 gives the OPEN text instead of reading past the array.
int securityTextId(int index) {
    static constexpr int ids[kSecurityCount] = {
        IDS_WIFI_SEC_OPEN,         IDS_WIFI_SEC_WEP64,        IDS_WIFI_SEC_WEP128,
        IDS_WIFI_SEC_WPA_PSK_TKIP, IDS_WIFI_SEC_WPA_PSK_CCMP, IDS_WIFI_SEC_WPA2_PSK_TKIP,
        IDS_WIFI_SEC_WPA2_PSK_CCMP};
    return index >= 0 && index < kSecurityCount ? ids[index] : IDS_WIFI_SEC_OPEN;
}

int keyFormatTextId(int index) {
    return index == Ascii ? IDS_WIFI_KEY_ASCII : IDS_WIFI_KEY_HEX;
}

bool isWep(int security) {
    return security == Wep64 || security == Wep128;
}

bool isWpa(int security) {
    return security >= WpaPskTkip && security <= Wpa2PskCcmp;
}

// HEX needs two digits a byte, so WEP's 5 and 13 characters become 10 and 26. Any format other
// than Ascii, -1 included, counts as HEX here.
int keyMaxLength(int security, int keyFormat) {
    const bool hex = keyFormat != Ascii;
    if (security == Wep64) {
        return hex ? 10 : 5;
    }
    if (security == Wep128) {
        return hex ? 26 : 13;
    }
    if (isWpa(security)) {
        return hex ? 64 : 63;
    }
    return 0;
}

// WEP lengths must match exactly: Wep128 in ASCII with 12 characters returns the text for 13. WPA
// takes a range in ASCII, but exactly 64 digits in HEX.
std::optional<int> keyLengthError(int security, int keyFormat, int length) {
    const bool hex = keyFormat != Ascii;
    if (security == Wep64 && length != (hex ? 10 : 5)) {
        return hex ? IDS_WIFI_KEY_LENGTH_10 : IDS_WIFI_KEY_LENGTH_5;
    }
    if (security == Wep128 && length != (hex ? 26 : 13)) {
        return hex ? IDS_WIFI_KEY_LENGTH_26 : IDS_WIFI_KEY_LENGTH_13;
    }
    if (isWpa(security)) {
        if (hex && length != 64) {
            return IDS_WIFI_KEY_LENGTH_64;
        }
        if (!hex && (length < 8 || length > 63)) {
            return IDS_WIFI_KEY_LENGTH_8_63;
        }
    }
    return std::nullopt;
}

std::optional<int> checkSsid(const QString& ssid) {
    if (ssid.isEmpty() || ssid.size() > kSsidMaxLength) {
        return IDS_WIFI_SSID_LENGTH;
    }
    return std::nullopt;
}

std::optional<int> checkNetwork(const NetworkSettings& network) {
    const std::pair<const QString*, int> boxes[] = {{&network.ip, IDS_WIFI_IP_EMPTY},
                                                    {&network.mask, IDS_WIFI_MASK_EMPTY},
                                                    {&network.gateway, IDS_WIFI_GATEWAY_EMPTY},
                                                    {&network.dns, IDS_WIFI_DNS_EMPTY}};
    // Runs parallel to boxes: entry i is the text for a filled but malformed box i, so both lists
    // must keep one order.
    const int invalid[] = {IDS_IP_ADDRESS_INVALID, IDS_SUBNET_MASK_INVALID, IDS_GATEWAY_INVALID,
                           IDS_WIFI_DNS_INVALID};
    for (size_t i = 0; i < 4; ++i) {
        const QString& text = *boxes[i].first;
        if (text.trimmed().isEmpty()) {
            return boxes[i].second;
        }
        if (!Settings::parseIpv4(text)) {
            return invalid[i];
        }
    }
    return std::nullopt;
}

std::optional<int> checkWorkMode(const QString& serverAddress, const QString& port) {
    if (serverAddress.size() < kServerAddressMinLength) {
        return IDS_WIFI_SERVER_ADDRESS_WRONG;
    }
    if (port.isEmpty()) {
        return IDS_WIFI_SERVER_PORT_WRONG;
    }
    // "70000" has five digits but lies above 65535, so it ends here with the range text.
    if (!comm::parseDecimal(port, kPortDigits, 1, 65535)) {
        return IDS_PORT_RANGE;
    }
    return std::nullopt;
}

unsigned short portNumber(const QString& port) {
    return static_cast<unsigned short>(comm::parseDecimal(port, kPortDigits, 1, 65535).value_or(0));
}

std::optional<int> checkKey(int security, int keyFormat, const QString& key) {
    if (security == Open) {
        return std::nullopt;
    }
    if (keyFormat != Hex && keyFormat != Ascii) {
        return IDS_WIFI_KEY_FORMAT_NONE;
    }
    // An empty key passes this step, since all_of is true for no characters; for WEP and WPA the
    // length check below refuses it.
    if (keyFormat == Hex && !std::all_of(key.begin(), key.end(), [](QChar c) {
            return lastCharAllowed(QString(c), kHexDigits);
        })) {
        return IDS_WIFI_KEY_NOT_HEX;
    }
    return keyLengthError(security, keyFormat, static_cast<int>(key.size()));
}

bool lastCharAllowed(const QString& text, const char* allowed) {
    if (text.isEmpty()) {
        return true;
    }
    const QChar last = text.back();
    // The 0x80 bound has to come before the cast: U+0141 would otherwise be cut to 0x41 and pass
    // as 'A'.
    return last.unicode() < 0x80 && last.unicode() != 0 &&
           QByteArray(allowed).contains(static_cast<char>(last.unicode()));
}

ScanList parseScanList(const QString& text) {
    ScanList out;
    const QStringList records = text.split(QLatin1Char(';'));
    for (const QString& record : records) {
        if (record.isEmpty()) {
            continue;  // the trailing separator, or two in a row
        }
        const QStringList f = record.split(QLatin1Char(','));
        // Field 5 is read below, so a shorter record must not get that far; fields beyond the
        // sixth are ignored.
        if (f.size() < 6) {
            ++out.skipped;
            continue;
        }
        ScanRow row;
        row.mac = f[0];
        row.networkType =
            Text(f[1] == QLatin1String("0") ? IDS_WIFI_INFRASTRUCTURE : IDS_WIFI_AD_HOC);
        row.channel = f[2];
        row.encrypted = Text(f[3] == QLatin1String("0") ? IDS_NO : IDS_YES);
        row.ssid = f[4];
        // The minus sign is added here: a field "45" becomes "-45" followed by the unit.
        row.signal = QLatin1Char('-') + f[5] + Text(IDS_WIFI_SIGNAL_UNIT);
        out.rows.append(row);
    }
    return out;
}

QString connectedStatusLine(const QStringList& texts) {
    return Text(IDS_WIFI_STATUS_CONNECTED) + texts.join(Text(IDS_WIFI_STATUS_SEPARATOR));
}

}  // namespace wifi
