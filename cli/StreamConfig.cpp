/*
 * Turns broker URLs, reader URLs and configuration lines into a StreamSettings. The small parsers
 * report failure by their return value, and the command line uses the same ones as the file, so
 * both follow the same syntax. Readers from both sources go through addStreamReader(), which
 * checks the name, the address and the mode before it appends. File lines take effect in order:
 * mode, id and pre-read lines shape the reader lines that come after them.
 */
#include "cli/StreamConfig.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include "cli/CliArgs.h"

namespace orvel::cli {

bool parseBrokerUrl(const QString& url, QString& host, int& port) {
    const QString scheme = QStringLiteral("mqtt://");
    if (!url.startsWith(scheme)) {
        return false;
    }
    QString rest = url.mid(scheme.size());
    if (rest.endsWith(QLatin1Char('/'))) {
        rest.chop(1);
    }
    // Used when the URL has no colon. A colon with nothing valid after it is an error and does not
    // fall back to this value.
    int value = 1883;
    const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const auto parsed = parseWhole(rest.mid(colon + 1), 1, 65535);
        if (!parsed) {
            return false;
        }
        value = static_cast<int>(*parsed);
        rest = rest.left(colon);
    }
    // A slash left here means a path, and '@' means user information; neither has a place in the
    // settings, so both are refused instead of becoming part of the host name.
    if (rest.isEmpty() || rest.contains(QLatin1Char('/')) || rest.contains(QLatin1Char('@'))) {
        return false;
    }
    host = rest;
    port = value;
    return true;
}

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
        // The parsers set text to the part without the scheme; messages should show the full URL.
        address->text = url;
    }
    return address;
}

// The name becomes one level of a topic and is put into JSON without escaping, which is why
// slashes, wildcards and quotes are outside the set. The pattern is compiled once and reused.
bool isValidReaderName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    return pattern.match(name).hasMatch();
}

// Changes only the mode, so the id and pre-read values already in start survive. Unknown text
// leaves start untouched.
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

// Appends only after every check has passed, so a false return leaves settings as they were.
bool addStreamReader(StreamSettings& settings, const QString& name, const QString& url,
                     const ReadStart& start, QString& error) {
    if (!isValidReaderName(name)) {
        error = QStringLiteral("reader name '%1': use 1 to 64 letters, digits, '_', '-' or '.'")
                    .arg(name);
        return false;
    }
    // Two readers of one name would share their topics. The comparison is case-sensitive and
    // covers readers from the file and the command line together: "gate" and "Gate" may coexist.
    for (const StreamReader& r : settings.readers) {
        if (r.name == name) {
            error = QStringLiteral("reader name '%1' is given twice").arg(name);
            return false;
        }
    }
    const auto address = parseReaderUrl(url);
    if (!address) {
        error = QStringLiteral(
                    "reader '%1': bad address '%2' (tcp://HOST:PORT, udp://HOST:PORT or "
                    "serial://PATH[@BAUD])")
                    .arg(name, url);
        return false;
    }
    // idType 3 is "both", which can come from an earlier general id setting, so it is checked here
    // where mode and id meet.
    if (start.mode == ReadStart::Eas && start.idType == 3) {
        error = QStringLiteral("reader '%1': EAS monitoring takes bid or eid").arg(name);
        return false;
    }
    settings.readers.push_back({name, url, *address, start});
    return true;
}

// Stops at the first bad line. Settings from the lines before it stay applied, so the caller must
// not go on with them after a false return.
bool loadStreamConfig(const QString& path, StreamSettings& settings, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    QTextStream in(&file);
    ReadStart defaults;
    int lineNumber = 0;
    // Returns false so that a caller can report and leave in one statement. It reads lineNumber by
    // reference and so names the line being handled.
    const auto bad = [&](const QString& why) {
        error = QStringLiteral("%1:%2: %3").arg(path).arg(lineNumber).arg(why);
        return false;
    };
    // Leaves the target unchanged when the text is not a number in range.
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
    while (!in.atEnd()) {
        ++lineNumber;
        QString line = in.readLine();
        // Cuts at the first '#' anywhere in the line, so no value can contain one.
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
        // Guarantees that words.at(1), and for a reader words.at(2), exist below. A reader line
        // has three or four words, any other line two.
        if ((reader && (words.size() < 3 || words.size() > 4)) || (!reader && words.size() != 2)) {
            return bad(reader ? QStringLiteral("reader NAME URL [passive|active|eas]")
                              : QStringLiteral("%1 takes one value").arg(key));
        }
        const QString& value = words.at(1);
        if (key == QLatin1String("mqtt")) {
            if (!parseBrokerUrl(value, settings.brokerHost, settings.brokerPort)) {
                return bad(
                    QStringLiteral("bad broker address '%1' (mqtt://HOST[:PORT])").arg(value));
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
            if (value == QLatin1String("bid") || value == QLatin1String("eid") ||
                value == QLatin1String("both")) {
                defaults.idType = value == QLatin1String("eid")    ? 2
                                  : value == QLatin1String("both") ? 3
                                                                   : 1;
            } else {
                return bad(QStringLiteral("id is bid, eid or both"));
            }
        } else if (key == QLatin1String("pre-read")) {
            int preRead = 0;
            // The bound is INT32_MAX because number() stores into an int.
            if (!number(key, value, 0, INT32_MAX, preRead)) {
                return false;
            }
            defaults.preRead = static_cast<uint32_t>(preRead);
        } else if (reader) {
            // A copy, so a fourth word affects this reader alone. After "mode active", a line
            // "reader a URL passive" makes a passive, and the next reader without a mode is active
            // again.
            ReadStart start = defaults;
            if (words.size() == 4 && !parseReadMode(words.at(3), start)) {
                return bad(QStringLiteral("mode is passive, active or eas"));
            }
            QString why;
            if (!addStreamReader(settings, value, words.at(2), start, why)) {
                // Adds the file and line in front of the reason.
                return bad(why);
            }
        } else {
            return bad(QStringLiteral("unknown setting '%1'").arg(key));
        }
    }
    return true;
}

}  // namespace orvel::cli
