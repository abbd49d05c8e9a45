// What orvel-cli loads at start. --version is answered without loading the program (Qt, the reader
// libraries) wherever it stands on the line, as the program answers it; every other command loads
// the program, without the MQTT client library and the TLS libraries it pulls in, which stream
// loads when it starts and, missing, says what to install.
#include <gtest/gtest.h>
#include <mosquitto.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <string>

#include "cli/MqttClient.h"

namespace {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString loaded;  // the dynamic loader's account of the files it loaded
};

CliRun runCli(const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ORVEL_CLI), args);
    CliRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.loaded = QString::fromUtf8(process.readAllStandardError());
    return run;
}

bool loads(const CliRun& run, const char* library) {
    return run.loaded.contains(QStringLiteral("file=") + QLatin1String(library));
}

TEST(CliStartup, VersionIsAnsweredWithoutLoadingTheProgram) {
    const QStringList lines[] = {
        {QStringLiteral("--version")},
        {QStringLiteral("--json"), QStringLiteral("--version")},
        {QStringLiteral("info"), QStringLiteral("--help"), QStringLiteral("--version")},
        {QStringLiteral("--version"), QStringLiteral("--man")},
        {QStringLiteral("--tcp"), QStringLiteral("nonsense"), QStringLiteral("--version")},
        {QStringLiteral("--lang"), QStringLiteral("xx_YY"), QStringLiteral("--version")},
    };
    for (const QStringList& args : lines) {
        const CliRun run = runCli(args);
        EXPECT_EQ(run.exitCode, 0) << args.join(' ').toStdString();
        EXPECT_EQ(run.out, QStringLiteral("orvel-cli " ORVEL_VERSION "\n"))
            << args.join(' ').toStdString();
        EXPECT_FALSE(loads(run, "libQt6Core")) << args.join(' ').toStdString();
        EXPECT_FALSE(loads(run, "librfidapi")) << args.join(' ').toStdString();
    }
}

TEST(CliStartup, AWordThatIsNotVersionGoesToTheProgram) {
    const CliRun run = runCli({QStringLiteral("--version=1")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.loaded.contains(QLatin1String("unknown option --version=1")))
        << run.loaded.toStdString();
    EXPECT_TRUE(loads(run, "libQt6Core"));
}

TEST(CliStartup, TheMqttAndTlsLibrariesAreNotLoadedForACommand) {
    // No address: the program runs and refuses without reaching a reader.
    const CliRun run = runCli({QStringLiteral("info")});
    EXPECT_EQ(run.exitCode, 2);
    ASSERT_TRUE(loads(run, "libQt6Core")) << run.loaded.toStdString();
    for (const char* library : {"libmosquitto", "libssl", "libcrypto"}) {
        EXPECT_FALSE(loads(run, library)) << library << " is loaded:\n" << run.loaded.toStdString();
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
