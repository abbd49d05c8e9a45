// The RF page's reader calls without any window: the query (front end, then the carrier channel
// where the feature level shows it), the RF parameter block and the carrier channel set. Each
// outcome goes to the sink as it happens. Runs on any thread; the caller holds the operation
// lock for the query, as the page does.
#pragma once

#include <optional>

#include "connection/SessionCalls.h"
#include "readerconfig/RfParameters.h"

class ReaderLibrary;

namespace orvel {

// What a query brought back: each part only when its call succeeded.
struct RfReading {
    struct FrontEnd {
        uint8_t gainCode = 0;
        uint8_t sendPower = 0;
        uint8_t attenuator = 0;
    };
    std::optional<FrontEnd> frontEnd;
    std::optional<uint8_t> channel;
};

class RfSession {
public:
    static constexpr uint8_t kCarrierChannelCode = 0;

    explicit RfSession(ReaderLibrary& lib) : m_lib(lib) {}
    // On the process's reader library.
    RfSession();

    // The query byte, the front end's query, then with withCarrier the carrier channel's (also
    // after a failed front-end query). True when every call made succeeded.
    bool query(ReaderHandle handle, bool withCarrier, const OutcomeSink& sink, RfReading* reading);
    bool setFrontEnd(ReaderHandle handle, const RfBlock& block, const OutcomeSink& sink);
    // The channel, checked first (0 to 23; a refusal sends nothing).
    bool setCarrier(ReaderHandle handle, int channel, const OutcomeSink& sink);

private:
    ReaderLibrary& m_lib;
};

}  // namespace orvel
