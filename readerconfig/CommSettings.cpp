/*
 * Turns typed settings into the bytes a reader takes, and reply bytes back into texts. The
 * functions come in pairs: a check returns the number of a refusal text or nothing, and its
 * converter parses the same text again by the same rule. Converters report no failure, since a
 * text that does not parse becomes zeros, so the check has to run first. Multi-byte numbers are
 * laid out most significant byte first. No function keeps state between calls.
 */
#include "readerconfig/CommSettings.h"

#include <QStringList>
#include <algorithm>
#include <cctype>

#include "connection/SessionCalls.h"
#include "foundation/Settings.h"
#include "foundation/TextFile.h"
#include "foundation/TextIds.h"

namespace comm {

// The bounds test comes before the cast, so -1 gives 0 rather than a huge array index; index 2
// gives 19200.
int baudOfRateIndex(int index) {
    return index >= 0 && index < static_cast<int>(kSerialRates.size())
               ? kSerialRates[static_cast<size_t>(index)]
               : 0;
}

bool modelHasDataCentre(int modelCode) {
    switch (modelCode) {
        case 3:   // Q730AG
        case 4:   // Q730AC
        case 6:   // Q730BG
        case 7:   // Q730BC
        case 9:   // Q730VG
        case 10:  // Q730VC
            return true;
        default:
            return false;
    }
}

// The digit limit counts leading zeros: with maxDigits 3, "0255" is refused although 255 lies in
// the range.
std::optional<int> parseDecimal(const QString& text, int maxDigits, int low, int high) {
    if (text.size() > maxDigits) {
        return std::nullopt;
    }
    return orvel::decimalInRange(text, low, high);
}

Refusal checkBusAddress(const QString& text) {
    if (text.isEmpty()) {
        return IDS_DEVICE_ADDRESS_EMPTY;
    }
    if (!parseDecimal(text, 3, 0, 255)) {
        return IDS_BUS_ADDRESS_RANGE;
    }
    return std::nullopt;
}

// The fallback 0 is itself a valid bus address, so the result alone cannot show that the text was
// bad.
uint8_t busAddressByte(const QString& text) {
    return static_cast<uint8_t>(parseDecimal(text, 3, 0, 255).value_or(0));
}

Refusal checkPortText(const QString& text) {
    if (!parseDecimal(text, kPortMaxDigits, 1, 65535)) {
        return IDS_PORT_RANGE;
    }
    return std::nullopt;
}

// 7089 is 0x1BB1 and gives {0x1B, 0xB1}. A refused text gives {0, 0}.
std::array<uint8_t, 2> portBytes(const QString& text) {
    const int value = parseDecimal(text, kPortMaxDigits, 1, 65535).value_or(0);
    return {static_cast<uint8_t>((value >> 8) & 0xFF), static_cast<uint8_t>(value & 0xFF)};
}

std::optional<std::array<uint8_t, 4>> parseAddress(const QString& text) {
    const std::optional<uint32_t> address = Settings::parseIpv4(text);
    if (!address) {
        return std::nullopt;
    }
    return std::array<uint8_t, 4>{
        static_cast<uint8_t>(*address >> 24), static_cast<uint8_t>((*address >> 16) & 0xFF),
        static_cast<uint8_t>((*address >> 8) & 0xFF), static_cast<uint8_t>(*address & 0xFF)};
}

QString addressText(const uint8_t* bytes) {
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

// Trimming only decides which message a blank box gets; parseAddress receives the text as typed.
Refusal checkAddress(const QString& text, int emptyId, int invalidId) {
    if (text.trimmed().isEmpty()) {
        return emptyId;
    }
    if (!parseAddress(text)) {
        return invalidId;
    }
    return std::nullopt;
}

Refusal checkIpConfig(const IpConfig& config) {
    if (const Refusal r = checkAddress(config.ip, IDS_IP_ADDRESS_EMPTY, IDS_IP_ADDRESS_INVALID)) {
        return r;
    }
    if (const Refusal r =
            checkAddress(config.mask, IDS_SUBNET_MASK_EMPTY, IDS_SUBNET_MASK_INVALID)) {
        return r;
    }
    return checkAddress(config.gateway, IDS_GATEWAY_EMPTY, IDS_GATEWAY_INVALID);
}

std::array<uint8_t, 12> ipConfigBytes(const IpConfig& config) {
    std::array<uint8_t, 12> bytes{};
    const QString* parts[] = {&config.ip, &config.mask, &config.gateway};
    for (size_t p = 0; p < 3; ++p) {
        const auto address = parseAddress(*parts[p]).value_or(std::array<uint8_t, 4>{});
        for (size_t i = 0; i < 4; ++i) {
            // Each address takes four bytes, so the third byte of the mask (p = 1, i = 2) lands at
            // index 6.
            bytes[p * 4 + i] = address[i];
        }
    }
    return bytes;
}

namespace {

std::optional<uint8_t> hexPair(const QString& text) {
    if (text.size() != 2) {
        return std::nullopt;
    }
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    // toUInt alone would take " 5" or "+5", so each character must be a hexadecimal digit too. The
    // 0x80 test comes first because the cast drops the high byte: U+0141 would otherwise pass as
    // 0x41, "A".
    const bool digits = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x80 && std::isxdigit(static_cast<unsigned char>(c.unicode()));
    });
    if (!ok || !digits) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(value);
}

}  // namespace

