// The reader's configuration: parameter table, reboot and factory settings, RF, IO and buzzer,
// clock, tag filter and stored reads, with the pages' checks and messages.
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <array>
#include <atomic>
#include <cstdio>

#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/SessionOutcomes.h"
#include "cli/StdoutWriter.h"
#include "connection/SessionCalls.h"
#include "readerconfig/IoPorts.h"
#include "readerconfig/IoSession.h"
#include "readerconfig/ParameterTable.h"
#include "readerconfig/RfParameters.h"
#include "readerconfig/RfSession.h"
#include "readerconfig/SystemSession.h"
#include "reading/ReadParamSession.h"
#include "reading/StoredRecords.h"
#include "reading/StoredRecordsExport.h"

namespace orvel::cli {

namespace {

// A word that must be one of choices (the positional argument of "buzzer set on").
QString takeChoiceWord(ArgList& args, const char* what, const QStringList& choices) {
    // The word is returned even when it was refused. Callers compare it with "on" only, so a wrong
    // word would count as "off"; they must let begin end the command before they use it.
    const QString word = args.takeWord();
    if (word.isEmpty()) {
        args.fail(cliText(CliText::MissingArgument).arg(QLatin1String(what)));
    } else if (!choices.contains(word)) {
        args.fail(cliText(CliText::BadValue).arg(QLatin1String(what), word));
    }
    return word;
}

// ---- parameter table ------------------------------------------------------------------------

std::optional<TableRange> takeTableRange(ArgList& args, TableDirection direction) {
    // The defaults are texts too, so a value left out passes the same check as a typed one.
    // Together they cover the whole table, bytes 0 to 246. By the rule in the help, --start 10
    // needs a --length of at most 237.
    const QString start = args.value(QStringLiteral("--start")).value_or(QStringLiteral("0"));
    const QString length = args.value(QStringLiteral("--length")).value_or(QStringLiteral("247"));
    const TableCheck check = checkTableRange(direction, start, length);
    // An earlier mistake is kept and not replaced. Either way args has failed whenever the range
    // is empty, and the callers rely on that: they read the range without a test once begin has
    // let them pass.
    if (!check.range && !args.failed()) {
        args.fail(Text(check.refusal));
    }
    return check.range;
}

int runParamsExport(ArgList& args, Context& context) {
    const auto range = takeTableRange(args, TableDirection::Export);
    const QString path = args.takeWord();
    if (path.isEmpty() && !args.failed()) {
        args.fail(cliText(CliText::MissingArgument).arg(QStringLiteral("FILE")));
    }
    // "-" means standard output. No file is then opened, and the digits are printed at the end
    // instead.
    const bool toStdout = path == QLatin1String("-");
    // The file is made before anything is asked of the reader (and put in place only once the
    // stretch is read): a file that cannot be created sends nothing.
    std::optional<TableFileWriter> file;
    // A mistake in the range or a missing name skips this, so a wrong command line does not create
    // a file.
    if (!args.failed() && !toStdout) {
        file.emplace(path);
        if (!file->open()) {
            args.fail(Text(IDS_FILE_OPEN_FAILED) + QStringLiteral(": ") + path);
        }
    }
    if (const auto exit = context.begin(args, "params export")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    SessionOutcomes outcomes;
    // The range is read without a test because an empty one has already ended the command at
    // begin. The text is the hexadecimal form that is written out unchanged below.
    const auto text =
        TableSession(link.library()).exportText(link.handle(), *range, outcomes.sink());
    if (!text) {
        return outcomes.fail(context);
    }
    // Start and length are part of each JSON result below, so they are put together once and
    // copied.
    const QJsonObject where{{QStringLiteral("start"), range->start},
                            {QStringLiteral("length"), range->length}};
    if (toStdout) {
        // With --json the digits must sit inside the object, or stdout would no longer be one
        // object. Without it they go out bare, with no message and no line end, so that the output
        // is the same as the file's content.
        if (context.output().json()) {
            QJsonObject fields = where;
            fields.insert(QStringLiteral("hex"), QString::fromLatin1(*text));
            return context.output().success(Text(IDS_PT_EXPORT_DONE), fields);
        }
        std::fwrite(text->constData(), 1, static_cast<size_t>(text->size()), stdout);
        // No result text is wanted here, only the exit code for what was written.
        return context.output().complete();
    }
    // Reached only with the stretch read in full, so a failed read returns earlier without putting
    // a file in place. The writer exists at this point: the "-" case has returned above, and a
    // file that would not open has ended the command at begin.
    if (!file->commit(*text)) {
        return context.output().failure(ExitRefused,
                                        Text(IDS_FILE_OPEN_FAILED) + QStringLiteral(": ") + path);
    }
    QJsonObject fields = where;
    fields.insert(QStringLiteral("file"), path);
    return context.output().success(Text(IDS_PT_EXPORT_DONE), fields);
}

// The changes an import of the file would make, as the dialog shows them before it asks: one
// "address N: now -> file" line each (JSON: "changes", each with address, now and file).
int showTableChanges(Context& context, TableRange range, const QByteArray& bytes,
                     const QString& path) {
    // Serves both "params diff" and "params import --dry-run", which is why the two print the
    // same. The caller must have passed begin and checked the file's bytes against the range.
    ReaderLink& link = context.link();
    SessionOutcomes outcomes;
    // Only a read: its failure is the export's line.
    const auto changes =
        TableSession(link.library())
            .compare(link.handle(), range, bytes, outcomes.sink(), IDS_PT_EXPORT_FAILED);
    if (!changes) {
        return outcomes.fail(context);
    }
    QJsonArray list;
    // Addresses are decimal numbers, while the two byte values are texts of two hexadecimal digits
    // with a leading zero: 10 becomes "0a".
    for (const TableChange& c : *changes) {
        list.append(QJsonObject{
            {QStringLiteral("address"), c.address},
            {QStringLiteral("now"), QStringLiteral("%1").arg(c.before, 2, 16, QLatin1Char('0'))},
            {QStringLiteral("file"), QStringLiteral("%1").arg(c.after, 2, 16, QLatin1Char('0'))}});
    }
    // A file that matches the table is a success as well, with its own sentence. The exit code
    // does not tell the two cases apart; with --json an empty "changes" list does.
    const QString text = changes->empty()
                             ? Text(IDS_PT_NOTHING_CHANGES)
                             : tableChangesText(*changes, static_cast<int>(changes->size()));
    return context.output().success(text, {{QStringLiteral("file"), path},
                                           {QStringLiteral("start"), range.start},
                                           {QStringLiteral("length"), range.length},
                                           {QStringLiteral("changes"), list}});
}

// The parameter file of FILE, checked and read before anything is sent.
TableImport takeTableFile(ArgList& args, const std::optional<TableRange>& range, QString& path) {
    // Set for the caller even if the file is then refused, since the result names the file.
    path = args.takeWord();
    if (path.isEmpty() && !args.failed()) {
        args.fail(cliText(CliText::MissingArgument).arg(QStringLiteral("FILE")));
    }
    TableImport parsed;
    // Reading range->length is allowed only because an empty range has marked args as failed.
    // Callers must therefore run takeTableRange on the same args first.
    if (!args.failed()) {
        // The file is read before anything is sent: a short or damaged file changes nothing.
        parsed = readTableFile(path, range->length);
        // A file that cannot be opened is reported with its own reason. Other refusals depend on
        // the length wanted: the full 247 bytes need 494 characters, two for each byte.
        if (parsed.outcome == TableImport::Outcome::OpenFailed) {
            args.fail(Text(IDS_FILE_OPEN_FAILED) + QStringLiteral(": ") + parsed.fileError);
        } else if (parsed.outcome != TableImport::Outcome::Ok) {
            args.fail(parsed.refusal(range->length));
        }
    }
    // After a mistake this is empty or incomplete. The callers pass through begin before they use
    // its bytes.
    return parsed;
}

int runParamsDiff(ArgList& args, Context& context) {
    // Checked as an import although nothing is written, so that a range refused by "params import"
    // is refused here with the same words.
    const auto range = takeTableRange(args, TableDirection::Import);
    QString path;
    const TableImport parsed = takeTableFile(args, range, path);
    if (const auto exit = context.begin(args, "params diff")) {
        return *exit;
    }
    return showTableChanges(context, *range, parsed.bytes, path);
}

int runParamsImport(ArgList& args, Context& context) {
    const auto range = takeTableRange(args, TableDirection::Import);
    // Changes only what happens after the connection. Range and file go through the same checks
    // with or without it.
    const bool dryRun = args.flag(QStringLiteral("--dry-run"));
    QString path;
    const TableImport parsed = takeTableFile(args, range, path);
    if (const auto exit = context.begin(args, "params import")) {
        return *exit;
    }
    // Branches off before the import call, so a dry run ends in the comparison, which reads the
    // table and writes nothing.
    if (dryRun) {
        return showTableChanges(context, *range, parsed.bytes, path);
    }
    ReaderLink& link = context.link();
    SessionOutcomes outcomes;
    // The bytes were read and checked in full before the connection was made, so a damaged file
    // cannot stop the import halfway.
    if (!TableSession(link.library())
             .import(link.handle(), *range, parsed.bytes, outcomes.sink())) {
        return outcomes.fail(context);
    }
    // Reports the range as it was used, so defaults appear in the result too.
    return context.output().success(Text(IDS_PT_IMPORT_DONE),
                                    {{QStringLiteral("file"), path},
                                     {QStringLiteral("start"), range->start},
                                     {QStringLiteral("length"), range->length}});
}

// ---- reboot and factory settings ------------------------------------------------------------

int runReboot(ArgList& args, Context& context) {
    if (const auto exit = context.begin(args, "reboot")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    SessionOutcomes outcomes;
    // The reply is awaited before the link is closed below; a refused reboot returns with the link
    // still open.
    if (!SystemSession(link.library()).reboot(link.handle(), outcomes.sink())) {
        return outcomes.fail(context);
    }
    link.close();  // as the page disconnects after a reboot
    return context.output().success(Text(IDS_REBOOT_DONE));
}

int runFactoryReset(ArgList& args, Context& context) {
    // The confirmation is checked before begin, so without --yes the reader is not asked for
    // anything. An earlier mistake keeps its own message.
    if (!args.flag(QStringLiteral("--yes")) && !args.failed()) {
        args.fail(cliText(CliText::ConfirmNeeded).arg(QStringLiteral("factory-reset")));
    }
    if (const auto exit = context.begin(args, "factory-reset")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    SessionOutcomes outcomes;
    if (!SystemSession(link.library()).restoreFactory(link.handle(), outcomes.sink())) {
        return outcomes.fail(context);
    }
    return context.output().success(Text(IDS_RESTORE_FACTORY_DONE));
}

// ---- RF ---------------------------------------------------------------------------------------

QString channelText(int index) {
    // By the help the channels lie at 2405 + 5 x N MHz: channel 10 reads "10 (2455 MHz)", and the
    // last, 23, lies at 2520.
    return QStringLiteral("%1 (%2 MHz)").arg(index).arg(kFirstChannelMHz + kChannelStepMHz * index);
}

int runRfGet(ArgList& args, Context& context) {
    if (const auto exit = context.begin(args, "rf get")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    SessionOutcomes outcomes;
    RfReading reading;
    // Success is taken to mean that both the front end and the channel were filled in; the lines
    // below read them without a test.
    if (!RfSession(link.library()).query(link.handle(), true, outcomes.sink(), &reading)) {
        return outcomes.fail(context);
    }
    const uint8_t gain = reading.frontEnd->gainCode;
    const uint8_t power = reading.frontEnd->sendPower;
    const uint8_t atten = reading.frontEnd->attenuator;
    const uint8_t channel = *reading.channel;
    // The attenuator's value means different things on different models, so its list is chosen by
    // the connected reader's model code. The gain, power and channel lookups need no family.
    const RfFamily family = rfFamilyOf(link.modelCode());
    // Each lookup turns the reader's raw value into a position in a list, or into nothing if the
    // list has no such value. An unknown value is therefore no error.
    const auto gainIndex = gainIndexOfCode(gain);
    const auto powerIndex = sendPowerIndexOf(power);
    const auto attenIndex = attenuatorIndexOf(family, atten);
    const auto channelIndex = carrierIndexOf(channel);
    // A value no list has an entry for is shown as the reader gave it.
    const QString gainText =
        gainIndex ? (*gainIndex == 0 ? QStringLiteral("high") : QStringLiteral("low"))
                  : QString::number(gain);
    const QString powerText =
        powerIndex ? sendPowerItems().at(*powerIndex) : QString::number(power);
    const QString attenText =
        attenIndex ? attenuatorItems(family).at(*attenIndex) : QString::number(atten);
    // The texts are the list entries that "rf set" takes, except for the channel, which goes out
    // as the plain number.
    QJsonObject fields{{QStringLiteral("gain"), gainText},
                       {QStringLiteral("send_power"), powerText},
                       {QStringLiteral("attenuator"), attenText},
                       {QStringLiteral("channel"), channel}};
    // The frequency is given only for a channel from the list. Channel 3 adds 2420; for an unknown
    // one the field is absent, and the raw number in "channel" is all there is.
    if (channelIndex) {
        fields.insert(QStringLiteral("channel_mhz"), kFirstChannelMHz + kChannelStepMHz * channel);
    }
    return context.output().success(
        Text(IDS_QUERY_RF_DONE), fields,
        {QStringLiteral("gain: ") + gainText, QStringLiteral("send_power: ") + powerText,
         QStringLiteral("attenuator: ") + attenText,
         QStringLiteral("channel: ") +
             (channelIndex ? channelText(channel) : QString::number(channel))});
}

int runRfSet(ArgList& args, Context& context) {
    // 0 is high and 1 is low, the same order "rf get" uses to name the gain. The two places must
    // agree.
    std::optional<int> gainIndex;
    if (const auto gain = args.choice(QStringLiteral("--gain"),
                                      {QStringLiteral("high"), QStringLiteral("low")})) {
        gainIndex = *gain == QLatin1String("high") ? 0 : 1;
    }
    std::optional<int> powerIndex;
    if (const auto power = args.value(QStringLiteral("--power"))) {
        // The power list is the same for all models here, so a wrong value can be refused before
        // connecting, unlike the attenuator below.
        powerIndex = dbEntryOf(sendPowerItems(), *power);
        if (!powerIndex) {
            args.fail(cliText(CliText::BadValue).arg(QStringLiteral("--power"), *power));
        }
    }
    const auto attenText = args.value(QStringLiteral("--attenuator"));
    // Whether the connected model has that attenuation is known only once connected; a text
    // that is no model's attenuation is refused before.
    if (attenText && !namesSomeAttenuation(*attenText) && !args.failed()) {
        args.fail(cliText(CliText::BadValue).arg(QStringLiteral("--attenuator"), *attenText));
    }
    const auto channel = args.number(QStringLiteral("--channel"), 0, kCarrierChannels - 1);
    // Tests the attenuator's text and not its position, which is still unknown before the model
    // is. Channel 0 counts as given, because the test is for a value being present and not for its
    // size.
    if (!gainIndex && !powerIndex && !attenText && !channel && !args.failed()) {
        args.fail(cliText(CliText::NothingToSet)
                      .arg(QStringLiteral("--gain, --power, --attenuator, --channel")));
    }
    if (const auto exit = context.begin(args, "rf set")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    std::optional<int> attenIndex;
    // attenuatorItems gives the same text a different position, or none, depending on the family,
    // so the lookup has to wait for the model code.
    if (attenText) {
        // The attenuator's range is the model family's.
        attenIndex = dbEntryOf(attenuatorItems(rfFamilyOf(link.modelCode())), *attenText);
        // Returned before the first setting is sent: a wrong attenuation also keeps a valid gain
        // or power from being changed.
        if (!attenIndex) {
            return context.usage(
                cliText(CliText::BadValue).arg(QStringLiteral("--attenuator"), *attenText));
        }
    }
    RfSession rf(link.library());
    SessionOutcomes outcomes;
    // With only --channel given, the front end is left alone and no block is sent.
    if (gainIndex || powerIndex || attenIndex) {
        // One block: each part's change flag and value, the parts not given left unchanged.
        RfBlock block{};
        // The parts are combined bit by bit into a block that starts as zeros. This holds only
        // while a part made for one change has zero bits wherever another part puts its value.
        const auto add = [&block](const RfBlock& part) {
            for (size_t i = 0; i < block.size(); ++i) {
                block[i] |= part[i];
            }
        };
        if (gainIndex) {
            add(makeRfBlock(RfChangeGain, *gainIndex, 0, 0));
        }
        if (powerIndex) {
            add(makeRfBlock(RfChangePower, 0, *powerIndex, 0));
        }
        if (attenIndex) {
            add(makeRfBlock(RfChangeAttenuator, 0, 0, *attenIndex));
        }
        // Gain, power and attenuator go out in one call and not in three, so they share one
        // outcome.
        if (!rf.setFrontEnd(link.handle(), block, outcomes.sink())) {
            return outcomes.fail(context);
        }
    }
    // The channel has its own call, made last. If the block is refused, the channel is not sent;
    // if the channel is refused, the front end keeps its new values.
    if (channel && !rf.setCarrier(link.handle(), static_cast<int>(*channel), outcomes.sink())) {
        return outcomes.fail(context);
    }
    // The outcomes are joined into one line, so front end and channel are both named if both were
    // set.
    return context.output().success(outcomes.done.join(QStringLiteral("; ")));
}

// The carrier wave, switched for measurements; no connection check before the call, as on the
// page, so an unconnected link gets the library's reason.
int runRfCarrier(ArgList& args, Context& context) {
    // After begin the state can only be "on" or "off", so the comparison further down needs no
    // third case.
    const QString state =
        takeChoiceWord(args, "on|off", {QStringLiteral("on"), QStringLiteral("off")});
    if (const auto exit = context.begin(args, "rf carrier")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    const bool on = state == QLatin1String("on");
    SessionOutcomes outcomes;
    if (!SystemSession(link.library()).carrier(link.handle(), on, outcomes.sink())) {
        return outcomes.fail(context);
    }
    // Repeats what was asked for. The carrier's state is not read back from the reader.
    return context.output().success(Text(on ? IDS_CARRIER_IS_ON : IDS_CARRIER_IS_OFF),
                                    {{QStringLiteral("carrier"), state}});
}

// ---- IO and buzzer ----------------------------------------------------------------------------

const QStringList kOutputActions = {QStringLiteral("low"), QStringLiteral("high"),
                                    QStringLiteral("positive-pulse"),
                                    QStringLiteral("negative-pulse")};

int runIoGet(ArgList& args, Context& context) {
    if (const auto exit = context.begin(args, "io get")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    SessionOutcomes outcomes;
    const auto inputs = io::IoSession(link.library()).queryInputs(link.handle(), outcomes.sink());
    if (!inputs) {
        return outcomes.fail(context);
    }
    // One byte holds both inputs, bit 0 for input0 and bit 1 for input1. The value 0x02 therefore
    // gives input0 low and input1 high.
    const uint8_t state = *inputs;
    const auto level = [&](int port) {
        return (state & (1u << port)) != 0 ? QStringLiteral("high") : QStringLiteral("low");
    };
    // The object carries just high or low. The text lines add, in brackets, the wording
    // io::inputStateText has for the same byte.
    return context.output().success(
        Text(IDS_QUERY_DONE),
        {{QStringLiteral("input0"), level(0)}, {QStringLiteral("input1"), level(1)}},
        {QStringLiteral("input0: ") + level(0) + QStringLiteral(" (") +
             io::inputStateText(state, 0) + QLatin1Char(')'),
         QStringLiteral("input1: ") + level(1) + QStringLiteral(" (") +
             io::inputStateText(state, 1) + QLatin1Char(')')});
}

int runIoSet(ArgList& args, Context& context) {
    // Outputs are numbered from 1, while "io get" counts the inputs from 0.
    const auto port = args.number(QStringLiteral("--port"), 1, 2);
    const auto action = args.choice(QStringLiteral("--action"), kOutputActions);
    // A refused value leaves the option empty as well. Testing failed first keeps a wrong --port
    // from being reported as a missing one.
    if (!args.failed() && !port) {
        args.fail(cliText(CliText::MissingOption).arg(QStringLiteral("--port")));
    }
    if (!args.failed() && !action) {
        args.fail(cliText(CliText::MissingOption).arg(QStringLiteral("--action")));
    }
    if (const auto exit = context.begin(args, "io set")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    // The position in kOutputActions is what the session receives as the action, for example 2 for
    // positive-pulse. Reordering that list would drive the output differently without any error.
    const auto index = static_cast<int>(kOutputActions.indexOf(*action));
    SessionOutcomes outcomes;
    if (!io::IoSession(link.library())
             .output(link.handle(), static_cast<int>(*port), index, outcomes.sink())) {
        return outcomes.fail(context);
    }
    return context.output().success(
        Text(IDS_SET_DONE),
        {{QStringLiteral("port"), static_cast<int>(*port)}, {QStringLiteral("action"), *action}});
}

int runBuzzerGet(ArgList& args, Context& context) {
    if (const auto exit = context.begin(args, "buzzer get")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    SessionOutcomes outcomes;
    const auto on = io::IoSession(link.library()).queryBuzzer(link.handle(), outcomes.sink());
    // Tests whether there was an answer, not what it says. A buzzer that is off answers 0, which
    // is a value and so no failure; the state is worked out below.
    if (!on) {
        return outcomes.fail(context);
    }
    const QString state = *on != 0 ? QStringLiteral("on") : QStringLiteral("off");
    // Passes no message, only the "buzzer:" line and the field, so a script has one line to read.
    return context.output().success(QString(), {{QStringLiteral("buzzer"), state}},
                                    {QStringLiteral("buzzer: ") + state});
}

int runBuzzerSet(ArgList& args, Context& context) {
    const QString state =
        takeChoiceWord(args, "on|off", {QStringLiteral("on"), QStringLiteral("off")});
    if (const auto exit = context.begin(args, "buzzer set")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    SessionOutcomes outcomes;
    // Only the exact word "on" switches it on. The word was limited to the two choices before
    // begin, so the other case is "off".
    if (!io::IoSession(link.library())
             .setBuzzer(link.handle(), state == QLatin1String("on"), outcomes.sink())) {
        return outcomes.fail(context);
    }
    return context.output().success(Text(IDS_SET_BUZZER_DONE), {{QStringLiteral("buzzer"), state}});
}

// ---- clock ------------------------------------------------------------------------------------

int runClockGet(ArgList& args, Context& context) {
    if (const auto exit = context.begin(args, "clock get")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    SessionOutcomes outcomes;
    const auto read =
        stored::ReadParamSession(link.library()).queryClock(link.handle(), outcomes.sink());
    if (!read) {
        return outcomes.fail(context);
    }
    const stored::ReaderClock clock = *read;
    const QString text = clock.text();
    // The day of the week is passed on as the reader gives it and appears only in the object; the
    // text output is the time alone.
    QJsonObject fields{{QStringLiteral("time"), text},
                       {QStringLiteral("day_of_week"), clock.dayOfWeek}};
    // How far the reader is from this machine, for monitoring; only for a date that exists.
    const QDateTime readerTime = QDateTime::fromString(text, QStringLiteral("yyyy-M-dd HH:mm:ss"));
    // The pattern above has to fit what ReaderClock::text() writes. If the two drift apart, the
    // time no longer parses and offset_seconds disappears from the result without a message.
    if (readerTime.isValid()) {
        // Counted from this machine to the reader, so a positive number means the reader is ahead:
        // 12:00:05 there and 12:00:00 here gives 5. The reader's time is taken as local time, like
        // the machine's.
        fields.insert(QStringLiteral("offset_seconds"),
                      static_cast<qint64>(QDateTime::currentDateTime().secsTo(readerTime)));
    }
    return context.output().success(Text(IDS_QUERY_READER_TIME_DONE), fields, {text});
}

int runClockSet(ArgList& args, Context& context) {
    const bool now = args.flag(QStringLiteral("--now"));
    // With --now no word is taken, so a time typed as well stays in the argument list.
    QString text = now ? QString() : args.takeWord();
    // The time as one word, or as the date and the time of day unquoted.
    if (!text.isEmpty() && !text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('T'))) {
        // A first word with neither a blank nor a T can only be the date, so the next word is
        // joined to it with a blank. A quoted time or one with a T is already whole, and nothing
        // further is taken.
        const QString clock = args.takeWord();
        if (!clock.isEmpty()) {
            text += QLatin1Char(' ') + clock;
        }
    }
    stored::ClockInput input;
    if (now) {
        // Fills the same structure as a typed time, so the check and the sending below do not
        // differ.
        input = stored::clockInputAt(QDateTime::currentDateTime());
    } else {
        // The date as the picker gives one; the time of day as the page's three boxes, each
        // checked whole by the same rules.
        static const QRegularExpression form(
            QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})[ T]([^: ]*):([^: ]*):([^: ]*)$)"));
        // The pattern fixes the shape and the digits of the date only. Each part of the time may
        // be any text without a blank or colon, and whether it is a proper number is left to
        // checkClock. QDate refuses a day the month does not have, such as the 31st of April.
        const auto match = form.match(text);
        if (text.isEmpty() && !args.failed()) {
            args.fail(cliText(CliText::MissingArgument).arg(QStringLiteral("--now or TIME")));
        } else if (!match.hasMatch() ||
                   !QDate(match.captured(1).toInt(), match.captured(2).toInt(),
                          match.captured(3).toInt())
                        .isValid() ||
                   // An empty box means 0 on the page; a script writes every field.
                   match.captured(4).isEmpty() || match.captured(5).isEmpty() ||
                   match.captured(6).isEmpty()) {
            // The date picker only ever gives a date that exists.
            args.fail(cliText(CliText::BadValue).arg(QStringLiteral("TIME"), text));
        } else {
            input.year = match.captured(1).toInt();
            input.month = match.captured(2).toInt();
            input.day = match.captured(3).toInt();
            // The parts of the time stay texts, unlike the date, because checkClock judges them as
            // typed.
            input.hours = match.captured(4);
            input.minutes = match.captured(5);
            input.seconds = match.captured(6);
        }
    }
    // Applies to --now as well as to a typed time. After an earlier mistake the input may be half
    // empty, so it is not checked then.
    if (!args.failed()) {
        if (const auto refusal = stored::checkClock(input)) {
            args.fail(Text(*refusal));
        }
    }
    if (const auto exit = context.begin(args, "clock set")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    // Encoded here only for the result: turned back into text, it shows the time in the form
    // "clock get" prints. It is not a reading of the reader's clock after the change.
    const stored::ClockBytes bytes = stored::clockBytes(input);
    SessionOutcomes outcomes;
    if (!stored::ReadParamSession(link.library()).setClock(link.handle(), input, outcomes.sink())) {
        return outcomes.fail(context);
    }
    return context.output().success(
        Text(IDS_SET_READER_TIME_DONE),
        {{QStringLiteral("time"), stored::ReaderClock::fromBytes(bytes.data()).text()}});
}

// ---- tag filter -------------------------------------------------------------------------------

int runFilterGet(ArgList& args, Context& context) {
    if (const auto exit = context.begin(args, "filter get")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    stored::ReadParamSession session(link.library());
    SessionOutcomes outcomes;
    sendQueryByte(link.library(), link.handle());
    // The value present means the reader answered, the value itself whether the filter is on. An
    // answer of "off" is thus not taken for a failure.
    const auto enabled = session.queryTagFilter(link.handle(), outcomes.sink());
    if (!enabled) {
        return outcomes.fail(context);
    }
    // Both answers are needed. If this one fails, the state already read is not printed, and the
    // command ends as a failure.
    const auto time = session.queryFilterTime(link.handle(), outcomes.sink());
    if (!time) {
        return outcomes.fail(context);
    }
    const QString state = *enabled ? QStringLiteral("on") : QStringLiteral("off");
    return context.output().success(
        QString(), {{QStringLiteral("filter"), state}, {QStringLiteral("time"), *time}},
        {QStringLiteral("filter: ") + state, QStringLiteral("time: ") + QString::number(*time)});
}

int runFilterSet(ArgList& args, Context& context) {
    const auto enable =
        args.choice(QStringLiteral("--filter"), {QStringLiteral("on"), QStringLiteral("off")});
    std::optional<int> time;
    const auto timeText = args.value(QStringLiteral("--time"));
    if (timeText) {
        // Two steps with two messages: a text that is no integer, and a number out of range. By
        // the help the range is 1 to 255, so "abc" fails the first step and 300 the second.
        time = stored::parseFilterTime(*timeText);
        if (!time) {
            args.fail(Text(IDS_ENTER_INTEGER));
        } else if (const auto refusal = stored::checkFilterTime(*time)) {
            args.fail(Text(*refusal));
        }
    }
    // Asks whether values are present, so "--filter off" alone counts as something to set.
    if (!enable && !time && !args.failed()) {
        args.fail(cliText(CliText::NothingToSet).arg(QStringLiteral("--filter, --time")));
    }
    if (const auto exit = context.begin(args, "filter set")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    stored::ReadParamSession session(link.library());
    SessionOutcomes outcomes;
    QJsonObject fields;
    // The switch is set before the time. A refused time leaves the switch as just set, since
    // nothing here turns it back.
    if (enable) {
        if (!session.setTagFilter(link.handle(), *enable == QLatin1String("on"), outcomes.sink())) {
            return outcomes.fail(context);
        }
        fields.insert(QStringLiteral("filter"), *enable);
    }
    if (time) {
        // The session takes the typed text and not the number parsed above. That text has passed
        // both checks by now; the number goes into the result.
        if (!session.setFilterTime(link.handle(), *timeText, outcomes.sink())) {
            return outcomes.fail(context);
        }
        fields.insert(QStringLiteral("time"), *time);
    }
    return context.output().success(outcomes.done.join(QStringLiteral("; ")), fields);
}

// ---- stored reads -----------------------------------------------------------------------------

int runFlashCount(ArgList& args, Context& context) {
    if (const auto exit = context.begin(args, "flash count")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    SessionOutcomes outcomes;
    const auto count =
        stored::ReadParamSession(link.library()).queryCount(link.handle(), outcomes.sink());
    if (!count) {
        return outcomes.fail(context);
    }
    // The count is widened to a signed 64-bit number, since QJsonValue has no constructor for
    // unsigned integers.
    return context.output().success(Text(IDS_QUERY_TAG_TOTAL_DONE),
                                    {{QStringLiteral("count"), static_cast<qint64>(*count)}},
                                    {QString::number(*count)});
}

int runFlashExport(ArgList& args, Context& context) {
    if (const auto exit = context.begin(args, "flash export")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    // Decides how records leave: as CSV they are written batch by batch as they arrive, as JSON
    // they are collected in memory until the end, because the output must be one object.
    const bool json = context.output().json();
    QJsonArray records;
    bool written = true;
    if (!json) {
        // The header goes out before the reader is asked, so an export without records still gives
        // a CSV with its heading. The 9 is the length of "tag,time" and its line end.
        written = writeAll(1, "tag,time\n", 9);
    }
    uint32_t total = 0;
    stored::ExportCallbacks callbacks;
    // Keeps the reader's count for the messages. It stays 0 if the export ends before the count is
    // known.
    callbacks.started = [&](uint32_t count) { total = count; };
    // Runs inside fetchStoredRecords and works on this function's variables by reference, so it
    // must not be kept beyond this call.
    callbacks.batch = [&](const std::vector<stored::StoredRecord>& batch) {
        QString text;
        for (const stored::StoredRecord& r : batch) {
            if (json) {
                records.append(
                    QJsonObject{{QStringLiteral("tag"), static_cast<qint64>(r.tagNumber)},
                                {QStringLiteral("time"), r.timeText()}});
            } else {
                text += r.key() + QLatin1Char(',') + r.timeText() + QLatin1Char('\n');
            }
        }
        // After one failed write the later batches are left out, so no records appear after a gap.
        // With --json the text stays empty and nothing is written here.
        if (!text.isEmpty() && written) {
            // Whole, even when Ctrl-C cuts the write while a slow reader holds the pipe full.
            const QByteArray bytes = text.toUtf8();
            written = writeAll(1, bytes.constData(), static_cast<size_t>(bytes.size()));
        }
    };
    uint64_t read = 0;
    // Blocks until the export ends one way or another. The interrupt flag is handed in so that
    // Ctrl-C can end it, and the number of records read is filled in for incomplete exports too.
    const stored::ExportEnd end = stored::fetchStoredRecords(
        link.library(), link.handle(), Context::interrupted(), callbacks, &read);
    // Must be built after the fetch, since the object takes a copy of the records as they are at
    // this moment. For CSV the list is empty, the records having been written already.
    const QJsonObject counts{{QStringLiteral("records"), records},
                             {QStringLiteral("read"), static_cast<qint64>(read)},
                             {QStringLiteral("total"), static_cast<qint64>(total)}};
    const QString incomplete =
        FormatText(IDS_EXPORT_INCOMPLETE, {static_cast<long long>(read), total});
    // Each ending but Complete returns from here. There is no default, so a compiler that checks
    // switches can point out an ending added later.
    switch (end) {
        case stored::ExportEnd::CountFailed:
            return context.refused(Text(IDS_QUERY_TAG_TOTAL_FAILED));
        case stored::ExportEnd::NothingToDo:
            // No stored reads is a success. The object still has a "records" list, an empty one,
            // so a script can read the field in either case.
            return context.output().success(Text(IDS_NOTHING_TO_EXPORT),
                                            {{QStringLiteral("records"), records}});
        case stored::ExportEnd::Cancelled:
            // What was read before Ctrl-C is not thrown away: CSV lines are already out, and with
            // --json the object carries the records so far.
            return context.output().failure(ExitInterrupted, incomplete, {}, counts);
        case stored::ExportEnd::Failed:
            // The reader stopped answering: the library's code and text of the last batch.
            return context.output().failure(ExitNoConnection, link.failureText(incomplete),
                                            link.errorCode(), counts);
        case stored::ExportEnd::AllowanceUsed:
            // Ends with the code for a refusal and not the one for a lost connection, and without
            // a library error code, unlike the case above.
            return context.output().failure(ExitRefused, incomplete, {}, counts);
        case stored::ExportEnd::Complete:
            break;
    }
    // The CSV lines are already on stdout, so that form only needs its closing message and the
    // exit code.
    if (json) {
        return context.output().success(Text(IDS_EXPORT_COMPLETE), counts);
    }
    return context.output().complete(Text(IDS_EXPORT_COMPLETE));
}

int runFlashClear(ArgList& args, Context& context) {
    // As with factory-reset, the missing --yes is noticed before begin, so nothing is sent without
    // the confirmation.
    if (!args.flag(QStringLiteral("--yes")) && !args.failed()) {
        args.fail(cliText(CliText::ConfirmNeeded).arg(QStringLiteral("flash clear")));
    }
    if (const auto exit = context.begin(args, "flash clear")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    SessionOutcomes outcomes;
    if (!stored::ReadParamSession(link.library()).clear(link.handle(), outcomes.sink())) {
        return outcomes.fail(context);
    }
    return context.output().success(Text(IDS_CLEAR_DONE));
}

// The flash cache: whether the reader keeps reads in its flash store.
int runFlashCache(ArgList& args, Context& context) {
    // Having no word is valid here and asks for the state. takeChoiceWord would report it as a
    // missing argument, so the two choices are checked by hand.
    const QString word = args.takeWord();
    if (!word.isEmpty() && word != QLatin1String("on") && word != QLatin1String("off")) {
        args.fail(cliText(CliText::BadValue).arg(QStringLiteral("on|off"), word));
    }
    if (const auto exit = context.begin(args, "flash cache")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    stored::ReadParamSession session(link.library());
    SessionOutcomes outcomes;
    // The query branch returns in each of its cases, so the code below it runs only with "on" or
    // "off".
    if (word.isEmpty()) {
        sendQueryByte(link.library(), link.handle());
        const auto on = session.queryFlashCache(link.handle(), outcomes.sink());
        // No value means the query failed; a cache that is off is an ordinary answer.
        if (!on) {
            return outcomes.fail(context);
        }
        const QString state = *on ? QStringLiteral("on") : QStringLiteral("off");
        return context.output().success(Text(IDS_QUERY_FLASH_CACHE_DONE),
                                        {{QStringLiteral("cache"), state}},
                                        {QStringLiteral("cache: ") + state});
    }
    if (!session.setFlashCache(link.handle(), word == QLatin1String("on"), outcomes.sink())) {
        return outcomes.fail(context);
    }
    return context.output().success(Text(IDS_SET_FLASH_CACHE_DONE),
                                    {{QStringLiteral("cache"), word}});
}

// The limits and defaults in these texts are written by hand. The defaults 0 and 247 stand in
// takeTableRange and the limits are tested by checkTableRange, so a change there needs one here,
// in all three entries.
const Command kParamsCommands[] = {
    {"export",
     "FILE [--start N] [--length N]",
     "copy a stretch of the parameter table into a file",
     "  FILE            the file to write (\"-\": stdout; with --json the digits are the\n"
     "                  object's \"hex\"): two lower-case hexadecimal digits a byte, nothing\n"
     "                  else. The file is created before connecting and put in place only\n"
     "                  once the stretch is read.\n"
     "  --start N       first byte, 0 to 246 (default 0)\n"
     "  --length N      number of bytes, 1 to 247 (default 247); start + length may not exceed "
     "247\n",
     runParamsExport,
     {}},
    {"import",
     "FILE [--start N] [--length N] [--dry-run]",
     "write a stretch of the parameter table from a file",
     "  FILE            a file as export writes it; the first 2 x length characters are used,\n"
     "                  upper or lower case\n"
     "  --start N       first byte, 0 to 246 (default 0)\n"
     "  --length N      number of bytes, 1 to 247 (default 247); start + length may not exceed "
     "247\n"
     "  --dry-run       write nothing: print what the import would change, as params diff\n"
     "A file that is too short or not hexadecimal is refused before anything is sent.\n",
     runParamsImport,
     {}},
    {"diff",
     "FILE [--start N] [--length N]",
     "compare a parameter file with the reader's table; nothing is written",
     "  FILE            a file as export writes it (the first 2 x length characters)\n"
     "  --start N       first byte, 0 to 246 (default 0)\n"
     "  --length N      number of bytes, 1 to 247 (default 247); start + length may not exceed "
     "247\n"
     "Output: one line \"address N: NOW -> FILE\" (decimal address, hexadecimal bytes) for each\n"
     "byte the file would change, or a line saying nothing would change; with --json the\n"
     "object's \"changes\" lists them (address, now, file).\n",
     runParamsDiff,
     {}},
};

// The power, attenuation and channel values listed here are text only; the lists used by runRfSet
// decide what is accepted. "carrier" takes its on or off as a plain word, which is left over for
// the handler because the entry has no children.
const Command kRfCommands[] = {
    {"get",
     "",
     "the RF front end: gain, send power, attenuator, carrier channel",
     "",
     runRfGet,
     {}},
    {"set",
     "[--gain high|low] [--power DB] [--attenuator DB] [--channel N]",
     "change parts of the RF front end",
     "  --gain G        high or low receive gain\n"
     "  --power DB      send power: -18dB, -12dB, -6dB or 0dB\n"
     "  --attenuator DB attenuation: 0dB to -7dB in 1 dB steps (A models), 0dB to -30dB in 2 dB\n"
     "                  steps (other models); a text that is neither is refused before\n"
     "                  connecting, one the connected model lacks once the model is known,\n"
     "                  before anything is set\n"
     "  --channel N     carrier channel 0 to 23 (2405 + 5 x N MHz)\n"
     "Only the parts given change.\n",
     runRfSet,
     {}},
    {"carrier",
     "on|off",
     "switch the unmodulated carrier wave on or off (for measurements)",
     "",
     runRfCarrier,
     {}},
};

// The action words in the synopsis repeat kOutputActions, against which runIoSet checks them.
const Command kIoCommands[] = {
    {"get",
     "",
     "the state of the two inputs (input0, input1: high or low)",
     "The reader reports its inputs only: what the outputs were last driven to (io set) cannot\n"
     "be read back.\n",
     runIoGet,
     {}},
    {"set",
     "--port 1|2 --action low|high|positive-pulse|negative-pulse",
     "drive an output",
     "The reader cannot report an output's state afterwards: io get shows the inputs only.\n",
     runIoSet,
     {}},
};

const Command kBuzzerCommands[] = {
    {"get", "", "whether the reader's buzzer is on", "", runBuzzerGet, {}},
    {"set", "on|off", "switch the reader's buzzer on or off", "", runBuzzerSet, {}},
};

// The synopsis shows the time in quotes, as one word. runClockSet also takes date and time as two
// words, or joined by a T.
const Command kClockCommands[] = {
    {"get",
     "",
     "the reader's clock (YYYY-MM-DD HH:MM:SS)",
     "With --json also offset_seconds: the reader's clock minus this machine's.\n",
     runClockGet,
     {}},
    {"set",
     "(--now | \"YYYY-MM-DD HH:MM:SS\")",
     "set the reader's clock",
     "  --now           this machine's local time\n"
     "The year must be 2000 to 2099, minutes and seconds 0 to 59.\n",
     runClockSet,
     {}},
};

// The range for --time is tested in checkFilterTime and only repeated here.
const Command kFilterCommands[] = {
    {"get", "", "whether the tag filter is on, and its filter time", "", runFilterGet, {}},
    {"set",
     "[--filter on|off] [--time N]",
     "switch the tag filter, set its filter time",
     "  --filter on|off the tag filter\n"
     "  --time N        the filter time, 1 to 255\n",
     runFilterSet,
     {}},
};

// "clear" has --yes as its whole synopsis because runFlashClear refuses to start without it.
// "cache" is one entry for both asking and switching, and its handler tells them apart by the
// optional word.
const Command kFlashCommands[] = {
    {"count", "", "how many reads the reader has stored", "", runFlashCount, {}},
    {"export",
     "",
     "every stored read, as CSV lines tag,time (with --json: one object)",
     "A batch the reader does not answer is asked for again; after others arrived, the export\n"
     "reads again from the first record and passes over those already written, so that each\n"
     "record is written once. Three failures in a row end the export with exit 3, Ctrl-C with\n"
     "exit 5. Either way the export is incomplete: stderr (and with --json the object, ok\n"
     "false) says how many of how many records were read. With --json the object has the\n"
     "records, and read and total: the records written and the reader's count.\n",
     runFlashExport,
     {}},
    {"clear", "--yes", "delete the stored reads (takes about two minutes)", "", runFlashClear, {}},
    {"cache",
     "[on|off]",
     "whether reads are kept in the flash store; with on or off, switch it",
     "",
     runFlashCache,
     {}},
};

// Entries with a null run are groups and need an operation. "comm" and "wifi" have no table here,
// because childrenOf finds their operations by name. The details of "wifi" are also printed below
// the help of each of its operations; the other groups leave theirs empty and add nothing.
const Command kSystemCommands[] = {
    {"params", "export|import|diff FILE [--start N] [--length N]", "the reader's parameter table",
     "", nullptr, kParamsCommands},
    {"reboot", "", "reboot the reader", "", runReboot, {}},
    {"factory-reset",
     "--yes",
     "restore the parameter table to its factory settings",
     "",
     runFactoryReset,
     {}},
    {"rf", "get|set|carrier", "RF settings", "", nullptr, kRfCommands},
    {"comm", "get|set", "communication settings", "", nullptr, {}},
    {"io", "get|set", "IO ports", "", nullptr, kIoCommands},
    {"buzzer", "get|set", "the reader's buzzer", "", nullptr, kBuzzerCommands},
    {"clock", "get|set", "the reader's clock", "", nullptr, kClockCommands},
    {"filter", "get|set", "the tag filter", "", nullptr, kFilterCommands},
    {"flash", "count|export|clear|cache", "the reads stored in the reader", "", nullptr,
     kFlashCommands},
    {"wifi",
     "get|set|scan|reset|status",
     "the WiFi module (Q730AW, Q730BW, Q730VW; over a serial port only)",
     "The WiFi module is configured over a serial connection only (--serial); over TCP or UDP\n"
     "the command is refused before anything is sent. Each operation first enters the module's\n"
     "command mode through the reader's pass-through, which takes 2.5 s.\n",
     nullptr,
     {}},
};

}  // namespace

std::span<const Command> systemCommands() {
    // The span points at a constant array, so it stays valid after the call. allCommands copies
    // these entries behind its own, which makes their order here the order in the program's help.
    return kSystemCommands;
}

}  // namespace orvel::cli
