// orvel-cli stream against a real mosquitto that takes no anonymous client (a password file made
// with mosquitto_passwd) and has TLS listeners with certificates made by openssl for this test: a
// good one, an expired one, one made out to another name, and one that asks for a client
// certificate. Each refusal ends the command at once with the broker's or TLS's reason and exit 3,
// nothing read; each right setting delivers every report, as an independent subscriber sees.
// The password never shows in what the command prints.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/MqttBroker.h"
#include "core/ScopedTempDir.h"
#include "sim/Emulator.h"

namespace {

using namespace std::chrono_literals;
using orvel::test::MqttBroker;
using orvel::test::MqttCounter;

constexpr const char* kUser = "gate";
// Also the text looked for in everything the command prints. The wrong password contains it whole,
// so a leak of either one is found.
constexpr const char* kPassword = "s3cret-Pw0rd";

// An exit code of -1 means the command did not finish in time and -2 that it crashed; neither can
// be mistaken for a code the command returned itself.
struct StreamRun {
    int exitCode = -1;
    QString out;
    QString err;
    // Output that is not JSON gives an empty object, so the checks on its fields see their default
    // values instead of failing to parse.
    QJsonObject result() const { return QJsonDocument::fromJson(out.trimmed().toUtf8()).object(); }
};

// Runs the command to its end and collects both outputs. Without an env the child inherits the
// environment of this test.
StreamRun runStream(const QStringList& args, const QProcessEnvironment& env = {}) {
    QProcess process;
    if (!env.isEmpty()) {
        process.setProcessEnvironment(env);
    }
    process.start(QStringLiteral(ORVEL_CLI),
                  QStringList{QStringLiteral("--json"), QStringLiteral("stream")} + args);
    StreamRun run;
    // The limit is above the longest --duration used with this function, 30 seconds, so a streamer
    // that wrongly keeps running can still end by itself and be judged by its exit code.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(10000);
        return run;
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    return run;
}

// The directory, the certificates and the broker are made once and shared by all the tests here,
// as they are slow to set up and no test changes them. Emulators are made anew for each run,
// because their report counts are compared.
class CliStreamSecurity : public ::testing::Test {
protected:
    // Indexes into s_ports, one for each listener of the broker; PortCount has to stay last, as it
    // is the size of that array.
    enum Port { Plain, Tls, Expired, Elsewhere, ClientCert, PortCount };

    // The order matters: the broker's configuration names the certificates and the password file,
    // so these must exist before it starts.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "cli_stream_security_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);

        s_dir = new orvel::test::ScopedTempDir;
        const std::string dir = s_dir->str();
        ASSERT_EQ(
            std::system(("bash '" ORVEL_SOURCE_DIR "/tests/support/make_test_pki.sh' '" + dir + "'")
                            .c_str()),
            0);
        // With -b the password is taken from the command line instead of a prompt, and -c makes
        // the file anew.
        ASSERT_EQ(std::system(("mosquitto_passwd -b -c '" + dir + "/passwd' " + kUser + " " +
                               kPassword + " >/dev/null 2>&1")
                                  .c_str()),
                  0);
        // The file ends in a newline that is not part of the password; the logins with right.pw
        // succeed only if the streamer drops it.
        std::ofstream(dir + "/right.pw") << kPassword << "\n";
        std::ofstream(dir + "/wrong.pw") << "not-" << kPassword << "\n";

