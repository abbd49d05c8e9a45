// orvel-cli stream through the real executable, against real emulators and a real mosquitto
// broker on loopback: every report of every reader arrives (QoS 1), a killed reader is
// reconnected and streams again, a broker that goes away gets the buffered reports afterwards or
// the ones the buffer could not hold counted as dropped.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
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
using Readers = std::map<std::string, MqttCounter::Reader>;
using Statuses = std::map<std::string, std::string>;

constexpr auto kWait = 60s;

QJsonObject parse(const std::string& json) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

// The streamer as a process; SIGTERM ends it as Ctrl-C does.
class StreamProcess {
public:
    ~StreamProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    bool start(const QStringList& args) {
        m_process.start(QStringLiteral(ORVEL_CLI),
                        QStringList{QStringLiteral("--json"), QStringLiteral("stream")} + args);
        return m_process.waitForStarted(10000);
    }
    // Ends it and gives its exit code (-1 when it had to be killed).
    int stop() {
        m_process.terminate();
        if (!m_process.waitForFinished(60000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
            return -1;
        }
        m_err = QString::fromUtf8(m_process.readAllStandardError());
        m_out = QString::fromUtf8(m_process.readAllStandardOutput());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }
    QString err() const { return m_err + m_out; }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    // The summary on stdout, one object: {"ok":..., "broker":{...}, "readers":[...]}.
    QJsonObject result() const {
        return QJsonDocument::fromJson(m_out.trimmed().toUtf8()).object();
    }
    // Its readers by name.
    std::map<std::string, QJsonObject> summary() const {
        std::map<std::string, QJsonObject> out;
        const QJsonArray readers = result().value(QStringLiteral("readers")).toArray();
        for (const auto& r : readers) {
            out[r.toObject().value(QStringLiteral("reader")).toString().toStdString()] =
                r.toObject();
        }
        return out;
    }

private:
    QProcess m_process;
    QString m_err;
    QString m_out;
};

// The emulator as its own process, to be killed and started again on the same port.
class SimProcess {
public:
    ~SimProcess() { kill(); }
    bool start(int port) {
        m_process.start(
            QStringLiteral(ORVEL_SIM),
            {QStringLiteral("--tcp-port"), QString::number(port), QStringLiteral("--udp-port"),
             QStringLiteral("-1"), QStringLiteral("--report-rate"), QStringLiteral("200")});
        if (!m_process.waitForStarted(10000)) {
            return false;
        }
        // It prints its ports once it serves.
        const auto until = std::chrono::steady_clock::now() + 10s;
        QByteArray out;
        while (!out.contains("tcp ") && std::chrono::steady_clock::now() < until) {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
        }
        return out.contains("tcp ");
    }
    void kill() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    QProcess m_process;
};

// Waits until the emulator has sent count more reports than it had: while the broker is away the
// streamer must hold or count them. False when that took longer than 30 s.
bool sentMore(const orvel::sim::Emulator& emu, uint64_t count) {
    const uint64_t from = emu.reportsSent();
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (emu.reportsSent() < from + count && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
    }
    return emu.reportsSent() >= from + count;
}

bool statusIs(const Statuses& statuses, const std::string& topic, const QString& state) {
    const auto it = statuses.find(topic);
    return it != statuses.end() &&
           parse(it->second).value(QStringLiteral("state")).toString() == state;
}

// The numbers 1..last not seen, as ranges, for a failure message.
std::string missing(const std::set<uint64_t>& seqs, uint64_t last) {
    std::string out = "missing:";
    uint64_t from = 0;
    for (uint64_t n = 1; n <= last + 1; ++n) {
        const bool gap = n <= last && seqs.count(n) == 0;
        if (gap && from == 0) {
            from = n;
        } else if (!gap && from != 0) {
            out += " " + std::to_string(from) + "-" + std::to_string(n - 1);
            from = 0;
        }
    }
    return out;
}

class CliStream : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "cli_stream_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    std::unique_ptr<orvel::sim::Emulator> emulator(bool tcp, bool udp, bool pty) {
        orvel::sim::EmulatorOptions options;
        options.tcpPort = tcp ? 0 : -1;
        options.udpPort = udp ? 0 : -1;
        options.pty = pty;
        options.baud = 115200;
        options.tags = 20;
        options.reportRate = 300;
        auto emu = std::make_unique<orvel::sim::Emulator>(options);
        std::string why;
        EXPECT_TRUE(emu->start(&why)) << why;
        return emu;
    }
};

