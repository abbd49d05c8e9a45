// stream: many readers to an MQTT broker, until Ctrl-C, SIGTERM or --duration; a summary of the
// broker and each reader at the end (stderr, or one JSON object on stdout). SIGHUP takes a
// changed configuration file.
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/StreamConfig.h"
#include "cli/Streamer.h"
#include "foundation/GuardedFile.h"

namespace orvel::cli {

namespace {

// A file option's value: readable as what it is (a folder for --capath).
bool readable(const QString& path, bool folder) {
    const QFileInfo info(path);
    return info.exists() && info.isReadable() && (folder ? info.isDir() : info.isFile());
}

QJsonObject totalsJson(const Streamer::Totals& t) {
    QJsonObject o{{QStringLiteral("reader"), t.name},
                  {QStringLiteral("state"), t.state},
                  {QStringLiteral("connections"), static_cast<qint64>(t.connections)},
                  {QStringLiteral("reports"), static_cast<qint64>(t.reports)},
                  {QStringLiteral("delivered"), static_cast<qint64>(t.delivered)},
                  {QStringLiteral("dropped"), static_cast<qint64>(t.dropped)},
                  {QStringLiteral("lost"), static_cast<qint64>(t.lost)},
                  {QStringLiteral("last_error"), t.lastError}};
    o.insert(QStringLiteral("restored"), static_cast<qint64>(t.restored));
    o.insert(QStringLiteral("spooled"), static_cast<qint64>(t.spooled));
    if (!t.configured) {
        o.insert(QStringLiteral("configured"), false);
    }
    return o;
}

// The flag between the SIGHUP handler and the callback that runStream gives to run(). It is
// constant-initialised, so the handler's first call does no run-time setup.
std::atomic<bool>& hangUp() {
    static std::atomic<bool> flag{false};
    return flag;
}

// A signal handler may do next to nothing, so it leaves a mark; the parsing, printing and stopping
// happen later in the ordinary flow of run(). Several signals before the next look count as one.
void onHangUp(int) {
    hangUp().store(true);
}

// Everything stream is told, from its options and file, checked as far as it can be before
// anything starts, and the password; false with the reason (bad usage).
bool parseStream(ArgList& args, StreamSettings& settings, std::optional<int64_t>& duration,
                 std::string& password, QString& error) {
    // The file first: the options given beside it win.
    if (const auto config = args.value(QStringLiteral("--config"))) {
        // Readers from the file are already in settings after this, so each --reader below adds to
        // them and cannot reuse one of their names.
        if (!loadStreamConfig(*config, settings, error)) {
            return false;
        }
    }
    if (const auto url = args.value(QStringLiteral("--mqtt"))) {
        if (!parseBrokerUrl(*url, settings, error)) {
            args.fail(error);
        }
    }
    if (args.value(QStringLiteral("--password"))) {
        args.fail(
            QStringLiteral("--password: a password on the command line is visible to every "
                           "user; use --password-file FILE or ORVEL_MQTT_PASSWORD"));
    }
    // Each field is written only when its option was given, so a value from the file, or the
    // default, otherwise stays.
    const std::pair<const char*, QString*> texts[] = {
        {"--username", &settings.security.username},
        {"--password-file", &settings.security.passwordFile},
        {"--cafile", &settings.security.caFile},
        {"--capath", &settings.security.caPath},
        {"--cert", &settings.security.certFile},
        {"--key", &settings.security.keyFile},
        {"--spool", &settings.spoolDir},
        {"--prefix", &settings.prefix},
        {"--client-id", &settings.clientId},
    };
    for (const auto& [name, into] : texts) {
        if (const auto value = args.value(QLatin1String(name))) {
            *into = *value;
        }
    }
    if (const auto size = args.number(QStringLiteral("--spool-size"), 1, 1024 * 1024)) {
        settings.spoolBytes = *size * 1024 * 1024;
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
    // Taken once, ahead of the loop, so one mode and ID choice holds for every --reader on the
    // command line. The file's readers keep what the file gave them: start begins afresh here and
    // does not see those defaults.
    ReadStart start;
    takeReadMode(args, start);
    takeIdOptions(args, start);
    // The ceiling of a hundred years is 3153600000 seconds, about 3.2e18 ns; a 64-bit nanosecond
    // clock ends near 9.2e18, so adding the duration to the present time in runStream does not
    // overflow.
    duration = args.number(QStringLiteral("--duration"), 1, 100LL * 365 * 86400);
    while (const auto reader = args.value(QStringLiteral("--reader"))) {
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
    // Bad options end here, before the settings are judged as a whole; otherwise a mistyped --mqtt
    // would be reported as a missing broker.
    if (!args.finish(QStringLiteral("stream"))) {
        error = args.error();
        return false;
    }
    // Only now are file and options merged, so a username from one and a password file from the
    // other are seen together.
    if (!checkStreamSettings(settings, error)) {
        return false;
    }
    const BrokerSecurity& security = settings.security;
    const std::pair<const char*, const QString*> files[] = {{"--cafile", &security.caFile},
                                                            {"--capath", &security.caPath},
                                                            {"--cert", &security.certFile},
                                                            {"--key", &security.keyFile}};
    for (const auto& [name, path] : files) {
        // The address of the field tells which entry needs a folder. The password file is not in
        // the table: it is opened right below, and may be '-' for standard input.
        if (!path->isEmpty() && !readable(*path, path == &security.caPath)) {
            error = QStringLiteral("%1 %2: cannot be read").arg(QLatin1String(name), *path);
            return false;
        }
    }
    // The password: from its file, else from the environment; never from the command line.
    if (!security.passwordFile.isEmpty()) {
        QString why;
        auto line = secretFrom(security.passwordFile, QStringLiteral("--password-file"), &why);
        if (!line) {
            error = QStringLiteral("--password-file cannot be read: %1").arg(why);
            return false;
        }
        password = line->toStdString();
        // password has its own copy by now, so the text it was read into can be cleared.
        GuardedFile::wipe(*line);
    } else if (const char* env = std::getenv("ORVEL_MQTT_PASSWORD");
               env != nullptr && !security.username.isEmpty()) {
        // Reached only without a password file and with a username. A variable left in the
        // environment is thus ignored for a broker without a login, where a --password-file would
        // have been refused.
        password = env;
    }

    return true;
}

}  // namespace

// Parses, starts the streamer, lets run() work until the callback asks it to stop, then turns the
// totals into a summary and an exit code. After an accepted SIGHUP the process replaces itself
// through execv instead of returning.
int runStream(ArgList& args, Context& context) {
    // Kept whole: SIGHUP checks the changed file with the same options before taking it.
    const ArgList given = args;
    StreamSettings settings;
    std::optional<int64_t> duration;
    std::string password;
    QString error;
    if (!parseStream(args, settings, duration, password, error)) {
        return context.usage(error);
    }
    if (!password.empty()) {
        // A core dump would hold the password in clear.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    }

    Streamer streamer(settings, context.options().languageCode, context.options().timeoutMs);
    streamer.setPassword(std::move(password));
    streamer.setMessageSink([](const QString& line) { Output::err(line); });
    switch (streamer.start(error)) {
        case Streamer::StartResult::Started:
            break;
        case Streamer::StartResult::CannotStart:
            return context.output().failure(ExitUsage, error);
        case Streamer::StartResult::Refused:
            return context.output().failure(ExitNoConnection, error);
    }
    Output::err(QStringLiteral("streaming %1 reader(s) to %2 under %3/ at QoS %4")
                    .arg(settings.readers.size())
                    .arg(settings.brokerUrl(), settings.prefix)
                    .arg(settings.qos));
    // Without --duration the end is the clock's last value, so the one comparison in the callback
    // serves both cases. The steady clock keeps a change of the system time from moving the end.
    const auto until = duration ? std::chrono::steady_clock::now() + std::chrono::seconds(*duration)
                                : std::chrono::steady_clock::time_point::max();
    // SIGHUP: a changed configuration file is checked; a good one is taken by stopping as on
    // Ctrl-C and starting again with the same command line, a bad one is refused and the
    // streaming goes on.
    struct sigaction action {};
    action.sa_handler = onHangUp;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
    bool reload = false;
    streamer.run([&] {
        // Reads and clears in one step: a SIGHUP that comes while the file is being checked sets
        // the flag anew and is handled at the next call.
        if (hangUp().exchange(false)) {
            // Parsing takes options out of the list, hence a new copy for each signal.
            ArgList again = given;
            StreamSettings fresh;
            std::optional<int64_t> freshDuration;
            std::string freshPassword;
            QString why;
            if (settings.security.passwordFile == QLatin1String("-")) {
                // Standard input gave its line once.
                Output::err(
                    QStringLiteral("SIGHUP: the password came from standard input, which "
                                   "cannot give it again; restart instead"));
            } else if (parseStream(again, fresh, freshDuration, freshPassword, why)) {
                Output::err(QStringLiteral("SIGHUP: the configuration is taken; starting again"));
                // Only the verdict is kept; fresh is thrown away, because the new process reads
                // the file again by itself.
                reload = true;
            } else {
                Output::err(QStringLiteral("SIGHUP: the configuration is not taken (%1); "
                                           "streaming on with the one running")
                                .arg(why));
            }
            std::fill(freshPassword.begin(), freshPassword.end(), '\0');
        }
        return reload || Context::interrupted().load() || std::chrono::steady_clock::now() >= until;
    });
    // A Ctrl-C that arrives after the SIGHUP, even while run() is finishing, wins: the process
    // ends instead of starting again.
    reload = reload && !Context::interrupted().load();

    // The outcome: trouble with the broker or a reader, or reports not delivered, is a failure.
    const Streamer::Broker broker = streamer.broker();
    QStringList trouble;
    if (broker.connections == 0) {
        trouble << QStringLiteral("the broker %1 was never connected (%2)")
                       .arg(broker.url, broker.lastError.isEmpty() ? QStringLiteral("no answer")
                                                                   : broker.lastError);
    }
    QJsonArray readers;
    uint64_t dropped = 0;
    for (const Streamer::Totals& t : streamer.totals()) {
        readers.append(totalsJson(t));
        // Drops count for every entry, configured or not, while a missing connection counts only
        // for a configured one. t.lost is printed but does not change the exit code.
        dropped += t.dropped;
        if (t.configured && t.connections == 0) {
            trouble << QStringLiteral("reader %1 never connected (%2)")
                           .arg(t.name,
                                t.lastError.isEmpty() ? QStringLiteral("no answer") : t.lastError);
        }
        // With --json the object at the end carries these figures. Before a restart no object is
        // written, so the lines go to stderr in that mode too.
        if (context.options().json && !reload) {
            continue;
        }
        QString line = QStringLiteral("%1: %2 reports").arg(t.name).arg(t.reports);
        if (t.restored > 0) {
            line += QStringLiteral(" (and %1 from the spool)").arg(t.restored);
        }
        line += QStringLiteral(", %1 delivered, %2 dropped").arg(t.delivered).arg(t.dropped);
        if (!settings.spoolDir.isEmpty()) {
            line += QStringLiteral(", %1 spooled").arg(t.spooled);
        }
        line += QStringLiteral(", %1 lost").arg(t.lost);
        if (t.configured && t.connections == 0) {
            line += QStringLiteral("; never connected");
        }
        if (!t.lastError.isEmpty()) {
            line += QStringLiteral("; last error: ") + t.lastError;
        }
        Output::err(line);
    }
    if (dropped > 0) {
        trouble << QStringLiteral("%1 report(s) dropped").arg(dropped);
    }
    const int exitCode = trouble.isEmpty() ? ExitOk : ExitNoConnection;
    const QString brokerLine =
        QStringLiteral("broker %1: %2 connection(s)%3%4")
            .arg(broker.url)
            .arg(broker.connections)
            .arg(broker.connections > 0 && !broker.connected
                     ? QStringLiteral(", not connected at the end")
                     : QString())
            .arg(broker.lastError.isEmpty() ? QString()
                                            : QStringLiteral("; last error: ") + broker.lastError);
    if (reload) {
        // The run so far on stderr; the next one ends with the summary.
        Output::err(brokerLine);
        // execv discards what stdio still buffers, so it has to go out first.
        std::fflush(stdout);
        std::fflush(stderr);
        const QStringList arguments = QCoreApplication::arguments();
        // words owns the bytes that argv points into. It is filled completely before the first
        // pointer is taken, since growing it could move the strings, and it lives until execv.
        std::vector<QByteArray> words;
        for (const QString& word : arguments) {
            words.push_back(word.toLocal8Bit());
        }
        std::vector<char*> argv;
        for (QByteArray& word : words) {
            argv.push_back(word.data());
        }
        // execv finds the end of the list by this null pointer. The environment carries over, so
        // ORVEL_MQTT_PASSWORD is there for the new process as well.
        argv.push_back(nullptr);
        ::execv(QCoreApplication::applicationFilePath().toLocal8Bit().constData(), argv.data());
        // Reached only when execv failed; after a success nothing of this program is left to
        // return.
        return context.output().failure(ExitUsage,
                                        QStringLiteral("SIGHUP: cannot start again: %1")
                                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (context.options().json) {
        QJsonObject out{
            {QStringLiteral("ok"), exitCode == ExitOk},
            {QStringLiteral("exit_code"), exitCode},
            {QStringLiteral("broker"),
             QJsonObject{{QStringLiteral("url"), broker.url},
                         {QStringLiteral("connections"), static_cast<qint64>(broker.connections)},
                         {QStringLiteral("connected"), broker.connected},
                         {QStringLiteral("last_error"), broker.lastError}}},
            {QStringLiteral("readers"), readers}};
        if (!trouble.isEmpty()) {
            out.insert(QStringLiteral("message"), trouble.join(QStringLiteral("; ")));
        }
        Output::out(QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)));
    } else {
        Output::err(brokerLine);
        if (!trouble.isEmpty()) {
            Output::err(QStringLiteral("stream failed: ") + trouble.join(QStringLiteral("; ")));
        }
    }
    return exitCode;
}

}  // namespace orvel::cli