        // One listener block of the configuration. In mosquitto the certificate settings belong to
        // the listener line above them, so each block is complete in itself. The client
        // certificate listener shows the same good server certificate as the Tls one and differs
        // only in what it asks of the client.
        const auto tls = [&](int port, const char* cert, bool clientCert) {
            return "listener " + std::to_string(port) + " 127.0.0.1\ncafile " + dir +
                   "/ca.pem\ncertfile " + dir + "/" + cert + ".pem\nkeyfile " + dir + "/" + cert +
                   ".key\n" + (clientCert ? "require_certificate true\n" : "");
        };
        // Ports picked free may be taken by another test meanwhile: then others are picked.
        std::string why;
        for (int attempt = 0; attempt < 5; ++attempt) {
            for (int& port : s_ports) {
                port = orvel::test::freeLoopbackPort();
            }
            // Null on the first attempt, which delete accepts; later it removes the broker that
            // failed to start.
            delete s_broker;
            s_broker = new MqttBroker;
            // The account settings stand before the first listener and hold for all of them, so
            // the TLS listeners ask for a user and password as well.
            s_broker->setConfig("allow_anonymous false\npassword_file " + dir +
                                    "/passwd\nlistener " + std::to_string(s_ports[Plain]) +
                                    " 127.0.0.1\n" + tls(s_ports[Tls], "server", false) +
                                    tls(s_ports[Expired], "expired", false) +
                                    tls(s_ports[Elsewhere], "elsewhere", false) +
                                    tls(s_ports[ClientCert], "server", true),
                                s_ports[Plain]);
            if (s_broker->start(&why)) {
                return;
            }
        }
        // Reached only after five failed attempts, since a start that works returns from the loop.
        FAIL() << why;
    }
    static void TearDownTestSuite() {
        // The broker goes before the directory that holds the files it was given.
        delete s_broker;
        s_broker = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }

    static QString file(const char* name) {
        return QString::fromStdString(s_dir->str() + "/" + name);
    }
    static QString url(const char* scheme, const char* host, Port port) {
        return QStringLiteral("%1://%2:%3")
            .arg(QLatin1String(scheme), QLatin1String(host))
            .arg(s_ports[port]);
    }
    static QStringList account(const char* passwordFile = "right.pw") {
        return {QStringLiteral("--username"), QLatin1String(kUser),
                QStringLiteral("--password-file"), file(passwordFile)};
    }

    // Each emulator gets a free port of its own, and its count of sent reports starts at zero.
    std::unique_ptr<orvel::sim::Emulator> emulator() {
        orvel::sim::EmulatorOptions options;
        options.tcpPort = 0;
        options.udpPort = -1;
        options.tags = 20;
        options.reportRate = 300;
        auto emu = std::make_unique<orvel::sim::Emulator>(options);
        std::string why;
        EXPECT_TRUE(emu->start(&why)) << why;
        return emu;
    }
    // The name r1 is also the key under which the subscriber files the reports of this reader.
    static QString readerArg(const orvel::sim::Emulator& emu) {
        return QStringLiteral("r1=tcp://127.0.0.1:%1").arg(emu.tcpPort());
    }

    static inline orvel::test::ScopedTempDir* s_dir = nullptr;
    static inline MqttBroker* s_broker = nullptr;
    static inline int s_ports[PortCount] = {};
};

