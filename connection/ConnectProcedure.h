// The connect procedure over the reader library and the settings, shared by the open button and
// the reconnection worker, and the reader model table.
#pragma once

#include <QByteArray>
#include <QString>

#include "rfidapi/rfidapi.h"

class ReaderLibrary;

namespace orvel {

// Port radio indices of the connection panel.
enum PortIndex : int { PortNone = -1, PortTcp = 0, PortUdp = 1, PortCom = 2, PortUsb = 3 };

inline constexpr int kUnknownModel = 12;

// What the procedure reads from the connection panel.
struct ConnectPanel {
    int portIndex = PortNone;
    QString ipAddress;  // dotted IPv4 text of the IP field
    QString comPort;    // text of the serial port box
};

// Model text (6 characters) to model code: case-insensitive, first match, 12 when none matches.
int modelCodeFor(const QByteArray& model);
// Stored-records features (read-parameter page): model codes 3 to 11.
bool modelHasStoredRecords(int modelCode);
// WiFi module page: model codes 5, 8 and 11.
bool modelHasWifi(int modelCode);

// The port type text stored for a port index: "TCP", "UDP", "COM", else "USB".
QString portTypeText(int portIndex);

// Settings kept in memory only, consulted before the settings file by the connect procedure
// (the demo's emulator ports). A null value removes the key.
void setMemorySetting(const QString& key, const QString& value);
// The in-memory value of key if there is one, else ReadSetting(key).
QString connectSetting(const QString& key);

// Where one reader is reached, with everything the init calls take.
struct ReaderAddress {
    int portIndex = PortNone;
    QString host;  // TCP and UDP: dotted IPv4 text
    int port = 0;
    QString comPort;  // serial: the port name or path
    int busAddress = 0;
    int baud = 0;
};

// How far the procedure got.
enum class ConnectOutcome { Connected, InitRefused, OpenRefused, ModelRefused };

// The procedure on one handle, without settings or log: init for the address's port type (no
// call for another index, an init failure), open, power off (its result ignored), the model
// query. *handle gets what the init gave, also after a later step failed (the caller closes it);
// on Connected *model holds the reader's model text.
ConnectOutcome openReader(ReaderLibrary& lib, const ReaderAddress& address, ReaderHandle* handle,
                          QByteArray* model);

// Writes the port type, inits the library handle of ReaderConnection for the panel's port type,
// opens it, powers off and queries the model. Logs "初始化连接参数操作失败" when the init is
// refused, and also, with nothing stored, for a TCP or UDP panel whose address is not dotted IPv4
// (parseIpv4). Never takes the operation lock; callers do. On true *modelCode holds the reader's
// model code. On false the handle may hold an initialised, unopened handle which the caller closes.
bool connectReader(const ConnectPanel& panel, int* modelCode);

// Closes a library handle. Reports the library had received but nobody took are lost with it:
// when the library says so right after the close, that becomes a failure line with its count.
// The close's result.
bool closeReader(ReaderHandle handle);

}  // namespace orvel
