// orvel-soak: loop reading at the emulator's full rate for many minutes, over TCP (through the
// fault-injecting proxy) and over a pseudo-terminal at once, with one fault a minute on each link.
// Two orvel-reader-sim processes are the readers; each link is read by the command-line tool's
// read loop over the real library. Once a minute both loops stop (power off, then what is still
// queued), the reports counted are compared with the emulator's own count (SIGUSR1), the RSS of
// all three processes is taken, and reading starts again. Not a test of CI: scripts/soak runs it.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/ReadLoop.h"
#include "cli/ReaderLink.h"
#include "connection/ReaderLibrary.h"
#include "core/FaultLink.h"
#include "protocol/Commands.h"

extern char** environ;

extern "C" {
// The sanitizer runtime's, when the driver runs with it (scripts/soak uses the ASan build).
void __sanitizer_purge_allocator() __attribute__((weak));
size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
}

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using orvel::cli::LinkAddress;
using orvel::cli::ReaderLink;
using orvel::cli::ReadLoop;
using orvel::cli::ReadStart;
using orvel::test::FaultLink;

constexpr int kTags = 200;
constexpr int kOpenTimeoutMs = 3000;
constexpr auto kMinute = 60s;
constexpr auto kFaultAt = 10s;             // into each minute
constexpr auto kCheckpointWait = 40s;      // for a loop to stop and drain
constexpr int kCheckpointDrainMs = 30000;  // within that wait
constexpr int kSerialBaud = 115200;
constexpr int kPowerOffAttempts = 3;           // at a checkpoint
constexpr uint64_t kSmallestReportBytes = 18;  // header, 8 bytes of payload, CRC

// The largest of a TCP socket's buffers as the kernel allows them to grow (the third value of
// tcp_rmem or tcp_wmem), in bytes.
uint64_t tcpBufferMax(const char* file) {
    std::ifstream in(std::string("/proc/sys/net/ipv4/") + file);
    uint64_t low = 0, normal = 0, high = 0;
    in >> low >> normal >> high;
    return high > 0 ? high : 8u << 20;
}

std::mutex g_printMutex;

template <typename... Args>
void say(const char* format, Args... args) {
    std::lock_guard lock(g_printMutex);
    std::printf(format, args...);
    std::fflush(stdout);
}

long rssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// One orvel-reader-sim process, its stdout read here (its stderr, sanitizer reports included,
// goes where ours goes).
class SimProcess {
public:
    ~SimProcess() { stop(); }

    bool start(const std::string& program, const std::vector<std::string>& options) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) {
            return false;
        }
        std::vector<std::string> words{program};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const int rc =
            posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_out = out[0];
        if (rc != 0) {
            m_pid = -1;
            return false;
        }
        return true;
    }

    // The next stdout line starting with prefix (the rest of it), waiting at most waitMs.
    std::optional<std::string> line(const std::string& prefix, int waitMs) {
        const auto until = Clock::now() + std::chrono::milliseconds(waitMs);
        while (true) {
            size_t end;
            while ((end = m_buffer.find('\n')) != std::string::npos) {
                std::string text = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                if (text.rfind(prefix, 0) == 0) {
                    return text.substr(prefix.size());
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) {
                return std::nullopt;
            }
            pollfd fd{m_out, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left)) <= 0) {
                continue;
            }
            char chunk[512];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0) {
                return std::nullopt;  // the emulator ended
            }
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    // The emulator's count of tag reports sent, asked for with SIGUSR1.
    std::optional<uint64_t> reportsSent() {
        if (m_pid < 0 || ::kill(m_pid, SIGUSR1) != 0) {
            return std::nullopt;
        }
        const auto text = line("reports sent ", 5000);
        if (!text) {
            return std::nullopt;
        }
        return std::strtoull(text->c_str(), nullptr, 10);
    }

    void pause() { ::kill(m_pid, SIGSTOP); }
    void resume() { ::kill(m_pid, SIGCONT); }
    pid_t pid() const { return m_pid; }

    // SIGTERM, then at most 10 s for it to end; its exit status (-1 when it had to be killed).
    int stop() {
        if (m_pid < 0) {
            return m_exit;
        }
        ::kill(m_pid, SIGCONT);
        ::kill(m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        if (m_exit == -2) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_exit = -1;
        }
        m_pid = -1;
        ::close(m_out);
        return m_exit;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_exit = -2;
    std::string m_buffer;
};

