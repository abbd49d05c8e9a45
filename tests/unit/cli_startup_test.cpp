// What orvel-cli loads at start: the commands that never reach a broker start without the MQTT
// client library and the TLS libraries it pulls in; stream loads it when it starts, and says what
// to install when it cannot.
#include <gtest/gtest.h>

#include <mosquitto.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <string>

#include "cli/MqttClient.h"

namespace {

// The shared objects the dynamic loader maps for orvel-cli before its main().
QString loadedAtStart() {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ORVEL_CLI), {QStringLiteral("--version")});
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(CliStartup, TheMqttAndTlsLibrariesAreNotLoadedAtStart) {
    const QString loaded = loadedAtStart();
    ASSERT_TRUE(loaded.contains(QLatin1String("libc.so"))) << loaded.toStdString();
    for (const char* library : {"libmosquitto", "libssl", "libcrypto"}) {
        EXPECT_FALSE(loaded.contains(QLatin1String(library))) << library << " is loaded at start:\n"
                                                              << loaded.toStdString();
    }
}

TEST(CliStartup, TheMqttLibraryLoadsWhenAStreamerStarts) {
    std::string why;
    EXPECT_TRUE(orvel::cli::MqttClient::canLoadLibrary("libmosquitto.so.1", &why)) << why;
    EXPECT_TRUE(orvel::cli::MqttClient::loadLibrary(&why)) << why;
    // Loaded, its own texts.
    EXPECT_EQ(orvel::cli::MqttClient::errorText(MOSQ_ERR_NO_CONN),
              std::string(::mosquitto_strerror(MOSQ_ERR_NO_CONN)));
}

TEST(CliStartup, AMissingMqttLibrarySaysWhatToInstall) {
    std::string why;
    EXPECT_FALSE(orvel::cli::MqttClient::canLoadLibrary("libno-such-mqtt-client.so.1", &why));
    EXPECT_NE(why.find("libno-such-mqtt-client.so.1"), std::string::npos) << why;
    EXPECT_NE(why.find("orvel-cli stream needs it"), std::string::npos) << why;
    EXPECT_NE(why.find("libmosquitto1"), std::string::npos) << why;
}

}  // namespace
