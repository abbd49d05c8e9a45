/*
 * Turns the words of a command line into one handler call and its exit code. Global options are
 * taken out of the argument list first, then the leading words are followed down nested command
 * tables, and the entry reached gets the remaining arguments. The help pages are built from the
 * same tables, so a command's handler and its description stand in one entry. The handlers here
 * read and check their options, then call the context's begin, and touch the link only if that
 * gave no exit code. Outcomes of the reader calls come back through a callback, which keeps the
 * first failure for the report.
 */
#include "cli/Commands.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <array>
#include <vector>

#include "cli/CliTexts.h"
#include "cli/Version.h"
#include "readerconfig/SystemSession.h"

namespace orvel::cli {

namespace {

constexpr const char* kProgram = "orvel-cli";

// These entries only feed the help: runCommandLine asks for each option by its own literal, so a
// new option needs a change in both places. The size is written out as well, and an entry too few
// for it would leave a row of null texts for programHelp to print. Descriptions are wrapped at
// spaces by programHelp and therefore hold no line breaks of their own.
constexpr std::array<GlobalOption, 8> kGlobalOptions = {{
    {"--tcp HOST:PORT", "the reader's TCP server"},
    {"--udp HOST:PORT", "the reader's UDP port"},
    {"--serial PATH[@BAUD]", "a serial port or pseudo-terminal at BAUD (default 19200)"},
    {"--bus-address N", "the reader's bus address on a serial line (0-255, default 0)"},
    {"--lang en_US|zh_CN|zh_TW", "the language of messages and library errors (default en_US)"},
    {"--json", "every command's result as one JSON object on stdout"},
    {"--timeout MS",
     "give up on a reader not connected within MS ms (default 5000); it bounds the connection "
     "only: once connected, the library waits 1 s for each reply (3.2 s for the user-data "
     "calls) whatever MS"},
    {"--help", "this help; after a command, the command's help"},
}};

// Plain text, not tied to the Exit constants the handlers return, so a changed code has to be
// changed here by hand. Indents and line ends are part of it because programHelp appends it as it
// is.
constexpr const char* kExitCodes =
    "  0  success\n"
    "  1  the reader refused: the library's error code and text on stderr\n"
    "  2  bad usage or input: nothing was sent\n"
    "  3  no connection: nothing listening, no answer at open, or the link was lost\n"
    "  4  the output could not be written in full (a full disk, a closed pipe): the result on\n"
    "     stdout is incomplete, whatever it says\n"
    "  5  interrupted (Ctrl-C or SIGTERM) before the command was complete: its output is cut\n";

// The order here is the order in the help. A null run marks a group that needs an operation after
// it. The empty last field of "info" and "tag" does not mean they have no operations: childrenOf
// supplies those by name. Texts that do not apply are "" and not null, since commandHelp reads the
// first character of details without a test.
const Command kCommands[] = {
    {"info",
     "",
     "the reader's model, name, serial number, software and hardware versions",
     "Output: model, name, serial_number, software_version, hardware_version (one\n"
     "\"key: value\" line each, or one JSON object with --json).\n"
     "Example: orvel-cli --tcp 192.168.1.100:4001 --json info\n",
     runInfo,
     {}},
    {"read",
     "[--mode passive|active|eas] [--single] [--id bid|eid|both] [--pre-read N] "
     "[--eas-flags HEX] [--duration SECONDS] [--count N] [--format text|csv|json] [--reconnect] "
     "[--progress]",
     "tag reports, one line each as they arrive",
     "  --mode MODE        passive reading (default), active receiving, or EAS monitoring\n"
     "  --single           one single read; ends when the reader says it is complete\n"
     "  --id TYPE          which identity the reports carry: bid (default), eid or both\n"
     "  --pre-read N       passive reading's pre-read count (default 1)\n"
     "  --eas-flags HEX    EAS monitoring: the EAS flag byte, two hexadecimal digits (default 00)\n"
     "  --duration SECONDS end after this long\n"
     "  --count N          end after N reports\n"
     "  --format FORMAT    text (default; json with --json), csv or json\n"
     "  --reconnect        when the link is lost, connect again once a second and go on reading\n"
     "                     (without it a lost link ends the command with exit code 3)\n"
     "  --progress         the read rate on stderr once a second: reports/s and new tags/s over\n"
     "                     the last second, with the reports and distinct tags so far (a line\n"
     "                     that rewrites itself on a terminal, one line a second otherwise)\n"
     "Reading ends after --single's completion, the duration, the count, or Ctrl-C; the reader\n"
     "is then powered off and the reports it had already sent are still printed. A summary line\n"
     "follows on stderr: reports, distinct tags, reports/s, lost (reports the library had no\n"
     "room for) and damaged frames dropped (frames the link corrupted, reports among them).\n"
     "CSV: the header time,tag,report_type,temperature,address,field_strength, then one line a\n"
     "report: the local time in ISO 8601 with milliseconds, the tag number in unsigned decimal,\n"
     "the report type, and the temperature, address and field-strength texts (\"-\" where the\n"
     "report carries none). JSON: one object a line with the same names.\n"
     "Example: orvel-cli --tcp 192.168.1.100:4001 read --duration 3600 --format csv > reads.csv\n",
     runRead,
     {}},
    {"stream",
     "--mqtt URL (--reader NAME=URL ... | --config FILE) [--qos 0|1] [--batch N] [--buffer N] "
     "[--spool DIR] [--prefix P] [--mode passive|active|eas] [--duration SECONDS]",
     "many readers' reports to an MQTT broker, each reader reconnected when lost",
     "  --mqtt URL         the broker (required here or in the file): mqtt://HOST[:PORT]\n"
     "                     (default port 1883) or mqtts://HOST[:PORT] for TLS (default 8883)\n"
     "  --reader NAME=URL  a reader: tcp://HOST:PORT, udp://HOST:PORT or serial://PATH[@BAUD];\n"
     "                     repeat for each; NAME is letters, digits, '_', '-', '.'\n"
     "  --config FILE      settings and readers from a file (the options given win)\n"
     "  --username U       the broker account\n"
     "  --password-file F  its password, the first line of F (- for standard input); else\n"
     "                     the environment variable ORVEL_MQTT_PASSWORD. Never on the command\n"
     "                     line, never logged\n"
     "  --cafile F, --capath DIR  the CA certificates the broker's certificate is checked\n"
     "                     against (default the system's); its name must match HOST; TLS 1.2+\n"
     "  --cert F --key F   a client certificate and its key, for a broker that asks for one\n"
     "  --qos 0|1          0 at most once (default), 1 at least once\n"
     "  --batch N          up to N reports per message, as a JSON array (default 1: one object)\n"
     "  --buffer N         reports kept in memory per reader (default 100000)\n"
     "  --spool DIR        keep on disk what the buffer cannot hold or the broker cannot take;\n"
     "                     sent, oldest first, once the broker is back, or at the next start\n"
     "  --spool-size MB    the spool's limit, all readers together (default 256)\n"
     "  --prefix P         the topics' first level (default orvel)\n"
     "  --client-id ID     the MQTT client id (default orvel-stream-HOST-PID)\n"
     "  --mode MODE        passive reading (default), active receiving or EAS monitoring\n"
     "  --id TYPE          bid (default), eid or both\n"
     "  --pre-read N       passive reading's pre-read count (default 1)\n"
     "  --duration SECONDS end after this long (else Ctrl-C or SIGTERM)\n"
     "  --drain-timeout MS at the end, how long buffered reports may take (default 10000)\n"
     "Each reader runs on its own: connected, started in its mode, its link checked by\n"
     "heartbeat and reconnected once a second when lost, the read command sent again. Topics:\n"
     "P/NAME/tags gets each report as the JSON object of read --format json with \"reader\"\n"
     "and \"seq\" (the reader's report number, from 1; with a spool it goes on across runs)\n"
     "added; P/NAME/status (retained) the reader's state (connecting, online, reconnecting,\n"
     "offline), its counts (reports, delivered, dropped, buffered, in_flight, spooled, lost),\n"
     "its read rate over the last second (reports_per_s, new_tags_per_s; 0 when not online)\n"
     "and last error, sent on each change and about once a second while reports come (one\n"
     "small message a reader a second), valid while P/status (retained), the streamer's own\n"
     "state, says \"online\": \"offline\" is its last will. A report neither buffer nor spool\n"
     "can hold is dropped and counted. A broker that refuses the connection (user, password,\n"
     "TLS) at the start ends the command; one that cannot be reached is tried each second\n"
     "meanwhile.\n"
     "SIGHUP takes a changed --config file: checked first, it is taken by stopping and\n"
     "starting again with the same command line; a wrong one is refused and streaming goes on.\n"
     "At the end the readers are powered off, what is buffered is sent (or spooled), and a\n"
     "summary goes to stderr, or with --json as one object to stdout. Exit code 3 when the\n"
     "broker refused or was never connected, a reader never connected, or reports were\n"
     "dropped; 2 for bad usage or what cannot be started (nothing was sent).\n"
     "Example: orvel-cli stream --mqtt mqtts://broker.example:8883 --username site1\n"
     "  --password-file /etc/orvel/mqtt.pw --qos 1 --reader dock1=tcp://10.0.0.5:4001\n",
     runStream,
     {}},
    {"tag",
     "OPERATION --tag N [OPTIONS]",
     "operations on one tag",
     "Every value is taken only in its exact form, else refused with exit code 2 before\n"
     "anything is sent: the tag number is decimal digits, one sign allowed, nothing else; a\n"
     "number beyond 32 bits is refused (tag select takes the tag list's form instead, see its\n"
     "options). Passwords are eight hexadecimal digits (four bytes); addresses and lengths\n"
     "decimal digits. --id bid|eid chooses the identity (default bid). A password on the command\n"
     "line (--password, --old, --new) is seen by every local user in the process list; from a\n"
     "file (--password-file, --old-file, --new-file, \"-\" for standard input) it stays private.\n",
     nullptr,
     {}},
};

// The command of path (its leading words), and how many words named it.
const Command* findCommand(std::span<const Command> table, const QString& word) {
    // The comparison is exact, upper and lower case included, and the first match wins. The
    // pointer returned leads into the table itself, so the table has to outlive it; runCommandLine
    // keeps it until the handler has returned.
    for (const Command& c : table) {
        if (word == QLatin1String(c.name)) {
            return &c;
        }
    }
    return nullptr;
}

}  // namespace

// These four names get their operations from functions, and whatever subcommands their entry holds
// is ignored. The test looks at the name alone, not at the level, so a nested operation with one
// of these names would be given the same children.
std::span<const Command> childrenOf(const Command& command) {
    if (QLatin1String(command.name) == QLatin1String("tag")) {
        return tagCommands();
    }
    if (QLatin1String(command.name) == QLatin1String("comm")) {
        return commCommands();
    }
    if (QLatin1String(command.name) == QLatin1String("wifi")) {
        return wifiCommands();
    }
    if (QLatin1String(command.name) == QLatin1String("info")) {
        return infoCommands();
    }
    return command.subcommands;
}

namespace {

// Every top-level command: the ones above, then the configuration's.
std::vector<Command> allCommands() {
    // Copying a Command copies pointers and a span, not the texts or nested tables behind them.
    // Those must therefore live as long as the program, as the namespace-level arrays do.
    std::vector<Command> all(std::begin(kCommands), std::end(kCommands));
    for (const Command& c : systemCommands()) {
        all.push_back(c);
    }
    return all;
}

}  // namespace

std::span<const GlobalOption> globalOptions() {
    return kGlobalOptions;
}

const char* exitCodesText() {
    return kExitCodes;
}

// The options are repeated here by hand and are not drawn from kGlobalOptions, so the two have to
// be kept in step.
QString usageText() {
    return QStringLiteral(
        "Usage: orvel-cli (--tcp HOST:PORT | --udp HOST:PORT | --serial PATH[@BAUD])\n"
        "                 [--bus-address N] [--lang en_US|zh_CN|zh_TW] [--json] [--timeout MS]\n"
        "                 COMMAND [ARGS]\n");
}

namespace {

QString commandList(std::span<const Command> table, const QString& prefix) {
    QString text;
    for (const Command& c : table) {
        // The prefix brings its own trailing space: "info " and "set" give "info set". Padding
        // fills up to 24 characters but cuts nothing, so a name of 24 or more would run straight
        // into its summary.
        const QString name = prefix + QLatin1String(c.name);
        text += QStringLiteral("  %1%2\n").arg(name.leftJustified(24), QLatin1String(c.summary));
    }
    return text;
}

}  // namespace

std::span<const Command> commands() {
    // Built on the first call and kept until the program ends. Spans and Command pointers taken
    // from it stay valid, because nothing changes the vector afterwards.
    static const std::vector<Command> all = allCommands();
    return all;
}

QString programHelp() {
    QString text = usageText();
    text +=
        QStringLiteral("\nEvery reader operation from the command line, for scripts and fleets.\n");
    text += QStringLiteral("\nGlobal options:\n");
    for (const GlobalOption& o : kGlobalOptions) {
        // A long description goes on over the next lines, under its start.
        QStringList lines{QString()};
        // The 62 counts the joining space: a line of 55 characters still takes a word of 6 (55 + 1
        // + 6 = 62), while a word of 7 starts a new line. An empty line accepts a word of whatever
        // length, so one longer than 62 stands alone and does not cause a run of empty lines.
        for (const QString& word : QString::fromLatin1(o.description).split(QLatin1Char(' '))) {
            if (!lines.last().isEmpty() && lines.last().size() + 1 + word.size() > 62) {
                lines << QString();
            }
            lines.last() += (lines.last().isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        // The 30 blanks before a continuation line are the 2 of the indent plus the 28 of the name
        // column; change one and the other has to follow.
        text += QStringLiteral("  %1%2\n")
                    .arg(QString::fromLatin1(o.name).leftJustified(28),
                         lines.join(QStringLiteral("\n") + QString(30, QLatin1Char(' '))));
    }
    text += QStringLiteral("\nCommands:\n");
    for (const Command& c : commands()) {
        const auto children = childrenOf(c);
        // A command that runs on its own and has operations too ("info", "info set") is listed
        // with them.
        if (children.empty() || c.run != nullptr) {
            text += commandList(std::span<const Command>(&c, 1), QString());
        }
        // Only one level is listed. Operations that had operations of their own would appear by
        // name, without being opened up.
        if (!children.empty()) {
            text += commandList(children, QLatin1String(c.name) + QLatin1Char(' '));
        }
    }
    text += QStringLiteral("\nExit codes:\n") + QLatin1String(kExitCodes);
    text += QStringLiteral("\nRun 'orvel-cli COMMAND --help' for a command's options.\n");
    return text;
}

QString commandHelp(const QString& path, const Command& command) {
    // A command without arguments has an empty synopsis, which leaves a blank before the line end:
    // "info \n" becomes "info\n". The replacement runs before anything else is added, so it cannot
    // touch the details.
    QString text = QStringLiteral("Usage: orvel-cli [GLOBAL OPTIONS] %1 %2\n")
                       .arg(path, QLatin1String(command.synopsis))
                       .replace(QStringLiteral(" \n"), QStringLiteral("\n"));
    text += QStringLiteral("\n%1.\n").arg(QLatin1String(command.summary));
    if (*command.details != '\0') {
        text += QLatin1Char('\n') + QLatin1String(command.details);
    }
    // indexOf gives -1 for a single word, so a top-level command skips this part. Otherwise the
    // first word is the group: "wifi" for "wifi scan".
    if (const qsizetype space = path.indexOf(QLatin1Char(' ')); space > 0) {
        // An operation: the group's common rules too.
        const QString group = path.left(space);
        // "wifi scan" gets the text about the serial connection this way. "rf set" gets nothing
        // more, as the details of "rf" are empty.
        for (const Command& c : commands()) {
            // A group that runs on its own describes itself, not its operations.
            if (group == QLatin1String(c.name) && c.run == nullptr && *c.details != '\0') {
                text += QLatin1Char('\n') + QLatin1String(c.details);
            }
        }
    }
    const auto children = childrenOf(command);
    // True for groups and also for "info", which has a handler of its own and still lists "info
    // set" here.
    if (!children.empty()) {
        text += QStringLiteral("\nOperations:\n") + commandList(children, path + QLatin1Char(' '));
        text +=
            QStringLiteral("\nRun 'orvel-cli %1 OPERATION --help' for an operation's options.\n")
                .arg(path);
    }
    return text;
}

int runInfo(ArgList& args, Context& context) {
    // This command has no options of its own, so begin can come first. A value from it is the exit
    // code to end with, and the link must not be used then.
    if (const auto exit = context.begin(args, "info")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    ReaderIdentity identity;
    std::optional<Outcome> failure;
    // The callback may run more than once; only the first failure is kept and reported. Failure is
    // judged by the callback alone, since the call's own result is not looked at.
    SystemSession(link.library()).queryIdentity(link.handle(), identity, [&](const Outcome& o) {
        if (!failure) {
            failure = o;
        }
    });
    if (failure) {
        return context.output().failure(ExitRefused, failure->line(), failure->why.code);
    }
    // A list and not a map, because the order counts for the text lines. QJsonObject sorts its
    // keys, so the order shows only in the text form.
    const QList<std::pair<QString, QString>> fields = {
        {QStringLiteral("model"), identity.model},
        {QStringLiteral("name"), identity.name},
        {QStringLiteral("serial_number"), identity.serialNumber},
        {QStringLiteral("software_version"), identity.softwareVersion},
        {QStringLiteral("hardware_version"), identity.hardwareVersion},
    };
    QJsonObject object;
    QStringList lines;
    for (const auto& [key, value] : fields) {
        object.insert(key, value);
        lines << key + QStringLiteral(": ") + value;
    }
    // Goes into the object only; the text lines were finished above without it.
    object.insert(QStringLiteral("model_code"), modelCodeFor(identity.model.toLatin1()));
    return context.output().success(QString(), object, lines);
}

namespace {

// One identity item of "info set": its option, item and output field.
struct IdentityOption {
    const char* option;
    uint8_t item;
    // The key in the result object, which differs from the option's spelling: "--serial-number"
    // reports as "serial_number".
    const char* field;
};

// In the order the page's buttons stand: name, serial number, model.
constexpr std::array<IdentityOption, 3> kIdentityOptions = {{
    {"--name", ItemName, "name"},
    {"--serial-number", ItemSerialNumber, "serial_number"},
    {"--model", ItemModel, "model"},
}};

int runInfoSet(ArgList& args, Context& context) {
    // Every text is checked before anything is sent: one bad value changes nothing.
    std::vector<std::pair<const IdentityOption*, QString>> sets;
    // Each option is asked for even after a mistake, but its text is no longer checked then, so
    // the first mistake is the one that stands.
    for (const IdentityOption& o : kIdentityOptions) {
        const auto text = args.value(QLatin1String(o.option));
        if (!text || args.failed()) {
            continue;
        }
        const IdentityCheck check = identitySetting(o.item).check(*text);
        if (!check.ok()) {
            args.fail(Text(check.refusal));
            continue;
        }
        // The stored pointer leads into kIdentityOptions, a constant that outlives the vector. The
        // sending loop below thus has option, item and field at hand without another search.
        sets.emplace_back(&o, *text);
    }
    // An empty list can also come from a refused value. The failed test keeps this general message
    // from replacing the exact one.
    if (sets.empty() && !args.failed()) {
        args.fail(
            cliText(CliText::NothingToSet).arg(QStringLiteral("--name, --serial-number, --model")));
    }
    if (const auto exit = context.begin(args, "info set")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    SystemSession session(link.library());
    QStringList done;
    std::optional<Outcome> failure;
    // Success texts are gathered for the final line, one for each value set. Of the failures only
    // the first is kept.
    const OutcomeSink sink = [&](const Outcome& o) {
        if (o.ok) {
            done << o.text;
        } else if (!failure) {
            failure = o;
        }
    };
    QJsonObject fields;
    // The values go out one at a time and nothing here takes one back. If the name is accepted and
    // the serial number refused, the new name stays and the model is not sent.
    for (const auto& [o, text] : sets) {
        QByteArray bytes;
        // Reading failure without a test relies on setIdentity handing the sink a failed outcome
        // before it returns false. A change there that returned false silently would break this
        // line.
        if (!session.setIdentity(link.handle(), o->item, text, sink, &bytes)) {
            return context.output().failure(ExitRefused, failure->line(), failure->why.code);
        }
        // The object shows the bytes the session handed back, not the text typed. By the help,
        // "Q730A" is stored with a blank appended, and the model code is worked out from those
        // same bytes.
        fields.insert(QLatin1String(o->field), QString::fromLatin1(bytes));
        if (o->item == ItemModel) {
            fields.insert(QStringLiteral("model_code"), modelCodeFor(bytes));
        }
    }
    return context.output().success(done.join(QStringLiteral("; ")), fields);
}

// The help promises the order name, serial number, model. That order comes from kIdentityOptions,
// so reordering that table makes this text wrong.
const Command kInfoCommands[] = {
    {"set",
     "[--name TEXT] [--serial-number TEXT] [--model TEXT]",
     "set the reader's name, serial number or model",
     "  --name TEXT     the reader name, 8 characters\n"
     "  --serial-number TEXT\n"
     "                  the serial number, 8 characters\n"
     "  --model TEXT    the model, 6 characters; a model of 5 gets a blank appended\n"
     "                  (\"Q730A\" is stored as \"Q730A \")\n"
     "The values given are all checked first, then set: name, serial number, model. A value\n"
     "refused changes nothing; a refusal by the reader ends the command.\n"
     "Example: orvel-cli --tcp 192.168.1.100:4001 info set --name GATE0001\n",
     runInfoSet,
     {}},
};

}  // namespace

std::span<const Command> infoCommands() {
    return kInfoCommands;
}

int runCommandLine(const QStringList& words) {
    Output::resetStdout();
    ArgList args(words);
    GlobalOptions options;
    // --json is taken before all else, because a mistake found before the Context exists is
    // reported through this Output and must already have the right form.
    Output early(args.flag(QStringLiteral("--json")));
    options.json = early.json();
    // Only noted here. Which page to print depends on the command words, and those are read
    // further down.
    const bool help = args.flag(QStringLiteral("--help")) || args.flag(QStringLiteral("-h"));
    // Answered before the other options are looked at, as --man is below, so neither needs a
    // reader address and a wrong option elsewhere on the line does not matter.
    if (args.flag(QStringLiteral("--version"))) {
        Output::out(QStringLiteral(ORVEL_CLI_VERSION_LINE));
        return ExitOk;
    }
    if (args.flag(QStringLiteral("--man"))) {
        std::fputs(manPage().toUtf8().constData(), stdout);
        return ExitOk;
    }

    // Counts the kinds of address given. The loop does not stop at the first, since --tcp together
    // with --udp has to be noticed and refused.
    int addresses = 0;
    const std::array<std::pair<const char*, int>, 3> kinds = {
        {{"--tcp", PortTcp}, {"--udp", PortUdp}, {"--serial", PortCom}}};
    for (const auto& [name, index] : kinds) {
        const auto value = args.value(QLatin1String(name));
        if (!value) {
            continue;
        }
        ++addresses;
        options.address =
            index == PortCom ? parseSerialAddress(*value) : parseNetAddress(index, *value);
        if (!options.address) {
            args.fail(cliText(CliText::BadValue).arg(QLatin1String(name), *value));
        }
    }
    if (addresses > 1) {
        args.fail(cliText(CliText::TwoAddresses));
    }
    // Has to come after the address loop, because the number is stored inside the parsed address.
    if (const auto bus = args.number(QStringLiteral("--bus-address"), 0, 255);
        bus && options.address) {
        options.address->reader.busAddress = static_cast<int>(*bus);
    }
    if (const auto lang = args.choice(
            QStringLiteral("--lang"),
            {QStringLiteral("en_US"), QStringLiteral("zh_CN"), QStringLiteral("zh_TW")})) {
        options.lang = *lang;
    }
    // From 1 ms to 600000 ms, which is ten minutes. Without the option the value already in
    // GlobalOptions stays.
    if (const auto timeout = args.number(QStringLiteral("--timeout"), 1, 600000)) {
        options.timeoutMs = static_cast<int>(*timeout);
    }
    QString languageNote;
    // Done before the commands are looked up, so that the messages and help below are built with
    // the language set. A note about it goes to stderr, which leaves the result on stdout
    // undisturbed.
    options.languageCode = applyLanguage(options.lang, &languageNote);
    if (!languageNote.isEmpty()) {
        Output::err(languageNote);
    }

    // The command and its operation lead what is left.
    QString path;
    const Command* command = nullptr;
    std::span<const Command> table = commands();
    // Goes down one table for each word and ends at an entry without children or when no leading
    // word is left. For "rf carrier on" it takes "rf" and "carrier"; carrier has no children, so
    // "on" stays in the list for the handler.
    while (!table.empty()) {
        const QString word = args.takeLeadingWord();
        if (word.isEmpty()) {
            break;
        }
        const Command* next = findCommand(table, word);
        // An unknown word ends the run at once, ahead of mistakes noted in the global options. The
        // message carries the whole path, for example "rf foo" and not just "foo".
        if (next == nullptr) {
            return early.failure(
                ExitUsage,
                cliText(CliText::UnknownCommand).arg(path.isEmpty() ? word : path + ' ' + word));
        }
        command = next;
        path += (path.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        table = childrenOf(*command);
    }
    // Stands before the tests for mistakes, so help is printed with exit code 0 even if another
    // option on the line has a bad value.
    if (help) {
        Output::out(command == nullptr ? programHelp() : commandHelp(path, *command));
        return ExitOk;
    }
    // A mistake in the options is reported in preference to the missing command, as it is the more
    // exact message.
    if (command == nullptr) {
        if (!args.finish(QLatin1String(kProgram))) {
            return early.failure(ExitUsage, args.error());
        }
        return early.failure(ExitUsage, cliText(CliText::NoCommand) + QLatin1Char('\n') +
                                            cliText(CliText::SeeHelp).arg(QLatin1String(kProgram)));
    }
    // A group named without an operation, such as "orvel-cli rf", is pointed to its own help page.
    if (command->run == nullptr) {
        return early.failure(
            ExitUsage,
            cliText(CliText::SeeHelp).arg(QLatin1String(kProgram) + QLatin1Char(' ') + path));
    }
    // Mistakes in the global options stop here, before a Context exists. The handler's own options
    // are still unread and are checked by the handler.
    if (args.failed()) {
        return early.failure(ExitUsage, args.error());
    }
    Context context(options);
    return command->run(args, context);
}

}  // namespace orvel::cli