// The counts of one link at a checkpoint.
struct Counts {
    uint64_t counted = 0;  // reports the read loop took
    // The read loop's lost count in two parts: what the library's queue lost (result 2), and
    // what a close (a reconnection's) dropped untaken, by the library's own count.
    uint64_t lost = 0;
    uint64_t discarded = 0;
    uint64_t distinct = 0;
    int reconnections = 0;
    bool settled = false;  // stopped with the power-off answered: nothing left in flight
};

// One link read on its own thread by the command-line tool's read loop, with the reconnection of
// `orvel-cli read --reconnect`.
class SoakLink {
public:
    SoakLink(const char* name, ReaderLibrary& lib, LinkAddress address)
        : m_name(name), m_lib(lib), m_link(lib, std::move(address)), m_loop(m_link) {}
    ~SoakLink() { finish(); }

    bool connect() {
        if (m_link.open(kOpenTimeoutMs, 2) != ReaderLink::OpenResult::Connected ||
            !m_loop.start(m_start)) {
            say("%s: cannot start reading: %s\n", m_name, m_link.why().toUtf8().constData());
            return false;
        }
        m_thread = std::thread([this] { run(); });
        return true;
    }

    // Stops reading (power off, the queue drained) and takes the counts; reading stays stopped
    // until resume().
    Counts pause() {
        std::unique_lock lock(m_mutex);
        m_pauseRequested = true;
        const bool paused = m_cv.wait_for(lock, kCheckpointWait, [this] { return m_paused; });
        Counts c = m_counts;
        c.settled = paused && m_counts.settled;
        return c;
    }

    void resume() {
        std::unique_lock lock(m_mutex);
        m_pauseRequested = false;
        m_cv.notify_all();
        m_cv.wait_for(lock, kCheckpointWait, [this] { return !m_paused; });
    }

    void finish() {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
        m_link.close();
    }

private:
    bool stopAsked() {
        std::lock_guard lock(m_mutex);
        return m_pauseRequested || m_quit;
    }
    bool quitting() {
        std::lock_guard lock(m_mutex);
        return m_quit;
    }

    void reconnect() {
        say("%s: link lost: %s\n", m_name,
            m_link.failureText(QStringLiteral("reconnecting")).toUtf8().constData());
        const auto began = Clock::now();
        while (!quitting()) {
            if (m_link.open(kOpenTimeoutMs, 2) == ReaderLink::OpenResult::Connected &&
                m_loop.start(m_start)) {
                std::lock_guard lock(m_mutex);
                ++m_counts.reconnections;
                say("%s: reconnected after %.1f s\n", m_name,
                    std::chrono::duration<double>(Clock::now() - began).count());
                return;
            }
            for (int i = 0; i < 10 && !quitting(); ++i) {
                std::this_thread::sleep_for(100ms);
            }
        }
    }

    void run() {
        while (!quitting()) {
            const ReadLoop::End end = m_loop.run({}, [this] { return stopAsked(); });
            if (end == ReadLoop::End::LinkLost) {
                reconnect();
                continue;
            }
            // Stopped for a checkpoint or the end: the power-off's answer follows every report
            // sent before it, so once it is in and the queue drained nothing is in flight. At
            // full rate the answer waits behind the link's buffers, which a sanitizer build on a
            // busy machine may take longer than the library's second to read: then ask again.
            bool answered = false;
            for (int attempt = 1; attempt <= kPowerOffAttempts && !answered; ++attempt) {
                answered = m_lib.powerOff(m_link.handle()) != 0;
                if (!answered && attempt < kPowerOffAttempts) {
                    say("%s: power-off not answered in time, asking again\n", m_name);
                }
            }
            // Everything queued, however long a sanitizer build takes to take a full queue (the
            // command-line tool's own stop gives up after 2 s and counts the rest as lost).
            m_loop.stop({}, kCheckpointDrainMs);
            std::unique_lock lock(m_mutex);
            m_counts.counted = m_loop.reports();
            m_counts.discarded = m_link.reportsDropped();
            m_counts.lost = m_loop.lost() - m_counts.discarded;
            m_counts.distinct = m_loop.distinctTags();
            m_counts.settled = answered;
            if (m_quit) {
                return;
            }
            m_paused = true;
            m_cv.notify_all();
            m_cv.wait(lock, [this] { return !m_pauseRequested || m_quit; });
            m_paused = false;
            m_cv.notify_all();
            if (m_quit) {
                return;
            }
            lock.unlock();
            if (!m_loop.start(m_start)) {
                reconnect();
            }
        }
    }