Refusal checkMac(const std::array<QString, 6>& boxes) {
    for (const QString& box : boxes) {
        if (!hexPair(box)) {
            return IDS_MAC_ADDRESS_INVALID;
        }
    }
    return std::nullopt;
}

std::array<uint8_t, 6> macBytes(const std::array<QString, 6>& boxes) {
    std::array<uint8_t, 6> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = hexPair(boxes[i]).value_or(0);
    }
    return bytes;
}

// A colon takes precedence over a hyphen, and only a text with neither is cut by length:
// "001a2b3c4d5e" gives "00", "1a", "2b" and so on. The parts are not judged here, so
// "0:1a:2b:3c:4d:5e" fills six boxes and checkMac refuses the first for having one digit.
std::array<QString, 6> macBoxesOf(const QString& text) {
    std::array<QString, 6> boxes;
    QStringList parts;
    if (text.contains(QLatin1Char(':'))) {
        parts = text.split(QLatin1Char(':'));
    } else if (text.contains(QLatin1Char('-'))) {
        parts = text.split(QLatin1Char('-'));
    } else if (text.size() == 12) {
        for (int i = 0; i < 6; ++i) {
            parts << text.mid(2 * i, 2);
        }
    }
    if (parts.size() != 6) {
        return boxes;  // six empty boxes: refused
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        boxes[i] = parts[static_cast<qsizetype>(i)];
    }
    return boxes;
}

std::array<QString, 6> macTexts(const uint8_t* bytes) {
    std::array<QString, 6> texts;
    for (size_t i = 0; i < texts.size(); ++i) {
        texts[i] = QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0'));
    }
    return texts;
}

// The upper limit is 99999 rather than 65535 so that 70000 still counts as a number and
// checkDataCentre can answer it with the port range message.
std::optional<int> parseServerPort(const QString& text) {
    return parseDecimal(text, kServerPortMaxDigits, 0, 99999);
}

// The order decides which message wins: a port that is no number comes first, then the address,
// then the port range. Port 70000 with a blank address therefore reports the address.
Refusal checkDataCentre(const QString& serverIp, const QString& portText) {
    const std::optional<int> port = parseServerPort(portText);
    if (!port) {
        return IDS_ENTER_POSITIVE_INTEGER;
    }
    if (const Refusal r = checkAddress(serverIp, IDS_IP_ADDRESS_EMPTY, IDS_IP_ADDRESS_INVALID)) {
        return r;
    }
    if (*port < 1 || *port > 65535) {
        return IDS_PORT_RANGE;
    }
    return std::nullopt;
}

std::array<uint8_t, 2> serverPortBytes(int port) {
    return {static_cast<uint8_t>((port >> 8) & 0xFF), static_cast<uint8_t>(port & 0xFF)};
}

// Lengths are counted in encoded bytes, as paddedBlock stores them, not in characters. The APN is
// measured trimmed but paddedBlock does not trim, so the caller has to pass it the trimmed text
// for this limit to hold. Spaces in the user name and password count.
Refusal checkApn(const Apn& apn) {
    if (apn.apn.trimmed().isEmpty()) {
        return IDS_APN_EMPTY;
    }
    if (TextFile::encode(apn.apn.trimmed()).size() > kApnMaxChars) {
        return IDS_APN_TOO_LONG;
    }
    if (TextFile::encode(apn.user).size() > kApnUserMaxChars) {
        return IDS_APN_USER_TOO_LONG;
    }
    if (TextFile::encode(apn.password).size() > kApnPasswordMaxChars) {
        return IDS_APN_PASSWORD_TOO_LONG;
    }
    return std::nullopt;
}

// A length of 20 keeps at most 19 bytes, which matches the limit of checkApn, so a checked text is
// not cut. A length of 0 or less gives an empty block.
std::vector<uint8_t> paddedBlock(const QString& text, int length) {
    std::vector<uint8_t> block(static_cast<size_t>(std::max(length, 0)), 0);
    const QByteArray bytes = TextFile::encode(text).left(std::max(length - 1, 0));
    for (int i = 0; i < bytes.size(); ++i) {
        block[static_cast<size_t>(i)] = static_cast<uint8_t>(bytes[i]);
    }
    return block;
}

QString blockText(const uint8_t* bytes, int length) {
    int end = 0;
    // The length is tested before the byte is read, so a block filled to its end without a zero is
    // not read past.
    while (end < length && bytes[end] != 0) {
        ++end;
    }
    return TextFile::decode(QByteArray(reinterpret_cast<const char*>(bytes), end));
}

}  // namespace comm
