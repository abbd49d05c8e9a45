// What `orvel-cli stream` is told: the broker, the topic prefix, QoS, batching, the buffer of each
// reader, and the readers with their addresses and read modes, from the command line and/or a
// configuration file.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "cli/CliArgs.h"
#include "cli/ReadLoop.h"
#include "cli/ReaderLink.h"

namespace orvel::cli {

struct StreamReader {
    QString name;  // a topic level: letters, digits, '_', '-', '.'
    QString url;   // as given: tcp://HOST:PORT, udp://HOST:PORT, serial://PATH[@BAUD]
    LinkAddress address;
    ReadStart start;
};

// MQTT's own limits: a topic or client id is a UTF-8 string of at most 65535 bytes.
inline constexpr int kMqttStringMax = 65535;
inline constexpr int kDefaultMqttPort = 1883;
inline constexpr int kDefaultMqttsPort = 8883;
// Room for the reader's level and "/status" after the prefix.
inline constexpr int kPrefixMax = kMqttStringMax - 64 - 16;

struct BrokerSecurity {
    QString username;
    QString passwordFile;  // the first line is the password
    bool tls = false;      // mqtts://
    QString caFile;
    QString caPath;
    QString certFile;
    QString keyFile;
};

struct StreamSettings {
    QString brokerHost;  // empty: not given
    int brokerPort = kDefaultMqttPort;
    BrokerSecurity security;
    QString prefix = QStringLiteral("orvel");
    QString clientId;  // empty: orvel-stream-<host>-<pid>
    int qos = 0;
    int batch = 1;        // reports per message; 1 is one object per message
    int buffer = 100000;  // reports held per reader while the broker is away or slow
    int drainMs = 10000;  // at the end, how long the buffered reports may take to go out
    int keepAliveS = 30;
    QString spoolDir;                         // empty: no spool
    qint64 spoolBytes = 256LL * 1024 * 1024;  // all readers' spool files together
    std::vector<StreamReader> readers;

    QString brokerUrl() const;
};

// mqtt://HOST[:PORT] (default port 1883) or mqtts://HOST[:PORT] (TLS, default 8883); false with
// the reason in why.
bool parseBrokerUrl(const QString& url, StreamSettings& settings, QString& why);
// What can be checked before anything is started: the broker given, the prefix and client id
// within MQTT's limits, the TLS files given together; false with the reason.
bool checkStreamSettings(const StreamSettings& settings, QString& why);
// tcp://HOST:PORT, udp://HOST:PORT or serial://PATH[@BAUD]; nullopt when malformed.
std::optional<LinkAddress> parseReaderUrl(const QString& url);
// NAME=URL of --reader.
bool isValidReaderName(const QString& name);
// passive, active or eas into start.mode.
bool parseReadMode(const QString& text, ReadStart& start);
// bid, eid or both into start.idType (1, 2, 3).
bool parseIdType(const QString& text, ReadStart& start);
// The options of read and stream: --mode into start.mode; --id and --pre-read into start.
void takeReadMode(ArgList& args, ReadStart& start);
void takeIdOptions(ArgList& args, ReadStart& start);

// Reads a configuration file into settings (see docs/examples/stream.conf): one setting a
// line, "#" starts a comment. An error names the file and line.
bool loadStreamConfig(const QString& path, StreamSettings& settings, QString& error);

// Adds a reader; false with the reason when its name, address or mode is bad or taken.
bool addStreamReader(StreamSettings& settings, const QString& name, const QString& url,
                     const ReadStart& start, QString& error);

}  // namespace orvel::cli
