// The streamer's settings: the example configuration file as shipped, and files and addresses
// that must be refused with the line that is wrong.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "cli/StreamConfig.h"
#include "core/ScopedTempDir.h"

namespace {

using namespace orvel;
using namespace orvel::cli;

// The values expected here are those written in the shipped example, so a change to that file has
// to be made here too.
TEST(StreamConfig, TheExampleFileLoads) {
    StreamSettings settings;
    QString error;
    ASSERT_TRUE(loadStreamConfig(QStringLiteral(ORVEL_SOURCE_DIR "/docs/examples/stream.conf"),
                                 settings, error))
        << error.toStdString();
    EXPECT_EQ(settings.brokerHost, QStringLiteral("broker.example"));
    EXPECT_EQ(settings.brokerPort, 8883);
    EXPECT_TRUE(settings.security.tls);
    EXPECT_EQ(settings.security.username, QStringLiteral("dock-streamer"));
    EXPECT_EQ(settings.security.passwordFile, QStringLiteral("/etc/orvel/mqtt.password"));
    EXPECT_EQ(settings.security.caFile, QStringLiteral("/etc/orvel/broker-ca.pem"));
    EXPECT_EQ(settings.spoolDir, QStringLiteral("/var/lib/orvel-stream/spool"));
    EXPECT_EQ(settings.prefix, QStringLiteral("warehouse"));
    EXPECT_EQ(settings.qos, 1);
    EXPECT_EQ(settings.batch, 50);
    // An assertion that stops the test, since the indexes below would run past the end of a
    // shorter list.
    ASSERT_EQ(settings.readers.size(), 3u);
    EXPECT_EQ(settings.readers[0].name, QStringLiteral("dock1"));
    EXPECT_EQ(settings.readers[0].address.reader.portIndex, PortTcp);
    EXPECT_EQ(settings.readers[0].address.reader.port, 4001);
    EXPECT_EQ(settings.readers[0].start.mode, ReadStart::Active);
    EXPECT_EQ(settings.readers[1].address.reader.portIndex, PortUdp);
    EXPECT_EQ(settings.readers[2].address.reader.portIndex, PortCom);
    EXPECT_EQ(settings.readers[2].address.reader.comPort, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(settings.readers[2].address.reader.baud, 115200);
    EXPECT_EQ(settings.readers[2].start.mode, ReadStart::Passive);
}

TEST(StreamConfig, BadLinesAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"qos 2\n", ":1: qos must be"},
        {"mqtt http://x\n", ":1: bad broker address"},
        {"mqtt mqtt://host:0\n", ":1: bad broker address"},
        {"# fine\nreader a/b tcp://h:1\n", ":2: reader name 'a/b'"},
        {"reader a tcp://h:1\nreader a tcp://h:2\n", ":2: reader name 'a' is given twice"},
        {"reader a ftp://h:1\n", ":1: reader 'a': bad address"},
        {"reader a tcp://h\n", ":1: reader 'a': bad address"},
        {"reader a tcp://h:1 fast\n", ":1: mode is"},
        {"reader a\n", ":1: reader NAME URL"},
        {"id both\nmode eas\nreader a tcp://h:1\n", ":3: reader 'a': EAS monitoring"},
        {"colour blue\n", ":1: unknown setting 'colour'"},
        {"batch 0\n", ":1: batch must be"},
    };
    orvel::test::ScopedTempDir dir;
    const std::string path = dir.str() + "/s.conf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The unnamed stream closes at the end of this statement, so the text is on disk before it
        // is loaded. Opening it also empties the file, so nothing of the row before remains.
        std::ofstream(path) << c.text;
        StreamSettings settings;
        QString error;
        EXPECT_FALSE(loadStreamConfig(QString::fromStdString(path), settings, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.why))) << error.toStdString();
    }
    StreamSettings settings;
    QString error;
    // A file that does not exist is refused as well; only that there is some error text is
    // checked.
    EXPECT_FALSE(loadStreamConfig(QString::fromStdString(dir.str() + "/none"), settings, error));
    EXPECT_FALSE(error.isEmpty());
}

