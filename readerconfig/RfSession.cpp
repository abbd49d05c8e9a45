#include "readerconfig/RfSession.h"

#include "connection/ReaderLibrary.h"
#include "foundation/Texts.h"

namespace orvel {

bool RfSession::query(ReaderHandle handle, bool withCarrier, const OutcomeSink& sink,
                      RfReading* reading) {
    sendQueryByte(m_lib, handle);
    RfReading::FrontEnd values;
    const bool frontEnd =
        reportCall(sink, m_lib, handle,
                   m_lib.yAntennaParmQuery(handle, &values.gainCode, &values.sendPower,
                                           &values.attenuator) != 0,
                   IDS_QUERY_RF_DONE, IDS_QUERY_RF_FAILED);
    if (frontEnd && reading != nullptr) {
        reading->frontEnd = values;
    }
    if (!withCarrier) {
        return frontEnd;
    }
    uint8_t channel = 0;
    const bool carrier = reportCall(sink, m_lib, handle,
                                    m_lib.yRFParaQuery(handle, kCarrierChannelCode, &channel) != 0,
                                    IDS_QUERY_CARRIER_DONE, IDS_QUERY_CARRIER_FAILED);
    if (carrier && reading != nullptr) {
        reading->channel = channel;
    }
    return frontEnd && carrier;
}

bool RfSession::setFrontEnd(ReaderHandle handle, const RfBlock& block, const OutcomeSink& sink) {
    return reportCall(sink, m_lib, handle,
                      m_lib.yAntennaParmSet(handle, block.data(), kRfBlockSize) != 0,
                      IDS_SET_RF_DONE, IDS_SET_RF_FAILED);
}

bool RfSession::setCarrier(ReaderHandle handle, int channel, const OutcomeSink& sink) {
    if (channel < 0 || channel >= kCarrierChannels) {
        report(sink, outcomeRefused(0, QStringLiteral("%1").arg(channel)));
        return false;
    }
    return reportCall(
        sink, m_lib, handle,
        m_lib.yRFParaSet(handle, kCarrierChannelCode, static_cast<uint8_t>(channel)) != 0,
        IDS_SET_CARRIER_DONE, IDS_SET_CARRIER_FAILED);
}

RfSession::RfSession() : m_lib(ReaderLibrary::instance()) {}

}  // namespace orvel
