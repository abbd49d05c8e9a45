// The numbers and hex an operator types into boxes: tag numbers, passwords, user data in hex,
// IP, mask and gateway, MAC, ports, bus address, data centre, APN, the reader's identity texts
// and the WiFi key and its input filters, and other whole numbers, from any text (the input as
// UTF-8; the boxes of one page are its pieces between NUL bytes).
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "foundation/Settings.h"
#include "readerconfig/CommSettings.h"
#include "readerconfig/SystemIdentity.h"
#include "readerconfig/WifiRules.h"
#include "tagops/TagAddressing.h"
#include "tagops/TagOperations.h"

namespace {

void expect(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const TagNumber tag = ParseTagNumber(text);
    if (tag.inRange != (tag.value >= -2147483648LL && tag.value <= 4294967295LL)) {
        std::abort();
    }
    (void)CheckTagNumberRange(tag);
    (void)CheckTagIdNotEmpty(text);
    (void)MakeTagId(tag.number());
    (void)ParsePassword(text);
    for (const auto check :
         {PasswordCheck::WriteEid, PasswordCheck::OldPassword, PasswordCheck::NewPassword,
          PasswordCheck::UserData, PasswordCheck::EasFlag}) {
        (void)CheckPasswordLength(check, text);
    }

    (void)Settings::toNumber(text);
    (void)Settings::dottedToAddress(text);
    if (const auto address = Settings::parseIpv4(text)) {
        if (Settings::parseIpv4(Settings::addressToDotted(*address)) != address) {
            std::abort();  // an accepted address shows as a text that parses to it again
        }
    }

    // The boxes of one page: pieces of the input between NUL bytes.
    QStringList boxes = text.split(QChar(0));
    while (boxes.size() < 6) {
        boxes << QString();
    }
    const int length = size > 0 ? data[0] % 70 - 2 : 0;
    if (const auto bytes = UserDataBytes(text, length)) {
        expect(length >= 0 && static_cast<int>(bytes->size()) == length &&
               text.size() == 2 * length);
    }
    (void)HexPiece(text.left(2));

    if (!comm::checkBusAddress(text)) {
        expect(comm::busAddressByte(text) == Settings::toNumber(text) && text.size() <= 3 &&
               !text.contains(QLatin1Char('-')));
    }
    if (!comm::checkPortText(text)) {
        // Only a text of decimal digits 1-65535 passes, and it is sent as that number.
        const auto port = comm::portBytes(text);
        expect((port[0] << 8 | port[1]) == Settings::toNumber(text) && text.size() <= 5 &&
               Settings::toNumber(text) >= 1);
    }
    if (const auto address = comm::parseAddress(text)) {
        expect(comm::parseAddress(comm::addressText(address->data())) == address);
    }
    const comm::IpConfig ip{boxes[0], boxes[1], boxes[2]};
    if (!comm::checkIpConfig(ip)) {
        const auto bytes = comm::ipConfigBytes(ip);
        expect(comm::parseAddress(ip.ip) ==
               (std::array<uint8_t, 4>{bytes[0], bytes[1], bytes[2], bytes[3]}));
    }
    const std::array<QString, 6> mac = {boxes[0], boxes[1], boxes[2], boxes[3], boxes[4], boxes[5]};
    if (!comm::checkMac(mac)) {
        // Six pairs of hexadecimal digits, each read as its byte.
        const auto bytes = comm::macBytes(mac);
        for (size_t i = 0; i < 6; ++i) {
            expect(mac[i].size() == 2 && mac[i].toUInt(nullptr, 16) == bytes[i]);
        }
    }
    (void)comm::checkMac(comm::macBoxesOf(text));
    if (const auto port = comm::parseServerPort(text)) {
        expect(*port >= 0 && *port <= 99999);
    }
    if (!comm::checkDataCentre(boxes[0], boxes[1])) {
        const int port = *comm::parseServerPort(boxes[1]);
        expect(port >= 1 && port <= 65535);
    }
    (void)comm::checkApn({boxes[0], boxes[1], boxes[2]});
    const int blockLength = size > 0 ? data[0] % 40 : 0;
    const auto block = comm::paddedBlock(text, blockLength);
    expect(static_cast<int>(block.size()) == blockLength && (block.empty() || block.back() == 0));
    (void)comm::blockText(block.data(), blockLength);

    (void)orvel::isIdentityText(text);
    for (const auto& check :
         {orvel::checkReaderName(text), orvel::checkSerialNumber(text), orvel::checkModel(text)}) {
        // A text that passes is sent as its bytes, one per character; a refused one sends none.
        expect(check.ok()
                   ? check.bytes.size() >= text.size() && check.bytes.size() <= text.size() + 1
                   : check.bytes.isEmpty());
    }
    (void)orvel::identityBytes(text);

    for (int security = 0; security < wifi::kSecurityCount; ++security) {
        for (const int format : {wifi::Hex, wifi::Ascii}) {
            const auto refusal =
                wifi::keyLengthError(security, format, static_cast<int>(text.size()));
            const int limit = wifi::keyMaxLength(security, format);
            expect(refusal.has_value() || security == wifi::Open || text.size() <= limit);
        }
    }
    (void)wifi::lastCharAllowed(text, wifi::kHexDigits);
    (void)wifi::lastCharAllowed(text, wifi::kDecimalDigits);
    return 0;
}
