// The WiFi page's reader calls without any window: entering the module's command mode through the
// reader's pass-through, query all with its cascade, the set commands, reset, connection status
// and the scan. Each outcome goes to a sink as it happens, so that the page logs it and the
// command-line tool prints it. Runs on any thread; one command at a time.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "connection/SessionOutcome.h"
#include "readerconfig/WifiRules.h"
#include "rfidapi/rfidapi.h"

class ReaderLibrary;

namespace wifi {

using Reason = config::Reason;
// An input error has code 0 and no library text.
using Outcome = config::Outcome;

struct KeySettings {
    int format = Hex;
    int index = 0;  // 1-4; 0 when none
    QString key;
};

struct WorkModeSettings {
    int protocol = 0;      // 0 TCP, 1 UDP
    int clientServer = 0;  // 0 client, 1 server
    QString serverAddress;
    int port = 0;
};

// What query all shows, each part filled by its query.
struct ModuleSettings {
    NetworkSettings network;
    QString ssid;
    KeySettings key;
    int security = Open;
    QString mac;
    WorkModeSettings workMode;
    bool autoWorkMode = false;  // the module reports work mode 0
};

// The seven queries of query all, in their order.
enum class Query : int { Network, Ssid, Key, Security, Mac, WorkMode, AutoWorkMode };
inline constexpr int kQueryCount = 7;

// What the set commands send: the security type with its key, the work mode with the texts of
// its boxes (checked before anything is sent).
struct SecurityRequest {
    int security = Open;
    KeySettings key;
};
struct WorkModeRequest {
    int protocol = 0;
    int clientServer = 0;
    QString serverAddress;
    QString port;
};

// The networks the module sees (Wifi_Search), parsed; nothing when the call failed.
std::optional<ScanList> search(ReaderHandle handle, Reason* why = nullptr);

class WifiSession {
public:
    // The pause before the module's escape on a first entry into its command mode.
    static constexpr int kEntryPauseMs = 2500;

    struct Sink {
        // Every outcome, in order.
        std::function<void(const Outcome&)> outcome;
        // Query all: a query's values, before its success line.
        std::function<void(Query, const ModuleSettings&)> shown;
    };

    // The process's library (ReaderLibrary::instance() at each call), or lib.
    WifiSession() = default;
    explicit WifiSession(ReaderLibrary& lib) : m_fixed(&lib) {}

    // The module's command mode was entered since the last reset (or failed entry), on handle:
    // a new connection (a new handle) starts outside it.
    bool entered(ReaderHandle handle) const { return m_enteredOn.load() == handle; }
    bool entered() const { return m_enteredOn.load() != VELT_INVALID_HANDLE; }
    // Forgets the entry: the module is taken to be outside its command mode.
    void forget() { m_enteredOn.store(VELT_INVALID_HANDLE); }

    // Entering transparent mode, one attempt: Wifi_Exit, VELT_EnterTrans(0), and unless entered
    // already the pause and Wifi_Enter. On failure Wifi_Exit once more, the flag cleared, why set.
    bool enterTransparent(ReaderHandle handle, Reason* why);

    // Query all after its gates and lock: the entry (on failure the leave line and all seven
    // query failures), then the seven queries; the first failure fails it and every later one.
    // True when all seven succeeded; settings gets what they showed.
    bool queryAll(ReaderHandle handle, const Sink& sink, ModuleSettings* settings = nullptr);

    // The single queries (no outcome).
    bool queryNetwork(ReaderHandle handle, NetworkSettings* out, Reason* why);
    bool queryWorkMode(ReaderHandle handle, WorkModeSettings* out, Reason* why);

    // The set commands: each checks its input first (an input error is a failure outcome and
    // sends nothing), then, unless entered on handle, enters the module's command mode (a failed
    // entry is the command's failure with the entry's reason), then sends. True when everything
    // was set. Reset, connection status and the scan enter first the same way.
    bool setSsid(ReaderHandle handle, const QString& ssid, const Sink& sink);
    bool setNetwork(ReaderHandle handle, const NetworkSettings& network, const Sink& sink);
    // The security type, then for any type but OPEN the key.
    bool setSecurity(ReaderHandle handle, const SecurityRequest& request, const Sink& sink);
    bool setWorkMode(ReaderHandle handle, const WorkModeRequest& request, const Sink& sink);
    // Clears the entered flag, also when it fails: the module may have restarted all the same.
    bool reset(ReaderHandle handle, const Sink& sink);
    // texts: the four returned texts on success.
    bool connectionStatus(ReaderHandle handle, const Sink& sink, QStringList* texts = nullptr);
    // The networks the module sees; nothing when the entry or the call failed.
    std::optional<ScanList> scan(ReaderHandle handle, Reason* why = nullptr);

    // The pause runs through this; tests count it instead of waiting. nullptr: the real pause.
    using Pause = void (*)(int ms);
    static void setPause(Pause pause);

private:
    Reason readerReason(ReaderHandle handle) const;
    bool runQuery(ReaderHandle handle, Query query, ModuleSettings& settings);
    // Enters command mode unless entered on handle; on failure reports failedTextId.
    bool ensureEntered(ReaderHandle handle, const Sink& sink, int failedTextId);

    ReaderLibrary& lib() const;
    ReaderLibrary* m_fixed = nullptr;
    std::atomic<ReaderHandle> m_enteredOn{VELT_INVALID_HANDLE};
};

// The library's reason for the last failed Wifi_* call on handle.
Reason wifiReason(ReaderHandle handle);

}  // namespace wifi