    const char* m_name;
    ReaderLibrary& m_lib;
    ReaderLink m_link;
    ReadLoop m_loop;
    ReadStart m_start;  // passive loop reading of BIDs
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_pauseRequested = false;
    bool m_paused = false;
    bool m_quit = false;
    Counts m_counts;
};

// The faults, one a minute in turn. Each must leave the counts exact: what the link itself
// destroyed it counts (reports it did not pass on whole), and what a reconnection cost the
// library's queue the library counts as dropped.
struct Fault {
    const char* name;
    std::chrono::milliseconds length;
};

const Fault kTcpFaults[] = {
    {"none", 0ms},          {"drop 3s", 3000ms},
    {"corrupt 3s", 3000ms}, {"delay 200ms for 5s", 5000ms},
    {"stall 2s", 2000ms},   {"split 5s", 5000ms},
    {"close", 0ms},
};
const Fault kPtyFaults[] = {
    {"none", 0ms},
    {"SIGSTOP 3s", 3000ms},
    {"SIGSTOP 12s", 12000ms},
};

void injectTcp(FaultLink& proxy, size_t kind) {
    switch (kind) {
        case 1:
            proxy.setFault(FaultLink::Fault::Drop);
            break;
        case 2:
            proxy.setFault(FaultLink::Fault::Corrupt);
            break;
        case 3:
            proxy.setFault(FaultLink::Fault::Delay, 200);
            break;
        case 4:
            proxy.setFault(FaultLink::Fault::Stall);
            break;
        case 5:
            proxy.setFault(FaultLink::Fault::Split);
            break;
        case 6:
            proxy.closeLink();
            break;
        default:
            break;
    }
}

struct Tally {
    int faults = 0;
    uint64_t sent = 0, counted = 0, lost = 0, discarded = 0, linkLost = 0;
    int64_t unaccounted = 0;
    int reconnections = 0;
};

// Flat: over the samples after the warm-up, the trend (the median of the slopes between every
// two samples, so that one spike of the allocator does not make it) times their span is at most
// max(4 MiB, 5 % of their mean). A leak of any steady rate shows in every pair.
bool flat(const std::vector<long>& series, size_t warmup, double* growthKb, double* limitKb) {
    *growthKb = 0;
    *limitKb = 4096;
    if (series.size() < warmup + 2) {
        return true;
    }
    std::vector<double> slopes;
    double sum = 0;
    for (size_t i = warmup; i < series.size(); ++i) {
        sum += static_cast<double>(series[i]);
        for (size_t j = i + 1; j < series.size(); ++j) {
            slopes.push_back(static_cast<double>(series[j] - series[i]) /
                             static_cast<double>(j - i));
        }
    }
    std::sort(slopes.begin(), slopes.end());
    const size_t n = slopes.size();
    const double slope = n % 2 == 1 ? slopes[n / 2] : (slopes[n / 2 - 1] + slopes[n / 2]) / 2;
    const size_t samples = series.size() - warmup;
    *growthKb = slope * static_cast<double>(samples - 1);
    *limitKb = std::max(4096.0, 0.05 * sum / static_cast<double>(samples));
    return *growthKb <= *limitKb;
}

