/*
 * Turns the text of a configuration file and of command-line options into StreamSettings and
 * checks the result. loadStreamConfig goes through the file line by line and hands addresses,
 * modes and readers to the same small parsers the command line uses. Parsers answer a bad value
 * with false or nullopt, and those with a message parameter put the reason there.
 * checkStreamSettings looks at how the values fit together, so it has to run after the last source
 * has been merged.
 */
#include "cli/StreamConfig.h"

#include <QRegularExpression>

#include "cli/CliArgs.h"
#include "foundation/GuardedFile.h"

namespace orvel::cli {

namespace {

// What of a given text a message quotes: enough to find it, never a whole megabyte line.
QString cut(const QString& text) {
    constexpr qsizetype kShown = 60;
    return text.size() <= kShown ? text : text.left(kShown) + QStringLiteral("...");
}

}  // namespace

bool parseBrokerUrl(const QString& url, StreamSettings& settings, QString& why) {
    const auto bad = [&](const QString& reason) {
        // An address with a password in it is not repeated.
        why = url.contains(QLatin1Char('@'))
                  ? QStringLiteral("bad broker address: %1").arg(reason)
                  : QStringLiteral("bad broker address '%1': %2").arg(cut(url), reason);
        return false;
    };
    bool tls = false;
    QString rest;
    if (url.startsWith(QLatin1String("mqtt://"))) {
        rest = url.mid(7);
    } else if (url.startsWith(QLatin1String("mqtts://"))) {
        rest = url.mid(8);
        tls = true;
    } else {
        return bad(QStringLiteral("mqtt://HOST[:PORT] or mqtts://HOST[:PORT]"));
    }
    // One closing slash is forgiven; a second one, or a path, is still there for the '/' check
    // below to refuse.
    if (rest.endsWith(QLatin1Char('/'))) {
        rest.chop(1);
    }
    if (rest.contains(QLatin1Char('@'))) {
        // A password in an address ends up in process lists and logs.
        return bad(
            QStringLiteral("no user or password in the address: use --username and "
                           "--password-file"));
    }
    int value = tls ? kDefaultMqttsPort : kDefaultMqttPort;
    const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const auto parsed = parseWhole(rest.mid(colon + 1), 1, 65535);
        if (!parsed) {
            return bad(QStringLiteral("the port is 1 to 65535"));
        }
        value = static_cast<int>(*parsed);
        rest = rest.left(colon);
    }
    if (rest.isEmpty() || rest.contains(QLatin1Char('/')) || rest.size() > 253) {
        return bad(QStringLiteral("mqtt://HOST[:PORT] or mqtts://HOST[:PORT]"));
    }
    settings.brokerHost = rest;
    settings.brokerPort = value;
    settings.security.tls = tls;
    return true;
}

QString StreamSettings::brokerUrl() const {
    return QStringLiteral("%1://%2:%3")
        .arg(security.tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"), brokerHost)
        .arg(brokerPort);
}

bool checkStreamSettings(const StreamSettings& settings, QString& why) {
    if (settings.brokerHost.isEmpty()) {
        why = QStringLiteral(
            "stream needs the broker: --mqtt mqtt://HOST[:PORT] (or "
            "mqtts://HOST[:PORT]), or 'mqtt' in the --config file");
        return false;
    }
    if (settings.readers.empty()) {
        why = QStringLiteral(
            "stream needs at least one --reader NAME=URL or a --config file "
            "with readers");
        return false;
    }
    // MQTT counts bytes of UTF-8, not characters, hence the conversion before measuring. '+' and
    // '#' are wildcards for subscribers and not allowed in a topic that is published to.
    // kPrefixMax comes to 65535 - 64 - 16 = 65455.
    const QByteArray prefix = settings.prefix.toUtf8();
    if (prefix.isEmpty() || prefix.contains('+') || prefix.contains('#') || prefix.contains('\0') ||
        prefix.size() > kPrefixMax) {
        why = QStringLiteral("--prefix: 1 to %1 bytes of UTF-8, without '+', '#' or NUL")
                  .arg(kPrefixMax);
        return false;
    }
    const QByteArray clientId = settings.clientId.toUtf8();
    if (clientId.size() > kMqttStringMax || clientId.contains('\0')) {
        why = QStringLiteral("--client-id: at most %1 bytes of UTF-8, without NUL")
                  .arg(kMqttStringMax);
        return false;
    }
    const BrokerSecurity& s = settings.security;
    if (s.username.toUtf8().size() > kMqttStringMax) {
        why = QStringLiteral("--username: at most %1 bytes of UTF-8").arg(kMqttStringMax);
        return false;
    }
    if (!s.passwordFile.isEmpty() && s.username.isEmpty()) {
        why = QStringLiteral("a password needs --username");
        return false;
    }
    if (s.certFile.isEmpty() != s.keyFile.isEmpty()) {
        why = QStringLiteral("a client certificate needs both --cert and --key");
        return false;
    }
    // The key needs no test of its own: the check above has made sure that it comes with a
    // certificate.
    if (!s.tls && (!s.caFile.isEmpty() || !s.caPath.isEmpty() || !s.certFile.isEmpty())) {
        why = QStringLiteral("--cafile, --capath, --cert and --key are for an mqtts:// broker");
        return false;
    }
    return true;
}

// Picks the parser by the scheme and hands it the rest; 6 and 9 are the lengths of the prefixes.
// An unknown scheme leaves address empty, the same answer as a malformed one.
std::optional<LinkAddress> parseReaderUrl(const QString& url) {
    std::optional<LinkAddress> address;
    if (url.startsWith(QLatin1String("tcp://"))) {
        address = parseNetAddress(PortTcp, url.mid(6));
    } else if (url.startsWith(QLatin1String("udp://"))) {
        address = parseNetAddress(PortUdp, url.mid(6));
    } else if (url.startsWith(QLatin1String("serial://"))) {
        address = parseSerialAddress(url.mid(9));
    }
    if (address) {
        address->text = url;
    }
    return address;
}

// Without '/', '+' and '#' a name stays one topic level and no wildcard. The pattern is static so
// that it is compiled once.
bool isValidReaderName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    return pattern.match(name).hasMatch();
}

