// stream: many readers to an MQTT broker, until Ctrl-C or --duration; a summary per reader on
// stderr at the end.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>

#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/StreamConfig.h"
#include "cli/Streamer.h"
#include "connection/ReaderLibrary.h"

namespace orvel::cli {

// Collects the settings in the order file, then options, checks the merged result, and only then
// starts the Streamer. The call blocks until an interrupt or the end of the duration, then prints
// the totals. It returns ExitOk after any completed run, even if reports were dropped or lost.
int runStream(ArgList& args, Context& context) {
    StreamSettings settings;
    QString error;
    // The file first: the options given beside it win.
    if (const auto config = args.value(QStringLiteral("--config"))) {
        if (!loadStreamConfig(*config, settings, error)) {
            return context.usage(error);
        }
    }
    // A malformed URL leaves the host and port as they were. The failure is noted in args and
    // reported by the common check at finish() below.
    if (const auto url = args.value(QStringLiteral("--mqtt"))) {
        if (!parseBrokerUrl(*url, settings.brokerHost, settings.brokerPort)) {
            args.fail(cliText(CliText::BadValue).arg(QStringLiteral("--mqtt"), *url));
        }
    }
    if (const auto prefix = args.value(QStringLiteral("--prefix"))) {
        settings.prefix = *prefix;
    }
    if (const auto id = args.value(QStringLiteral("--client-id"))) {
        settings.clientId = *id;
    }
    if (const auto qos = args.number(QStringLiteral("--qos"), 0, 1)) {
        settings.qos = static_cast<int>(*qos);
    }
    if (const auto batch = args.number(QStringLiteral("--batch"), 1, 10000)) {
        settings.batch = static_cast<int>(*batch);
    }
    if (const auto buffer = args.number(QStringLiteral("--buffer"), 1, 10000000)) {
        settings.buffer = static_cast<int>(*buffer);
    }
    if (const auto drain = args.number(QStringLiteral("--drain-timeout"), 0, 3600000)) {
        settings.drainMs = static_cast<int>(*drain);
    }
    // One read command shared by the --reader options. Readers from the configuration file already
    // carry their own copies, so --mode, --id and --pre-read do not change them.
    ReadStart start;
    if (const auto mode = args.choice(
            QStringLiteral("--mode"),
            {QStringLiteral("passive"), QStringLiteral("active"), QStringLiteral("eas")})) {
        // The result needs no check, because the choices offered are the three words
        // parseReadMode() knows.
        parseReadMode(*mode, start);
    }
    if (const auto id =
            args.choice(QStringLiteral("--id"),
                        {QStringLiteral("bid"), QStringLiteral("eid"), QStringLiteral("both")})) {
        start.idType = *id == QLatin1String("eid") ? 2 : *id == QLatin1String("both") ? 3 : 1;
    }
    if (const auto preRead = args.number(QStringLiteral("--pre-read"), 0, UINT32_MAX)) {
        start.preRead = static_cast<uint32_t>(*preRead);
    }
    // The upper bound is 3,153,600,000 seconds. In nanoseconds that is about 3.15e18, which still
    // fits the signed 64-bit count of a typical steady clock.
    const auto duration = args.number(QStringLiteral("--duration"), 1, 100LL * 365 * 86400);
    // Runs after the mode options are read, because addStreamReader() copies start into the
    // reader. The loop ends when no --reader value is left or at the first bad one.
    while (const auto reader = args.value(QStringLiteral("--reader"))) {
        // Splits at the first equals sign, so the address part may contain more of them. A
        // position of 0 means an empty name and is refused like a missing sign.
        const qsizetype equals = reader->indexOf(QLatin1Char('='));
        if (equals <= 0) {
            args.fail(cliText(CliText::BadValue).arg(QStringLiteral("--reader"), *reader));
            break;
        }
        if (!addStreamReader(settings, reader->left(equals), reader->mid(equals + 1), start,
                             error)) {
            args.fail(error);
            break;
        }
    }
    if (!args.finish(QStringLiteral("stream"))) {
        return context.usage(args.error());
    }
    // Checked on the merged settings, so readers from the file alone are enough.
    if (settings.readers.empty()) {
        return context.usage(
            QStringLiteral("stream needs at least one --reader NAME=URL or a --config file "
                           "with readers"));
    }
    // '+' and '#' are MQTT subscription wildcards and may not appear in a topic that is published
    // to. The check comes this late to cover a prefix from the file as well.
    if (settings.prefix.isEmpty() || settings.prefix.contains(QLatin1Char('+')) ||
        settings.prefix.contains(QLatin1Char('#'))) {
        return context.usage(
            cliText(CliText::BadValue).arg(QStringLiteral("--prefix"), settings.prefix));
    }

    Streamer streamer(settings, ReaderLibrary::instance(), context.options().languageCode,
                      context.options().timeoutMs);
    // Set before start(), whose broker callbacks already use the sink.
    streamer.setMessageSink([](const QString& line) { Output::err(line); });
    if (!streamer.start(error)) {
        return context.output().failure(ExitNoConnection, error);
    }
    Output::err(QStringLiteral("streaming %1 reader(s) to mqtt://%2:%3 under %4/ at QoS %5")
                    .arg(settings.readers.size())
                    .arg(settings.brokerHost)
                    .arg(settings.brokerPort)
                    .arg(settings.prefix)
                    .arg(settings.qos));
    // The time is counted from here, after start() has succeeded. Without a duration the end is
    // the largest time point, which the clock does not reach, so only an interrupt stops the run.
    const auto until = duration ? std::chrono::steady_clock::now() + std::chrono::seconds(*duration)
                                : std::chrono::steady_clock::time_point::max();
    streamer.run(
        [&] { return Context::interrupted().load() || std::chrono::steady_clock::now() >= until; });

    // Filled only for JSON output; the text form prints one line per reader as the loop goes.
    QJsonArray readers;
    for (const Streamer::Totals& t : streamer.totals()) {
        if (context.options().json) {
            // The counters are unsigned, and QJsonValue has no unsigned 64-bit form, hence the
            // casts to qint64.
            readers.append(
                QJsonObject{{QStringLiteral("reader"), t.name},
                            {QStringLiteral("reports"), static_cast<qint64>(t.reports)},
                            {QStringLiteral("delivered"), static_cast<qint64>(t.delivered)},
                            {QStringLiteral("dropped"), static_cast<qint64>(t.dropped)},
                            {QStringLiteral("lost"), static_cast<qint64>(t.lost)},
                            {QStringLiteral("last_error"), t.lastError}});
        } else {
            // The error text is substituted last, so a percent sign in it is not taken for a
            // placeholder.
            Output::err(QStringLiteral("%1: %2 reports, %3 delivered, %4 dropped, %5 lost%6")
                            .arg(t.name)
                            .arg(t.reports)
                            .arg(t.delivered)
                            .arg(t.dropped)
                            .arg(t.lost)
                            .arg(t.lastError.isEmpty()
                                     ? QString()
                                     : QStringLiteral("; last error: ") + t.lastError));
        }
    }
    if (context.options().json) {
        Output::err(
            QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("readers"), readers}})
                                  .toJson(QJsonDocument::Compact)));
    }
    return ExitOk;
}

}  // namespace orvel::cli
