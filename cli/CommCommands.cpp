// comm get|set: the communication page's settings, with its checks and messages.
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/SessionOutcomes.h"
#include "readerconfig/CommSession.h"

namespace orvel::cli {

namespace {

// Queries all settings into r first and only then builds the answer, so a failed query prints no
// half-filled list. begin() returns an exit code when the command is to end there; the link is
// used only when it returns none.
int runCommGet(ArgList& args, Context& context) {
    if (const auto exit = context.begin(args, "comm get")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    comm::CommSession session(link.library());
    // The model decides this once, and the same flag steers both the query and the output below,
    // so the data-centre fields are printed only if they were asked for.
    const bool dataCentre = comm::modelHasDataCentre(link.modelCode());
    SessionOutcomes outcomes;
    comm::QueryValues r;
    if (!session.queryAll(link.handle(), dataCentre, comm::CommSession::Sink{outcomes.sink()},
                          &r)) {
        return outcomes.failAll(context, false);
    }
    QJsonObject fields;
    QStringList lines;
    // Adds one setting to both forms of the answer, which keeps the JSON fields and the text lines
    // in step. value keeps its JSON type while text is what a person reads: the bus address 5
    // becomes the number 5 in the one and "bus_address: 5" in the other.
    const auto add = [&](const QString& key, const QJsonValue& value, const QString& text) {
        fields.insert(key, value);
        lines << key + QStringLiteral(": ") + text;
    };
    const int baud = comm::baudOfRateIndex(r.rateIndex);
    add(QStringLiteral("serial_rate"), baud, QString::number(baud));
    add(QStringLiteral("bus_address"), r.busAddress, QString::number(r.busAddress));
    // r.ip holds three four-byte addresses in a row: the IP address at bytes 0 to 3, the mask at 4
    // to 7 and the gateway at 8 to 11. The offsets have to follow that layout.
    for (const auto& [key, offset] :
         {std::pair{"ip", 0}, std::pair{"mask", 4}, std::pair{"gateway", 8}}) {
        const QString text = comm::addressText(r.ip.data() + offset);
        add(QLatin1String(key), text, text);
    }
    const auto mac = comm::macTexts(r.mac.data());
    const QString macText = QStringList(mac.begin(), mac.end()).join(QLatin1Char(':'));
    add(QStringLiteral("mac"), macText, macText);
    add(QStringLiteral("tcp_port"), r.tcpPort, QString::number(r.tcpPort));
    add(QStringLiteral("udp_port"), r.udpPort, QString::number(r.udpPort));
    // On a model without a data centre these keys are left out altogether, not given as empty
    // values, so a script has to test whether they are present.
    if (dataCentre) {
        const QString serverIp = comm::addressText(r.serverIp.data());
        add(QStringLiteral("server_ip"), serverIp, serverIp);
        add(QStringLiteral("server_port"), r.serverPort, QString::number(r.serverPort));
        add(QStringLiteral("apn"), r.apn, r.apn);
        add(QStringLiteral("apn_user"), r.apnUser, r.apnUser);
        // The APN password is a secret: whether there is one, never its text.
        const bool set = !r.apnPassword.isEmpty();
        add(QStringLiteral("apn_password_set"), set,
            set ? QStringLiteral("yes") : QStringLiteral("no"));
    }
    return context.output().success(QString(), fields, lines);
}

// Works in three stages: collect the options, check their values, then send. All checks come
// before begin() and the first use of the link, so a bad value in one option does not leave the
// others already changed on the reader.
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
    // A mistyped option is named before any value is judged.
    args.finish(QStringLiteral("comm set"));

    // Keeps the first complaint: once args has failed, later refusals are dropped, so the message
    // names the earliest problem in the order of the checks below.
    const auto refuse = [&](const comm::Refusal& refusal) {
        if (refusal && !args.failed()) {
            args.fail(Text(*refusal));
        }
    };
    int rateIndex = -1;
    if (rate) {
        // Text that is not a decimal number in range becomes -1, which matches no rate, so it is
        // refused like an unsupported number. The session takes the position in kSerialRates, not
        // the baud figure.
        const auto at = std::find(comm::kSerialRates.begin(), comm::kSerialRates.end(),
                                  comm::parseDecimal(*rate, 6, 0, 999999).value_or(-1));
        if (at == comm::kSerialRates.end()) {
            args.fail(cliText(CliText::BadValue).arg(QStringLiteral("--rate"), *rate));
        }
        rateIndex = static_cast<int>(at - comm::kSerialRates.begin());
    }
    if (bus) {
        refuse(comm::checkBusAddress(*bus));
    }
    // One of the three options is enough to start an IP change. Those left out become empty texts,
    // so checkIpConfig() sees the gap; current values are not read from the reader to fill it.
    const bool ipGiven = ip || mask || gateway;
    const comm::IpConfig ipConfig{ip.value_or(QString()), mask.value_or(QString()),
                                  gateway.value_or(QString())};
    if (ipGiven) {
        refuse(comm::checkIpConfig(ipConfig));
    }
    const std::array<QString, 6> macBoxes = comm::macBoxesOf(mac.value_or(QString()));
    if (mac) {
        refuse(comm::checkMac(macBoxes));
    }
    if (tcpPort) {
        refuse(comm::checkPortText(*tcpPort));
    }
    if (udpPort) {
        refuse(comm::checkPortText(*udpPort));
    }
    const bool centreGiven = serverIp || serverPort;
    // --server-ip alone uses the default port. --server-port alone also counts as a data-centre
    // change, and then the empty address goes to the check.
    const QString serverPortText = serverPort.value_or(QString::number(comm::kDefaultServerPort));
    if (centreGiven) {
        refuse(comm::checkDataCentre(serverIp.value_or(QString()), serverPortText));
    }
    comm::Apn apnValues{apn.value_or(QString()), apnUser.value_or(QString()), QString()};
    const bool apnGiven = apn || apnUser || apnPasswordFile;
    // The file is read only while no error is recorded, so a command that is already refused does
    // not consume a password from standard input.
    if (apnPasswordFile && !args.failed()) {
        QString error;
        const auto password =
            secretFrom(*apnPasswordFile, QStringLiteral("--apn-password-file"), &error);
        if (!password) {
            args.fail(Text(IDS_FILE_OPEN_FAILED) + QStringLiteral(": ") + error);
        } else {
            apnValues.password = *password;
        }
    }
    // Comes after the file is read because the password is one of the values checked.
    if (apnGiven) {
        refuse(comm::checkApn(apnValues));
    }
    // An earlier error takes precedence over the message that nothing was given.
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
    comm::CommSession session(link.library());
    const ReaderHandle h = link.handle();
    SessionOutcomes outcomes;
    const comm::CommSession::Sink sink{outcomes.sink()};

    // What leaves the link as it is first; the bus address and the rate, which the reader takes
    // at once, last, so that every step before them is still answered.
    if (centreGiven &&
        !session.setDataCentre(h, serverIp.value_or(QString()), serverPortText, sink)) {
        // Each step that fails returns at once: later settings are not sent, and those already
        // made are not undone here.
        return outcomes.failAll(context, true);
    }
    if (apnGiven && !session.setApn(h, apnValues, sink)) {
        return outcomes.failAll(context, true);
    }
    if (mac && !session.setMac(h, macBoxes, sink)) {
        return outcomes.failAll(context, true);
    }
    // The flag selects the port: true sets the UDP port here, false the TCP port below.
    if (udpPort && !session.setPort(h, *udpPort, true, sink)) {
        return outcomes.failAll(context, true);
    }
    if (tcpPort && !session.setPort(h, *tcpPort, false, sink)) {
        return outcomes.failAll(context, true);
    }
    if (ipGiven && !session.setIpConfig(h, ipConfig, sink)) {
        return outcomes.failAll(context, true);
    }
    if (bus && !session.setBusAddress(h, *bus, sink)) {
        return outcomes.failAll(context, true);
    }
    if (rate) {
        if (!session.setSerialRate(h, rateIndex, false, sink)) {
            return outcomes.failAll(context, true);
        }
        // The one argument fills both markers: --rate 9600 gives "serial rate set to 9600: connect
        // with @9600 from now on".
        outcomes.done << cliText(CliText::SerialRateSet).arg(*rate);
    }
    return context.output().success(outcomes.done.join(QStringLiteral("; ")));
}

// The help repeats figures the code takes from elsewhere, such as the rates in kSerialRates and
// the default port in kDefaultServerPort. They are plain text, so change them together.
const Command kCommCommands[] = {
    {"get",
     "",
     "the serial rate, bus address, IP settings, MAC, ports and, where the model has one, the "
     "data centre",
     "The APN password is never shown: apn_password_set says whether there is one.\n",
     runCommGet,
     {}},
    {"set",
     "[--rate BAUD] [--bus N] [--ip A --mask M --gateway G] [--mac MAC] [--tcp-port N] "
     "[--udp-port N] [--server-ip A [--server-port N]] [--apn APN [--apn-user U] "
     "[--apn-password-file FILE]]",
     "change the reader's communication settings",
     "  --rate BAUD     serial rate: 4800, 9600, 19200, 38400, 57600 or 115200; the reader\n"
     "                  answers at the new rate only, so connect with @BAUD afterwards\n"
     "  --bus N         bus address, 0 to 255\n"
     "  --ip, --mask, --gateway  the IP configuration, all three dotted\n"
     "  --mac MAC       six hexadecimal bytes, aa:bb:cc:dd:ee:ff\n"
     "  --tcp-port N, --udp-port N  1 to 65535\n"
     "  --server-ip A, --server-port N  the data centre (port 1 to 65535, default 7089)\n"
     "  --apn APN, --apn-user U  the APN (at most 19 bytes) and its account name (17)\n"
     "  --apn-password-file FILE  the APN password (15), the first line of FILE (\"-\":\n"
     "                  standard input), so that it stays off the command line and out of\n"
     "                  the process list\n"
     "Every value is checked before anything is sent; then the data centre, the APN, the MAC,\n"
     "the ports and the IP configuration are set, and last the bus address and the rate, which\n"
     "the reader takes at once. A failure ends the command and names what was set before it.\n"
     "A change of address or port takes effect for the next connection.\n",
     runCommSet,
     {}},
};

}  // namespace

// Returns a view of the static table without copying it; it stays valid while the program runs,
// and a row added to the table is included automatically.
std::span<const Command> commCommands() {
    return kCommCommands;
}

}  // namespace orvel::cli