// The scheme alone decides about TLS and gives the port when none is written: 1883 for mqtt, 8883
// for mqtts. A written port changes nothing else, so mqtt on 8883 stays without TLS. One slash at
// the end is accepted.
TEST(StreamConfig, BrokerAddresses) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        bool tls;
    } good[] = {
        {"mqtt://broker.local", "broker.local", 1883, false},
        {"mqtt://10.0.0.1:8883/", "10.0.0.1", 8883, false},
        {"mqtts://broker.local", "broker.local", 8883, true},
        {"mqtts://broker.local:1884", "broker.local", 1884, true},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.url);
        StreamSettings settings;
        QString why;
        ASSERT_TRUE(parseBrokerUrl(QString::fromLatin1(c.url), settings, why)) << why.toStdString();
        EXPECT_EQ(settings.brokerHost, QLatin1String(c.host));
        EXPECT_EQ(settings.brokerPort, c.port);
        EXPECT_EQ(settings.security.tls, c.tls);
    }
    // Refused are a missing host, a port above 65535, a user name in the address, a path after the
    // host, and schemes other than the two above, even ssl.
    for (const char* bad : {"mqtt://", "mqtt://:1883", "tcp://h:1", "mqtt://h:99999", "mqtt://u@h",
                            "mqtt://h/x", "mqtts://", "ssl://h"}) {
        StreamSettings settings;
        QString why;
        EXPECT_FALSE(parseBrokerUrl(QString::fromLatin1(bad), settings, why)) << bad;
        EXPECT_TRUE(why.contains(QLatin1String("bad broker address"))) << why.toStdString();
    }
    // A password in the address would be in every process list: refused, naming the way.
    StreamSettings settings;
    QString why;
    EXPECT_FALSE(parseBrokerUrl(QStringLiteral("mqtt://user:secret@h"), settings, why));
    EXPECT_TRUE(why.contains(QLatin1String("--password-file"))) << why.toStdString();
}

// The broker's account, TLS files and the spool come from the file as from the options; a
// password itself never stands in it.
TEST(StreamConfig, SecurityAndSpoolKeys) {
    orvel::test::ScopedTempDir dir;
    const std::string path = dir.str() + "/s.conf";
    // The keys are the option names without their dashes for most of these, one to a line with the
    // value after a space. The mqtts address is what turns TLS on; no key of its own does.
    std::ofstream(path) << "mqtt mqtts://broker.site:8884\nusername gate\n"
                           "password-file /etc/orvel/mqtt.pw\ncafile /etc/orvel/ca.pem\n"
                           "capath /etc/ssl/certs\ncert /etc/orvel/c.pem\nkey /etc/orvel/c.key\n"
                           "spool /var/lib/orvel/spool\nspool-size 64\n"
                           "reader a tcp://h:1\n";
    StreamSettings settings;
    QString error;
    ASSERT_TRUE(loadStreamConfig(QString::fromStdString(path), settings, error))
        << error.toStdString();
    EXPECT_TRUE(settings.security.tls);
    EXPECT_EQ(settings.brokerPort, 8884);
    EXPECT_EQ(settings.security.username, QStringLiteral("gate"));
    EXPECT_EQ(settings.security.passwordFile, QStringLiteral("/etc/orvel/mqtt.pw"));
    EXPECT_EQ(settings.security.caFile, QStringLiteral("/etc/orvel/ca.pem"));
    EXPECT_EQ(settings.security.caPath, QStringLiteral("/etc/ssl/certs"));
    EXPECT_EQ(settings.security.certFile, QStringLiteral("/etc/orvel/c.pem"));
    EXPECT_EQ(settings.security.keyFile, QStringLiteral("/etc/orvel/c.key"));
    EXPECT_EQ(settings.spoolDir, QStringLiteral("/var/lib/orvel/spool"));
    // The file gives the size in units of 1024 * 1024 bytes, so 64 becomes 67108864.
    EXPECT_EQ(settings.spoolBytes, 64LL * 1024 * 1024);
    // Loading and checking are separate steps. This combination passes the check because TLS is
    // on, the certificate has its key and the password file has a user name.
    EXPECT_TRUE(checkStreamSettings(settings, error)) << error.toStdString();

    std::ofstream(path) << "password hunter2\n";
    StreamSettings withPassword;
    EXPECT_FALSE(loadStreamConfig(QString::fromStdString(path), withPassword, error));
    EXPECT_TRUE(error.contains(QLatin1String(":1: the password goes in its own file")))
        << error.toStdString();
    // The error must not repeat the value, or a password put there by mistake would end up on the
    // terminal and in logs.
    EXPECT_FALSE(error.contains(QLatin1String("hunter2")));
}