// Three emulators over TCP, UDP and a serial line at once: the subscriber gets every report each
// one sent, numbered 1..N without a gap or repeat, as the objects of read --format json with the
// reader's name; the states end offline with nothing dropped, and the streamer says it stopped.
TEST_F(CliStream, ThreeReadersEveryReportArrivesAtQos1) {
    MqttBroker broker;
    std::string why;
    ASSERT_TRUE(broker.start(&why)) << why;
    MqttCounter counter(broker.port(), "site/#");
    ASSERT_TRUE(counter.start(&why)) << why;

    auto tcp = emulator(true, false, false);
    auto udp = emulator(false, true, false);
    auto pty = emulator(false, false, true);
    ASSERT_TRUE(tcp->running() && udp->running() && pty->running());
    const std::map<std::string, orvel::sim::Emulator*> emulators = {
        {"dock1", tcp.get()}, {"dock2", udp.get()}, {"gate", pty.get()}};

    StreamProcess stream;
    ASSERT_TRUE(stream.start(
        {QStringLiteral("--mqtt"), QString::fromStdString(broker.url()), QStringLiteral("--qos"),
         QStringLiteral("1"), QStringLiteral("--prefix"), QStringLiteral("site"),
         QStringLiteral("--mode"), QStringLiteral("active"), QStringLiteral("--reader"),
         QStringLiteral("dock1=tcp://127.0.0.1:%1").arg(tcp->tcpPort()), QStringLiteral("--reader"),
         QStringLiteral("dock2=udp://127.0.0.1:%1").arg(udp->udpPort()), QStringLiteral("--reader"),
         QStringLiteral("gate=serial://%1@115200").arg(QString::fromStdString(pty->ptyPath()))}));

    EXPECT_TRUE(counter.waitFor(kWait, [](const Readers& readers, const Statuses& statuses) {
        for (const char* name : {"dock1", "dock2", "gate"}) {
            const auto it = readers.find(name);
            if (it == readers.end() || it->second.seqs.size() < 300 ||
                !statusIs(statuses, std::string("site/") + name + "/status",
                          QStringLiteral("online"))) {
                return false;
            }
        }
        return statusIs(statuses, "site/status", QStringLiteral("online"));
    })) << "waited for 300 reports and the online state of each reader";

    ASSERT_EQ(stream.stop(), 0) << stream.err().toStdString();
    EXPECT_TRUE(counter.waitFor(kWait, [](const Readers&, const Statuses& statuses) {
        return statusIs(statuses, "site/status", QStringLiteral("offline")) &&
               statusIs(statuses, "site/dock1/status", QStringLiteral("offline")) &&
               statusIs(statuses, "site/dock2/status", QStringLiteral("offline")) &&
               statusIs(statuses, "site/gate/status", QStringLiteral("offline"));
    })) << "waited for the final states";

    const auto summary = stream.summary();
    const Readers readers = counter.readers();
    const Statuses statuses = counter.statuses();
    EXPECT_EQ(counter.badMessages(), 0u);
    for (const auto& [name, emu] : emulators) {
        SCOPED_TRACE(name);
        const uint64_t sent = emu->reportsSent();
        const MqttCounter::Reader& got = readers.at(name);
        // Every report once; none twice (no reconnection happened).
        EXPECT_EQ(got.seqs.size(), sent);
        EXPECT_EQ(got.reports, sent);
        ASSERT_FALSE(got.seqs.empty());
        EXPECT_EQ(*got.seqs.begin(), 1u);
        EXPECT_EQ(*got.seqs.rbegin(), sent);

        const QJsonObject status = parse(statuses.at("site/" + name + "/status"));
        EXPECT_EQ(status.value(QStringLiteral("reports")).toInteger(), qint64(sent));
        EXPECT_EQ(status.value(QStringLiteral("delivered")).toInteger(), qint64(sent));
        EXPECT_EQ(status.value(QStringLiteral("dropped")).toInteger(), 0);
        EXPECT_EQ(status.value(QStringLiteral("lost")).toInteger(), 0);
        EXPECT_EQ(status.value(QStringLiteral("model")).toString(), QStringLiteral("Q730BW"));
        const QJsonObject totals = summary.at(name);
        EXPECT_EQ(totals.value(QStringLiteral("delivered")).toInteger(), qint64(sent));
        EXPECT_EQ(totals.value(QStringLiteral("dropped")).toInteger(), 0);
    }

    // A report is read's JSON object with the reader and its number added.
    QProcess read;
    read.start(QStringLiteral(ORVEL_CLI),
               {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(tcp->tcpPort()),
                QStringLiteral("read"), QStringLiteral("--mode"), QStringLiteral("active"),
                QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--count"),
                QStringLiteral("1")});
    ASSERT_TRUE(read.waitForFinished(60000));
    const QJsonObject line =
        QJsonDocument::fromJson(read.readAllStandardOutput().split('\n').first()).object();
    ASSERT_FALSE(line.isEmpty());
    QStringList expected = line.keys();
    expected << QStringLiteral("reader") << QStringLiteral("seq");
    expected.sort();
    QJsonObject streamed = parse(readers.at("dock1").lastPayload);
    QStringList keys = streamed.keys();
    keys.sort();
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(streamed.value(QStringLiteral("reader")).toString(), QStringLiteral("dock1"));
    EXPECT_TRUE(streamed.value(QStringLiteral("tag")).isDouble());
}

// A reader killed mid-stream: its state becomes reconnecting with the link's error, then online
// again once it is back on the same port, and its reports flow again, numbered on.
TEST_F(CliStream, KilledReaderReconnectsAndStreamsOn) {
    MqttBroker broker;
    std::string why;
    ASSERT_TRUE(broker.start(&why)) << why;
    MqttCounter counter(broker.port(), "orvel/#");
    ASSERT_TRUE(counter.start(&why)) << why;
    const int port = orvel::test::freeLoopbackPort();
    SimProcess sim;
    ASSERT_TRUE(sim.start(port));

    StreamProcess stream;
    ASSERT_TRUE(stream.start(
        {QStringLiteral("--mqtt"), QString::fromStdString(broker.url()), QStringLiteral("--qos"),
         QStringLiteral("1"), QStringLiteral("--mode"), QStringLiteral("active"),
         QStringLiteral("--reader"), QStringLiteral("r1=tcp://127.0.0.1:%1").arg(port)}));
    const std::string topic = "orvel/r1/status";
    ASSERT_TRUE(counter.waitFor(kWait, [&](const Readers& readers, const Statuses& statuses) {
        return statusIs(statuses, topic, QStringLiteral("online")) && readers.count("r1") > 0 &&
               readers.at("r1").seqs.size() >= 100;
    })) << "waited for the reader online with 100 reports";

    sim.kill();
    ASSERT_TRUE(counter.waitFor(kWait, [&](const Readers&, const Statuses& statuses) {
        return statusIs(statuses, topic, QStringLiteral("reconnecting"));
    })) << "waited for the state reconnecting";
    const QJsonObject reconnecting = parse(counter.statuses().at(topic));
    EXPECT_FALSE(reconnecting.value(QStringLiteral("last_error")).toString().isEmpty());
    const uint64_t before = *counter.readers().at("r1").seqs.rbegin();

    ASSERT_TRUE(sim.start(port));
    EXPECT_TRUE(counter.waitFor(kWait, [&](const Readers& readers, const Statuses& statuses) {
        return statusIs(statuses, topic, QStringLiteral("online")) &&
               *readers.at("r1").seqs.rbegin() >= before + 100;
    })) << "waited for online again and 100 more reports";
    ASSERT_EQ(stream.stop(), 0) << stream.err().toStdString();
    sim.kill();

    // Whatever came before and after: numbered on without a gap, and nothing dropped.
    EXPECT_TRUE(counter.waitFor(kWait, [&](const Readers&, const Statuses& statuses) {
        return statusIs(statuses, topic, QStringLiteral("offline"));
    }));
    const MqttCounter::Reader r1 = counter.readers().at("r1");
    const QJsonObject totals = stream.summary().at("r1");
    EXPECT_EQ(totals.value(QStringLiteral("dropped")).toInteger(), 0);
    EXPECT_EQ(r1.seqs.size(), uint64_t(totals.value(QStringLiteral("reports")).toInteger()));
    EXPECT_EQ(*r1.seqs.rbegin(), r1.seqs.size());
}