// Each refusal: exit 3 at once with the reason, in the JSON result on stdout; the reader was
// never started; the password shows nowhere.
TEST_F(CliStreamSecurity, RefusalsEndTheCommandWithTheReason) {
    // The first two rows differ from a working setup only in the account, the others only in the
    // TLS side. For the expired certificate and the one for another name the right CA is given, so
    // that nothing but the date or the name can be the cause.
    struct Case {
        const char* name;
        QStringList args;
        const char* reason;
    } cases[] = {
        {"no account",
         {QStringLiteral("--mqtt"), url("mqtt", "127.0.0.1", Plain)},
         "not authorised"},
        {"wrong password",
         QStringList{QStringLiteral("--mqtt"), url("mqtt", "127.0.0.1", Plain)} +
             account("wrong.pw"),
         "not authorised"},
        {"unknown CA",
         QStringList{QStringLiteral("--mqtt"), url("mqtts", "localhost", Tls),
                     QStringLiteral("--cafile"), file("other-ca.pem")} +
             account(),
         "certificate verify failed"},
        {"expired certificate",
         QStringList{QStringLiteral("--mqtt"), url("mqtts", "localhost", Expired),
                     QStringLiteral("--cafile"), file("ca.pem")} +
             account(),
         "certificate verify failed"},
        {"certificate for another name",
         QStringList{QStringLiteral("--mqtt"), url("mqtts", "localhost", Elsewhere),
                     QStringLiteral("--cafile"), file("ca.pem")} +
             account(),
         "host name verification failed"},
        {"no client certificate",
         QStringList{QStringLiteral("--mqtt"), url("mqtts", "localhost", ClientCert),
                     QStringLiteral("--cafile"), file("ca.pem")} +
             account(),
         "client certificate"},
        {"TLS to a plain port",
         QStringList{QStringLiteral("--mqtt"), url("mqtts", "localhost", Plain),
                     QStringLiteral("--cafile"), file("ca.pem")} +
             account(),
         "does the broker take TLS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto emu = emulator();
        // A streamer that was wrongly accepted would run its 30 seconds and send reports, which
        // the exit code and the emulator's count would both show.
        const StreamRun run =
            runStream(c.args + QStringList{QStringLiteral("--mode"), QStringLiteral("active"),
                                           QStringLiteral("--duration"), QStringLiteral("30"),
                                           QStringLiteral("--reader"), readerArg(*emu)});
        EXPECT_EQ(run.exitCode, 3) << run.err.toStdString() << run.out.toStdString();
        const QJsonObject result = run.result();
        // The default is true, so a result without an ok field fails here instead of passing as a
        // refusal.
        EXPECT_FALSE(result.value(QStringLiteral("ok")).toBool(true));
        EXPECT_EQ(result.value(QStringLiteral("exit_code")).toInt(), 3);
        EXPECT_TRUE(
            result.value(QStringLiteral("message")).toString().contains(QLatin1String(c.reason)))
            << run.out.toStdString();
        EXPECT_FALSE((run.out + run.err).contains(QLatin1String(kPassword)));
        // No report sent shows that the broker has to accept the streamer before the reader is set
        // going.
        EXPECT_EQ(emu->reportsSent(), 0u) << "the reader was started";
    }
}

// Each right setting: exit 0, and the subscriber gets every report the summary counts, numbered
// 1..N without a gap. The password comes from its file, or from the environment.
TEST_F(CliStreamSecurity, RightSettingsDeliverEveryReport) {
    // The file holds the broker, the account and the CA but no reader; that comes from the command
    // line as in the other cases, so file and options are used together.
    const QString conf = file("stream.conf");
    {
        // The block closes the file, which writes it out before the command reads it.
        std::ofstream out(conf.toStdString());
        out << "mqtt " << url("mqtts", "localhost", Tls).toStdString() << "\nusername " << kUser
            << "\npassword-file " << file("right.pw").toStdString() << "\ncafile "
            << file("ca.pem").toStdString() << "\nqos 1\n";
    }
    // A copy of the full environment with one variable added, so the child still finds its
    // libraries and paths.
    QProcessEnvironment withPassword = QProcessEnvironment::systemEnvironment();
    withPassword.insert(QStringLiteral("ORVEL_MQTT_PASSWORD"), QLatin1String(kPassword));
    struct Case {
        const char* name;
        QStringList args;
        QProcessEnvironment env;
    } cases[] = {
        {"password file",
         QStringList{QStringLiteral("--mqtt"), url("mqtt", "127.0.0.1", Plain)} + account(),
         {}},
        {"password from the environment",
         {QStringLiteral("--mqtt"), url("mqtt", "127.0.0.1", Plain), QStringLiteral("--username"),
          QLatin1String(kUser)},
         withPassword},
        {"TLS with the CA file",
         QStringList{QStringLiteral("--mqtt"), url("mqtts", "localhost", Tls),
                     QStringLiteral("--cafile"), file("ca.pem")} +
             account(),
         {}},
        {"TLS by address, with a CA folder",
         QStringList{QStringLiteral("--mqtt"), url("mqtts", "127.0.0.1", Tls),
                     QStringLiteral("--capath"), file("capath")} +
             account(),
         {}},
        {"TLS with a client certificate",
         QStringList{QStringLiteral("--mqtt"), url("mqtts", "localhost", ClientCert),
                     QStringLiteral("--cafile"), file("ca.pem"), QStringLiteral("--cert"),
                     file("client.pem"), QStringLiteral("--key"), file("client.key")} +
             account(),
         {}},
        {"the same from a configuration file", {QStringLiteral("--config"), conf}, {}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A prefix for each case, sec0, sec1 and so on, keeps the subscriber from counting the
        // reports of another case.
        const std::string prefix = "sec" + std::to_string(index++);
        // The subscriber uses the plain listener even when the streamer uses TLS, as the broker
        // passes messages between its listeners. It needs the account too, since anonymous clients
        // are refused.
        MqttCounter counter(s_ports[Plain], prefix + "/#");
        counter.setCredentials(kUser, kPassword);
        std::string why;
        // It has to be running before the streamer, or the first reports would be published with
        // nobody to count them.
        ASSERT_TRUE(counter.start(&why)) << why;
        auto emu = emulator();
        const StreamRun run = runStream(
            c.args + QStringList{QStringLiteral("--qos"), QStringLiteral("1"),
                                 QStringLiteral("--prefix"), QString::fromStdString(prefix),
                                 QStringLiteral("--mode"), QStringLiteral("active"),
                                 QStringLiteral("--duration"), QStringLiteral("2"),
                                 QStringLiteral("--reader"), readerArg(*emu)},
            c.env);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
        EXPECT_FALSE((run.out + run.err).contains(QLatin1String(kPassword)));
        const QJsonObject result = run.result();
        EXPECT_TRUE(result.value(QStringLiteral("ok")).toBool());
        const QJsonObject totals =
            result.value(QStringLiteral("readers")).toArray().first().toObject();
        const auto reports = uint64_t(totals.value(QStringLiteral("reports")).toInteger());
        // Two seconds at 300 a second make about 600, so 100 leaves room for a slow machine and
        // still rules out an almost empty run.
        EXPECT_GT(reports, 100u);
        EXPECT_EQ(uint64_t(totals.value(QStringLiteral("delivered")).toInteger()), reports);
        // With the line above, what the emulator sent, what the streamer read and what it
        // delivered must be one number.
        EXPECT_EQ(reports, emu->reportsSent());
        // The command has ended by now, but the broker may still be handing reports to the
        // subscriber.
        EXPECT_TRUE(counter.waitFor(30s, [&](const auto& readers, const auto&) {
            const auto it = readers.find("r1");
            return it != readers.end() && it->second.seqs.size() >= reports;
        })) << "waited for every report at the subscriber";
        const auto got = counter.readers().at("r1");
        EXPECT_EQ(got.seqs.size(), reports);
        // For 600 reports there must be 600 numbers with 600 as the last; one lost on the way
        // would leave 599.
        EXPECT_EQ(*got.seqs.rbegin(), reports);
    }
}

// A server that speaks nothing newer than TLS 1.1 is refused: the streamer takes TLS 1.2 at least.
TEST_F(CliStreamSecurity, TlsOlderThan12IsRefused) {
    const int port = orvel::test::freeLoopbackPort();
    QProcess server;
    // The certificate is the good one for localhost, so only the protocol version can be at fault.
    // SECLEVEL=0 lowers OpenSSL's own demands, which can otherwise rule out TLS 1.1 on the server
    // side before the streamer has a say.
    server.start(
        QStringLiteral("openssl"),
        {QStringLiteral("s_server"), QStringLiteral("-tls1_1"), QStringLiteral("-cipher"),
         QStringLiteral("DEFAULT:@SECLEVEL=0"), QStringLiteral("-cert"), file("server.pem"),
         QStringLiteral("-key"), file("server.key"), QStringLiteral("-accept"),
         QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-quiet")});
    ASSERT_TRUE(server.waitForStarted(10000));
    // Serving once it takes a connection.
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        QProcess probe;
        // Bash opens a bare TCP connection through /dev/tcp and exits with 0 if that worked; no
        // TLS is spoken.
        probe.start(
            QStringLiteral("bash"),
            {QStringLiteral("-c"), QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1").arg(port)});
        up = probe.waitForFinished(5000) && probe.exitCode() == 0;
        if (!up) {
            std::this_thread::sleep_for(50ms);
        }
    }
    ASSERT_TRUE(up) << "openssl s_server did not start";
    const StreamRun run = runStream(
        {QStringLiteral("--mqtt"), QStringLiteral("mqtts://localhost:%1").arg(port),
         QStringLiteral("--cafile"), file("ca.pem"), QStringLiteral("--duration"),
         QStringLiteral("30"), QStringLiteral("--reader"), QStringLiteral("r1=tcp://127.0.0.1:1")});
    // The server runs until it is killed, so it is stopped before the results are looked at.
    server.kill();
    server.waitForFinished(10000);
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    // The alert comes from the server, which finds no version it shares with the streamer's offer.
    EXPECT_TRUE(run.result()
                    .value(QStringLiteral("message"))
                    .toString()
                    .contains(QLatin1String("TLS handshake failed: tlsv1 alert protocol version")))
        << run.out.toStdString();
}

// A streamer that holds a password makes no core dump of itself, which would hold it in clear.
TEST_F(CliStreamSecurity, NoCoreDumpWithAPassword) {
    // Core dumps allowed to begin with, so that only the streamer can have turned them off.
    rlimit allowed{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &allowed), 0);
    // A hard limit of 0 cannot be raised by an ordinary process, so the child would start with
    // core dumps off and the test would prove nothing.
    if (allowed.rlim_max == 0) {
        GTEST_SKIP() << "core dumps are off for this whole session";
    }
    // Kept to be put back at the end, as the limit belongs to the whole test process.
    const rlimit before = allowed;
    // At most 1 MiB, or the hard limit if that is lower; the child inherits it.
    allowed.rlim_cur = std::min<rlim_t>(allowed.rlim_max, 1 << 20);
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &allowed), 0);
    auto emu = emulator();
    QProcess process;
    // Started directly and not through runStream, which returns only after the end, while the
    // limits have to be read from the living process.
    process.start(QStringLiteral(ORVEL_CLI),
                  QStringList{QStringLiteral("stream"), QStringLiteral("--mqtt"),
                              url("mqtt", "127.0.0.1", Plain)} +
                      account() +
                      QStringList{QStringLiteral("--duration"), QStringLiteral("30"),
                                  QStringLiteral("--reader"), readerArg(*emu)});
    ASSERT_TRUE(process.waitForStarted(10000));
    // Once it streams, the password was read.
    QByteArray err;
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!err.contains("streaming") && std::chrono::steady_clock::now() < until) {
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
    }
    // The entry in /proc goes away with the process, so it is read before the terminate below.
    QFile limits(QStringLiteral("/proc/%1/limits").arg(process.processId()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    QString core;
    for (const QString& line : QString::fromLatin1(limits.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Max core file size"))) {
            // The kernel lines its columns up with runs of spaces; simplified makes each a single
            // one, which the comparison at the end relies on.
            core = line.simplified();
        }
    }
    process.terminate();
    process.waitForFinished(30000);
    ::setrlimit(RLIMIT_CORE, &before);
    EXPECT_TRUE(err.contains("streaming")) << err.toStdString();
    // The first 0 is the soft limit and the second the hard one; with both at 0 the streamer
    // cannot simply raise its limit again.
    EXPECT_EQ(core, QStringLiteral("Max core file size 0 0 bytes"));
}

}  // namespace