// What is checked before anything starts: the broker given, MQTT's length limits, and the TLS
// and account options that only make sense together.
TEST(StreamConfig, SettingsCheckedBeforeStarting) {
    // The least that passes the check: a broker host and one reader. Each case then makes one
    // change to a fresh copy, so a refusal can only come from that change.
    const auto base = [] {
        StreamSettings s;
        s.brokerHost = QStringLiteral("h");
        QString why;
        EXPECT_TRUE(
            addStreamReader(s, QStringLiteral("a"), QStringLiteral("tcp://h:1"), ReadStart{}, why));
        return s;
    };
    // An MQTT string carries its length in 16 bits, so 131000 characters cannot be sent, while the
    // cases at the limit show that the constants themselves are still accepted. The prefix has a
    // limit of its own, kPrefixMax. In a/# the # is a wildcard, which MQTT allows in subscriptions
    // but not in a topic that is published to.
    struct Case {
        const char* name;
        std::function<void(StreamSettings&)> change;
        const char* why;  // nullptr: accepted
    } cases[] = {
        {"as is", [](StreamSettings&) {}, nullptr},
        {"no broker", [](StreamSettings& s) { s.brokerHost.clear(); }, "needs the broker"},
        {"no reader", [](StreamSettings& s) { s.readers.clear(); }, "at least one --reader"},
        {"long prefix", [](StreamSettings& s) { s.prefix = QString(131000, QLatin1Char('p')); },
         "--prefix"},
        {"prefix at the limit",
         [](StreamSettings& s) { s.prefix = QString(kPrefixMax, QLatin1Char('p')); }, nullptr},
        {"wildcard prefix", [](StreamSettings& s) { s.prefix = QStringLiteral("a/#"); },
         "--prefix"},
        {"long client id",
         [](StreamSettings& s) { s.clientId = QString(131000, QLatin1Char('c')); }, "--client-id"},
        {"client id at the limit",
         [](StreamSettings& s) { s.clientId = QString(kMqttStringMax, QLatin1Char('c')); },
         nullptr},
        {"password without user",
         [](StreamSettings& s) { s.security.passwordFile = QStringLiteral("/p"); },
         "needs --username"},
        {"cert without key",
         [](StreamSettings& s) {
             // TLS is turned on first, so that the refusal is about the missing key and not about
             // TLS files given without TLS.
             s.security.tls = true;
             s.security.certFile = QStringLiteral("/c");
         },
         "both --cert and --key"},
        {"CA without TLS", [](StreamSettings& s) { s.security.caFile = QStringLiteral("/ca"); },
         "mqtts://"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamSettings s = base();
        c.change(s);
        QString why;
        // A case without a reason is one that must be accepted, so the expected result follows
        // from the same field.
        EXPECT_EQ(checkStreamSettings(s, why), c.why == nullptr);
        if (c.why != nullptr) {
            EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
        }
    }
}

// The words of --mode and --id (read and stream) and of the file's mode and id keys: each word
// its value, anything else refused with the start left as it was.
TEST(StreamConfig, ReadModeAndIdTypeWords) {
    // Every word goes through both parsers, and -1 means that this one must refuse it: a mode word
    // is no id word, nor the other way round. Case and spaces count, so "Active" and " bid" fail
    // in both.
    const struct {
        const char* word;
        int mode;  // -1: refused
        int idType;
    } rows[] = {
        {"passive", ReadStart::Passive, -1},
        {"active", ReadStart::Active, -1},
        {"eas", ReadStart::Eas, -1},
        {"bid", -1, 1},
        {"eid", -1, 2},
        {"both", -1, 3},
        {"Active", -1, -1},
        {"", -1, -1},
        {"eids", -1, -1},
        {" bid", -1, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        ReadStart start;
        start.mode = ReadStart::Eas;
        // No id word stands for 7, so a parser that writes to idType although it refuses the word
        // is noticed.
        start.idType = 7;
        const QString word = QString::fromLatin1(row.word);
        EXPECT_EQ(parseReadMode(word, start), row.mode >= 0);
        EXPECT_EQ(static_cast<int>(start.mode), row.mode >= 0 ? row.mode : ReadStart::Eas);
        EXPECT_EQ(parseIdType(word, start), row.idType >= 0);
        // For "bid" the mode parser refuses and leaves Eas, then the id parser turns 7 into 1; for
        // "passive" the mode changes and the 7 stays.
        EXPECT_EQ(static_cast<int>(start.idType), row.idType >= 0 ? row.idType : 7);
    }
}

}  // namespace