// A folder made by mkdtemp, removed with what is in it when the driver ends.
struct PrivateFolder {
    std::string path;
    bool make() {
        const char* base = std::getenv("TMPDIR");
        std::string name =
            std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/orvel-soak-XXXXXX";
        if (::mkdtemp(name.data()) == nullptr) {
            return false;
        }
        path = name;
        return true;
    }
    ~PrivateFolder() {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    int minutes = 60;
    std::string sim;
    std::string ptyLink;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--minutes") {
            minutes = std::max(1, std::atoi(argv[i + 1]));
        } else if (arg == "--sim") {
            sim = argv[i + 1];
        } else if (arg == "--pty-link") {
            ptyLink = argv[i + 1];
        }
    }
    if (sim.empty()) {
        std::fprintf(stderr, "usage: orvel-soak --sim PATH [--minutes N] [--pty-link PATH]\n");
        return 2;
    }
    // Without --pty-link the link goes into a private folder of its own (mkdtemp, 0700), never
    // a fixed name in /tmp that another user could have put something at.
    PrivateFolder folder;
    if (ptyLink.empty()) {
        if (!folder.make()) {
            std::fprintf(stderr, "orvel-soak: cannot make a temporary folder\n");
            return 1;
        }
        ptyLink = folder.path + "/pty";
    }

    SimProcess tcpSim, ptySim;
    const std::vector<std::string> common{"--udp-port", "-1",     "--report-rate",
                                          "0",          "--tags", std::to_string(kTags)};
    std::vector<std::string> tcpOptions{"--tcp-port", "0", "--seed", "1"};
    std::vector<std::string> ptyOptions{
        "--tcp-port", "-1", "--seed", "2", "--pty", ptyLink, "--baud", std::to_string(kSerialBaud)};
    tcpOptions.insert(tcpOptions.end(), common.begin(), common.end());
    ptyOptions.insert(ptyOptions.end(), common.begin(), common.end());
    if (!tcpSim.start(sim, tcpOptions) || !ptySim.start(sim, ptyOptions)) {
        std::fprintf(stderr, "orvel-soak: cannot start %s\n", sim.c_str());
        return 1;
    }
    const auto tcpLine = tcpSim.line("tcp 127.0.0.1:", 20000);
    const auto ptyLine = ptySim.line("pty ", 20000);
    if (!tcpLine || !ptyLine) {
        std::fprintf(stderr, "orvel-soak: the emulators did not say where they listen\n");
        return 1;
    }
    FaultLink proxy(std::atoi(tcpLine->c_str()));
    if (!proxy.listening()) {
        std::fprintf(stderr, "orvel-soak: the proxy cannot listen\n");
        return 1;
    }
    const auto tcpAddress = orvel::cli::parseNetAddress(
        orvel::PortTcp, QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
    const auto ptyAddress = orvel::cli::parseSerialAddress(
        QStringLiteral("%1@%2").arg(QString::fromStdString(*ptyLine)).arg(kSerialBaud));
    say("soak: %d minutes; tcp emulator pid %d (port %s) through proxy port %d; pty emulator "
        "pid %d (%s at %d baud); %d tags, full rate\n",
        minutes, tcpSim.pid(), tcpLine->c_str(), proxy.port(), ptySim.pid(), ptyLine->c_str(),
        kSerialBaud, kTags);

    RfidApiLibrary lib;
    auto tcp = std::make_unique<SoakLink>("tcp", lib, *tcpAddress);
    auto pty = std::make_unique<SoakLink>("pty", lib, *ptyAddress);
    if (!tcp->connect() || !pty->connect()) {
        return 1;
    }

    struct Rss {
        std::vector<long> driver, tcpSim, ptySim;
        std::vector<long> driverHeap;  // kB the driver's allocator has handed out and not back
        void take(pid_t a, pid_t b) {
            // Freed blocks the allocator still keeps (the sanitizer's quarantine, malloc's free
            // lists) are given back first, so that the driver's RSS is what it holds.
            if (&__sanitizer_purge_allocator != nullptr) {
                __sanitizer_purge_allocator();
            } else {
                ::malloc_trim(0);
            }
            if (&__sanitizer_get_current_allocated_bytes != nullptr) {
                driverHeap.push_back(
                    static_cast<long>(__sanitizer_get_current_allocated_bytes() >> 10));
            }
            driver.push_back(rssKb(getpid()));
            tcpSim.push_back(rssKb(a));
            ptySim.push_back(rssKb(b));
        }
    } rss;
    rss.take(tcpSim.pid(), ptySim.pid());
    say("rss start: driver %ld kB, tcp emulator %ld kB, pty emulator %ld kB\n", rss.driver[0],
        rss.tcpSim[0], rss.ptySim[0]);

    std::map<std::string, Tally> tcpTally, ptyTally;
    Counts tcpLast, ptyLast;
    uint64_t tcpSentLast = 0, ptySentLast = 0;
    int failures = 0;
    const auto began = Clock::now();
    // Reports a closed session can take with it, at most: over TCP the library's receive buffer
    // and the link's send buffer at their largest; over the pty a second of the line and the
    // terminal's own buffers.
    const uint64_t tcpInFlight =
        (tcpBufferMax("tcp_rmem") + tcpBufferMax("tcp_wmem")) / kSmallestReportBytes;
    const uint64_t ptyInFlight = (kSerialBaud / 10 + (64u << 10)) / kSmallestReportBytes;
    say("at most in flight when a session closes: tcp %llu reports, pty %llu reports\n",
        static_cast<unsigned long long>(tcpInFlight), static_cast<unsigned long long>(ptyInFlight));
    uint64_t tcpLinkLostLast = 0;
    uint64_t ptyLinkLostLast = 0;  // the pty has no link of its own between: stays 0
    const auto account = [&](const char* name, const Fault& fault, const Counts& now, Counts& last,
                             uint64_t sent, uint64_t& sentLast, uint64_t linkLost,
                             uint64_t& linkLostLast, uint64_t inFlight,
                             std::map<std::string, Tally>& tally, int minute) {
        const uint64_t dSent = sent - sentLast;
        // What the faulty link itself destroyed (reports it did not pass on whole).
        const uint64_t dLinkLost = linkLost - linkLostLast;
        const uint64_t dCounted = now.counted - last.counted;
        const uint64_t dLost = now.lost - last.lost;
        const uint64_t dDiscarded = now.discarded - last.discarded;
        const int dReconnect = now.reconnections - last.reconnections;
        const int64_t unaccounted = static_cast<int64_t>(dSent) -
                                    static_cast<int64_t>(dCounted + dLost + dDiscarded + dLinkLost);
        // A reconnection closes a socket that may still hold reports the link passed on and the
        // library never read: neither side can count those, so only then may some be missing,
        // and no more than the link's buffers can hold.
        const auto mayMiss = static_cast<int64_t>(static_cast<uint64_t>(dReconnect) * inFlight);
        const bool ok = now.settled && unaccounted >= 0 && unaccounted <= mayMiss &&
                        now.distinct <= static_cast<uint64_t>(kTags);
        say("minute %d %s fault \"%s\": sent %llu counted %llu lost %llu discarded %llu "
            "lost on the link %llu unaccounted %lld reconnections %d%s%s\n",
            minute, name, fault.name, static_cast<unsigned long long>(dSent),
            static_cast<unsigned long long>(dCounted), static_cast<unsigned long long>(dLost),
            static_cast<unsigned long long>(dDiscarded), static_cast<unsigned long long>(dLinkLost),
            static_cast<long long>(unaccounted), dReconnect, now.settled ? "" : " NOT SETTLED",
            ok ? "" : "  <-- FAIL");
        failures += ok ? 0 : 1;
        Tally& t = tally[fault.name];
        ++t.faults;
        t.sent += dSent;
        t.counted += dCounted;
        t.lost += dLost;
        t.discarded += dDiscarded;
        t.linkLost += dLinkLost;
        t.unaccounted += unaccounted;
        t.reconnections += dReconnect;
        last = now;
        sentLast = sent;
        linkLostLast = linkLost;
    };

    for (int minute = 0; minute < minutes; ++minute) {
        const auto segment = began + minute * kMinute;
        const Fault& tcpFault = kTcpFaults[minute % std::size(kTcpFaults)];
        const Fault& ptyFault = kPtyFaults[minute % std::size(kPtyFaults)];
        std::this_thread::sleep_until(segment + kFaultAt);
        injectTcp(proxy, static_cast<size_t>(minute) % std::size(kTcpFaults));
        if (ptyFault.length > 0ms) {
            ptySim.pause();
        }
        const auto tcpEnd = segment + kFaultAt + tcpFault.length;
        const auto ptyEnd = segment + kFaultAt + ptyFault.length;
        std::this_thread::sleep_until(std::min(tcpEnd, ptyEnd));
        if (tcpEnd <= ptyEnd) {
            proxy.setFault(FaultLink::Fault::None);
        } else {
            ptySim.resume();
        }
        std::this_thread::sleep_until(std::max(tcpEnd, ptyEnd));
        proxy.setFault(FaultLink::Fault::None);
        ptySim.resume();

        std::this_thread::sleep_until(segment + kMinute);
        const Counts tcpNow = tcp->pause();
        const Counts ptyNow = pty->pause();
        const auto tcpSent = tcpSim.reportsSent();
        const auto ptySent = ptySim.reportsSent();
        if (!tcpSent || !ptySent) {
            say("minute %d: an emulator did not give its count  <-- FAIL\n", minute + 1);
            ++failures;
            break;
        }
        account("tcp", tcpFault, tcpNow, tcpLast, *tcpSent, tcpSentLast, proxy.reportsLost(),
                tcpLinkLostLast, tcpInFlight, tcpTally, minute + 1);
        account("pty", ptyFault, ptyNow, ptyLast, *ptySent, ptySentLast, 0, ptyLinkLostLast,
                ptyInFlight, ptyTally, minute + 1);
        rss.take(tcpSim.pid(), ptySim.pid());
        tcp->resume();
        pty->resume();
        say("rss minute %d: driver %ld kB (heap in use %ld kB), tcp emulator %ld kB, pty emulator "
            "%ld kB\n",
            minute + 1, rss.driver.back(), rss.driverHeap.empty() ? -1L : rss.driverHeap.back(),
            rss.tcpSim.back(), rss.ptySim.back());
    }

    tcp->finish();
    pty->finish();
    rss.take(tcpSim.pid(), ptySim.pid());
    say("rss end: driver %ld kB, tcp emulator %ld kB, pty emulator %ld kB\n", rss.driver.back(),
        rss.tcpSim.back(), rss.ptySim.back());
    // The last checkpoint's counts: the final stop drained everything after it.
    const Counts tcpFinal = tcpLast, ptyFinal = ptyLast;

    say("\nsummary per fault (sent / counted / lost / discarded / lost on the link / unaccounted, "
        "reconnections)\n");
    for (const auto* side : {&tcpTally, &ptyTally}) {
        const char* name = side == &tcpTally ? "tcp" : "pty";
        for (const auto& [fault, t] : *side) {
            say("  %s %-20s x%-3d sent %llu counted %llu lost %llu discarded %llu lost on the link "
                "%llu unaccounted %lld reconnections %d\n",
                name, fault.c_str(), t.faults, static_cast<unsigned long long>(t.sent),
                static_cast<unsigned long long>(t.counted), static_cast<unsigned long long>(t.lost),
                static_cast<unsigned long long>(t.discarded),
                static_cast<unsigned long long>(t.linkLost), static_cast<long long>(t.unaccounted),
                t.reconnections);
        }
    }
    say("  tcp totals: sent %llu counted %llu distinct tags %llu; pty totals: sent %llu counted "
        "%llu distinct tags %llu\n",
        static_cast<unsigned long long>(tcpSentLast),
        static_cast<unsigned long long>(tcpFinal.counted),
        static_cast<unsigned long long>(tcpFinal.distinct),
        static_cast<unsigned long long>(ptySentLast),
        static_cast<unsigned long long>(ptyFinal.counted),
        static_cast<unsigned long long>(ptyFinal.distinct));

    // Warm-up: the first sixth of the run, at least the first ten minutes (the sanitizer
    // build's RSS takes about that long to settle). A run with fewer than ten samples after it
    // is too short to tell growth from settling: its memory is shown, not judged.
    const size_t warmup = std::max<size_t>(10, static_cast<size_t>(minutes) / 6);
    const bool judged = rss.driver.size() >= warmup + 10;
    for (const auto& [name, series] :
         {std::pair{"driver RSS", &rss.driver}, std::pair{"driver heap in use", &rss.driverHeap},
          std::pair{"tcp emulator RSS", &rss.tcpSim}, std::pair{"pty emulator RSS", &rss.ptySim}}) {
        if (series->empty()) {
            continue;
        }
        double growth = 0, limit = 0;
        const bool isFlat = flat(*series, warmup, &growth, &limit);
        std::string values;
        for (long v : *series) {
            values += " " + std::to_string(v);
        }
        if (!judged) {
            say("%s kB:%s\n  not judged: too short a run for its %zu warm-up samples\n", name,
                values.c_str(), warmup);
            continue;
        }
        say("%s kB:%s\n  after %zu warm-up samples: trend %+.0f kB over the rest, limit %.0f "
            "kB: %s\n",
            name, values.c_str(), warmup, growth, limit, isFlat ? "flat" : "GROWING  <-- FAIL");
        failures += isFlat ? 0 : 1;
    }

    const int tcpExit = tcpSim.stop();
    const int ptyExit = ptySim.stop();
    say("emulators ended with %d and %d\n", tcpExit, ptyExit);
    failures += (tcpExit == 0 ? 0 : 1) + (ptyExit == 0 ? 0 : 1);
    for (int i = 0; i < 100 && ReaderLink::helpersRunning() > 0; ++i) {
        std::this_thread::sleep_for(100ms);
    }
    say("soak %s: %d failed checks\n", failures == 0 ? "passed" : "FAILED", failures);
    return failures == 0 ? 0 : 1;
}
