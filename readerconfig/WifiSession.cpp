/*
 * Drives the reader's WiFi module through the Wifi_* calls and reports each result to the caller's
 * sink. A command first checks its input where it has any, then makes sure the module is in
 * command mode, then sends, and on failure fetches the library's reason straight away. The state
 * shared between commands is m_enteredOn, the handle on which command mode was entered:
 * enterTransparent sets it, while a failed entry or a reset clears it. The single queries and the
 * free function search do not enter command mode themselves, so their caller must have done so.
 */
#include "readerconfig/WifiSession.h"

#include <array>
#include <chrono>
#include <thread>
#include <vector>

#include "attrans/attrans.h"
#include "connection/ReaderError.h"
#include "connection/ReaderLibrary.h"
#include "connection/SessionCalls.h"
#include "foundation/Texts.h"

namespace wifi {

namespace {

void sleepPause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Shared by all sessions in the process, and atomic because setPause may run while another thread
// is entering command mode.
std::atomic<WifiSession::Pause> g_pause{sleepPause};

QString fromText(const char* text) {
    return QString::fromUtf8(text);
}

QByteArray toText(const QString& text) {
    return text.toUtf8();
}

// The seven queries' success and failure texts, in query order.
struct QueryTexts {
    int done;
    int failed;
};
// Indexed by the value of Query: queryAll casts its loop counter to Query and uses the same number
// here, so a change of order must be made in both places.
constexpr std::array<QueryTexts, kQueryCount> kQueries = {{
    {IDS_WIFI_QUERY_NETWORK_DONE, IDS_WIFI_QUERY_NETWORK_FAILED},
    {IDS_WIFI_QUERY_SSID_DONE, IDS_WIFI_QUERY_SSID_FAILED},
    {IDS_WIFI_QUERY_KEY_DONE, IDS_WIFI_QUERY_KEY_FAILED},
    {IDS_WIFI_QUERY_SECURITY_DONE, IDS_WIFI_QUERY_SECURITY_FAILED},
    {IDS_WIFI_QUERY_MAC_DONE, IDS_WIFI_QUERY_MAC_FAILED},
    {IDS_WIFI_QUERY_SOCKET_DONE, IDS_WIFI_QUERY_SOCKET_FAILED},
    {IDS_WIFI_QUERY_WORK_MODE_DONE, IDS_WIFI_QUERY_WORK_MODE_FAILED},
}};

Outcome done(int textId) {
    return orvel::outcomeDone(textId);
}

Outcome failed(int textId, Reason why) {
    return orvel::outcomeFailed(textId, std::move(why));
}

// No library call has been made at this point, so the refusal carries its own text instead of a
// library reason.
Outcome refusedInput(int textId) {
    return orvel::outcomeRefused(textId, Text(textId));
}

void report(const WifiSession::Sink& sink, const Outcome& outcome) {
    // Calling an empty std::function throws, so a sink without an outcome handler is skipped.
    if (sink.outcome) {
        sink.outcome(outcome);
    }
}

// A Wifi_* call's outcome: its success text, or its failure text with the library's reason.
bool reportCall(const WifiSession::Sink& sink, ReaderHandle handle, bool ok, int doneTextId,
                int failedTextId) {
    // The reason is read only on failure and before any other Wifi_* call on the handle, because
    // the library keeps it for the last failed call.
    report(sink, ok ? done(doneTextId) : failed(failedTextId, wifiReason(handle)));
    return ok;
}

}  // namespace

Reason wifiReason(ReaderHandle handle) {
    Reason why;
    Wifi_GetErrorCode(handle, &why.code);
    char text[ReaderError::kMessageBufferSize] = {};
    Wifi_GetErrorMessage(handle, text, sizeof text);
    // Forces an end into the last byte, so that fromText stops inside the buffer even if the
    // library filled all of it.
    text[sizeof text - 1] = '\0';
    why.text = fromText(text);
    return why;
}

// Works only on a module already in command mode; WifiSession::scan adds the entry. A null why is
// allowed and drops the reason.
std::optional<ScanList> search(ReaderHandle handle, Reason* why) {
    std::vector<char> buffer(WIFI_SEARCH_SIZE, '\0');
    if (Wifi_Search(handle, buffer.data()) == 0) {
        if (why != nullptr) {
            *why = wifiReason(handle);
        }
        return std::nullopt;
    }
    // The same guard as in wifiReason: the answer is read as a C string, so the last byte must be
    // its end at the latest.
    buffer.back() = '\0';
    return parseScanList(QString::fromUtf8(buffer.data()));
}

ReaderLibrary& WifiSession::lib() const {
    return m_fixed != nullptr ? *m_fixed : ReaderLibrary::instance();
}

void WifiSession::setPause(Pause pause) {
    g_pause.store(pause != nullptr ? pause : sleepPause);
}

// For calls made through ReaderLibrary, such as enterTrans; failures of Wifi_* calls are explained
// by wifiReason instead.
Reason WifiSession::readerReason(ReaderHandle handle) const {
    return orvel::libraryReason(lib(), handle);
}

// ---- entry and query all ----------------------------------------------------------------------

bool WifiSession::enterTransparent(ReaderHandle handle, Reason* why) {
    // Each step runs only if the one before succeeded, and takes its reason at once, from the
    // reader library for enterTrans and from the WiFi library for the others. The reason is kept
    // in a local so that the clean-up below cannot replace it.
    Reason reason;
    bool ok = Wifi_Exit(handle) != 0;
    if (!ok) {
        reason = wifiReason(handle);
    }
    if (ok) {
        ok = lib().enterTrans(handle, 0) != 0;
        if (!ok) {
            reason = readerReason(handle);
        }
    }
    // A module already entered on this handle is spared the 2.5 second pause and Wifi_Enter,
    // though the exit and enterTrans above have run again. A new handle does not match and takes
    // the full path.
    if (ok && !entered(handle)) {
        g_pause.load()(kEntryPauseMs);
        ok = Wifi_Enter(handle) != 0;
        if (!ok) {
            reason = wifiReason(handle);
        }
    }
    if (!ok) {
        // Undoes a partial entry. Its own result is ignored, since the caller is told of the step
        // that failed first.
        Wifi_Exit(handle);
        forget();
        if (why != nullptr) {
            *why = reason;
        }
        return false;
    }
    // Stored only after every step succeeded, because ensureEntered trusts this value and then
    // skips the whole entry.
    m_enteredOn.store(handle);
    return true;
}

// Unlike enterTransparent, makes no call at all when already entered. A failed entry is reported
// under the calling command's own failure text, so the caller just returns false.
bool WifiSession::ensureEntered(ReaderHandle handle, const Sink& sink, int failedTextId) {
    if (entered(handle)) {
        return true;
    }
    Reason why;
    if (!enterTransparent(handle, &why)) {
        report(sink, failed(failedTextId, why));
        return false;
    }
    return true;
}

std::optional<ScanList> WifiSession::scan(ReaderHandle handle, Reason* why) {
    Reason reason;
    // There is no sink here, so the reason for a failed entry goes back through why, just as
    // search returns its own.
    if (!entered(handle) && !enterTransparent(handle, &reason)) {
        if (why != nullptr) {
            *why = reason;
        }
        return std::nullopt;
    }
    return search(handle, why);
}

// out must not be null and is written only on success, so a failed query leaves the caller's
// values as they were. The module's flag is inverted: dhcp 0 means an automatic address and gives
// autoIp true.
bool WifiSession::queryNetwork(ReaderHandle handle, NetworkSettings* out, Reason* why) {
    unsigned char dhcp = 0;
    char ip[WIFI_TEXT_SIZE], mask[WIFI_TEXT_SIZE], gateway[WIFI_TEXT_SIZE], dns[WIFI_TEXT_SIZE];
    if (Wifi_ReadNetPara(handle, &dhcp, ip, mask, gateway, dns) == 0) {
        if (why != nullptr) {
            *why = wifiReason(handle);
        }
        return false;
    }
    *out =
        NetworkSettings{dhcp == 0, fromText(ip), fromText(mask), fromText(gateway), fromText(dns)};
    return true;
}

bool WifiSession::queryWorkMode(ReaderHandle handle, WorkModeSettings* out, Reason* why) {
    unsigned char protocol = 0;
    unsigned char cs = 0;
    char address[WIFI_TEXT_SIZE];
    unsigned short port = 0;
    if (Wifi_QuerySocketConnectInfo(handle, &protocol, &cs, address, &port) == 0) {
        if (why != nullptr) {
            *why = wifiReason(handle);
        }
        return false;
    }
    *out = WorkModeSettings{protocol, cs, fromText(address), port};
    return true;
}

// Fills only the part of s that belongs to the query, and only on success. No reason is returned:
// queryAll reads it with wifiReason right after a false, so no other Wifi_* call may come between.
bool WifiSession::runQuery(ReaderHandle handle, Query query, ModuleSettings& s) {
    switch (query) {
        case Query::Network:
            return queryNetwork(handle, &s.network, nullptr);
        case Query::Ssid: {
            char ssid[WIFI_TEXT_SIZE];
            if (Wifi_QuerySSID(handle, ssid) == 0) {
                return false;
            }
            s.ssid = fromText(ssid);
            return true;
        }
        case Query::Key: {
            unsigned char format = 0;
            unsigned char index = 0;
            char key[WIFI_TEXT_SIZE];
            if (Wifi_QueryKey(handle, &format, &index, key) == 0) {
                return false;
            }
            s.key = KeySettings{format, index, fromText(key)};
            return true;
        }
        case Query::Security: {
            unsigned char type = 0;
            if (Wifi_QuerySecurityType(handle, &type) == 0) {
                return false;
            }
            s.security = type;
            return true;
        }
        case Query::Mac: {
            char mac[WIFI_TEXT_SIZE];
            if (Wifi_QueryMac(handle, mac) == 0) {
                return false;
            }
            s.mac = fromText(mac);
            return true;
        }
        case Query::WorkMode:
            return queryWorkMode(handle, &s.workMode, nullptr);
        case Query::AutoWorkMode: {
            unsigned char mode = 0;
            if (Wifi_QueryWorkMode(handle, &mode) == 0) {
                return false;
            }
            s.autoWorkMode = mode == 0;
            return true;
        }
    }
    // Reached only by a value outside the enumeration, as every case above returns.
    return false;
}

bool WifiSession::queryAll(ReaderHandle handle, const Sink& sink, ModuleSettings* settings) {
    Reason why;
    if (!enterTransparent(handle, &why)) {
        // A failed entry gives eight outcomes, this line and one for each query, all with the same
        // reason; settings is left untouched.
        report(sink, failed(IDS_WIFI_LEAVE_PASSTHROUGH_FAILED, why));
        for (const QueryTexts& q : kQueries) {
            report(sink, failed(q.failed, why));
        }
        return false;
    }
    // Gathers the answers across the loop, so sink.shown gets the whole structure, with defaults
    // in the parts not yet queried.
    ModuleSettings shown;
    for (int i = 0; i < kQueryCount; ++i) {
        const auto query = static_cast<Query>(i);
        if (runQuery(handle, query, shown)) {
            if (sink.shown) {
                sink.shown(query, shown);
            }
            report(sink, done(kQueries[static_cast<size_t>(i)].done));
            continue;
        }
        // The first failure ends the series; the later queries fail for the same reason.
        why = wifiReason(handle);
        // If the key query (i = 2) fails, network and SSID have already been reported as done, and
        // this loop reports 2 to 6 as failed. settings still receives the parts read before.
        for (int k = i; k < kQueryCount; ++k) {
            report(sink, failed(kQueries[static_cast<size_t>(k)].failed, why));
        }
        if (settings != nullptr) {
            *settings = shown;
        }
        return false;
    }
    if (settings != nullptr) {
        *settings = shown;
    }
    return true;
}

// ---- set commands, reset, status --------------------------------------------------------------

bool WifiSession::setSsid(ReaderHandle handle, const QString& ssid, const Sink& sink) {
    if (const auto refusal = checkSsid(ssid)) {
        report(sink, refusedInput(*refusal));
        return false;
    }
    if (!ensureEntered(handle, sink, IDS_WIFI_SET_SSID_FAILED)) {
        return false;
    }
    // The local byte array must outlive the call, because constData only points into it.
    const QByteArray text = toText(ssid);
    return reportCall(sink, handle, Wifi_SetSSID(handle, text.constData()) != 0,
                      IDS_WIFI_SET_SSID_DONE, IDS_WIFI_SET_SSID_FAILED);
}

bool WifiSession::setNetwork(ReaderHandle handle, const NetworkSettings& network,
                             const Sink& sink) {
    if (const auto refusal = checkNetwork(network)) {
        report(sink, refusedInput(*refusal));
        return false;
    }
    if (!ensureEntered(handle, sink, IDS_WIFI_SET_NETWORK_FAILED)) {
        return false;
    }
    // The reverse of queryNetwork: automatic is sent as 0, fixed as 1. The four addresses are
    // checked and sent in both cases.
    const unsigned char dhcp = network.autoIp ? 0 : 1;
    const QByteArray ip = toText(network.ip.trimmed());
    const QByteArray mask = toText(network.mask.trimmed());
    const QByteArray gateway = toText(network.gateway.trimmed());
    const QByteArray dns = toText(network.dns.trimmed());
    const bool ok = Wifi_SetNetPara(handle, dhcp, ip.constData(), mask.constData(),
                                    gateway.constData(), dns.constData()) != 0;
    return reportCall(sink, handle, ok, IDS_WIFI_SET_NETWORK_DONE, IDS_WIFI_SET_NETWORK_FAILED);
}

bool WifiSession::setSecurity(ReaderHandle handle, const SecurityRequest& request,
                              const Sink& sink) {
    // Every check before the first step: a key refused leaves the module's type as it was.
    const int format = request.key.format;
    if (const auto error = checkKey(request.security, format, request.key.key)) {
        report(sink, refusedInput(*error));
        return false;
    }
    if (!ensureEntered(handle, sink, IDS_WIFI_SET_SECURITY_FAILED)) {
        return false;
    }
    const auto type = static_cast<unsigned char>(request.security);
    // Type and key are two separate calls with an outcome each. If the key call fails, the result
    // is false although the new type has already been set and reported as done.
    if (Wifi_SetSecurityType(handle, type) == 0) {
        report(sink, failed(IDS_WIFI_SET_SECURITY_FAILED, wifiReason(handle)));
        return false;
    }
    report(sink, done(IDS_WIFI_SET_SECURITY_DONE));
    if (request.security == Open) {
        return true;  // no key for an open network
    }
    const QByteArray key = toText(request.key.key);
    // checkKey has let only Hex or Ascii through for a type with a key, so a format of -1 never
    // reaches this cast.
    const bool ok =
        Wifi_SetKey(handle, static_cast<unsigned char>(format),
                    static_cast<unsigned char>(request.key.index), key.constData()) != 0;
    return reportCall(sink, handle, ok, IDS_WIFI_SET_KEY_DONE, IDS_WIFI_SET_KEY_FAILED);
}

bool WifiSession::setWorkMode(ReaderHandle handle, const WorkModeRequest& request,
                              const Sink& sink) {
    if (const auto refusal = checkWorkMode(request.serverAddress, request.port)) {
        report(sink, refusedInput(*refusal));
        return false;
    }
    if (!ensureEntered(handle, sink, IDS_WIFI_SET_SOCKET_FAILED)) {
        return false;
    }
    const QByteArray address = toText(request.serverAddress);
    // checkWorkMode accepted this text with the same bounds, so the fallback value 0 of portNumber
    // cannot occur here.
    const unsigned short port = portNumber(request.port);
    const bool ok = Wifi_SetSocketConnectInfo(handle, static_cast<unsigned char>(request.protocol),
                                              static_cast<unsigned char>(request.clientServer),
                                              address.constData(), port) != 0;
    return reportCall(sink, handle, ok, IDS_WIFI_SET_SOCKET_DONE, IDS_WIFI_SET_SOCKET_FAILED);
}

bool WifiSession::reset(ReaderHandle handle, const Sink& sink) {
    if (!ensureEntered(handle, sink, IDS_WIFI_RESET_FAILED)) {
        return false;
    }
    const bool ok = Wifi_Reset(handle) != 0;
    // A reset whose answer was lost may still have restarted the module in data mode, where
    // nothing but a fresh entry reaches it; an entry into a module still in command mode is
    // harmless.
    forget();
    // With the entry forgotten above, the next command goes through the pause and Wifi_Enter
    // again, whether or not the reset succeeded.
    return reportCall(sink, handle, ok, IDS_WIFI_RESET_DONE, IDS_WIFI_RESET_FAILED);
}

bool WifiSession::connectionStatus(ReaderHandle handle, const Sink& sink, QStringList* texts) {
    if (!ensureEntered(handle, sink, IDS_WIFI_STATUS_NOT_CONNECTED)) {
        return false;
    }
    unsigned char status = 0;
    char out[4][WIFI_TEXT_SIZE];
    if (Wifi_QueryConnectStauts(handle, &status, out[0], out[1], out[2], out[3]) == 0) {
        report(sink, failed(IDS_WIFI_STATUS_NOT_CONNECTED, wifiReason(handle)));
        return false;
    }
    QStringList parts;
    for (const auto& t : out) {
        parts << fromText(t);
    }
    // Built by hand because the line shown is the text number's prefix plus the four returned
    // texts, not the text alone.
    report(sink, Outcome{true, IDS_WIFI_STATUS_CONNECTED, connectedStatusLine(parts), {}});
    if (texts != nullptr) {
        *texts = parts;
    }
    return true;
}

}  // namespace wifi
