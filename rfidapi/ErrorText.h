// The library's error texts, in the three languages of VELT_SetLangId.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/Commands.h"

namespace orvel::rfidapi {

enum Language : uint8_t { kSimplifiedChinese = 0, kTraditionalChinese = 1, kEnglish = 2 };

// The text for a status code; detail is the lost-report count of an Overflow.
std::string errorText(protocol::Status code, uint64_t detail, uint8_t language);

}  // namespace orvel::rfidapi