bool parseReadMode(const QString& text, ReadStart& start) {
    if (text == QLatin1String("passive")) {
        start.mode = ReadStart::Passive;
    } else if (text == QLatin1String("active")) {
        start.mode = ReadStart::Active;
    } else if (text == QLatin1String("eas")) {
        start.mode = ReadStart::Eas;
    } else {
        return false;
    }
    return true;
}

bool parseIdType(const QString& text, ReadStart& start) {
    if (text == QLatin1String("bid")) {
        start.idType = 1;
    } else if (text == QLatin1String("eid")) {
        start.idType = 2;
    } else if (text == QLatin1String("both")) {
        start.idType = 3;
    } else {
        return false;
    }
    return true;
}

void takeReadMode(ArgList& args, ReadStart& start) {
    if (const auto mode = args.choice(
            QStringLiteral("--mode"),
            {QStringLiteral("passive"), QStringLiteral("active"), QStringLiteral("eas")})) {
        // The list given to choice() holds just the words parseReadMode knows, so the result is
        // not looked at. A new mode has to go into both, or it would be taken and have no effect.
        parseReadMode(*mode, start);
    }
}

void takeIdOptions(ArgList& args, ReadStart& start) {
    if (const auto id =
            args.choice(QStringLiteral("--id"),
                        {QStringLiteral("bid"), QStringLiteral("eid"), QStringLiteral("both")})) {
        parseIdType(*id, start);
    }
    if (const auto preRead = args.number(QStringLiteral("--pre-read"), 0, UINT32_MAX)) {
        // The limit above is the type's own, so the cast loses nothing. The file's pre-read stops
        // at INT32_MAX, since its number helper works with int.
        start.preRead = static_cast<uint32_t>(*preRead);
    }
}

// Both the file's reader lines and --reader come through here. A reader is appended only after
// every check, so a refused one leaves the list as it was.
bool addStreamReader(StreamSettings& settings, const QString& name, const QString& url,
                     const ReadStart& start, QString& error) {
    if (!isValidReaderName(name)) {
        error = QStringLiteral("reader name '%1': use 1 to 64 letters, digits, '_', '-' or '.'")
                    .arg(cut(name));
        return false;
    }
    for (const StreamReader& r : settings.readers) {
        if (r.name == name) {
            error = QStringLiteral("reader name '%1' is given twice").arg(cut(name));
            return false;
        }
    }
    const auto address = parseReaderUrl(url);
    if (!address) {
        error = QStringLiteral(
                    "reader '%1': bad address '%2' (tcp://HOST:PORT, udp://HOST:PORT or "
                    "serial://PATH[@BAUD])")
                    .arg(cut(name), cut(url));
        return false;
    }
    // Checked here, where mode and ID type have come together from separate options or lines; 3 is
    // both.
    if (start.mode == ReadStart::Eas && start.idType == 3) {
        error = QStringLiteral("reader '%1': EAS monitoring takes bid or eid").arg(name);
        return false;
    }
    settings.readers.push_back({name, url, *address, start});
    return true;
}

