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
#include "connection/ReaderLibrary.h"
#include "readerconfig/IoPorts.h"
#include "readerconfig/ParameterTable.h"
#include "readerconfig/RfParameters.h"
#include "reading/StoredRecords.h"
#include "reading/StoredRecordsExport.h"

namespace orvel::cli {

namespace {

// What the pages send before their queries; its result is not checked.
void sendQueryByte(ReaderLink& link) {
    const uint8_t raw = 0x03;
    link.library().rawSendData(link.handle(), &raw, 1);
}

// A word that must be one of choices (the positional argument of "buzzer set on").
QString takeChoiceWord(ArgList& args, const char* what, const QStringList& choices) {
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
    const QString start = args.value(QStringLiteral("--start")).value_or(QStringLiteral("0"));
    const QString length = args.value(QStringLiteral("--length")).value_or(QStringLiteral("247"));
    const TableCheck check = checkTableRange(direction, start, length);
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
    if (const auto exit = context.begin(args, "params export")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    QByteArray bytes;
    if (!readTable(link.library(), link.handle(), *range, &bytes)) {
        return context.refused(Text(IDS_PT_EXPORT_FAILED));
    }
    const QByteArray text = tableFileText(bytes);
    if (path == QLatin1String("-")) {
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        return context.output().complete();
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() ||
        !file.flush()) {
        return context.usage(Text(IDS_FILE_OPEN_FAILED) + QStringLiteral(": ") + path);
    }
    return context.output().success(Text(IDS_PT_EXPORT_DONE),
                                    {{QStringLiteral("file"), path},
                                     {QStringLiteral("start"), range->start},
                                     {QStringLiteral("length"), range->length}});
}

int runParamsImport(ArgList& args, Context& context) {
    const auto range = takeTableRange(args, TableDirection::Import);
    const QString path = args.takeWord();
    if (path.isEmpty() && !args.failed()) {
        args.fail(cliText(CliText::MissingArgument).arg(QStringLiteral("FILE")));
    }
    TableImport parsed;
    if (!args.failed()) {
        // The file is read before anything is sent: a short or damaged file changes nothing.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            args.fail(Text(IDS_FILE_OPEN_FAILED) + QStringLiteral(": ") + path);
        } else {
            parsed = parseTableFile(file.read(2 * range->length), range->length);
            if (parsed.outcome == TableImport::Outcome::TooShort) {
                args.fail(FormatText(IDS_PT_IMPORT_FILE_TOO_SHORT, {int(range->length)}));
            } else if (parsed.outcome == TableImport::Outcome::NotHex) {
                args.fail(Text(IDS_PT_IMPORT_NOT_HEX));
            }
        }
    }
    if (const auto exit = context.begin(args, "params import")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    if (!writeTable(link.library(), link.handle(), *range, parsed.bytes)) {
        return context.refused(Text(IDS_PT_IMPORT_FAILED));
    }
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
    if (!link.library().reboot(link.handle(), 0)) {
        return context.refused(Text(IDS_REBOOT_FAILED));
    }
    link.close();  // as the page disconnects after a reboot
    return context.output().success(Text(IDS_REBOOT_DONE));
}

int runFactoryReset(ArgList& args, Context& context) {
    if (!args.flag(QStringLiteral("--yes")) && !args.failed()) {
        args.fail(cliText(CliText::ConfirmNeeded).arg(QStringLiteral("factory-reset")));
    }
    if (const auto exit = context.begin(args, "factory-reset")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    if (!restoreFactoryTable(link.library(), link.handle())) {
        return context.refused(Text(IDS_RESTORE_FACTORY_FAILED));
    }
    return context.output().success(Text(IDS_RESTORE_FACTORY_DONE));
}

// ---- RF ---------------------------------------------------------------------------------------

// "-6dB", "-6" and "6" all name the entry "-6dB" of items.
std::optional<int> dbEntry(const QStringList& items, const QString& text) {
    QString value = text.trimmed();
    if (value.endsWith(QLatin1String("db"), Qt::CaseInsensitive)) {
        value.chop(2);
    }
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    const QString wanted = QStringLiteral("%1dB").arg(number == 0 ? 0 : -std::abs(number));
    const qsizetype at = items.indexOf(wanted);
    return at < 0 ? std::nullopt : std::optional<int>(static_cast<int>(at));
}

QString channelText(int index) {
    return QStringLiteral("%1 (%2 MHz)").arg(index).arg(kFirstChannelMHz + kChannelStepMHz * index);
}

int runRfGet(ArgList& args, Context& context) {
    if (const auto exit = context.begin(args, "rf get")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    ReaderLibrary& lib = link.library();
    sendQueryByte(link);
    uint8_t gain = 0;
    uint8_t power = 0;
    uint8_t atten = 0;
    if (!lib.yAntennaParmQuery(link.handle(), &gain, &power, &atten)) {
        return context.refused(Text(IDS_QUERY_RF_FAILED));
    }
    uint8_t channel = 0;
    if (!lib.yRFParaQuery(link.handle(), 0, &channel)) {
        return context.refused(Text(IDS_QUERY_CARRIER_FAILED));
    }
    const RfFamily family = rfFamilyOf(link.modelCode());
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
    QJsonObject fields{{QStringLiteral("gain"), gainText},
                       {QStringLiteral("send_power"), powerText},
                       {QStringLiteral("attenuator"), attenText},
                       {QStringLiteral("channel"), channel}};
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
    std::optional<int> gainIndex;
    if (const auto gain = args.choice(QStringLiteral("--gain"),
                                      {QStringLiteral("high"), QStringLiteral("low")})) {
        gainIndex = *gain == QLatin1String("high") ? 0 : 1;
    }
    std::optional<int> powerIndex;
    if (const auto power = args.value(QStringLiteral("--power"))) {
        powerIndex = dbEntry(sendPowerItems(), *power);
        if (!powerIndex) {
            args.fail(cliText(CliText::BadValue).arg(QStringLiteral("--power"), *power));
        }
    }
    const auto attenText = args.value(QStringLiteral("--attenuator"));
    const auto channel = args.number(QStringLiteral("--channel"), 0, kCarrierChannels - 1);
    if (!gainIndex && !powerIndex && !attenText && !channel && !args.failed()) {
        args.fail(cliText(CliText::NothingToSet)
                      .arg(QStringLiteral("--gain, --power, --attenuator, --channel")));
    }
    if (const auto exit = context.begin(args, "rf set")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    std::optional<int> attenIndex;
    if (attenText) {
        // The attenuator's range is the model family's.
        attenIndex = dbEntry(attenuatorItems(rfFamilyOf(link.modelCode())), *attenText);
        if (!attenIndex) {
            return context.usage(
                cliText(CliText::BadValue).arg(QStringLiteral("--attenuator"), *attenText));
        }
    }
    QStringList done;
    if (gainIndex || powerIndex || attenIndex) {
        // One block: each part's change flag and value, the parts not given left unchanged.
        RfBlock block{};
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
        if (!link.library().yAntennaParmSet(link.handle(), block.data(), kRfBlockSize)) {
            return context.refused(Text(IDS_SET_RF_FAILED));
        }
        done << Text(IDS_SET_RF_DONE);
    }
    if (channel) {
        if (!link.library().yRFParaSet(link.handle(), 0, static_cast<uint8_t>(*channel))) {
            return context.refused(Text(IDS_SET_CARRIER_FAILED));
        }
        done << Text(IDS_SET_CARRIER_DONE);
    }
    return context.output().success(done.join(QStringLiteral("; ")));
}

// The carrier wave, switched for measurements; no connection check before the call, as on the
// page, so an unconnected link gets the library's reason.
int runRfCarrier(ArgList& args, Context& context) {
    const QString state =
        takeChoiceWord(args, "on|off", {QStringLiteral("on"), QStringLiteral("off")});
    if (const auto exit = context.begin(args, "rf carrier")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    const bool on = state == QLatin1String("on");
    if (!link.library().yCarrierWaveOp(link.handle(), on ? 1 : 0)) {
        return context.refused(Text(on ? IDS_CARRIER_ON_FAILED : IDS_CARRIER_OFF_FAILED));
    }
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
    std::array<uint8_t, 2> state{};
    if (!link.library().ioStateQuery(link.handle(), state.data())) {
        return context.refused(Text(IDS_QUERY_FAILED));
    }
    const auto level = [&](int port) {
        return (state[0] & (1u << port)) != 0 ? QStringLiteral("high") : QStringLiteral("low");
    };
    return context.output().success(
        Text(IDS_QUERY_DONE),
        {{QStringLiteral("input0"), level(0)}, {QStringLiteral("input1"), level(1)}},
        {QStringLiteral("input0: ") + level(0) + QStringLiteral(" (") +
             io::inputStateText(state[0], 0) + QLatin1Char(')'),
         QStringLiteral("input1: ") + level(1) + QStringLiteral(" (") +
             io::inputStateText(state[0], 1) + QLatin1Char(')')});
}

int runIoSet(ArgList& args, Context& context) {
    const auto port = args.number(QStringLiteral("--port"), 1, 2);
    const auto action = args.choice(QStringLiteral("--action"), kOutputActions);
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
    const auto index = static_cast<uint8_t>(kOutputActions.indexOf(*action));
    if (!link.library().ioOperate(link.handle(), static_cast<uint8_t>(*port), index)) {
        return context.refused(Text(IDS_SET_FAILED));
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
    sendQueryByte(link);
    uint8_t on = 0;
    if (!link.library().yBuzzerQuery(link.handle(), &on)) {
        return context.refused(Text(IDS_QUERY_FAILED));
    }
    const QString state = on ? QStringLiteral("on") : QStringLiteral("off");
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
    if (!link.library().yBuzzerSet(link.handle(), state == QLatin1String("on") ? 1 : 0)) {
        return context.refused(Text(IDS_SET_BUZZER_FAILED));
    }
    return context.output().success(Text(IDS_SET_BUZZER_DONE), {{QStringLiteral("buzzer"), state}});
}

// ---- clock ------------------------------------------------------------------------------------

int runClockGet(ArgList& args, Context& context) {
    if (const auto exit = context.begin(args, "clock get")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    std::array<uint8_t, stored::kClockBufferBytes> buffer{};
    uint8_t length = stored::kClockBufferBytes;
    if (!link.library().readerTimeQuery(link.handle(), buffer.data(), &length)) {
        return context.refused(Text(IDS_QUERY_READER_TIME_FAILED));
    }
    const stored::ReaderClock clock = stored::ReaderClock::fromBytes(buffer.data());
    const QString text = clock.text();
    QJsonObject fields{{QStringLiteral("time"), text},
                       {QStringLiteral("day_of_week"), clock.dayOfWeek}};
    // How far the reader is from this machine, for monitoring; only for a date that exists.
    const QDateTime readerTime = QDateTime::fromString(text, QStringLiteral("yyyy-M-dd HH:mm:ss"));
    if (readerTime.isValid()) {
        fields.insert(QStringLiteral("offset_seconds"),
                      static_cast<qint64>(QDateTime::currentDateTime().secsTo(readerTime)));
    }
    return context.output().success(Text(IDS_QUERY_READER_TIME_DONE), fields, {text});
}

int runClockSet(ArgList& args, Context& context) {
    const bool now = args.flag(QStringLiteral("--now"));
    QString text = now ? QString() : args.takeWord();
    // The time as one word, or as the date and the time of day unquoted.
    if (!text.isEmpty() && !text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('T'))) {
        const QString clock = args.takeWord();
        if (!clock.isEmpty()) {
            text += QLatin1Char(' ') + clock;
        }
    }
    stored::ClockInput input;
    if (now) {
        const QDateTime t = QDateTime::currentDateTime();
        input.year = t.date().year();
        input.month = t.date().month();
        input.day = t.date().day();
        input.hours = QString::number(t.time().hour());
        input.minutes = QString::number(t.time().minute());
        input.seconds = QString::number(t.time().second());
    } else {
        static const QRegularExpression form(
            QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})[ T](\d{1,2}):(\d{1,2}):(\d{1,2})$)"));
        const auto match = form.match(text);
        if (text.isEmpty() && !args.failed()) {
            args.fail(cliText(CliText::MissingArgument).arg(QStringLiteral("--now or TIME")));
        } else if (!match.hasMatch() || !QDate(match.captured(1).toInt(), match.captured(2).toInt(),
                                               match.captured(3).toInt())
                                             .isValid()) {
            // The date picker only ever gives a date that exists.
            args.fail(cliText(CliText::BadValue).arg(QStringLiteral("TIME"), text));
        } else {
            input.year = match.captured(1).toInt();
            input.month = match.captured(2).toInt();
            input.day = match.captured(3).toInt();
            input.hours = match.captured(4);
            input.minutes = match.captured(5);
            input.seconds = match.captured(6);
        }
    }
    if (!args.failed()) {
        if (const auto refusal = stored::checkClock(input)) {
            args.fail(Text(*refusal));
        }
    }
    if (const auto exit = context.begin(args, "clock set")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    const stored::ClockBytes bytes = stored::clockBytes(input);
    if (!link.library().setReaderTime(link.handle(), bytes.data(), 7)) {
        return context.refused(Text(IDS_SET_READER_TIME_FAILED));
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
    ReaderLibrary& lib = link.library();
    sendQueryByte(link);
    uint8_t enabled = 0;
    uint8_t length = 1;
    if (!lib.tagOpParaQuery(link.handle(), stored::kTagFilterParam, &enabled, &length)) {
        return context.refused(Text(IDS_QUERY_TAG_FILTER_FAILED));
    }
    uint8_t time = 0;
    length = 1;
    if (!lib.tagOpParaQuery(link.handle(), stored::kFilterTimeParam, &time, &length)) {
        return context.refused(Text(IDS_QUERY_FILTER_TIME_FAILED));
    }
    const QString state = enabled ? QStringLiteral("on") : QStringLiteral("off");
    return context.output().success(
        QString(), {{QStringLiteral("filter"), state}, {QStringLiteral("time"), time}},
        {QStringLiteral("filter: ") + state, QStringLiteral("time: ") + QString::number(time)});
}

int runFilterSet(ArgList& args, Context& context) {
    const auto enable =
        args.choice(QStringLiteral("--filter"), {QStringLiteral("on"), QStringLiteral("off")});
    std::optional<int> time;
    if (const auto text = args.value(QStringLiteral("--time"))) {
        time = stored::parseFilterTime(*text);
        if (!time) {
            args.fail(Text(IDS_ENTER_INTEGER));
        } else if (const auto refusal = stored::checkFilterTime(*time)) {
            args.fail(Text(*refusal));
        }
    }
    if (!enable && !time && !args.failed()) {
        args.fail(cliText(CliText::NothingToSet).arg(QStringLiteral("--filter, --time")));
    }
    if (const auto exit = context.begin(args, "filter set")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    ReaderLibrary& lib = link.library();
    QStringList done;
    QJsonObject fields;
    if (enable) {
        const uint8_t on = *enable == QLatin1String("on") ? 1 : 0;
        if (!lib.tagOpParaSet(link.handle(), stored::kTagFilterParam, &on, 1)) {
            return context.refused(Text(IDS_SET_TAG_FILTER_FAILED));
        }
        done << Text(IDS_SET_TAG_FILTER_DONE);
        fields.insert(QStringLiteral("filter"), *enable);
    }
    if (time) {
        const auto value = static_cast<uint8_t>(*time);
        if (!lib.tagOpParaSet(link.handle(), stored::kFilterTimeParam, &value, 1)) {
            return context.refused(Text(IDS_SET_FILTER_TIME_FAILED));
        }
        done << Text(IDS_SET_FILTER_TIME_DONE);
        fields.insert(QStringLiteral("time"), *time);
    }
    return context.output().success(done.join(QStringLiteral("; ")), fields);
}

// ---- stored reads -----------------------------------------------------------------------------

int runFlashCount(ArgList& args, Context& context) {
    if (const auto exit = context.begin(args, "flash count")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    const auto count = stored::queryRecordCount(link.library(), link.handle());
    if (!count) {
        return context.refused(Text(IDS_QUERY_TAG_TOTAL_FAILED));
    }
    return context.output().success(Text(IDS_QUERY_TAG_TOTAL_DONE),
                                    {{QStringLiteral("count"), static_cast<qint64>(*count)}},
                                    {QString::number(*count)});
}

int runFlashExport(ArgList& args, Context& context) {
    if (const auto exit = context.begin(args, "flash export")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    const bool json = context.output().json();
    QJsonArray records;
    if (!json) {
        Output::out(QStringLiteral("tag,time"));
    }
    stored::ExportCallbacks callbacks;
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
        if (!text.isEmpty()) {
            const QByteArray bytes = text.toUtf8();
            std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
            std::fflush(stdout);
        }
    };
    const stored::ExportEnd end = stored::fetchStoredRecords(link.library(), link.handle(),
                                                             Context::interrupted(), callbacks);
    switch (end) {
        case stored::ExportEnd::CountFailed:
            return context.refused(Text(IDS_QUERY_TAG_TOTAL_FAILED));
        case stored::ExportEnd::NothingToDo:
            return context.output().success(Text(IDS_NOTHING_TO_EXPORT),
                                            {{QStringLiteral("records"), records}});
        case stored::ExportEnd::Cancelled:
        case stored::ExportEnd::AllowanceUsed:
        case stored::ExportEnd::Complete:
            break;
    }
    if (json) {
        return context.output().success(Text(IDS_EXPORT_COMPLETE),
                                        {{QStringLiteral("records"), records}});
    }
    return context.output().complete(Text(IDS_EXPORT_COMPLETE));
}

int runFlashClear(ArgList& args, Context& context) {
    if (!args.flag(QStringLiteral("--yes")) && !args.failed()) {
        args.fail(cliText(CliText::ConfirmNeeded).arg(QStringLiteral("flash clear")));
    }
    if (const auto exit = context.begin(args, "flash clear")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    if (!link.library().clearFlash(link.handle())) {
        return context.refused(Text(IDS_CLEAR_FAILED));
    }
    return context.output().success(Text(IDS_CLEAR_DONE));
}

// The flash cache: whether the reader keeps reads in its flash store.
int runFlashCache(ArgList& args, Context& context) {
    const QString word = args.takeWord();
    if (!word.isEmpty() && word != QLatin1String("on") && word != QLatin1String("off")) {
        args.fail(cliText(CliText::BadValue).arg(QStringLiteral("on|off"), word));
    }
    if (const auto exit = context.begin(args, "flash cache")) {
        return *exit;
    }
    ReaderLink& link = context.link();
    ReaderLibrary& lib = link.library();
    if (word.isEmpty()) {
        sendQueryByte(link);
        uint8_t on = 0;
        uint8_t length = 1;
        if (!lib.parmOp(link.handle(), 2, stored::kFlashCacheAddress, 1, &on, &length)) {
            return context.refused(Text(IDS_QUERY_FLASH_CACHE_FAILED));
        }
        const QString state = on == 1 ? QStringLiteral("on") : QStringLiteral("off");
        return context.output().success(Text(IDS_QUERY_FLASH_CACHE_DONE),
                                        {{QStringLiteral("cache"), state}},
                                        {QStringLiteral("cache: ") + state});
    }
    std::array<uint8_t, stored::kFlashCacheSetBytes> block{};
    block[0] = word == QLatin1String("on") ? 1 : 0;
    uint8_t length = stored::kFlashCacheSetBytes;
    if (!lib.parmOp(link.handle(), 1, stored::kFlashCacheAddress, 1, block.data(), &length)) {
        return context.refused(Text(IDS_SET_FLASH_CACHE_FAILED));
    }
    return context.output().success(Text(IDS_SET_FLASH_CACHE_DONE),
                                    {{QStringLiteral("cache"), word}});
}

const Command kParamsCommands[] = {
    {"export",
     "FILE [--start N] [--length N]",
     "copy a stretch of the parameter table into a file",
     "  FILE            the file to write (\"-\": stdout): two lower-case hexadecimal digits a\n"
     "                  byte, nothing else\n"
     "  --start N       first byte, 0 to 246 (default 0)\n"
     "  --length N      number of bytes, 1 to 247 (default 247); start + length may not exceed "
     "247\n",
     runParamsExport,
     {}},
    {"import",
     "FILE [--start N] [--length N]",
     "write a stretch of the parameter table from a file",
     "  FILE            a file as export writes it; the first 2 x length characters are used,\n"
     "                  upper or lower case\n"
     "  --start N       first byte, 0 to 246 (default 0)\n"
     "  --length N      number of bytes, 1 to 247 (default 247); start + length may not exceed "
     "247\n"
     "A file that is too short or not hexadecimal is refused before anything is sent.\n",
     runParamsImport,
     {}},
};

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
     "                  steps (other models)\n"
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

const Command kIoCommands[] = {
    {"get", "", "the state of the two inputs (input0, input1: high or low)", "", runIoGet, {}},
    {"set",
     "--port 1|2 --action low|high|positive-pulse|negative-pulse",
     "drive an output",
     "",
     runIoSet,
     {}},
};

const Command kBuzzerCommands[] = {
    {"get", "", "whether the reader's buzzer is on", "", runBuzzerGet, {}},
    {"set", "on|off", "switch the reader's buzzer on or off", "", runBuzzerSet, {}},
};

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
     "The year must be 2000 to 2099.\n",
     runClockSet,
     {}},
};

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

const Command kFlashCommands[] = {
    {"count", "", "how many reads the reader has stored", "", runFlashCount, {}},
    {"export",
     "",
     "every stored read, as CSV lines tag,time (with --json: one object)",
     "",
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

const Command kSystemCommands[] = {
    {"params", "export|import FILE [--start N] [--length N]", "the reader's parameter table", "",
     nullptr, kParamsCommands},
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
    return kSystemCommands;
}

}  // namespace orvel::cli
