// comm get|set: the communication page's settings, with its checks and messages.
#include <QFile>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "connection/ReaderLibrary.h"
#include "readerconfig/CommSettings.h"

namespace orvel::cli {

namespace {

// 255 is the largest count a uint8_t length can carry, so the whole buffer can be offered to a
// query through its one-byte length.
constexpr int kBufferSize = 255;

// Buffer for one query. The length goes in as the room available and afterwards is read as the
// size of the reply, so a Reply has to be reset with r = {} before it is used again; otherwise the
// next query would start from the previous reply's length and bytes.
struct Reply {
    std::array<uint8_t, kBufferSize> bytes{};
    uint8_t length = kBufferSize;
};

// Queries one setting after another and collects them in two forms, JSON fields and text lines,
// which are printed only at the end. A query that fails before the data-centre part returns at
// once through refused(), and what was already collected is then not shown.
int runCommGet(ArgList& args, Context& context) {
    if (const auto exit = context.begin(args, "comm get")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    ReaderLibrary& lib = link.library();
    const ReaderHandle h = link.handle();
    const uint8_t raw = 0x03;
    // The same single byte runInfo sends before its query. The result is ignored, so a failure
    // here ends nothing by itself; the first checked query decides.
    lib.rawSendData(h, &raw, 1);

    QJsonObject fields;
    QStringList lines;
    // Keeps the JSON object and the text lines in step. The value and its text are passed
    // separately because they can differ in form: a port is a number in JSON, and the password
    // flag is a bool there but yes or no in the text.
    const auto add = [&](const QString& key, const QJsonValue& value, const QString& text) {
        fields.insert(key, value);
        lines << key + QStringLiteral(": ") + text;
    };
    Reply r;
    if (!lib.communicatParaQuery(h, comm::kSerialRateQueryCode, r.bytes.data(), &r.length)) {
        return context.refused(Text(IDS_QUERY_SERIAL_RATE_FAILED));
    }
    // The reader answers with a position in the rate table, not with a baud rate; runCommSet sends
    // the same kind of index.
    const int baud = comm::baudOfRateIndex(r.bytes[0]);
    add(QStringLiteral("serial_rate"), baud, QString::number(baud));
    r = {};
    if (!lib.communicatParaQuery(h, comm::kBusAddressCode, r.bytes.data(), &r.length)) {
        return context.refused(Text(IDS_QUERY_BUS_ADDRESS_FAILED));
    }
    add(QStringLiteral("bus_address"), r.bytes[0], QString::number(r.bytes[0]));
    r = {};
    if (!lib.netParaQuery(h, comm::kIpConfigCode, r.bytes.data(), &r.length)) {
        return context.refused(Text(IDS_QUERY_IP_FAILED));
    }
    // One reply holds three addresses of four bytes each: the IP at offset 0, the mask at 4 and
    // the gateway at 8. runCommSet writes 12 bytes under the same code.
    add(QStringLiteral("ip"), comm::addressText(r.bytes.data()), comm::addressText(r.bytes.data()));
    add(QStringLiteral("mask"), comm::addressText(r.bytes.data() + 4),
        comm::addressText(r.bytes.data() + 4));
    add(QStringLiteral("gateway"), comm::addressText(r.bytes.data() + 8),
        comm::addressText(r.bytes.data() + 8));
    r = {};
    if (!lib.netParaQuery(h, comm::kMacCode, r.bytes.data(), &r.length)) {
        return context.refused(Text(IDS_QUERY_MAC_FAILED));
    }
    const auto mac = comm::macTexts(r.bytes.data());
    // The colon form printed here is also accepted by comm set --mac, which drops the colons
    // again.
    const QString macText = QStringList(mac.begin(), mac.end()).join(QLatin1Char(':'));
    add(QStringLiteral("mac"), macText, macText);
    for (const auto& [code, key, failed] :
         {std::tuple{comm::kTcpPortCode, "tcp_port", IDS_QUERY_TCP_PORT_FAILED},
          std::tuple{comm::kUdpPortCode, "udp_port", IDS_QUERY_UDP_PORT_FAILED}}) {
        r = {};
        // A failed query ends the command, while a reply of another length than two only leaves
        // that port out of the output.
        if (!lib.netParaQuery(h, code, r.bytes.data(), &r.length)) {
            return context.refused(Text(failed));
        }
        // Only a two-byte reply is a port.
        if (r.length == 2) {
            // The high byte comes first: the bytes 15 and 161 give 15 * 256 + 161 = 4001.
            const int port = r.bytes[0] * 256 + r.bytes[1];
            add(QLatin1String(key), port, QString::number(port));
        }
    }
    // For other models the server and APN keys are absent from the output altogether, rather than
    // present and empty.
    if (comm::modelHasDataCentre(link.modelCode())) {
        // The data-centre block of the parameter table; the page stops silently at a failure.
        const auto item = [&](comm::TableItem it, std::array<uint8_t, 20>& out) {
            // The caller passes the same array for each item, so it is cleared first; otherwise a
            // short item could be followed by the tail of the one before.
            out = {};
            uint8_t length = 20;
            // Operation 2 reads an item here; runCommSet passes 1 to write one. The length must
            // not exceed the 20 bytes of the array.
            return lib.parmOp(h, 2, it.start, it.length, out.data(), &length) != 0;
        };
        std::array<uint8_t, 20> block{};
        // The items are nested so that each is asked for only after the one before it succeeded. A
        // failure skips the rest but still ends in success() below, so a missing key is the only
        // sign of it.
        if (item(comm::kServerIpItem, block)) {
            add(QStringLiteral("server_ip"), comm::addressText(block.data()),
                comm::addressText(block.data()));
            if (item(comm::kServerPortItem, block)) {
                // High byte first again: 27 and 177 give 27 * 256 + 177 = 7089.
                const int port = block[0] * 256 + block[1];
                add(QStringLiteral("server_port"), port, QString::number(port));
                if (item(comm::kApnItem, block)) {
                    // The item's own length is passed because the array is larger than the text
                    // field it holds.
                    const QString apn = comm::blockText(block.data(), comm::kApnItem.length);
                    add(QStringLiteral("apn"), apn, apn);
                    if (item(comm::kApnUserItem, block)) {
                        const QString user =
                            comm::blockText(block.data(), comm::kApnUserItem.length);
                        add(QStringLiteral("apn_user"), user, user);
                        // The APN password is a secret: whether there is one, never its text.
                        if (item(comm::kApnPasswordItem, block)) {
                            // Only the first byte is looked at: a zero there means no password.
                            // The block is not turned into text, so the password cannot reach the
                            // output.
                            const bool set = block[0] != 0;
                            add(QStringLiteral("apn_password_set"), set,
                                set ? QStringLiteral("yes") : QStringLiteral("no"));
                        }
                    }
                }
            }
        }
    }
    return context.output().success(QString(), fields, lines);
}

// Works in two halves. Every option is read and checked first, with failures recorded in args;
// after context.begin() the settings are written in a fixed order, the serial rate last. Writes
// are not undone: if the MAC is refused, a bus address and IP configuration given in the same call
// have already been set, and the later settings are not tried.
int runCommSet(ArgList& args, Context& context) {
    const auto rate = args.value(QStringLiteral("--rate"));
    const auto bus = args.value(QStringLiteral("--bus"));
    const auto ip = args.value(QStringLiteral("--ip"));
    const auto mask = args.value(QStringLiteral("--mask"));
    const auto gateway = args.value(QStringLiteral("--gateway"));
    const auto mac = args.value(QStringLiteral("--mac"));
    const auto tcpPort = args.value(QStringLiteral("--tcp-port"));
    const auto udpPort = args.value(QStringLiteral("--udp-port"));
    const auto serverIp = args.value(QStringLiteral("--server-ip"));
    const auto serverPort = args.value(QStringLiteral("--server-port"));
    const auto apn = args.value(QStringLiteral("--apn"));
    const auto apnUser = args.value(QStringLiteral("--apn-user"));
    const auto apnPasswordFile = args.value(QStringLiteral("--apn-password-file"));

    // Turns a check's refusal, an optional text id, into a usage failure, but only while none is
    // recorded, so that a later check does not replace the first message.
    const auto refuse = [&](const comm::Refusal& refusal) {
        if (refusal && !args.failed()) {
            args.fail(Text(*refusal));
        }
    };
    int rateIndex = -1;
    if (rate) {
        // The position found here is what is sent to the reader, so the order of kSerialRates
        // matters. Text that is not a number becomes 0 in toInt() and is looked up like any other
        // value.
        const auto at =
            std::find(comm::kSerialRates.begin(), comm::kSerialRates.end(), rate->toInt());
        if (at == comm::kSerialRates.end()) {
            args.fail(cliText(CliText::BadValue).arg(QStringLiteral("--rate"), *rate));
        }
        rateIndex = static_cast<int>(at - comm::kSerialRates.begin());
    }
    if (bus) {
        refuse(comm::checkBusAddress(*bus));
    }
    // The three addresses are one setting: any of them selects it, and those left out go to the
    // check as empty texts instead of being filled in from the reader.
    const bool ipGiven = ip || mask || gateway;
    const comm::IpConfig ipConfig{ip.value_or(QString()), mask.value_or(QString()),
                                  gateway.value_or(QString())};
    if (ipGiven) {
        refuse(comm::checkIpConfig(ipConfig));
    }
    std::array<QString, 6> macBoxes;
    if (mac) {
        QString digits = *mac;
        // With the separators gone, aa:bb:cc:dd:ee:ff, aa-bb-cc-dd-ee-ff and aabbccddeeff are the
        // same twelve digits.
        digits.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
        if (digits.size() != 12) {
            args.fail(cliText(CliText::BadValue).arg(QStringLiteral("--mac"), *mac));
        }
        for (int i = 0; i < 6; ++i) {
            // Two digits a box: for i = 2 the digits at 4 and 5, "cc" in aabbccddeeff. A refused
            // text comes through here too; mid() then gives short or empty pieces.
            macBoxes[static_cast<size_t>(i)] = digits.mid(2 * i, 2);
        }
    }
    if (tcpPort) {
        refuse(comm::checkPortText(*tcpPort, false));
    }
    if (udpPort) {
        refuse(comm::checkPortText(*udpPort, true));
    }
    const bool centreGiven = serverIp || serverPort;
    if (centreGiven) {
        // A missing port is replaced by the default, but a missing address is checked as an empty
        // text. The write below uses the same default, so what is checked is what is sent.
        refuse(
            comm::checkDataCentre(serverIp.value_or(QString()),
                                  serverPort.value_or(QString::number(comm::kDefaultServerPort))));
    }
    // The password stays empty unless a file supplies it; no option takes it as text.
    comm::Apn apnValues{apn.value_or(QString()), apnUser.value_or(QString()), QString()};
    // Any one of the three selects the whole APN group, and all three items are then written. A
    // user or password not given is sent as an empty text, not left as the reader has it.
    const bool apnGiven = apn || apnUser || apnPasswordFile;
    if (apnPasswordFile) {
        const auto password = firstLineOf(*apnPasswordFile);
        // Only a file that cannot be opened counts as a failure here; an empty file gives an empty
        // password.
        if (!password) {
            args.fail(Text(IDS_FILE_OPEN_FAILED) + QStringLiteral(": ") + *apnPasswordFile);
        } else {
            apnValues.password = *password;
        }
    }
    if (apnGiven) {
        refuse(comm::checkApn(apnValues));
    }
    // The failed() test keeps an earlier complaint, such as one about an option's value, from
    // being followed by this one.
    if (!rate && !bus && !ipGiven && !mac && !tcpPort && !udpPort && !centreGiven && !apnGiven &&
        !args.failed()) {
        args.fail(
            cliText(CliText::NothingToSet)
                .arg(QStringLiteral(
                    "--rate, --bus, --ip, --mac, --tcp-port, --udp-port, --server-ip, --apn")));
    }
    if (const auto exit = context.begin(args, "comm set")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    ReaderLibrary& lib = link.library();
    const ReaderHandle h = link.handle();
    // Messages for the settings accepted so far. They are printed only when the whole command
    // succeeds; a refusal returns without them.
    QStringList done;

    if (bus) {
        const uint8_t value = comm::busAddressByte(*bus);
        if (!lib.communicatParaSet(h, comm::kBusAddressCode, &value, 1)) {
            return context.refused(Text(IDS_SET_DEVICE_ADDRESS_FAILED));
        }
        done << Text(IDS_SET_DEVICE_ADDRESS_DONE);
    }
    if (ipGiven) {
        const auto bytes = comm::ipConfigBytes(ipConfig);
        if (!lib.netParaSet(h, comm::kIpConfigCode, bytes.data(), 12)) {
            return context.refused(Text(IDS_SET_IP_FAILED));
        }
        done << Text(IDS_SET_IP_DONE);
    }
    if (mac) {
        const auto bytes = comm::macBytes(macBoxes);
        if (!lib.netParaSet(h, comm::kMacCode, bytes.data(), 6)) {
            return context.refused(Text(IDS_SET_MAC_FAILED));
        }
        done << Text(IDS_SET_MAC_DONE);
    }
    // Both ports take the same steps, so the loop pairs each optional text with its code and
    // messages; a port not given is passed over.
    for (const auto& [text, code, failedId, doneId] :
         {std::tuple{tcpPort, comm::kTcpPortCode, IDS_SET_TCP_PORT_FAILED, IDS_SET_TCP_PORT_DONE},
          std::tuple{udpPort, comm::kUdpPortCode, IDS_SET_UDP_PORT_FAILED,
                     IDS_SET_UDP_PORT_DONE}}) {
        if (text) {
            const auto bytes = comm::portBytes(*text);
            if (!lib.netParaSet(h, code, bytes.data(), 2)) {
                return context.refused(Text(failedId));
            }
            done << Text(doneId);
        }
    }
    if (centreGiven) {
        // checkDataCentre() has already judged the same texts; the fallbacks only supply a value
        // where parsing gives none.
        auto address =
            comm::parseAddress(serverIp.value_or(QString())).value_or(std::array<uint8_t, 4>{});
        uint8_t length = 4;
        const int port =
            comm::parseServerPort(serverPort.value_or(QString::number(comm::kDefaultServerPort)))
                .value_or(comm::kDefaultServerPort);
        auto portBytes = comm::serverPortBytes(port);
        if (!lib.parmOp(h, 1, comm::kServerIpItem.start, comm::kServerIpItem.length, address.data(),
                        &length)) {
            return context.refused(Text(IDS_SET_DATA_CENTRE_FAILED));
        }
        // Set anew because parmOp() received the length by pointer, and because the port has two
        // bytes where the address had four.
        length = 2;
        if (!lib.parmOp(h, 1, comm::kServerPortItem.start, comm::kServerPortItem.length,
                        portBytes.data(), &length)) {
            return context.refused(Text(IDS_SET_DATA_CENTRE_FAILED));
        }
        done << Text(IDS_SET_IP_DONE);
    }
    if (apnGiven) {
        // Only the APN name is trimmed. Blanks around the user name or in the password count and
        // are sent.
        const comm::Apn trimmed{apnValues.apn.trimmed(), apnValues.user, apnValues.password};
        for (const auto& [text, item] :
             {std::pair{trimmed.apn, comm::kApnItem}, std::pair{trimmed.user, comm::kApnUserItem},
              std::pair{trimmed.password, comm::kApnPasswordItem}}) {
            // The block has to hold item.length bytes, as parmOp() is told to take that many. The
            // three items are separate writes, so a refusal of the password leaves the new name
            // and user in place.
            std::vector<uint8_t> block = comm::paddedBlock(text, item.length);
            uint8_t length = item.length;
            if (!lib.parmOp(h, 1, item.start, item.length, block.data(), &length)) {
                return context.refused(Text(IDS_SET_APN_FAILED));
            }
        }
        done << Text(IDS_SET_APN_DONE);
    }
    // Last: after it the reader talks at the new rate only.
    if (rate) {
        // The rate has one code for asking and another for setting, unlike the bus address, which
        // uses a single code for both.
        const auto index = static_cast<uint8_t>(rateIndex);
        if (!lib.communicatParaSet(h, comm::kSerialRateSetCode, &index, 1)) {
            return context.refused(Text(IDS_SET_SERIAL_RATE_FAILED));
        }
        done << cliText(CliText::SerialRateSet).arg(*rate);
    }
    return context.output().success(done.join(QStringLiteral("; ")));
}

// Each entry gives name, synopsis, summary, details, handler and subcommands. commandHelp() adds
// the full stop after the summary but prints the details as they are, so those need their own line
// ends. The limits named in the texts are enforced elsewhere and have to be kept in agreement by
// hand.
const Command kCommCommands[] = {
    {"get",
     "",
     "the serial rate, bus address, IP settings, MAC, ports and, where the model has one, the "
     "data centre",
     "The APN password is never shown: apn_password_set says whether there is one.\n",
     runCommGet,
     {}},
    {"set",
     "[--rate BAUD] [--bus N] [--ip A --mask M --gateway G] [--mac MAC] [--tcp-port NNNN] "
     "[--udp-port NNNN] [--server-ip A [--server-port N]] [--apn APN [--apn-user U] "
     "[--apn-password-file FILE]]",
     "change the reader's communication settings",
     "  --rate BAUD     serial rate: 4800, 9600, 19200, 38400, 57600 or 115200; the reader\n"
     "                  answers at the new rate only, so connect with @BAUD afterwards\n"
     "  --bus N         bus address, 0 to 255\n"
     "  --ip, --mask, --gateway  the IP configuration, all three dotted\n"
     "  --mac MAC       six hexadecimal bytes, aa:bb:cc:dd:ee:ff\n"
     "  --tcp-port NNNN, --udp-port NNNN  four digits\n"
     "  --server-ip A, --server-port N  the data centre (port 1 to 65535, default 7089)\n"
     "  --apn APN, --apn-user U  the APN (at most 19 bytes) and its account name (17)\n"
     "  --apn-password-file FILE  the APN password (15), the first line of FILE, so that it\n"
     "                  stays off the command line\n"
     "A change of address, port or rate takes effect for the next connection.\n",
     runCommSet,
     {}},
};

}  // namespace

std::span<const Command> commCommands() {
    return kCommCommands;
}

// Gives nullopt only when the file cannot be opened; an empty file gives an empty text. The bytes
// are read in the system's local 8-bit encoding.
std::optional<QString> firstLineOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QString line = QString::fromLocal8Bit(file.readLine());
    // Removes either line end, so "abc\r\n" and "abc\n" both give "abc". Blanks at the end stay,
    // since they may belong to a password.
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) {
        line.chop(1);
    }
    return line;
}

}  // namespace orvel::cli