// Each good line is stored at once, so after an error settings holds the lines before it and is
// not fit for use; parseStream returns false then. Later lines override earlier ones, except that
// readers add up.
bool loadStreamConfig(const QString& path, StreamSettings& settings, QString& error) {
    GuardedFile::Result file = GuardedFile::read(path, GuardedFile::Kind::StreamConfig);
    if (!file.ok()) {
        error = file.error;
        return false;
    }
    // The pair \r\n stands first in the pattern so that it counts as one line end; taken as two,
    // it would double the line numbers in messages.
    const QStringList lines =
        QString::fromUtf8(file.bytes).split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")));
    file.bytes.clear();
    // What mode, id and pre-read lines set for the reader lines after them; readers further up are
    // not changed.
    ReadStart defaults;
    int lineNumber = 0;
    const auto bad = [&](const QString& why) {
        error = QStringLiteral("%1:%2: %3").arg(path).arg(lineNumber).arg(why);
        return false;
    };
    const auto number = [&](const QString& key, const QString& text, int low, int high, int& into) {
        const auto value = parseWhole(text, low, high);
        if (!value) {
            return bad(QStringLiteral("%1 must be a whole number from %2 to %3")
                           .arg(key)
                           .arg(low)
                           .arg(high));
        }
        into = static_cast<int>(*value);
        return true;
    };
    for (QString line : lines) {
        ++lineNumber;
        // A '#' anywhere starts a comment, as there is no quoting; a value cannot contain one, nor
        // a space.
        if (const qsizetype hash = line.indexOf(QLatin1Char('#')); hash >= 0) {
            line.truncate(hash);
        }
        const QStringList words =
            line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            continue;
        }
        const QString& key = words.front();
        const bool reader = key == QLatin1String("reader");
        // This count is what makes at(1), and at(2) for a reader, valid below. A reader line has 3
        // words, or 4 with a mode of its own.
        if ((reader && (words.size() < 3 || words.size() > 4)) || (!reader && words.size() != 2)) {
            return bad(reader ? QStringLiteral("reader NAME URL [passive|active|eas]")
                              : QStringLiteral("%1 takes one value").arg(cut(key)));
        }
        const QString& value = words.at(1);
        // Hides the parameter of the same name inside the loop; bad still captures the parameter,
        // so messages name the configuration file.
        QString* path = key == QLatin1String("password-file") ? &settings.security.passwordFile
                        : key == QLatin1String("cafile")      ? &settings.security.caFile
                        : key == QLatin1String("capath")      ? &settings.security.caPath
                        : key == QLatin1String("cert")        ? &settings.security.certFile
                        : key == QLatin1String("key")         ? &settings.security.keyFile
                        : key == QLatin1String("spool")       ? &settings.spoolDir
                                                              : nullptr;
        if (path != nullptr) {
            *path = value;
        } else if (key == QLatin1String("mqtt")) {
            QString why;
            if (!parseBrokerUrl(value, settings, why)) {
                return bad(why);
            }
        } else if (key == QLatin1String("username")) {
            settings.security.username = value;
        } else if (key == QLatin1String("password")) {
            return bad(QStringLiteral("the password goes in its own file: password-file FILE"));
        } else if (key == QLatin1String("spool-size")) {
            int megabytes = 0;
            if (!number(key, value, 1, 1024 * 1024, megabytes)) {
                return false;
            }
            // Widened before multiplying: 2048 megabytes are already 2147483648 bytes, one more
            // than an int holds.
            settings.spoolBytes = qint64(megabytes) * 1024 * 1024;
        } else if (key == QLatin1String("drain-timeout")) {
            if (!number(key, value, 0, 3600000, settings.drainMs)) {
                return false;
            }
        } else if (key == QLatin1String("prefix")) {
            settings.prefix = value;
        } else if (key == QLatin1String("client-id")) {
            settings.clientId = value;
        } else if (key == QLatin1String("qos")) {
            if (!number(key, value, 0, 1, settings.qos)) {
                return false;
            }
        } else if (key == QLatin1String("batch")) {
            if (!number(key, value, 1, 10000, settings.batch)) {
                return false;
            }
        } else if (key == QLatin1String("buffer")) {
            if (!number(key, value, 1, 10000000, settings.buffer)) {
                return false;
            }
        } else if (key == QLatin1String("mode")) {
            if (!parseReadMode(value, defaults)) {
                return bad(QStringLiteral("mode is passive, active or eas"));
            }
        } else if (key == QLatin1String("id")) {
            if (!parseIdType(value, defaults)) {
                return bad(QStringLiteral("id is bid, eid or both"));
            }
        } else if (key == QLatin1String("pre-read")) {
            int preRead = 0;
            if (!number(key, value, 0, INT32_MAX, preRead)) {
                return false;
            }
            defaults.preRead = static_cast<uint32_t>(preRead);
        } else if (reader) {
            // A copy, so a fourth word changes this reader alone: after mode passive, a reader
            // line ending in active is read actively and the next one passively again.
            ReadStart start = defaults;
            if (words.size() == 4 && !parseReadMode(words.at(3), start)) {
                return bad(QStringLiteral("mode is passive, active or eas"));
            }
            QString why;
            if (!addStreamReader(settings, value, words.at(2), start, why)) {
                return bad(why);
            }
        } else {
            // Refused, not skipped, so a misspelt key does not silently leave a default in force.
            return bad(QStringLiteral("unknown setting '%1'").arg(cut(key)));
        }
    }
    return true;
}

}  // namespace orvel::cli
