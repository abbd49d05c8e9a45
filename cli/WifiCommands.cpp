// wifi get|set|scan|reset|status: the WiFi page's commands through WifiSession, with its checks
// and messages. The module is reached through the reader's pass-through, over a serial port only;
// each command first enters the module's command mode as the page's query does.
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <optional>

#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/SessionOutcomes.h"
#include "connection/ConnectProcedure.h"
#include "readerconfig/WifiRules.h"
#include "readerconfig/WifiSession.h"

namespace orvel::cli {

namespace {

// The lists' entries as options take them (any case); the index is the value sent.
const QStringList kSecurityNames = {QStringLiteral("OPEN"),
                                    QStringLiteral("WEP64"),
                                    QStringLiteral("WEP128"),
                                    QStringLiteral("WPA-PSK(TKIP)"),
                                    QStringLiteral("WPA-PSK(CCMP/AES)"),
                                    QStringLiteral("WPA2-PSK(TKIP)"),
                                    QStringLiteral("WPA2-PSK(CCMP/AES)")};
// The position is the value: takeEntry's index goes into key.format and is compared with wifi::Hex
// in runWifiSet, so HEX must stay where wifi::Hex points.
const QStringList kKeyFormats = {QStringLiteral("HEX"), QStringLiteral("ASCII")};
const QStringList kProtocols = {QStringLiteral("TCP"), QStringLiteral("UDP")};

// An index outside the list comes out as its number, so a value the list does not know is still
// reported: for kSecurityNames 6 gives WPA2-PSK(CCMP/AES), 7 gives "7" and -1 gives "-1".
QString entryText(const QStringList& list, int index) {
    return index >= 0 && index < list.size() ? list.at(index) : QString::number(index);
}

// The index of text in list, compared without case; nothing when it is not there.
std::optional<int> entryIndex(const QStringList& list, const QString& text) {
    // The whole text has to match, without trimming or abbreviation: "wpa2-psk(tkip)" finds 5 in
    // kSecurityNames, "wpa2" finds nothing.
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return std::nullopt;
}

// The module is reached only over a serial connection; nothing is sent otherwise.
void requireSerial(ArgList& args, Context& context) {
    // Without an address no failure is added here. The refusal is only recorded in args; open then
    // hands args to context.begin.
    const auto& address = context.options().address;
    if (address && address->reader.portIndex != PortCom) {
        args.fail(Text(IDS_WIFI_SERIAL_ONLY));
    }
}

// Connects and checks the model (exit code on failure).
std::optional<int> open(ArgList& args, Context& context, const char* where) {
    // This comes before begin so that a wrong kind of connection is already recorded in args when
    // begin receives them.
    requireSerial(args, context);
    if (const auto exit = context.begin(args, where)) {
        return exit;
    }
    // The model code is read from the link, so this test can only follow begin. It comes before
    // any WiFi call, and a model without WiFi ends as a usage error, not as a refusal.
    if (!modelHasWifi(context.link().modelCode())) {
        return context.usage(Text(IDS_WIFI_NOT_SUPPORTED));
    }
    return std::nullopt;
}

// Enters the module's command mode, as query all does first (exit code on failure).
std::optional<int> enter(Context& context, wifi::WifiSession& session) {
    // The result is an exit code, so nothing means success. enterTransparent gives its reason
    // through why and not through a sink, hence the Outcome built by hand to get the same form of
    // message line.
    wifi::Reason why;
    if (!session.enterTransparent(context.link().handle(), &why)) {
        const wifi::Outcome o{false, IDS_WIFI_LEAVE_PASSTHROUGH_FAILED,
                              Text(IDS_WIFI_LEAVE_PASSTHROUGH_FAILED), why};
        return context.output().failure(ExitRefused, o.line(), why.code);
    }
    return std::nullopt;
}

QString onOff(bool on) {
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// ---- get ----------------------------------------------------------------------------------------

int runWifiGet(ArgList& args, Context& context) {
    if (const auto exit = open(args, context, "wifi get")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    wifi::WifiSession session(link.library());
    SessionOutcomes outcomes;
    wifi::ModuleSettings s;
    if (!session.queryAll(link.handle(), {outcomes.sink(), {}}, &s)) {
        return outcomes.failByCode(context);
    }
    QJsonObject fields;
    QStringList lines;
    const auto add = [&](const char* key, const QJsonValue& value, const QString& text) {
        fields.insert(QLatin1String(key), value);
        lines << QLatin1String(key) + QStringLiteral(": ") + text;
    };
    const auto addText = [&](const char* key, const QString& text) { add(key, text, text); };
    addText("auto_ip", onOff(s.network.autoIp));
    addText("ip", s.network.ip);
    addText("mask", s.network.mask);
    addText("gateway", s.network.gateway);
    addText("dns", s.network.dns);
    addText("mac", s.mac);
    addText("ssid", s.ssid);
    addText("security", entryText(kSecurityNames, s.security));
    addText("key_format", entryText(kKeyFormats, s.key.format));
    add("key_index", s.key.index, QString::number(s.key.index));
    // The key is a secret: whether there is one, never its text.
    add("key_set", !s.key.key.isEmpty(), s.key.key.isEmpty() ? Text(IDS_NO) : Text(IDS_YES));
    addText("protocol", entryText(kProtocols, s.workMode.protocol));
    addText("cs_mode",
            s.workMode.clientServer == 1 ? QStringLiteral("server") : QStringLiteral("client"));
    addText("server_address", s.workMode.serverAddress);
    add("port", s.workMode.port, QString::number(s.workMode.port));
    addText("auto_work_mode", onOff(s.autoWorkMode));
    return context.output().success(QString(), fields, lines);
}

// ---- set ----------------------------------------------------------------------------------------

// A given text checked as its box takes it: at most maxLength characters.
void checkLength(ArgList& args, const char* option, const std::optional<QString>& text,
                 int maxLength) {
    if (text && text->size() > maxLength && !args.failed()) {
        args.fail(cliText(CliText::BadValue).arg(QLatin1String(option), *text));
    }
}

// Takes what the wifi checks return: nothing when the value is fine, else the id of the message.
// It is skipped once args have failed, so the first refusal stays the one reported.
void refuse(ArgList& args, const std::optional<int>& refusal) {
    if (refusal && !args.failed()) {
        args.fail(Text(*refusal));
    }
}

int runWifiSet(ArgList& args, Context& context) {
    const auto ssid = args.value(QStringLiteral("--ssid"));
    const auto ip = args.value(QStringLiteral("--ip"));
    const auto mask = args.value(QStringLiteral("--mask"));
    const auto gateway = args.value(QStringLiteral("--gateway"));
    const auto dns = args.value(QStringLiteral("--dns"));
    const auto securityText = args.value(QStringLiteral("--security"));
    const auto formatText = args.value(QStringLiteral("--key-format"));
    const auto indexText = args.value(QStringLiteral("--key-index"));
    const auto keyFile = args.value(QStringLiteral("--key-file"));
    const auto protocolText = args.value(QStringLiteral("--protocol"));
    const auto serverAddress = args.value(QStringLiteral("--server-address"));
    const auto port = args.value(QStringLiteral("--port"));
    // A mistyped option is named before any value is judged.
    args.finish(QStringLiteral("wifi set"));

    const auto entry = [&](const char* option, const std::optional<QString>& text,
                           const QStringList& list) -> std::optional<int> {
        if (!text) {
            return std::nullopt;
        }
        const auto index = entryIndex(list, *text);
        if (!index && !args.failed()) {
            args.fail(cliText(CliText::BadValue).arg(QLatin1String(option), *text));
        }
        return index;
    };
    const auto format = entry("--key-format", formatText, kKeyFormats);
    const auto protocol = entry("--protocol", protocolText, kProtocols);
    std::optional<int64_t> index;
    if (indexText) {
        index = parseWhole(*indexText, 1, 4);
        if (!index && !args.failed()) {
            args.fail(cliText(CliText::BadValue).arg(QStringLiteral("--key-index"), *indexText));
        }
    }
    checkLength(args, "--server-address", serverAddress, wifi::kServerAddressMaxLength);

    if (ssid) {
        refuse(args, wifi::checkSsid(*ssid));
    }
    // The network boxes given, in the page's order; the others keep the module's values.
    const bool networkGiven = ip || mask || gateway || dns;
    // A box not given stands in as a valid address, so that only the given ones are checked.
    const QString standIn = QStringLiteral("0.0.0.0");
    refuse(args, wifi::checkNetwork({false, ip.value_or(standIn), mask.value_or(standIn),
                                     gateway.value_or(standIn), dns.value_or(standIn)}));
    // The wireless group: the security type, and for any but OPEN the key with its format.
    std::optional<wifi::SecurityRequest> security;
    if (securityText) {
        std::optional<int> type = entryIndex(kSecurityNames, *securityText);
        if (!type) {
            if (const auto number = parseWhole(*securityText, 0, wifi::kSecurityCount - 1)) {
                type = static_cast<int>(*number);
            }
        }
        if (!type) {
            args.fail(cliText(CliText::BadValue).arg(QStringLiteral("--security"), *securityText));
        } else {
            security = wifi::SecurityRequest{*type, {}};
        }
    } else if ((format || index || keyFile) && !args.failed()) {
        args.fail(cliText(CliText::MissingOption).arg(QStringLiteral("--security")));
    }
    if (security && !args.failed()) {
        const QString typeName = kSecurityNames.at(security->security);
        const auto notFor = [&](const char* option) {
            args.fail(cliText(CliText::DoesNotApply)
                          .arg(QLatin1String(option), QStringLiteral("--security ") + typeName));
        };
        if (security->security == wifi::Open) {
            if (format) {
                notFor("--key-format");
            } else if (index) {
                notFor("--key-index");
            } else if (keyFile) {
                notFor("--key-file");
            }
        } else if (!format) {
            args.fail(cliText(CliText::MissingOption).arg(QStringLiteral("--key-format")));
        } else {
            const bool wep = wifi::isWep(security->security);
            if (index && !wep) {
                notFor("--key-index");
            }
            security->key.format = *format;
            // WEP takes radio "1" unless another is chosen; WPA none.
            security->key.index = wep ? static_cast<int>(index.value_or(1)) : 0;
            if (keyFile && !args.failed()) {
                // The key stays off the command line, and out of every message.
                QString error;
                const auto key = secretFrom(*keyFile, QStringLiteral("--key-file"), &error);
                if (!key) {
                    args.fail(Text(IDS_FILE_OPEN_FAILED) + QStringLiteral(": ") + error);
                } else {
                    security->key.key = *key;
                }
            }
        }
        if (!args.failed()) {
            refuse(args,
                   wifi::checkKey(security->security,
                                  security->security == wifi::Open ? -1 : security->key.format,
                                  security->key.key));
        }
    }

    // The work mode group: the boxes given, each checked with the other standing in as filled;
    // the boxes not given keep the module's values.
    if (serverAddress) {
        refuse(args, wifi::checkWorkMode(*serverAddress, QStringLiteral("1")));
    }
    if (port) {
        refuse(args, wifi::checkWorkMode(QString(wifi::kServerAddressMinLength, QLatin1Char('-')),
                                         *port));
    }
    const bool workModeGiven = protocol || serverAddress || port;

    if (!ssid && !networkGiven && !security && !workModeGiven && !args.failed()) {
        args.fail(cliText(CliText::NothingToSet)
                      .arg(QStringLiteral("--ssid, --ip, --mask, --gateway, --dns, --security, "
                                          "--protocol, --server-address, --port")));
    }

    if (const auto exit = open(args, context, "wifi set")) {
        return *exit;
    }
    wifi::WifiSession session(context.link().library());
    if (const auto exit = enter(context, session)) {
        return *exit;
    }
    const ReaderHandle h = context.link().handle();
    SessionOutcomes outcomes;
    const wifi::WifiSession::Sink sink{outcomes.sink(), {}};
    const auto queryFailed = [&](int textId, const wifi::Reason& why) {
        const wifi::Outcome o{false, textId, Text(textId), why};
        return context.output().failure(ExitRefused, o.line(), why.code);
    };

    if (ssid && !session.setSsid(h, *ssid, sink)) {
        return outcomes.failByCode(context);
    }
    if (networkGiven) {
        // As the page's boxes show the module's settings, the ones not given keep them.
        wifi::NetworkSettings network;
        wifi::Reason why;
        if (!session.queryNetwork(h, &network, &why)) {
            return queryFailed(IDS_WIFI_QUERY_NETWORK_FAILED, why);
        }
        network.ip = ip.value_or(network.ip);
        network.mask = mask.value_or(network.mask);
        network.gateway = gateway.value_or(network.gateway);
        network.dns = dns.value_or(network.dns);
        if (!session.setNetwork(h, network, sink)) {
            return outcomes.failByCode(context);
        }
    }
    if (security && !session.setSecurity(h, *security, sink)) {
        return outcomes.failByCode(context);
    }
    if (workModeGiven) {
        wifi::WorkModeSettings current;
        wifi::Reason why;
        if (!session.queryWorkMode(h, &current, &why)) {
            return queryFailed(IDS_WIFI_QUERY_SOCKET_FAILED, why);
        }
        // In server mode the page shows no server address.
        const QString shownAddress = current.clientServer == 1 ? QString() : current.serverAddress;
        const wifi::WorkModeRequest request{
            protocol.value_or(current.protocol), current.clientServer,
            serverAddress.value_or(shownAddress), port.value_or(QString::number(current.port))};
        if (!session.setWorkMode(h, request, sink)) {
            return outcomes.failByCode(context);
        }
    }
    return context.output().success(outcomes.done.join(QStringLiteral("; ")));
}

// ---- scan, reset, status ------------------------------------------------------------------------

int runWifiScan(ArgList& args, Context& context) {
    if (const auto exit = open(args, context, "wifi scan")) {
        return *exit;
    }
    wifi::WifiSession session(context.link().library());
    if (const auto exit = enter(context, session)) {
        return *exit;
    }
    wifi::Reason why;
    const auto list = session.scan(context.link().handle(), &why);
    if (!list) {
        const wifi::Outcome o{false, 0, cliText(CliText::ScanFailed), why};
        return context.output().failure(ExitRefused, o.line(), why.code);
    }
    // The dialog's columns, in its order.
    const QStringList headers = {Text(IDS_WIFI_NETWORK_TYPE), Text(IDS_WIFI_SSID),
                                 Text(IDS_WIFI_MAC),          Text(IDS_WIFI_SIGNAL),
                                 Text(IDS_WIFI_CHANNEL),      Text(IDS_WIFI_ENCRYPTED)};
    QList<QStringList> table = {headers};
    QJsonArray networks;
    for (const wifi::ScanRow& r : list->rows) {
        table.append({r.networkType, r.ssid, r.mac, r.signal, r.channel, r.encrypted});
        networks.append(QJsonObject{{QStringLiteral("network_type"), r.networkType},
                                    {QStringLiteral("ssid"), r.ssid},
                                    {QStringLiteral("mac"), r.mac},
                                    {QStringLiteral("signal"), r.signal},
                                    {QStringLiteral("channel"), r.channel},
                                    {QStringLiteral("encrypted"), r.encrypted}});
    }
    std::array<qsizetype, 6> widths{};
    for (const QStringList& row : table) {
        for (size_t c = 0; c < widths.size(); ++c) {
            widths[c] = std::max(widths[c], row.at(static_cast<qsizetype>(c)).size());
        }
    }
    QStringList lines;
    for (const QStringList& row : table) {
        QString line;
        for (size_t c = 0; c < widths.size(); ++c) {
            const QString& cell = row.at(static_cast<qsizetype>(c));
            line += c + 1 < widths.size() ? cell.leftJustified(widths[c] + 2) : cell;
        }
        lines << line;
    }
    const QString skipped =
        list->skipped > 0 ? FormatText(IDS_WIFI_SCAN_SKIPPED, {list->skipped}) : QString();
    return context.output().success(
        skipped,
        {{QStringLiteral("networks"), networks}, {QStringLiteral("skipped"), list->skipped}},
        lines);
}

int runWifiReset(ArgList& args, Context& context) {
    if (const auto exit = open(args, context, "wifi reset")) {
        return *exit;
    }
    wifi::WifiSession session(context.link().library());
    if (const auto exit = enter(context, session)) {
        return *exit;
    }
    SessionOutcomes outcomes;
    if (!session.reset(context.link().handle(), {outcomes.sink(), {}})) {
        return outcomes.failByCode(context);
    }
    return context.output().success(outcomes.done.join(QStringLiteral("; ")));
}

int runWifiStatus(ArgList& args, Context& context) {
    if (const auto exit = open(args, context, "wifi status")) {
        return *exit;
    }
    wifi::WifiSession session(context.link().library());
    if (const auto exit = enter(context, session)) {
        return *exit;
    }
    SessionOutcomes outcomes;
    QStringList texts;
    if (!session.connectionStatus(context.link().handle(), {outcomes.sink(), {}}, &texts)) {
        return outcomes.failByCode(context);
    }
    QJsonObject fields{{QStringLiteral("connected"), true}};
    const char* const keys[] = {"ssid", "access_point", "ip", "signal"};
    for (qsizetype i = 0; i < texts.size() && i < 4; ++i) {
        fields.insert(QLatin1String(keys[i]), texts.at(i));
    }
    return context.output().success(outcomes.done.join(QStringLiteral("; ")), fields);
}

const Command kWifiCommands[] = {
    {"get",
     "",
     "the module's network, wireless and work-mode settings",
     "Output: auto_ip, ip, mask, gateway, dns, mac, ssid, security, key_format, key_index,\n"
     "key_set, protocol, cs_mode, server_address, port, auto_work_mode (one \"key: value\" line\n"
     "each, or one JSON object with --json). The key is never shown: key_set says whether\n"
     "there is one.\n",
     runWifiGet,
     {}},
    {"set",
     "[--ssid NAME] [--ip A] [--mask M] [--gateway G] [--dns D] [--security TYPE "
     "[--key-format HEX|ASCII] [--key-index N] [--key-file FILE]] [--protocol TCP|UDP] "
     "[--server-address A] [--port N]",
     "change the module's settings, group by group",
     "  --ssid NAME     network name, 1 to 32 characters\n"
     "  --ip A, --mask M, --gateway G, --dns D  the network group, dotted; the ones not\n"
     "                  given keep the module's values (and so does obtaining the address\n"
     "                  automatically)\n"
     "  --security TYPE OPEN, WEP64, WEP128, WPA-PSK(TKIP), WPA-PSK(CCMP/AES), WPA2-PSK(TKIP)\n"
     "                  or WPA2-PSK(CCMP/AES) (any case, quoted for the shell), or 0 to 6\n"
     "  --key-format F  HEX or ASCII (any case); needed for every type but OPEN\n"
     "  --key-index N   WEP only: 1 to 4 (default 1)\n"
     "  --key-file FILE the key, the first line of FILE (\"-\": standard input), so that it\n"
     "                  stays off the command line and the process list; it is never shown.\n"
     "                  WEP64 10 hexadecimal digits or 5 characters, WEP128 26 or 13, WPA\n"
     "                  types 64 hexadecimal digits or 8 to 63 characters\n"
     "  --protocol P, --server-address A, --port N  the work mode: TCP or UDP (any case), a\n"
     "                  server address of 8 to 64 characters, a port of 1 to 65535; the\n"
     "                  ones not given keep the module's values (the client/server mode\n"
     "                  stays)\n"
     "Every value is checked first; then the groups are set in the order network name,\n"
     "network, security type and key, work mode. A refusal ends the command.\n"
     "Example: orvel-cli --serial /dev/ttyUSB0@115200 wifi set --ssid Office \\\n"
     "    --security 'WPA2-PSK(CCMP/AES)' --key-format ASCII --key-file office.key\n",
     runWifiSet,
     {}},
    {"scan",
     "",
     "the networks the module sees",
     "Output: network type, SSID, MAC, signal, channel, encrypted, one line a network under a\n"
     "header (with --json: networks, an array of objects network_type, ssid, mac, signal,\n"
     "channel, encrypted, and skipped, the malformed entries left out).\n",
     runWifiScan,
     {}},
    {"reset", "", "restart the module (it comes back in data mode)", "", runWifiReset, {}},
    {"status",
     "",
     "whether the module is joined to a network, and to which",
     "Not joined is a refusal: exit code 1 with the library's code and text.\n",
     runWifiStatus,
     {}},
};

}  // namespace

// The span points into the static table, so it stays valid while the program runs. Its length
// comes from the array, and a new entry needs no change here.
std::span<const Command> wifiCommands() {
    return kWifiCommands;
}

}  // namespace orvel::cli
