// The streamer's settings: the example configuration file as shipped, and files and addresses
// that must be refused with the line that is wrong.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/StreamConfig.h"
#include "core/ScopedTempDir.h"

namespace {

using namespace orvel;
using namespace orvel::cli;

// Feeds configuration files and broker addresses to the streamer's parsers and checks what they
// fill in or refuse. The shipped example is read from the source tree and compared value by value,
// while wrong files are written to a temporary directory and loaded through the same call. Both
// parsers report success as a bool and hand results back through reference arguments.
TEST(StreamConfig, TheExampleFileLoads) {
    StreamSettings settings;
    QString error;
    ASSERT_TRUE(loadStreamConfig(QStringLiteral(ORVEL_SOURCE_DIR "/docs/examples/stream.conf"),
                                 settings, error))
        << error.toStdString();
    EXPECT_EQ(settings.brokerHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(settings.brokerPort, 1883);
    EXPECT_EQ(settings.prefix, QStringLiteral("warehouse"));
    EXPECT_EQ(settings.qos, 1);
    EXPECT_EQ(settings.batch, 50);
    // The checks below index up to readers[2], so a shorter list must end the test here.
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
        // Matched as a part of the message, with the line number in front. Comment lines count:
        // the bad reader after "# fine" is reported at :2:. The EAS case is reported at :3:, the
        // reader's line, not at the id or mode line before it.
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
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the load; opening it again truncates the previous case.
        std::ofstream(path) << c.text;
        StreamSettings settings;
        QString error;
        EXPECT_FALSE(loadStreamConfig(QString::fromStdString(path), settings, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.why))) << error.toStdString();
    }
    StreamSettings settings;
    QString error;
    // A file that cannot be opened has no line to name, so only some message is required.
    EXPECT_FALSE(loadStreamConfig(QString::fromStdString(dir.str() + "/none"), settings, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(StreamConfig, BrokerAddresses) {
    QString host;
    int port = 0;
    EXPECT_TRUE(parseBrokerUrl(QStringLiteral("mqtt://broker.local"), host, port));
    EXPECT_EQ(host, QStringLiteral("broker.local"));
    EXPECT_EQ(port, 1883);
    EXPECT_TRUE(parseBrokerUrl(QStringLiteral("mqtt://10.0.0.1:8883/"), host, port));
    EXPECT_EQ(port, 8883);
    // In order: no host, a port without a host, another scheme, a port above 65535, a user part,
    // and a path. A lone trailing slash was accepted above.
    for (const char* bad :
         {"mqtt://", "mqtt://:1883", "tcp://h:1", "mqtt://h:99999", "mqtt://u@h", "mqtt://h/x"}) {
        EXPECT_FALSE(parseBrokerUrl(QString::fromLatin1(bad), host, port)) << bad;
    }
}

}  // namespace