// Each reader's status carries its own read rate over the last second (reports_per_s,
// new_tags_per_s), published about once a second while it reads: at the emulator's report rate,
// with new tags at that rate while every report is a tag not seen before and none once all are
// known; 0 once the reader's link is lost and in the final state after the stop.
TEST_F(CliStream, EachReadersStatusCarriesItsReadRate) {
    MqttBroker broker;
    std::string why;
    ASSERT_TRUE(broker.start(&why)) << why;
    MqttCounter counter(broker.port(), "orvel/#");
    ASSERT_TRUE(counter.start(&why)) << why;

    struct Case {
        const char* name;
        int tags;
        int rate;
        bool newTags;  // every report of the window is a tag not seen before
    };
    // 20 000 tags take 200 s to go round at 100 a second; 20 tags are all known in a tenth.
    const Case cases[] = {{"fresh", 20000, 100, true}, {"known", 20, 300, false}};
    std::map<std::string, std::unique_ptr<orvel::sim::Emulator>> emulators;
    QStringList args{QStringLiteral("--mqtt"), QString::fromStdString(broker.url()),
                     QStringLiteral("--qos"),  QStringLiteral("1"),
                     QStringLiteral("--mode"), QStringLiteral("active")};
    for (const Case& c : cases) {
        orvel::sim::EmulatorOptions options;
        options.tcpPort = 0;
        options.udpPort = -1;
        options.tags = c.tags;
        options.reportRate = c.rate;
        auto emu = std::make_unique<orvel::sim::Emulator>(options);
        ASSERT_TRUE(emu->start(&why)) << why;
        args << QStringLiteral("--reader")
             << QStringLiteral("%1=tcp://127.0.0.1:%2")
                    .arg(QLatin1String(c.name))
                    .arg(emu->tcpPort());
        emulators[c.name] = std::move(emu);
    }
    StreamProcess stream;
    ASSERT_TRUE(stream.start(args));

    const auto topic = [](const Case& c) { return std::string("orvel/") + c.name + "/status"; };
    ASSERT_TRUE(counter.waitFor(kWait, [&](const Readers&, const Statuses& statuses) {
        return std::all_of(std::begin(cases), std::end(cases), [&](const Case& c) {
            return statusIs(statuses, topic(c), QStringLiteral("online"));
        });
    })) << "waited for both readers online";
    // Two seconds to fill the meter's second, then five of reading to look at.
    const auto from = std::chrono::steady_clock::now() + 2s;
    const auto until = from + 5s;
    std::this_thread::sleep_until(until);
    const auto history = counter.statusHistory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> reports;
        std::vector<double> fresh;
        std::string seen;
        for (const MqttCounter::Status& s : history.at(topic(c))) {
            if (s.at < from || s.at >= until) {
                continue;
            }
            const QJsonObject status = parse(s.payload);
            seen += s.payload + "\n";
            ASSERT_EQ(status.value(QStringLiteral("state")).toString(), QStringLiteral("online"));
            ASSERT_TRUE(status.value(QStringLiteral("reports_per_s")).isDouble()) << s.payload;
            ASSERT_TRUE(status.value(QStringLiteral("new_tags_per_s")).isDouble()) << s.payload;
            reports.push_back(status.value(QStringLiteral("reports_per_s")).toDouble());
            fresh.push_back(status.value(QStringLiteral("new_tags_per_s")).toDouble());
        }
        // About once a second: not once every few seconds, nor once a report.
        EXPECT_GE(reports.size(), 4u) << seen;
        EXPECT_LE(reports.size(), 7u) << seen;
        ASSERT_FALSE(reports.empty());
        // The middle value, so that one slow second of a loaded machine does not decide.
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        EXPECT_GE(median(reports), 0.6 * c.rate) << seen;
        EXPECT_LE(median(reports), 1.4 * c.rate) << seen;
        if (c.newTags) {
            EXPECT_GE(median(fresh), 0.6 * c.rate) << seen;
            EXPECT_LE(median(fresh), 1.4 * c.rate) << seen;
        } else {
            EXPECT_EQ(*std::max_element(fresh.begin(), fresh.end()), 0.0) << seen;
        }
    }

    // The known tags' reader goes away: lost, its rate is 0 while the other reads on.
    emulators.at("known")->stop();
    ASSERT_TRUE(counter.waitFor(kWait, [&](const Readers&, const Statuses& statuses) {
        return statusIs(statuses, "orvel/known/status", QStringLiteral("reconnecting"));
    })) << "waited for the reader to be lost";
    const QJsonObject lost = parse(counter.statuses().at("orvel/known/status"));
    EXPECT_EQ(lost.value(QStringLiteral("reports_per_s")).toDouble(-1), 0.0);
    EXPECT_EQ(lost.value(QStringLiteral("new_tags_per_s")).toDouble(-1), 0.0);
    const auto lostAt = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1500ms);
    const auto later = counter.statusHistory();
    const auto& freshStatuses = later.at("orvel/fresh/status");
    ASSERT_FALSE(freshStatuses.empty());
    EXPECT_GT(freshStatuses.back().at, lostAt) << "the other reader's status goes on";
    EXPECT_GT(parse(freshStatuses.back().payload).value(QStringLiteral("reports_per_s")).toDouble(),
              0.0);

    const int exitCode = stream.stop();
    ASSERT_NE(exitCode, -1) << stream.err().toStdString();
    ASSERT_TRUE(counter.waitFor(kWait, [&](const Readers&, const Statuses& statuses) {
        return statusIs(statuses, "orvel/status", QStringLiteral("offline")) &&
               statusIs(statuses, "orvel/fresh/status", QStringLiteral("offline")) &&
               statusIs(statuses, "orvel/known/status", QStringLiteral("offline"));
    })) << "waited for the final states";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject status = parse(counter.statuses().at(topic(c)));
        EXPECT_TRUE(status.value(QStringLiteral("final")).toBool());
        EXPECT_EQ(status.value(QStringLiteral("reports_per_s")).toDouble(-1), 0.0);
        EXPECT_EQ(status.value(QStringLiteral("new_tags_per_s")).toDouble(-1), 0.0);
    }
}

