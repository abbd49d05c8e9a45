// The real library, with the language codes it is sent recorded; the library the program uses
// while it lives.
#pragma once

#include <vector>

#include "connection/ReaderLibrary.h"

namespace orvel::test {

class LanguageRecordingLibrary : public RfidApiLibrary {
public:
    LanguageRecordingLibrary() { ReaderLibrary::setInstance(this); }
    ~LanguageRecordingLibrary() override { ReaderLibrary::setInstance(nullptr); }
    uint8_t setLangId(ReaderHandle handle, u8 code) override {
        codes.push_back(code);
        return RfidApiLibrary::setLangId(handle, code);
    }
    std::vector<int> codes;
};

}  // namespace orvel::test
