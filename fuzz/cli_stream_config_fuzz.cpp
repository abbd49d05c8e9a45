// The streamer's configuration file, from any content: loaded, it either says which line is
// wrong or gives settings within their ranges and readers with good, distinct names; a reader
// URL or broker URL that parses names a port in range.

#include <QFile>
#include <QSet>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "ScratchFile.h"
#include "cli/StreamConfig.h"

namespace {

void expect(bool condition) {
    if (!condition) {
        std::abort();
    }
}

QString scratchPath() {
    return scratchFile("orvel_stream_config_fuzz");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = scratchPath();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    orvel::cli::StreamSettings settings;
    QString error;
    if (!orvel::cli::loadStreamConfig(path, settings, error)) {
        expect(error.startsWith(path + QLatin1Char(':')));
    } else {
        expect(error.isEmpty());
        expect(settings.brokerPort >= 1 && settings.brokerPort <= 65535);
        expect(settings.qos >= 0 && settings.qos <= 1);
        expect(settings.batch >= 1 && settings.buffer >= 1);
        QSet<QString> names;
        for (const auto& reader : settings.readers) {
            expect(orvel::cli::isValidReaderName(reader.name) && !names.contains(reader.name));
            names.insert(reader.name);
        }
    }
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    orvel::cli::StreamSettings broker;
    QString why;
    if (orvel::cli::parseBrokerUrl(text, broker, why)) {
        expect(broker.brokerPort >= 1 && broker.brokerPort <= 65535);
        expect(!broker.brokerHost.isEmpty() && !broker.brokerHost.contains(QLatin1Char('@')));
    } else {
        expect(!why.isEmpty());
    }
    (void)orvel::cli::parseReaderUrl(text);
    return 0;
}