// The broker stopped for a while and started again (keeping its sessions): with room in the
// buffer every report still arrives; with a buffer too small for the outage the ones it could
// not hold are counted as dropped, delivered plus dropped is what the reader sent, and the run
// ends as a failure.
struct BrokerOutage {
    const char* name;
    int buffer;
    bool expectDrops;
};

class CliStreamBroker : public CliStream, public ::testing::WithParamInterface<BrokerOutage> {};

TEST_P(CliStreamBroker, BrokerAwayBuffersOrCountsDropped) {
    const BrokerOutage outage = GetParam();
    MqttBroker broker(true);
    std::string why;
    ASSERT_TRUE(broker.start(&why)) << why;
    auto counter = std::make_unique<MqttCounter>(broker.port(), "orvel/#", "counter");
    ASSERT_TRUE(counter->start(&why)) << why;
    auto emu = emulator(true, false, false);

    StreamProcess stream;
    ASSERT_TRUE(stream.start(
        {QStringLiteral("--mqtt"), QString::fromStdString(broker.url()), QStringLiteral("--qos"),
         QStringLiteral("1"), QStringLiteral("--buffer"), QString::number(outage.buffer),
         QStringLiteral("--mode"), QStringLiteral("active"), QStringLiteral("--reader"),
         QStringLiteral("r1=tcp://127.0.0.1:%1").arg(emu->tcpPort())}));
    ASSERT_TRUE(counter->waitFor(kWait, [](const Readers& readers, const Statuses&) {
        return readers.count("r1") > 0 && readers.at("r1").seqs.size() >= 100;
    })) << "waited for 100 reports";

    broker.stop();
    // The emulator goes on at 300 a second: well over the small buffer while the broker is away.
    ASSERT_TRUE(sentMore(*emu, 600)) << "waited for 600 reports during the outage";
    ASSERT_TRUE(broker.start(&why)) << why;

    const uint64_t sentAtRestart = emu->reportsSent();
    EXPECT_TRUE(counter->waitFor(kWait, [&](const Readers& readers, const Statuses&) {
        return *readers.at("r1").seqs.rbegin() > sentAtRestart + 100;
    })) << "waited for the reports after the restart";
    // Reports that were read and never delivered make the run a failure, and it says so.
    ASSERT_EQ(stream.stop(), outage.expectDrops ? 3 : 0) << stream.err().toStdString();
    EXPECT_EQ(stream.result().value(QStringLiteral("ok")).toBool(), !outage.expectDrops);
    EXPECT_EQ(stream.result()
                  .value(QStringLiteral("message"))
                  .toString()
                  .contains(QLatin1String("dropped")),
              outage.expectDrops)
        << stream.err().toStdString();
    EXPECT_TRUE(counter->waitFor(kWait, [](const Readers&, const Statuses& statuses) {
        return statusIs(statuses, "orvel/r1/status", QStringLiteral("offline"));
    })) << "waited for the final state";

    const uint64_t sent = emu->reportsSent();
    const MqttCounter::Reader r1 = counter->readers().at("r1");
    const QJsonObject totals = stream.summary().at("r1");
    const QJsonObject status = parse(counter->statuses().at("orvel/r1/status"));
    const auto dropped = uint64_t(totals.value(QStringLiteral("dropped")).toInteger());
    EXPECT_EQ(uint64_t(totals.value(QStringLiteral("reports")).toInteger()), sent);
    EXPECT_EQ(totals.value(QStringLiteral("lost")).toInteger(), 0);
    EXPECT_EQ(uint64_t(status.value(QStringLiteral("dropped")).toInteger()), dropped);
    // Each report arrived (perhaps twice: at least once) or was counted as dropped.
    EXPECT_EQ(r1.seqs.size() + dropped, sent) << missing(r1.seqs, sent) << "\n" << broker.log();
    EXPECT_EQ(uint64_t(totals.value(QStringLiteral("delivered")).toInteger()), sent - dropped);
    EXPECT_LE(*r1.seqs.rbegin(), sent);
    if (outage.expectDrops) {
        EXPECT_GT(dropped, 0u);
    } else {
        EXPECT_EQ(dropped, 0u);
        EXPECT_EQ(*r1.seqs.rbegin(), sent);
    }
}

