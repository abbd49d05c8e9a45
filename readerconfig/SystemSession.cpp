#include "readerconfig/SystemSession.h"

#include <array>

#include "connection/ReaderLibrary.h"
#include "foundation/Texts.h"
#include "readerconfig/ParameterTable.h"

namespace orvel {

namespace {

constexpr int kBufferSize = 255;

constexpr std::array<IdentitySetting, 3> kSettings = {{
    {ItemName, checkReaderName, IDS_SET_READER_NAME_DONE, IDS_SET_READER_NAME_FAILED},
    {ItemSerialNumber, checkSerialNumber, IDS_SET_SERIAL_NUMBER_DONE, IDS_SET_SERIAL_NUMBER_FAILED},
    {ItemModel, checkModel, IDS_SET_MODEL_DONE, IDS_SET_MODEL_FAILED},
}};

}  // namespace

const IdentitySetting& identitySetting(uint8_t item) {
    for (const IdentitySetting& s : kSettings) {
        if (s.item == item) {
            return s;
        }
    }
    return kSettings[0];
}

int SystemSession::queryIdentity(ReaderHandle handle, ReaderIdentity& identity,
                                 const OutcomeSink& sink) {
    sendQueryByte(m_lib, handle);
    for (size_t i = 0; i < kIdentityQueryOrder.size(); ++i) {
        const uint8_t item = kIdentityQueryOrder[i];
        uint8_t buffer[kBufferSize] = {};
        uint8_t length = kBufferSize;
        if (m_lib.sysInfQuery(handle, item, buffer, &length)) {
            identity.field(item) = identityText(buffer, length);
            continue;
        }
        const Reason why = libraryReason(m_lib, handle);
        for (const int text : unreadItemFailureTexts(static_cast<int>(i))) {
            report(sink, outcomeFailed(text, why));
        }
        for (size_t j = i; j < kIdentityQueryOrder.size(); ++j) {
            identity.field(kIdentityQueryOrder[j]).clear();
        }
        return static_cast<int>(i);
    }
    return static_cast<int>(kIdentityQueryOrder.size());
}

bool SystemSession::sendIdentity(ReaderHandle handle, uint8_t item, const QByteArray& bytes) {
    return m_lib.sysInfSet(handle, item, reinterpret_cast<const uint8_t*>(bytes.constData()),
                           static_cast<uint8_t>(bytes.size())) != 0;
}

bool SystemSession::setIdentity(ReaderHandle handle, uint8_t item, const QString& text,
                                const OutcomeSink& sink, QByteArray* sent) {
    const IdentitySetting& setting = identitySetting(item);
    const IdentityCheck check = setting.check(text);
    if (!check.ok()) {
        report(sink, outcomeRefused(check.refusal, Text(check.refusal)));
        return false;
    }
    if (sent != nullptr) {
        *sent = check.bytes;
    }
    return reportCall(sink, m_lib, handle, sendIdentity(handle, setting.item, check.bytes),
                      setting.doneText, setting.failedText);
}

bool SystemSession::setModel(ReaderHandle handle, const QString& text, const OutcomeSink& sink,
                             QByteArray* sent) {
    const IdentityCheck check = checkModel(text);
    if (!check.ok()) {
        report(sink, outcomeRefused(check.refusal, Text(check.refusal)));
        return false;
    }
    if (sent != nullptr) {
        *sent = check.bytes;
    }
    if (!sendIdentity(handle, ItemModel, check.bytes)) {
        report(sink, outcomeFailed(IDS_SET_MODEL_FAILED, libraryReason(m_lib, handle)));
        return false;
    }
    return true;
}

bool SystemSession::carrier(ReaderHandle handle, bool on, const OutcomeSink& sink) {
    const bool ok = m_lib.yCarrierWaveOp(handle, on ? 1 : 0) != 0;
    return on ? reportCall(sink, m_lib, handle, ok, IDS_CARRIER_IS_ON, IDS_CARRIER_ON_FAILED)
              : reportCall(sink, m_lib, handle, ok, IDS_CARRIER_IS_OFF, IDS_CARRIER_OFF_FAILED);
}

bool SystemSession::restoreFactory(ReaderHandle handle, const OutcomeSink& sink) {
    return reportCall(sink, m_lib, handle, restoreFactoryTable(m_lib, handle),
                      IDS_RESTORE_FACTORY_DONE, IDS_RESTORE_FACTORY_FAILED);
}

bool SystemSession::reboot(ReaderHandle handle, const OutcomeSink& sink) {
    return reportCall(sink, m_lib, handle, m_lib.reboot(handle, 0) != 0, IDS_REBOOT_DONE,
                      IDS_REBOOT_FAILED);
}

SystemSession::SystemSession() : m_lib(ReaderLibrary::instance()) {}

}  // namespace orvel
