/*
 * Converts communication settings between the text of input boxes and the bytes of the parameter
 * blocks. The check functions return the text id of the first broken rule, or nothing when the
 * input is acceptable. The byte converters have no way to report bad input and fall back on zeros
 * or cut values, so the matching check belongs before them. No state is kept between calls.
 */
#include "readerconfig/CommSettings.h"

#include <QStringList>
#include <cstdio>

#include "foundation/Settings.h"
#include "foundation/TextFile.h"
#include "foundation/TextIds.h"

namespace comm {

int baudOfRateIndex(int index) {
    // An index outside the table, such as -1 for no selection, gives 0 instead of a rate.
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

Refusal checkBusAddress(const QString& text) {
    if (text.isEmpty()) {
        return IDS_DEVICE_ADDRESS_EMPTY;
    }
    // The range is tested on the full number, before busAddressByte cuts it: "256" is refused here
    // but would become address 0 there.
    const int32_t value = Settings::toNumber(text);
    if (value < 0 || value > 255) {
        return IDS_BUS_ADDRESS_RANGE;
    }
    return std::nullopt;
}

uint8_t busAddressByte(const QString& text) {
    return static_cast<uint8_t>(Settings::toNumber(text) & 0xFF);
}

Refusal checkPortText(const QString& text, bool udp) {
    // The rule is exactly four characters; udp only chooses which message is returned.
    if (text.size() != 4) {
        return udp ? IDS_UDP_PORT_4_DIGITS : IDS_TCP_PORT_4_DIGITS;
    }
    return std::nullopt;
}

std::array<uint8_t, 2> portBytes(const QString& text) {
    const int32_t value = Settings::toNumber(text);
    // High byte first: 5000 is 0x1388 and gives 0x13, 0x88.
    return {static_cast<uint8_t>((value >> 8) & 0xFF), static_cast<uint8_t>(value & 0xFF)};
}

std::optional<std::array<uint8_t, 4>> parseAddress(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const QStringList fields = trimmed.split(QLatin1Char('.'));
    // This limit also keeps the index into the four bytes in range below.
    if (fields.size() > 4) {
        return std::nullopt;
    }
    std::array<uint8_t, 4> bytes{};
    bool anyDigit = false;
    for (int i = 0; i < fields.size(); ++i) {
        const QString field = fields[i].trimmed();
        if (field.isEmpty()) {
            continue;  // an empty field of the address box reads 0
        }
        bool ok = false;
        const int value = field.toInt(&ok, 10);
        // The length test refuses padded fields such as "0001", whose value alone would pass.
        if (!ok || value < 0 || value > 255 || field.size() > 3) {
            return std::nullopt;
        }
        anyDigit = true;
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
    }
    if (!anyDigit) {
        return std::nullopt;
    }
    return bytes;
}

// bytes must point to at least four bytes.
QString addressText(const uint8_t* bytes) {
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

// The parts are tested in the order address, mask, gateway, and the first that does not parse
// decides the message.
Refusal checkIpConfig(const IpConfig& config) {
    if (!parseAddress(config.ip)) {
        return IDS_IP_ADDRESS_EMPTY;
    }
    if (!parseAddress(config.mask)) {
        return IDS_SUBNET_MASK_EMPTY;
    }
    if (!parseAddress(config.gateway)) {
        return IDS_GATEWAY_EMPTY;
    }
    return std::nullopt;
}

std::array<uint8_t, 12> ipConfigBytes(const IpConfig& config) {
    std::array<uint8_t, 12> bytes{};
    const QString* parts[] = {&config.ip, &config.mask, &config.gateway};
    for (size_t p = 0; p < 3; ++p) {
        // A part that does not parse becomes four zero bytes instead of shifting the later ones.
        const auto address = parseAddress(*parts[p]).value_or(std::array<uint8_t, 4>{});
        for (size_t i = 0; i < 4; ++i) {
            // The address fills bytes 0 to 3, the mask 4 to 7 and the gateway 8 to 11.
            bytes[p * 4 + i] = address[i];
        }
    }
    return bytes;
}

std::array<uint8_t, 6> macBytes(const std::array<QString, 6>& boxes) {
    QString joined;
    for (const QString& box : boxes) {
        joined += box;
    }
    std::array<uint8_t, 6> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The pairs are cut from the joined text, not taken box by box; past its end the pair is
        // empty and the byte stays 0.
        const QByteArray pair = joined.mid(static_cast<int>(i) * 2, 2).toLatin1();
        unsigned value = 0;
        // A pair that does not start as a hexadecimal number also leaves 0; "1a" gives 26.
        if (!pair.isEmpty() && std::sscanf(pair.constData(), "%2x", &value) == 1) {
            bytes[i] = static_cast<uint8_t>(value & 0xFF);
        }
    }
    return bytes;
}

std::array<QString, 6> macTexts(const uint8_t* bytes) {
    std::array<QString, 6> texts;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Two lower-case hexadecimal digits with a leading zero, so 10 becomes "0a" and six texts
        // join again into twelve digits for macBytes.
        texts[i] = QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0'));
    }
    return texts;
}

std::optional<int> parseServerPort(const QString& text) {
    const QString trimmed = text.trimmed();
    // Four digits at most, so the conversion below cannot overflow.
    if (trimmed.isEmpty() || trimmed.size() > 4) {
        return std::nullopt;
    }
    for (const QChar c : trimmed) {
        // Signs and inner spaces are refused too; leading zeros pass, so "0080" gives 80.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    return trimmed.toInt();
}

Refusal checkDataCentre(const QString& serverIp, const QString& portText) {
    const std::optional<int> port = parseServerPort(portText);
    if (!port) {
        return IDS_ENTER_POSITIVE_INTEGER;
    }
    // Tested before the port's range: with port "0" and a bad address, the address message comes
    // first.
    if (!parseAddress(serverIp)) {
        return IDS_IP_ADDRESS_EMPTY;
    }
    if (*port < 1 || *port > 65535) {
        return IDS_PORT_RANGE;
    }
    return std::nullopt;
}

std::array<uint8_t, 2> serverPortBytes(int port) {
    return {static_cast<uint8_t>((port >> 8) & 0xFF), static_cast<uint8_t>(port & 0xFF)};
}

Refusal checkApn(const Apn& apn) {
    if (apn.apn.trimmed().isEmpty()) {
        return IDS_APN_EMPTY;
    }
    // Lengths are measured on the encoded bytes, which can outnumber the characters. The name is
    // trimmed before both tests, while user and password are measured as typed and may be empty.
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

std::vector<uint8_t> paddedBlock(const QString& text, int length) {
    std::vector<uint8_t> block(static_cast<size_t>(std::max(length, 0)), 0);
    // One byte is held back so the block ends in a zero: with length 4, a text of six encoded
    // bytes keeps three. A length of 0 or less gives an empty block.
    const QByteArray bytes = TextFile::encode(text).left(std::max(length - 1, 0));
    for (int i = 0; i < bytes.size(); ++i) {
        block[static_cast<size_t>(i)] = static_cast<uint8_t>(bytes[i]);
    }
    return block;
}

QString blockText(const uint8_t* bytes, int length) {
    int end = 0;
    // Stops at the first zero or at length, so a completely filled block without a terminator is
    // not read past its end.
    while (end < length && bytes[end] != 0) {
        ++end;
    }
    return TextFile::decode(QByteArray(reinterpret_cast<const char*>(bytes), end));
}

}  // namespace comm