INSTANTIATE_TEST_SUITE_P(Outages, CliStreamBroker,
                         ::testing::Values(BrokerOutage{"Buffered", 100000, false},
                                           BrokerOutage{"Overflow", 50, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs the streamer to its end and gives its exit code, stdout and stderr.
struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
    QJsonObject result() const { return QJsonDocument::fromJson(out.trimmed().toUtf8()).object(); }
    QJsonObject reader(const QString& name) const {
        for (const auto& r : result().value(QStringLiteral("readers")).toArray()) {
            if (r.toObject().value(QStringLiteral("reader")).toString() == name) {
                return r.toObject();
            }
        }
        return {};
    }
};

Finished runToEnd(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    Finished done;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(10000);
        return done;
    }
    done.out = QString::fromUtf8(process.readAllStandardOutput());
    done.err = QString::fromUtf8(process.readAllStandardError());
    done.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    return done;
}

Finished stream(const QStringList& args) {
    return runToEnd(QStringLiteral(ORVEL_CLI),
                    QStringList{QStringLiteral("--json"), QStringLiteral("stream")} + args);
}

// Nothing listens where the broker should be: said at the start with the reason, every report
// counted as dropped, and the run ends as a failure naming the broker.
TEST_F(CliStream, BrokerThatCannotBeReachedIsAFailure) {
    auto emu = emulator(true, false, false);
    const int port = orvel::test::freeLoopbackPort();
    const Finished run = stream(
        {QStringLiteral("--mqtt"), QStringLiteral("mqtt://127.0.0.1:%1").arg(port),
         QStringLiteral("--mode"), QStringLiteral("active"), QStringLiteral("--duration"),
         QStringLiteral("2"), QStringLiteral("--drain-timeout"), QStringLiteral("500"),
         QStringLiteral("--reader"), QStringLiteral("r1=tcp://127.0.0.1:%1").arg(emu->tcpPort())});
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("cannot be reached (Connection refused)")))
        << run.err.toStdString();
    const QJsonObject result = run.result();
    EXPECT_FALSE(result.value(QStringLiteral("ok")).toBool(true));
    EXPECT_TRUE(
        result.value(QStringLiteral("message"))
            .toString()
            .contains(
                QStringLiteral("the broker mqtt://127.0.0.1:%1 was never connected").arg(port)))
        << run.out.toStdString();
    EXPECT_EQ(result.value(QStringLiteral("broker"))
                  .toObject()
                  .value(QStringLiteral("connections"))
                  .toInt(-1),
              0);
    const QJsonObject r1 = run.reader(QStringLiteral("r1"));
    EXPECT_GT(r1.value(QStringLiteral("reports")).toInteger(), 0);
    EXPECT_EQ(r1.value(QStringLiteral("delivered")).toInteger(), 0);
    EXPECT_EQ(r1.value(QStringLiteral("dropped")).toInteger(),
              r1.value(QStringLiteral("reports")).toInteger());
}

// A reader that never answers: its retained state says connecting (not reconnecting) with the
// reason, the other reader streams everything, and the run ends as a failure naming it.
TEST_F(CliStream, ReaderThatNeverConnectsIsAFailure) {
    MqttBroker broker;
    std::string why;
    ASSERT_TRUE(broker.start(&why)) << why;
    MqttCounter counter(broker.port(), "orvel/#");
    ASSERT_TRUE(counter.start(&why)) << why;
    auto emu = emulator(true, false, false);
    const int nobody = orvel::test::freeLoopbackPort();

    StreamProcess process;
    ASSERT_TRUE(process.start(
        {QStringLiteral("--mqtt"), QString::fromStdString(broker.url()), QStringLiteral("--qos"),
         QStringLiteral("1"), QStringLiteral("--mode"), QStringLiteral("active"),
         QStringLiteral("--reader"), QStringLiteral("r1=tcp://127.0.0.1:%1").arg(emu->tcpPort()),
         QStringLiteral("--reader"), QStringLiteral("ghost=tcp://127.0.0.1:%1").arg(nobody)}));
    ASSERT_TRUE(counter.waitFor(kWait, [](const Readers& readers, const Statuses& statuses) {
        const auto it = statuses.find("orvel/ghost/status");
        return readers.count("r1") > 0 && readers.at("r1").seqs.size() >= 100 &&
               it != statuses.end() &&
               !parse(it->second).value(QStringLiteral("last_error")).toString().isEmpty();
    })) << "waited for 100 reports and the ghost's first failed attempt";
    const QJsonObject ghost = parse(counter.statuses().at("orvel/ghost/status"));
    EXPECT_EQ(ghost.value(QStringLiteral("state")).toString(), QStringLiteral("connecting"));
    EXPECT_EQ(ghost.value(QStringLiteral("connections")).toInteger(), 0);

    EXPECT_EQ(process.stop(), 3) << process.err().toStdString();
    const QJsonObject result = process.result();
    EXPECT_TRUE(result.value(QStringLiteral("message"))
                    .toString()
                    .contains(QLatin1String("reader ghost never connected")))
        << process.err().toStdString();
    const auto summary = process.summary();
    EXPECT_EQ(summary.at("r1").value(QStringLiteral("delivered")).toInteger(),
              summary.at("r1").value(QStringLiteral("reports")).toInteger());
    EXPECT_EQ(summary.at("r1").value(QStringLiteral("dropped")).toInteger(), 0);
    EXPECT_EQ(summary.at("ghost").value(QStringLiteral("connections")).toInteger(), 0);
}

