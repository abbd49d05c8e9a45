// orvel-cli stream end to end: N emulators at full rate -> the streamer (a process) -> a real
// mosquitto broker -> a counting subscriber. Reports a second that reached the subscriber over
// the streamer's whole run (start to exit, the final drain included), and how many the emulators
// sent that never arrived (lost) or that the streamer counted as dropped. At QoS 0 and 1, one
// report per message or 100; and beside the anonymous broker, one that checks a password, and
// the same over TLS (a test CA made by openssl).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/MqttBroker.h"
#include "sim/Emulator.h"

namespace {

// Passed to the streamer as --duration and also the base of the wait for its exit, so a longer run
// stretches that limit too.
constexpr int kSeconds = 5;
// Travels as the fourth benchmark argument and is cast back in runStream. Password and PasswordTls
// share one broker configuration; they differ in the URL and the CA file the streamer gets.
enum Security { Anonymous, Password, PasswordTls };

// Builds the chain from its far end: broker, subscriber, emulators, then the streamer, so that
// each part has its peer ready when it starts. A failed step skips the benchmark with an error and
// returns; the locals' destructors then clean up.
void runStream(benchmark::State& state, bool serial) {
    const int readers = static_cast<int>(state.range(0));
    const int qos = static_cast<int>(state.range(1));
    const int batch = static_cast<int>(state.range(2));
    const auto security = static_cast<Security>(state.range(3));
    orvel::test::MqttBroker broker;
    std::string why;
    QStringList brokerArgs;
    if (security != Anonymous) {
        const std::string dir = broker.dir().str();
        // The && makes one exit status cover both steps: the password file is made only after the
        // certificates, and a failure of either is non-zero here.
        if (std::system(("bash '" ORVEL_SOURCE_DIR "/tests/support/make_test_pki.sh' '" + dir +
                         "' && mosquitto_passwd -b -c '" + dir +
                         "/passwd' bench bench-pw >/dev/null 2>&1")
                            .c_str()) != 0) {
            state.SkipWithError("test certificates or password file");
            return;
        }
        // The temporary stream closes at the end of this statement, so the password is on disk
        // before the streamer is told to read it.
        std::ofstream(dir + "/pw") << "bench-pw\n";
        const int plain = orvel::test::freeLoopbackPort();
        const int tls = orvel::test::freeLoopbackPort();
        broker.setConfig("allow_anonymous false\npassword_file " + dir + "/passwd\nlistener " +
                             std::to_string(plain) + " 127.0.0.1\nlistener " + std::to_string(tls) +
                             " 127.0.0.1\ncafile " + dir + "/ca.pem\ncertfile " + dir +
                             "/server.pem\nkeyfile " + dir + "/server.key\n",
                         plain);
        brokerArgs << QStringLiteral("--mqtt")
                   << (security == PasswordTls ? QStringLiteral("mqtts://localhost:%1").arg(tls)
                                               : QStringLiteral("mqtt://127.0.0.1:%1").arg(plain))
                   << QStringLiteral("--username") << QStringLiteral("bench")
                   << QStringLiteral("--password-file") << QString::fromStdString(dir + "/pw");
        if (security == PasswordTls) {
            brokerArgs << QStringLiteral("--cafile") << QString::fromStdString(dir + "/ca.pem");
        }
    }
    if (!broker.start(&why)) {
        state.SkipWithError(("broker: " + why).c_str());
        return;
    }
    // The anonymous URL is asked for only once the broker has started; the password cases chose
    // their ports themselves.
    if (security == Anonymous) {
        brokerArgs << QStringLiteral("--mqtt") << QString::fromStdString(broker.url());
    }
    // Subscribed before any report is published, or the first ones would count as lost. The +
    // stands for one topic level, so one subscription covers all readers, and "bench" must stay
    // equal to the --prefix below.
    orvel::test::MqttCounter counter(broker.port(), "bench/+/tags", {}, true);
    if (security != Anonymous) {
        counter.setCredentials("bench", "bench-pw");
    }
    if (!counter.start(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<std::unique_ptr<orvel::sim::Emulator>> emulators;
    // --json is what makes the standard output parseable after the run.
    QStringList args = QStringList{QStringLiteral("--json"), QStringLiteral("stream")} +
                       brokerArgs +
                       QStringList{QStringLiteral("--prefix"),   QStringLiteral("bench"),
                                   QStringLiteral("--qos"),      QString::number(qos),
                                   QStringLiteral("--batch"),    QString::number(batch),
                                   QStringLiteral("--mode"),     QStringLiteral("active"),
                                   QStringLiteral("--duration"), QString::number(kSeconds)};
    for (int i = 0; i < readers; ++i) {
        orvel::sim::EmulatorOptions options;
        options.tags = 50;
        options.reportRate = 0;  // as fast as the link takes them
        // One transport per emulator: -1 here goes with the pty, 0 with a port that is known only
        // after start(), which is why the --reader argument is built after it.
        options.tcpPort = serial ? -1 : 0;
        options.udpPort = -1;
        options.pty = serial;
        // Must agree with the @115200 in the serial URL below.
        options.baud = 115200;
        options.seed = static_cast<uint32_t>(i + 1);
        auto emu = std::make_unique<orvel::sim::Emulator>(options);
        if (!emu->start(&why)) {
            state.SkipWithError(("emulator: " + why).c_str());
            return;
        }
        args << QStringLiteral("--reader")
             << (serial ? QStringLiteral("r%1=serial://%2@115200")
                              .arg(i)
                              .arg(QString::fromStdString(emu->ptyPath()))
                        : QStringLiteral("r%1=tcp://127.0.0.1:%2").arg(i).arg(emu->tcpPort()));
        // Kept alive past the streamer's exit, since their sent counts are read then.
        emulators.push_back(std::move(emu));
    }
    // The three counts add up over iterations while seconds is overwritten, so the rate relies on
    // the Iterations(1) of the registrations.
    double sent = 0;
    double received = 0;
    double dropped = 0;
    double seconds = 0;
    for (auto _ : state) {
        QProcess stream;
        const auto began = std::chrono::steady_clock::now();
        stream.start(QStringLiteral(ORVEL_CLI), args);
        const bool finished = stream.waitForFinished((kSeconds + 60) * 1000);
        // Output that is not JSON gives an empty object: connected is then false and no drops are
        // added.
        const QJsonObject result =
            QJsonDocument::fromJson(stream.readAllStandardOutput().trimmed()).object();
        // Exit 3 with a broker that was there: reports dropped under overload, counted below.
        const bool connected = result.value(QStringLiteral("broker"))
                                   .toObject()
                                   .value(QStringLiteral("connections"))
                                   .toInt() > 0;
        if (!finished || !(stream.exitCode() == 0 || (stream.exitCode() == 3 && connected))) {
            // Killed and waited for, so that the QProcess is not destroyed with its child still
            // running.
            stream.kill();
            stream.waitForFinished(10000);
            state.SkipWithError("orvel-cli stream failed");
            return;
        }
        // Taken before the wait for late messages, which therefore does not lower the rate.
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        const QJsonArray totals = result.value(QStringLiteral("readers")).toArray();
        for (const auto& t : totals) {
            dropped += t.toObject().value(QStringLiteral("dropped")).toDouble();
        }
        for (const auto& emu : emulators) {
            sent += static_cast<double>(emu->reportsSent());
        }
        // The last messages the broker passes on after the streamer's exit: at most 10 s more.
        counter.waitFor(std::chrono::seconds(10), [&](const auto& readersSeen, const auto&) {
            double n = 0;
            for (const auto& [name, r] : readersSeen) {
                n += static_cast<double>(r.reports);
            }
            // Dropped reports will never arrive, so they count as settled: with 1000 sent and 40
            // dropped, the wait ends at 960 received.
            return n + dropped >= sent;
        });
        for (const auto& [name, r] : counter.readers()) {
            received += static_cast<double>(r.reports);
        }
    }
    state.counters["sent"] = sent;
    state.counters["received"] = received;
    state.counters["dropped"] = dropped;
    // Includes the dropped ones: 1000 sent and 960 received give 40 lost, even if the streamer
    // reported all 40 as dropped.
    state.counters["lost"] = sent - received;
    state.counters["reports_per_s"] = seconds > 0 ? received / seconds : 0;
}

void BM_StreamTcp(benchmark::State& state) {
    runStream(state, false);
}

void BM_StreamSerial115200(benchmark::State& state) {
    runStream(state, true);
}

}  // namespace

// readers, QoS, reports per message, broker
BENCHMARK(BM_StreamTcp)
    ->ArgsProduct({{1, 4, 16}, {0, 1}, {1, 100}, {Anonymous}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
// readers, QoS, reports per message, broker: anonymous, password, password and TLS
BENCHMARK(BM_StreamTcp)
    ->ArgsProduct({{1, 16}, {1}, {1, 100}, {Anonymous, Password, PasswordTls}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
// One case: 16 serial readers, QoS 1, one report per message. Wall time is used because the
// streamer and the broker work outside this process.
BENCHMARK(BM_StreamSerial115200)
    ->Args({16, 1, 1, Anonymous})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The application object must exist before the benchmarks run, as runStream uses QProcess.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
