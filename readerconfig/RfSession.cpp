#include "readerconfig/RfSession.h"

#include <mutex>

#include "connection/ReaderLibrary.h"
#include "connection/SettingsRecheck.h"
#include "foundation/Texts.h"

namespace orvel {

namespace {

// The RF values this run last read or set, for the check after a reconnection.
struct RfMemory {
    std::mutex mutex;
    std::optional<uint8_t> gainCode;
    std::optional<uint8_t> sendPower;
    std::optional<uint8_t> attenuator;
};

RfMemory& rfMemory() {
    static RfMemory memory;
    return memory;
}

QString dbText(int db) {
    return QStringLiteral("%1 dB").arg(db);
}

RememberedValues frontEndValues(std::optional<uint8_t> gainCode, std::optional<uint8_t> sendPower,
                                std::optional<uint8_t> attenuator) {
    RememberedValues values;
    if (gainCode) {
        const std::optional<int> index = gainIndexOfCode(*gainCode);
        const QStringList items = gainItems();
        values.push_back(
            {IDS_SETTING_GAIN,
             {},
             index && *index < items.size() ? items[*index] : QString::number(*gainCode)});
    }
    if (sendPower) {
        const std::optional<int> index = sendPowerIndexOf(*sendPower);
        const QStringList items = sendPowerItems();
        values.push_back(
            {IDS_SETTING_SEND_POWER,
             {},
             index && *index < items.size() ? items[*index] : QString::number(*sendPower)});
    }
    if (attenuator) {
        const RfFamily family = rfFamilyOf(SettingsMemory::instance().modelCode());
        const int step = family == RfFamily::A ? 1 : 2;
        values.push_back({IDS_SETTING_ATTENUATION,
                          {},
                          attenuatorIndexOf(family, *attenuator) ? dbText(-step * *attenuator)
                                                                 : QString::number(*attenuator)});
    }
    return values;
}

template <typename Update>
void rememberFrontEnd(ReaderLibrary& lib, Update update) {
    RfMemory& memory = rfMemory();
    std::lock_guard lock(memory.mutex);
    update(memory);
    RememberedGroup group;
    group.values = frontEndValues(memory.gainCode, memory.sendPower, memory.attenuator);
    ReaderLibrary* library = &lib;
    group.readBack = [library](ReaderHandle handle) -> std::optional<RememberedValues> {
        RfReading reading;
        RfSession(*library).query(handle, false, {}, &reading);
        if (!reading.frontEnd) {
            return std::nullopt;
        }
        return frontEndValues(reading.frontEnd->gainCode, reading.frontEnd->sendPower,
                              reading.frontEnd->attenuator);
    };
    // The parts remembered, set again in one block with their change flags.
    RfBlock block{};
    if (memory.gainCode) {
        block[0] = kRfChange;
        block[4] = *memory.gainCode;
    }
    if (memory.sendPower) {
        block[1] = kRfChange;
        block[5] = *memory.sendPower;
    }
    if (memory.attenuator) {
        block[2] = kRfChange;
        block[6] = *memory.attenuator;
    }
    group.apply = [library, block](ReaderHandle handle) {
        return RfSession(*library).setFrontEnd(handle, block, logOutcome);
    };
    SettingsMemory::instance().remember(SettingsGroup::RfFrontEnd, std::move(group));
}

void rememberCarrier(ReaderLibrary& lib, uint8_t channel) {
    const auto values = [](uint8_t value) {
        const QStringList items = carrierChannelItems();
        return RememberedValues{{IDS_SETTING_CARRIER,
                                 {},
                                 value < items.size() ? items[value] : QString::number(value)}};
    };
    RememberedGroup group;
    group.values = values(channel);
    ReaderLibrary* library = &lib;
    group.readBack = [library, values](ReaderHandle handle) -> std::optional<RememberedValues> {
        uint8_t now = 0;
        if (library->yRFParaQuery(handle, RfSession::kCarrierChannelCode, &now) == 0) {
            return std::nullopt;
        }
        rememberCarrier(*library, now);
        return values(now);
    };
    group.apply = [library, channel](ReaderHandle handle) {
        return RfSession(*library).setCarrier(handle, channel, logOutcome);
    };
    SettingsMemory::instance().remember(SettingsGroup::RfCarrier, std::move(group));
}

}  // namespace

bool RfSession::query(ReaderHandle handle, bool withCarrier, const OutcomeSink& sink,
                      RfReading* reading) {
    sendQueryByte(m_lib, handle);
    RfReading::FrontEnd values;
    const bool frontEnd =
        reportCall(sink, m_lib, handle,
                   m_lib.yAntennaParmQuery(handle, &values.gainCode, &values.sendPower,
                                           &values.attenuator) != 0,
                   IDS_QUERY_RF_DONE, IDS_QUERY_RF_FAILED);
    if (frontEnd) {
        rememberFrontEnd(m_lib, [&](RfMemory& m) {
            m.gainCode = values.gainCode;
            m.sendPower = values.sendPower;
            m.attenuator = values.attenuator;
        });
    }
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
    if (carrier) {
        rememberCarrier(m_lib, channel);
    }
    if (carrier && reading != nullptr) {
        reading->channel = channel;
    }
    return frontEnd && carrier;
}

bool RfSession::setFrontEnd(ReaderHandle handle, const RfBlock& block, const OutcomeSink& sink) {
    const bool ok = m_lib.yAntennaParmSet(handle, block.data(), kRfBlockSize) != 0;
    if (ok) {
        rememberFrontEnd(m_lib, [&](RfMemory& m) {
            if (block[0] == kRfChange) {
                m.gainCode = block[4];
            }
            if (block[1] == kRfChange) {
                m.sendPower = block[5];
            }
            if (block[2] == kRfChange) {
                m.attenuator = block[6];
            }
        });
    }
    return reportCall(sink, m_lib, handle, ok, IDS_SET_RF_DONE, IDS_SET_RF_FAILED);
}

bool RfSession::setCarrier(ReaderHandle handle, int channel, const OutcomeSink& sink) {
    if (channel < 0 || channel >= kCarrierChannels) {
        report(sink, outcomeRefused(0, QStringLiteral("%1").arg(channel)));
        return false;
    }
    const bool ok =
        m_lib.yRFParaSet(handle, kCarrierChannelCode, static_cast<uint8_t>(channel)) != 0;
    if (ok) {
        rememberCarrier(m_lib, static_cast<uint8_t>(channel));
    }
    return reportCall(sink, m_lib, handle, ok, IDS_SET_CARRIER_DONE, IDS_SET_CARRIER_FAILED);
}

RfSession::RfSession() : m_lib(ReaderLibrary::instance()) {}

}  // namespace orvel