// What can be known before anything starts is refused with exit 2 and the reason: the broker
// not given, names beyond MQTT's limits, a password on the command line, TLS files that do not
// fit or cannot be read.
TEST_F(CliStream, BadSettingsAreRefusedBeforeStarting) {
    const QString reader = QStringLiteral("r1=tcp://127.0.0.1:1");
    const QString mqtt = QStringLiteral("mqtt://127.0.0.1:1");
    struct Case {
        const char* name;
        QStringList args;
        const char* why;
    } cases[] = {
        {"no broker", {QStringLiteral("--reader"), reader}, "needs the broker"},
        {"long prefix",
         {QStringLiteral("--mqtt"), mqtt, QStringLiteral("--prefix"), QString(131000, 'p'),
          QStringLiteral("--reader"), reader},
         "--prefix"},
        {"long client id",
         {QStringLiteral("--mqtt"), mqtt, QStringLiteral("--client-id"), QString(131000, 'c'),
          QStringLiteral("--reader"), reader},
         "--client-id"},
        {"password given",
         {QStringLiteral("--mqtt"), mqtt, QStringLiteral("--username"), QStringLiteral("u"),
          QStringLiteral("--password"), QStringLiteral("hunter2"), QStringLiteral("--reader"),
          reader},
         "visible to every user"},
        {"password in the address",
         {QStringLiteral("--mqtt"), QStringLiteral("mqtt://u:hunter2@127.0.0.1"),
          QStringLiteral("--reader"), reader},
         "--password-file"},
        {"CA without TLS",
         {QStringLiteral("--mqtt"), mqtt, QStringLiteral("--cafile"), QStringLiteral("/etc/hosts"),
          QStringLiteral("--reader"), reader},
         "mqtts://"},
        {"CA file missing",
         {QStringLiteral("--mqtt"), QStringLiteral("mqtts://127.0.0.1:1"),
          QStringLiteral("--cafile"), QStringLiteral("/nonexistent/ca.pem"),
          QStringLiteral("--reader"), reader},
         "cannot be read"},
        {"password file missing",
         {QStringLiteral("--mqtt"), mqtt, QStringLiteral("--username"), QStringLiteral("u"),
          QStringLiteral("--password-file"), QStringLiteral("/nonexistent/pw"),
          QStringLiteral("--reader"), reader},
         "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished run = stream(c.args);
        EXPECT_EQ(run.exitCode, 2) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(
            run.result().value(QStringLiteral("message")).toString().contains(QLatin1String(c.why)))
            << run.out.toStdString();
        EXPECT_FALSE((run.out + run.err).contains(QLatin1String("hunter2")));
    }
}

// More readers than the address space has room for threads: refused with a message before any
// reader or the broker is reached, instead of an abort.
TEST_F(CliStream, ReadersThatCannotBeStartedAreRefused) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
    QStringList args{QStringLiteral("-c"),
                     QStringLiteral("ulimit -v 4000000 && exec \"$0\" --json stream \"$@\""),
                     QStringLiteral(ORVEL_CLI), QStringLiteral("--mqtt"),
                     QStringLiteral("mqtt://127.0.0.1:%1").arg(orvel::test::freeLoopbackPort())};
    for (int i = 0; i < 2000; ++i) {
        args << QStringLiteral("--reader") << QStringLiteral("r%1=tcp://127.0.0.1:1").arg(i);
    }
    const Finished run = runToEnd(QStringLiteral("bash"), args);
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    EXPECT_TRUE(run.result()
                    .value(QStringLiteral("message"))
                    .toString()
                    .contains(QLatin1String("cannot start reader")))
        << run.out.toStdString() << run.err.toStdString();
#endif
}

// A reader that takes the connection and never answers: every attempt given up on lets go of
// its connection, so the streamer holds at most one or two at any time however long it tries.
TEST_F(CliStream, SilentReaderHoldsNoConnections) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(server, 64), 0);
    socklen_t len = sizeof addr;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
    MqttBroker broker;
    std::string why;
    ASSERT_TRUE(broker.start(&why)) << why;

    StreamProcess process;
    ASSERT_TRUE(process.start(
        {QStringLiteral("--mqtt"), QString::fromStdString(broker.url()), QStringLiteral("--reader"),
         QStringLiteral("silent=tcp://127.0.0.1:%1").arg(ntohs(addr.sin_port))}));
    // Accept every attempt and watch which ones the streamer still holds.
    std::vector<int> open;
    size_t accepted = 0;
    size_t mostOpen = 0;
    const auto until = std::chrono::steady_clock::now() + 8s;
    while (std::chrono::steady_clock::now() < until) {
        std::vector<pollfd> fds{{server, POLLIN, 0}};
        for (const int fd : open) {
            fds.push_back({fd, POLLIN, 0});
        }
        ::poll(fds.data(), fds.size(), 100);
        for (size_t i = 1; i < fds.size(); ++i) {
            char buf[256];
            if ((fds[i].revents & (POLLIN | POLLHUP)) != 0 &&
                ::recv(fds[i].fd, buf, sizeof buf, 0) <= 0) {
                ::close(fds[i].fd);
                open.erase(std::find(open.begin(), open.end(), fds[i].fd));
            }
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const int fd = ::accept(server, nullptr, nullptr);
            if (fd >= 0) {
                open.push_back(fd);
                ++accepted;
            }
        }
        mostOpen = std::max(mostOpen, open.size());
    }
    EXPECT_EQ(process.stop(), 3);
    for (const int fd : open) {
        ::close(fd);
    }
    ::close(server);
    EXPECT_GE(accepted, 3u) << "the streamer tried again";
    EXPECT_LE(mostOpen, 2u) << accepted << " attempts";
}

