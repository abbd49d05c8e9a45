// What `orvel-cli stream` is told: the broker, the topic prefix, QoS, batching, the buffer of each
// reader, and the readers with their addresses and read modes, from the command line and/or a
// configuration file.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "cli/ReadLoop.h"
#include "cli/ReaderLink.h"

namespace orvel::cli {

struct StreamReader {
    QString name;  // a topic level: letters, digits, '_', '-', '.'
    QString url;   // as given: tcp://HOST:PORT, udp://HOST:PORT, serial://PATH[@BAUD]
    LinkAddress address;
    ReadStart start;
};

struct StreamSettings {
    QString brokerHost = QStringLiteral("127.0.0.1");
    int brokerPort = 1883;
    QString prefix = QStringLiteral("orvel");
    QString clientId;  // empty: orvel-stream-<host>-<pid>
    int qos = 0;
    int batch = 1;        // reports per message; 1 is one object per message
    int buffer = 100000;  // reports held per reader while the broker is away or slow
    int drainMs = 10000;  // at the end, how long the buffered reports may take to go out
    int keepAliveS = 30;
    std::vector<StreamReader> readers;
};

// mqtt://HOST[:PORT] (default port 1883).
bool parseBrokerUrl(const QString& url, QString& host, int& port);
// tcp://HOST:PORT, udp://HOST:PORT or serial://PATH[@BAUD]; nullopt when malformed.
std::optional<LinkAddress> parseReaderUrl(const QString& url);
// NAME=URL of --reader.
bool isValidReaderName(const QString& name);
// passive, active or eas into start.mode.
bool parseReadMode(const QString& text, ReadStart& start);

// Reads a configuration file into settings (see docs/examples/stream.conf): one setting a
// line, "#" starts a comment. An error names the file and line.
bool loadStreamConfig(const QString& path, StreamSettings& settings, QString& error);

// Adds a reader; false with the reason when its name, address or mode is bad or taken.
bool addStreamReader(StreamSettings& settings, const QString& name, const QString& url,
                     const ReadStart& start, QString& error);

}  // namespace orvel::cli
