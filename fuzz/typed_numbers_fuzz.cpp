// The numbers and hex an operator types into boxes: tag numbers, passwords, IP addresses, ports
// and other whole numbers, from any text (the input as UTF-8).
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "foundation/Settings.h"
#include "tagops/TagAddressing.h"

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
    return 0;
}