// With a spool, a broker outage far longer than the memory buffer loses nothing: the streamer is
// stopped while the broker is away (what it read is kept on disk, none dropped), the broker and a
// new streamer start, the spool goes out oldest first and the numbering goes on, and the
// subscriber has every report of both runs exactly once after removing QoS 1 repeats.
TEST_F(CliStream, SpoolKeepsAnOutageAcrossARestart) {
    MqttBroker broker(true);
    std::string why;
    ASSERT_TRUE(broker.start(&why)) << why;
    MqttCounter counter(broker.port(), "orvel/#", "spool-counter");
    ASSERT_TRUE(counter.start(&why)) << why;
    auto emu = emulator(true, false, false);
    orvel::test::ScopedTempDir spool;
    const QStringList args{
        QStringLiteral("--mqtt"),   QString::fromStdString(broker.url()),
        QStringLiteral("--qos"),    QStringLiteral("1"),
        QStringLiteral("--buffer"), QStringLiteral("50"),
        QStringLiteral("--spool"),  QString::fromStdString(spool.str() + "/spool"),
        QStringLiteral("--mode"),   QStringLiteral("active"),
        QStringLiteral("--reader"), QStringLiteral("r1=tcp://127.0.0.1:%1").arg(emu->tcpPort())};

    StreamProcess first;
    ASSERT_TRUE(first.start(args));
    ASSERT_TRUE(counter.waitFor(kWait, [](const Readers& readers, const Statuses&) {
        return readers.count("r1") > 0 && readers.at("r1").seqs.size() >= 100;
    })) << "waited for 100 reports";
    broker.stop();
    ASSERT_TRUE(sentMore(*emu, 600)) << "waited for 600 reports in the outage";
    // Stopped with the broker away: nothing dropped, what was not delivered is in the spool.
    EXPECT_EQ(first.stop(), 0) << first.err().toStdString();
    const QJsonObject run1 = first.summary().at("r1");
    const auto reports1 = uint64_t(run1.value(QStringLiteral("reports")).toInteger());
    const auto spooled1 = uint64_t(run1.value(QStringLiteral("spooled")).toInteger());
    EXPECT_EQ(run1.value(QStringLiteral("dropped")).toInteger(), 0);
    EXPECT_GT(spooled1, 550u);
    EXPECT_EQ(uint64_t(run1.value(QStringLiteral("delivered")).toInteger()) + spooled1, reports1);

    ASSERT_TRUE(broker.start(&why)) << why;
    StreamProcess second;
    ASSERT_TRUE(second.start(args));
    EXPECT_TRUE(counter.waitFor(kWait, [&](const Readers& readers, const Statuses&) {
        const auto& seqs = readers.at("r1").seqs;
        return seqs.size() >= reports1 + 100;
    })) << "waited for the spool and 100 new reports";
    EXPECT_EQ(second.stop(), 0) << second.err().toStdString();
    const QJsonObject run2 = second.summary().at("r1");
    const auto reports2 = uint64_t(run2.value(QStringLiteral("reports")).toInteger());
    EXPECT_EQ(uint64_t(run2.value(QStringLiteral("restored")).toInteger()), spooled1);
    EXPECT_EQ(run2.value(QStringLiteral("dropped")).toInteger(), 0);
    EXPECT_EQ(run2.value(QStringLiteral("spooled")).toInteger(), 0);
    EXPECT_EQ(uint64_t(run2.value(QStringLiteral("delivered")).toInteger()), spooled1 + reports2);

    // Every report of both runs once (by its number), numbered on across the restart, and the
    // first time each arrived, in order.
    ASSERT_TRUE(counter.waitFor(kWait, [&](const Readers& readers, const Statuses&) {
        return readers.at("r1").seqs.size() >= reports1 + reports2;
    })) << missing(counter.readers().at("r1").seqs, reports1 + reports2);
    const MqttCounter::Reader r1 = counter.readers().at("r1");
    EXPECT_EQ(r1.seqs.size(), reports1 + reports2);
    EXPECT_EQ(*r1.seqs.begin(), 1u);
    EXPECT_EQ(*r1.seqs.rbegin(), reports1 + reports2);
    std::set<uint64_t> seen;
    uint64_t last = 0;
    size_t outOfOrder = 0;
    for (const uint64_t seq : r1.arrivals) {
        if (seen.insert(seq).second) {
            outOfOrder += seq < last ? 1 : 0;
            last = seq;
        }
    }
    EXPECT_EQ(outOfOrder, 0u);
}

// Overload at one report per message with no time to drain: what the broker had taken when the
// streamer stopped is counted as delivered, not as dropped, so the subscriber has exactly the
// delivered reports and delivered plus dropped is every report read.
TEST_F(CliStream, CountsStayExactWhenStoppedUnderOverload) {
    MqttBroker broker;
    std::string why;
    ASSERT_TRUE(broker.start(&why)) << why;
    MqttCounter counter(broker.port(), "orvel/#");
    ASSERT_TRUE(counter.start(&why)) << why;
    orvel::sim::EmulatorOptions options;
    options.tcpPort = 0;
    options.udpPort = -1;
    options.tags = 50;
    options.reportRate = 0;  // as fast as the link takes them
    orvel::sim::Emulator emu(options);
    ASSERT_TRUE(emu.start(&why)) << why;

    const Finished run = stream(
        {QStringLiteral("--mqtt"), QString::fromStdString(broker.url()), QStringLiteral("--qos"),
         QStringLiteral("1"), QStringLiteral("--batch"), QStringLiteral("1"),
         QStringLiteral("--drain-timeout"), QStringLiteral("0"), QStringLiteral("--mode"),
         QStringLiteral("active"), QStringLiteral("--duration"), QStringLiteral("3"),
         QStringLiteral("--reader"), QStringLiteral("r1=tcp://127.0.0.1:%1").arg(emu.tcpPort())});
    const QJsonObject r1 = run.reader(QStringLiteral("r1"));
    const auto reports = uint64_t(r1.value(QStringLiteral("reports")).toInteger());
    const auto delivered = uint64_t(r1.value(QStringLiteral("delivered")).toInteger());
    const auto dropped = uint64_t(r1.value(QStringLiteral("dropped")).toInteger());
    ASSERT_GT(reports, 0u) << run.err.toStdString();
    EXPECT_EQ(delivered + dropped, reports);
    EXPECT_EQ(run.exitCode, dropped > 0 ? 3 : 0) << run.err.toStdString();
    // Everything the broker took reaches the subscriber; nothing more.
    counter.waitFor(kWait, [&](const Readers& readers, const Statuses&) {
        return readers.count("r1") > 0 && readers.at("r1").seqs.size() >= delivered;
    });
    std::this_thread::sleep_for(500ms);  // anything beyond would show now
    EXPECT_EQ(counter.readers()["r1"].seqs.size(), delivered) << "dropped " << dropped;
}

