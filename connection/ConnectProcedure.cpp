/*
 * Opens and closes a reader through ReaderLibrary and keeps the connection's shared state in step.
 * connectReader checks the panel, stores its choices, gathers the address from settings, then
 * hands over to openReader, which needs its order: init, open, power off, model query. Whatever
 * handle comes back goes into ReaderConnection before the outcome is judged, so a caller can still
 * close it after a failure. Settings read on the way pass through connectSetting, where a
 * mutex-guarded in-memory table hides the settings file. The model text ends up as an index into
 * kModels, which the feature tests rely on.
 */
#include "connection/ConnectProcedure.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <array>

#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "connection/SettingsRecheck.h"
#include "foundation/OperationLog.h"
#include "foundation/Settings.h"
#include "foundation/Texts.h"

namespace orvel {

namespace {

// The model table in lookup order; the first three texts end in a blank.
constexpr std::array<const char*, 12> kModels = {"Q730A ", "Q730B ", "Q730V ", "Q730AG",
                                                 "Q730AC", "Q730AW", "Q730BG", "Q730BC",
                                                 "Q730BW", "Q730VG", "Q730VC", "Q730VW"};

// Guards g_memorySettings, which setMemorySetting and connectSetting may touch from different
// threads.
QMutex g_memoryMutex;
QHash<QString, QString> g_memorySettings;

// The library's error code for tag reports that were lost.
constexpr uint32_t kReportsLostCode = 0x0F;

// Going through connectSetting lets an in-memory value replace ports, bus address and baud rate as
// well.
int numberSetting(const char* key) {
    return Settings::toNumber(connectSetting(QString::fromLatin1(key)));
}

}  // namespace

// The whole text must match, blanks included: "q730ag" gives 3, but "Q730A" without its final
// blank gives 12. The code is the row's position, so reordering kModels changes what
// modelHasStoredRecords and modelHasWifi answer.
int modelCodeFor(const QByteArray& model) {
    for (size_t i = 0; i < kModels.size(); ++i) {
        if (model.compare(QByteArray(kModels[i]), Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    // Equal to the table's size, so it can't collide with a row; a new row needs this constant
    // moved too.
    return kUnknownModel;
}

// Rows 3 to 11 are the models with two letters after the number; the upper bound keeps
// kUnknownModel out.
bool modelHasStoredRecords(int modelCode) {
    return modelCode >= 3 && modelCode <= 11;
}

// These are the rows ending in W: Q730AW, Q730BW and Q730VW.
bool modelHasWifi(int modelCode) {
    return modelCode == 5 || modelCode == 8 || modelCode == 11;
}

QString portTypeText(int portIndex) {
    switch (portIndex) {
        case PortTcp:
            return QStringLiteral("TCP");
        case PortUdp:
            return QStringLiteral("UDP");
        case PortCom:
            return QStringLiteral("COM");
        default:
            return QStringLiteral("USB");
    }
}

void setMemorySetting(const QString& key, const QString& value) {
    QMutexLocker lock(&g_memoryMutex);
    // Null and empty differ here: an empty, non-null value is stored and hides the one in the
    // file.
    if (value.isNull()) {
        g_memorySettings.remove(key);
    } else {
        g_memorySettings.insert(key, value);
    }
}

QString connectSetting(const QString& key) {
    {
        QMutexLocker lock(&g_memoryMutex);
        const auto it = g_memorySettings.constFind(key);
        if (it != g_memorySettings.constEnd()) {
            return it.value();
        }
    }
    // Read after the lock's scope has ended, so file access doesn't hold up other users of the
    // table.
    return Settings::readSetting(key);
}

ConnectOutcome openReader(ReaderLibrary& lib, const ReaderAddress& address, ReaderHandle* handle,
                          QByteArray* model) {
    // Stays 0 when no init call is made, so USB or no port ends as InitRefused.
    uint8_t initialised = 0;
    switch (address.portIndex) {
        case PortTcp:
        case PortUdp: {
            // A named local, because the pointer from constData must stay valid during the init
            // call.
            const QByteArray host = address.host.toLatin1();
            initialised = address.portIndex == PortTcp
                              ? lib.tcpInit(handle, host.constData(), address.port)
                              : lib.udpInit(handle, host.constData(), address.port);
            break;
        }
        case PortCom: {
            const QByteArray name = address.comPort.toLocal8Bit();
            initialised = lib.comInit(handle, static_cast<u8>(address.busAddress), name.constData(),
                                      address.baud);
            break;
        }
        default:
            break;
    }
    if (!initialised) {
        return ConnectOutcome::InitRefused;
    }
    if (!lib.open(*handle)) {
        return ConnectOutcome::OpenRefused;
    }
    lib.powerOff(*handle);

    std::array<u8, 255> buffer{};
    // Goes in as the buffer's capacity, the largest a u8 can hold, and is used afterwards as the
    // model text's length.
    u8 length = 255;
    if (!lib.sysInfQuery(*handle, 1, buffer.data(), &length)) {
        return ConnectOutcome::ModelRefused;
    }
    if (model != nullptr) {
        *model = QByteArray(reinterpret_cast<const char*>(buffer.data()), length);
    }
    return ConnectOutcome::Connected;
}

bool connectReader(const ConnectPanel& panel, int* modelCode) {
    ReaderConnection& connection = ReaderConnection::instance();

    // A network port needs a dotted address; anything else is stored nowhere and never opened.
    const bool network = panel.portIndex == PortTcp || panel.portIndex == PortUdp;
    // Checked before the first write, so a bad address leaves the stored port type and host as
    // they were.
    if (network && !Settings::parseIpv4(panel.ipAddress)) {
        OperationLog::instance().appendLog(Text(IDS_INIT_CONNECTION_FAILED));
        return false;
    }
    // Stored before the attempt, so the choice remains even when the connection then fails.
    Settings::writeSetting(QString::fromLatin1(Settings::kPortType), portTypeText(panel.portIndex));

    ReaderAddress address;
    address.portIndex = panel.portIndex;
    switch (panel.portIndex) {
        case PortTcp:
        case PortUdp:
            Settings::writeSetting(QString::fromLatin1(Settings::kHostName), panel.ipAddress);
            address.host = panel.ipAddress;
            address.port =
                numberSetting(panel.portIndex == PortTcp ? Settings::kTcpPort : Settings::kUdpPort);
            break;
        case PortCom:
            Settings::writeSetting(QString::fromLatin1(Settings::kComNumber), panel.comPort);
            // Read back instead of taken from the panel, so an in-memory port name wins over the
            // one just written.
            address.comPort = connectSetting(QString::fromLatin1(Settings::kComNumber));
            address.busAddress = numberSetting(Settings::kComAddr);
            address.baud = numberSetting(Settings::kComBaud);
            break;
        default:
            break;
    }

    ReaderHandle handle = connection.handle();
    QByteArray model;
    const ConnectOutcome outcome = openReader(ReaderLibrary::instance(), address, &handle, &model);
    // Stored before the outcome is looked at; otherwise a handle left by a refused open or model
    // query could not be closed by ConnectionSession::discard.
    connection.setHandle(handle);
    if (outcome == ConnectOutcome::InitRefused) {
        OperationLog::instance().appendLog(Text(IDS_INIT_CONNECTION_FAILED));
        return false;
    }
    if (outcome != ConnectOutcome::Connected) {
        return false;
    }
    // An unlisted model still counts as connected, with code 12.
    SettingsMemory::instance().setModelCode(modelCodeFor(model));
    if (modelCode != nullptr) {
        *modelCode = modelCodeFor(model);
    }
    return true;
}

bool closeReader(ReaderHandle handle) {
    ReaderLibrary& lib = ReaderLibrary::instance();
    if (!lib.close(handle)) {
        return false;
    }
    // The handle is gone: its last error is now the library's, set by this close.
    uint32_t code = 0;
    // code starts at 0, so if the call leaves it alone, no loss is reported.
    lib.getErrorCode(VELT_INVALID_HANDLE, &code);
    if (code == kReportsLostCode) {
        // A failure line: the library's code and text (with the count) are added to it.
        OperationLog::instance().appendLog(Text(IDS_REPORTS_DROPPED_AT_CLOSE), true);
    }
    return true;
}

}  // namespace orvel