// SIGHUP with a changed configuration file: a file that is wrong is refused and the streaming
// goes on as it was; a good one is taken by the same process, which then streams the reader added.
TEST_F(CliStream, HangUpTakesAChangedConfiguration) {
    MqttBroker broker;
    std::string why;
    ASSERT_TRUE(broker.start(&why)) << why;
    MqttCounter counter(broker.port(), "orvel/#");
    ASSERT_TRUE(counter.start(&why)) << why;
    auto first = emulator(true, false, false);
    auto second = emulator(true, false, false);
    orvel::test::ScopedTempDir dir;
    const std::string conf = dir.str() + "/stream.conf";
    const std::string head =
        "mqtt " + broker.url() +
        "\nqos 1\nmode active\nreader a tcp://127.0.0.1:" + std::to_string(first->tcpPort()) + "\n";
    std::ofstream(conf) << head;

    StreamProcess process;
    ASSERT_TRUE(process.start({QStringLiteral("--config"), QString::fromStdString(conf)}));
    const auto reportsOf = [&](const char* reader) {
        const Readers readers = counter.readers();
        const auto it = readers.find(reader);
        return it == readers.end() ? uint64_t(0) : uint64_t(it->second.seqs.size());
    };
    ASSERT_TRUE(counter.waitFor(kWait, [](const Readers& readers, const Statuses&) {
        return readers.count("a") > 0 && readers.at("a").seqs.size() >= 100;
    })) << "waited for 100 reports of a";
    const qint64 pid = process.pid();

    std::ofstream(conf) << head << "reader b\n";  // wrong: no address
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGHUP), 0);
    const uint64_t before = reportsOf("a");
    EXPECT_TRUE(counter.waitFor(kWait, [&](const Readers& readers, const Statuses&) {
        return readers.at("a").seqs.size() >= before + 300;
    })) << "a streams on";
    EXPECT_EQ(reportsOf("b"), 0u);

    std::ofstream(conf) << head << "reader b tcp://127.0.0.1:" << second->tcpPort() << "\n";
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGHUP), 0);
    EXPECT_TRUE(counter.waitFor(kWait, [&](const Readers& readers, const Statuses& statuses) {
        return readers.count("b") > 0 && readers.at("b").seqs.size() >= 100 &&
               statusIs(statuses, "orvel/b/status", QStringLiteral("online"));
    })) << "waited for b";
    EXPECT_TRUE(process.running());
    EXPECT_EQ(process.pid(), pid);

    EXPECT_EQ(process.stop(), 0) << process.err().toStdString();
    EXPECT_TRUE(process.err().contains(QLatin1String("SIGHUP: the configuration is not taken")))
        << process.err().toStdString();
    EXPECT_TRUE(process.err().contains(QLatin1String("SIGHUP: the configuration is taken")));
    const auto summary = process.summary();
    EXPECT_EQ(summary.count("a"), 1u);
    EXPECT_EQ(summary.count("b"), 1u);
    EXPECT_GT(summary.at("b").value(QStringLiteral("delivered")).toInteger(), 0);
}

// A spool left by a run whose broker never came, for a reader the next run no longer has: the
// next run sends it all the same, and counts it apart.
TEST_F(CliStream, SpoolOfAReaderNoLongerConfiguredIsSent) {
    auto emu = emulator(true, false, false);
    orvel::test::ScopedTempDir dir;
    const QString spool = QString::fromStdString(dir.str() + "/spool");
    const Finished first =
        stream({QStringLiteral("--mqtt"),
                QStringLiteral("mqtt://127.0.0.1:%1").arg(orvel::test::freeLoopbackPort()),
                QStringLiteral("--spool"), spool, QStringLiteral("--qos"), QStringLiteral("1"),
                QStringLiteral("--mode"), QStringLiteral("active"), QStringLiteral("--duration"),
                QStringLiteral("2"), QStringLiteral("--reader"),
                QStringLiteral("old=tcp://127.0.0.1:%1").arg(emu->tcpPort())});
    EXPECT_EQ(first.exitCode, 3) << first.err.toStdString();  // the broker was never there
    const QJsonObject old1 = first.reader(QStringLiteral("old"));
    const auto spooled = uint64_t(old1.value(QStringLiteral("spooled")).toInteger());
    EXPECT_GT(spooled, 100u);
    EXPECT_EQ(spooled, uint64_t(old1.value(QStringLiteral("reports")).toInteger()));
    EXPECT_EQ(old1.value(QStringLiteral("dropped")).toInteger(), 0);

    MqttBroker broker;
    std::string why;
    ASSERT_TRUE(broker.start(&why)) << why;
    MqttCounter counter(broker.port(), "orvel/#");
    ASSERT_TRUE(counter.start(&why)) << why;
    const Finished second = stream(
        {QStringLiteral("--mqtt"), QString::fromStdString(broker.url()), QStringLiteral("--spool"),
         spool, QStringLiteral("--qos"), QStringLiteral("1"), QStringLiteral("--mode"),
         QStringLiteral("active"), QStringLiteral("--duration"), QStringLiteral("2"),
         QStringLiteral("--reader"), QStringLiteral("new=tcp://127.0.0.1:%1").arg(emu->tcpPort())});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    const QJsonObject old2 = second.reader(QStringLiteral("old"));
    EXPECT_FALSE(old2.value(QStringLiteral("configured")).toBool(true));
    EXPECT_EQ(uint64_t(old2.value(QStringLiteral("restored")).toInteger()), spooled);
    EXPECT_EQ(uint64_t(old2.value(QStringLiteral("delivered")).toInteger()), spooled);
    EXPECT_EQ(old2.value(QStringLiteral("spooled")).toInteger(), 0);
    EXPECT_TRUE(counter.waitFor(kWait, [&](const Readers& readers, const Statuses&) {
        return readers.count("old") > 0 && readers.at("old").seqs.size() >= spooled;
    })) << "waited for the old reader's spool";
    const auto seqs = counter.readers().at("old").seqs;
    EXPECT_EQ(seqs.size(), spooled);
    EXPECT_EQ(*seqs.rbegin(), spooled);
}

}  // namespace
