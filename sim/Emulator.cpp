/*
 * Serves an emulated reader over TCP, UDP and a pseudo-terminal from one polling thread. Received
 * bytes pass through a link's decoder to the reader state, and encoded replies and tag reports
 * queue in the link until flush writes them. The mutex guards the reader state and the silence
 * settings; links and pacing counters belong to the serving thread, which others reach through an
 * atomic flag and a wake pipe. start() opens everything before launching the thread, and stop()
 * joins it before closing. With no thread running, receiveUnserved does the same work on the
 * caller's thread.
 */
#include "sim/Emulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "sim/ReaderState.h"
#include "sim/WifiModule.h"

namespace orvel::sim {

namespace {

constexpr size_t kReadChunk = 16384;
constexpr size_t kTcpBacklogBytes = 64 * 1024;  // produce reports while less than this waits
// Counted in datagrams, unlike the TCP limit, because pending() uses a different unit for UDP.
constexpr size_t kUdpBacklogFrames = 256;
constexpr size_t kReportBatch = 1024;  // reports per pass at the unlimited rate
constexpr size_t kMaxUdpPeers = 64;

enum class LinkKind { Tcp, Udp, Pty };

// One TCP client, one UDP peer or the pseudo-terminal, with its own decoder so that partial frames
// from different senders never mix. The descriptor is its own only for TCP: UDP links share the
// server socket, and the pty link borrows the master.
struct Link {
    int id = 0;
    LinkKind kind = LinkKind::Tcp;
    int fd = -1;
    protocol::Decoder decoder;
    std::vector<uint8_t> out;  // stream links
    // Bytes of out before this offset are already written. Moving the offset avoids shifting the
    // buffer after each partial write.
    size_t outPos = 0;
    std::deque<std::vector<uint8_t>> datagrams;  // UDP
    sockaddr_in peer{};
    // Asks for a close once the queue is empty, so that a last reply still reaches the client.
    bool closeWhenFlushed = false;
    uint64_t lastUse = 0;

    // Datagrams for UDP, unsent bytes for the others. Compare it only with a limit in the same
    // unit.
    size_t pending() const {
        return kind == LinkKind::Udp ? datagrams.size() : out.size() - outPos;
    }

    // Network links take more reports while less than their backlog waits; the pty is paced.
    bool networkRoom() const {
        switch (kind) {
            case LinkKind::Tcp:
                return pending() < kTcpBacklogBytes;
            case LinkKind::Udp:
                return pending() < kUdpBacklogFrames;
            default:
                return false;
        }
    }

    // Splits encoded frames into one datagram each; ends holds the end offset of every frame.
    void queueDatagrams(const std::vector<uint8_t>& bytes, const std::vector<size_t>& ends) {
        // With ends of 10 and 25, bytes 0 to 9 become the first datagram and bytes 10 to 24 the
        // second.
        size_t begin = 0;
        for (size_t end : ends) {
            datagrams.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(end));
            begin = end;
        }
    }
};

// Callers may pass a null error when they don't want the reason.
void setError(std::string* error, const std::string& text) {
    if (error) {
        *error = text;
    }
}

// Returns a non-blocking descriptor that the caller must close, or -1 with the reason in error.
// Non-blocking matters because the serving thread reads and accepts until nothing is left, and a
// blocking call would stall all links.
int bindSocket(int type, const std::string& host, int port, int* boundPort, std::string* error) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        setError(error, "not an IPv4 address: " + host);
        return -1;
    }
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        setError(error, std::string("socket: ") + std::strerror(errno));
        return -1;
    }
    if (type == SOCK_STREAM) {
        // Only for TCP's TIME_WAIT: on UDP it would let a second reader share the port.
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        (type == SOCK_STREAM && ::listen(fd, 16) != 0)) {
        setError(error, (type == SOCK_STREAM ? "TCP " : "UDP ") + host + ":" +
                            std::to_string(port) + ": " + std::strerror(errno));
        ::close(fd);
        return -1;
    }
    // Port 0 lets the system choose, so the real number has to be read back from the bound socket.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *boundPort = ntohs(addr.sin_port);
    return fd;
}

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

struct Emulator::Impl {
    // The state and the WiFi module are built from the options member, which therefore has to stay
    // declared before them: members are initialised in declaration order.
    explicit Impl(EmulatorOptions o)
        : options(std::move(o)),
          state(options),
          wifi(std::make_shared<WifiModule>(options.seed, options.wifiNetworks)) {
        // The handler holds its own shared pointer, so the module lives at least as long as the
        // handler does.
        state.setPassThroughHandler(
            [module = wifi](std::span<const uint8_t> bytes) { return module->feed(bytes); });
        if (!options.ptyLink.empty()) {
            options.pty = true;
        }
        // Ten bits go out for each byte, so 19200 baud gives 1920 bytes a second. The lower limit
        // of 1 baud keeps the rate above zero, as timeoutMs divides by it.
        ptyBytesPerSecond = std::max(1, options.baud) / 10.0;
    }

    EmulatorOptions options;
    mutable std::mutex mutex;  // guards state and the fault settings
    ReaderState state;
    std::shared_ptr<WifiModule> wifi;
    bool silentForever = false;
    SteadyClock::time_point silentUntil{};

    int tcpFd = -1;
    int udpFd = -1;
    int ptyMaster = -1;
    int ptySlave = -1;  // kept open so the master never sees a hang-up
    int wakeRead = -1;
    int wakeWrite = -1;
    int tcpPort = -1;
    int udpPort = -1;
    std::string ptyPath;
    bool linkCreated = false;

    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};
    // Links belong to the serving thread, so dropConnections only sets this flag and the next pass
    // does the closing.
    std::atomic<bool> dropRequested{false};
    std::atomic<uint64_t> droppedBytes{0};

    // Serving-thread data.
    std::map<int, Link> links;
    // Not reset by shutdown, so a number is not given out twice and an id kept after its link
    // closed finds nothing instead of a newer link.
    int nextLinkId = 1;
    int ptyLinkId = -1;
    uint64_t useCounter = 0;
    double ptyBytesPerSecond = 1920;
    // Bytes the pseudo-terminal may send now, earned with time and spent by flush.
    double ptyCredit = 0;
    // A new line speed that waits until the pty queue is empty; 0 when none waits.
    int pendingPtyBaud = 0;
    SteadyClock::time_point lastPace{};
    // Reports that may be made now at the limited rate. The fraction is kept between passes, so
    // slow rates add up correctly.
    double reportTokens = 0;
    SteadyClock::time_point lastTokens{};
    ReadMode lastMode = ReadMode::Idle;
    int lastSink = -1;
    bool wasSilent = false;
    size_t lastProduced = 0;              // reports made on the last pass
    std::map<uint16_t, int> unservedTcp;  // receiveUnserved's connections: link id by number

    // Makes poll return early. If the pipe is full the write fails without harm, since unread
    // bytes already wake the thread.
    void wake() {
        if (wakeWrite >= 0) {
            const uint8_t b = 1;
            [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &b, 1);
        }
    }

    // The caller must hold the mutex, because other threads change both settings.
    bool silent(SteadyClock::time_point now) const { return silentForever || now < silentUntil; }

    bool openPty(std::string* error);
    void run();
    void closeLink(int id);
    void receive(Link& link, std::span<const uint8_t> bytes, bool silentNow);
    void answer(Link& link, const protocol::Frame& request);
    void produceReports(SteadyClock::time_point now);
    void flush(Link& link, SteadyClock::time_point now);
    void acceptClients();
    void receiveDatagrams(bool silentNow);
    void receiveDatagram(const sockaddr_in& peer, std::span<const uint8_t> bytes, bool silentNow);
    void noteSilence(bool silentNow);
    void closeTcpLinks();
    int addLink(LinkKind kind, int fd);
    void takeOutput(Link& link, std::vector<uint8_t>& sent);
    int udpLinkFor(const sockaddr_in& peer);
    int timeoutMs(SteadyClock::time_point now, bool silentNow);
    void shutdown();
};

// A failure part way through leaves descriptors open in the members; start() then calls shutdown,
// which closes them.
bool Emulator::Impl::openPty(std::string* error) {
    ptyMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ptyMaster < 0 || ::grantpt(ptyMaster) != 0 || ::unlockpt(ptyMaster) != 0) {
        setError(error, std::string("pseudo-terminal: ") + std::strerror(errno));
        return false;
    }
    char name[256] = {};
    if (::ptsname_r(ptyMaster, name, sizeof name) != 0) {
        setError(error, std::string("pseudo-terminal name: ") + std::strerror(errno));
        return false;
    }
    ptyPath = name;
    ptySlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ptySlave < 0) {
        setError(error, ptyPath + ": " + std::strerror(errno));
        return false;
    }
    // Raw until the host configures it: no echo of our own frames, no line editing.
    termios tio{};
    if (::tcgetattr(ptySlave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(ptySlave, TCSANOW, &tio);
    }
    ::fcntl(ptyMaster, F_SETFL, ::fcntl(ptyMaster, F_GETFL) | O_NONBLOCK);
    if (!options.ptyLink.empty()) {
        struct stat st {};
        // lstat looks at the link itself, so a leftover link whose target is gone is still found
        // and replaced. Anything other than a symbolic link is left alone and refused.
        if (::lstat(options.ptyLink.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                setError(error, options.ptyLink + " exists and is not a symbolic link");
                return false;
            }
            ::unlink(options.ptyLink.c_str());
        }
        if (::symlink(ptyPath.c_str(), options.ptyLink.c_str()) != 0) {
            setError(error, options.ptyLink + ": " + std::strerror(errno));
            return false;
        }
        // Set only once the link is ours, so that shutdown doesn't remove a path this emulator
        // failed to create.
        linkCreated = true;
    }
    ptyLinkId = addLink(LinkKind::Pty, ptyMaster);
    return true;
}

int Emulator::Impl::addLink(LinkKind kind, int fd) {
    Link link;
    link.id = nextLinkId++;
    link.kind = kind;
    link.fd = fd;
    const int id = link.id;
    links.emplace(id, std::move(link));
    return id;
}

// Erases the link and tells the reader state that it is gone. It takes the mutex, so it must not
// be called with the mutex held, nor from inside a loop over links, whose iterator it could
// invalidate. An unknown id does nothing.
void Emulator::Impl::closeLink(int id) {
    auto it = links.find(id);
    if (it == links.end()) {
        return;
    }
    // Closing a UDP link's descriptor would cut off the other peers, which share it. That socket
    // and the pty master are closed in shutdown.
    if (it->second.kind == LinkKind::Tcp) {
        ::close(it->second.fd);
    }
    links.erase(it);
    std::lock_guard lock(mutex);
    state.linkClosed(id);
}

// Runs one request through the reader state and queues the replies on the link they belong to.
// Replies are encoded under the lock into a local buffer; queueing follows after it, since links
// need no lock.
void Emulator::Impl::answer(Link& link, const protocol::Frame& request) {
    LinkActions actions;
    std::vector<uint8_t> bytes;
    std::vector<size_t> ends;
    {
        std::lock_guard lock(mutex);
        const auto frames = state.handle(request, link.id, link.kind == LinkKind::Pty, actions);
        if (actions.flushSerial && link.kind == LinkKind::Pty) {
            // A new session on the serial line: whatever the last host left unread is stale.
            link.out.clear();
            link.outPos = 0;
            ::tcflush(ptySlave, TCIFLUSH);
        }
        for (const auto& f : frames) {
            state.encode(f, bytes);
            // The end offset of each frame lets a UDP link send one frame per datagram. Stream
            // links ignore it.
            ends.push_back(bytes.size());
        }
    }
    if (link.kind == LinkKind::Udp) {
        link.queueDatagrams(bytes, ends);
    } else {
        link.out.insert(link.out.end(), bytes.begin(), bytes.end());
    }
    if (actions.newSerialBaud > 0) {
        if (link.kind == LinkKind::Pty) {
            pendingPtyBaud = actions.newSerialBaud;  // after the reply has gone out
        } else {
            // The request came over the network, so its reply doesn't travel on the serial line
            // and the new speed can apply at once.
            ptyBytesPerSecond = actions.newSerialBaud / 10.0;
        }
    }
    // Only marks the TCP links. Closing here would lose the reply just queued, and would destroy a
    // link that receive() is still using.
    if (actions.dropNetworkLinks) {
        for (auto& [id, l] : links) {
            if (l.kind == LinkKind::Tcp) {
                l.closeWhenFlushed = true;
            }
        }
    }
}

// A silent reader still decodes and discards requests. If they stayed in the decoder, they would
// be answered late once the silence ends.
void Emulator::Impl::receive(Link& link, std::span<const uint8_t> bytes, bool silentNow) {
    const uint64_t before = link.decoder.droppedBytes();
    link.decoder.feed(bytes);
    protocol::Frame frame;
    while (link.decoder.next(frame)) {
        if (!silentNow) {
            answer(link, frame);
        }
    }
    // The decoder's counter runs on over its life, so only the growth during this call is added.
    droppedBytes += link.decoder.droppedBytes() - before;
}

// Takes at most 16 clients a pass, so a burst can't starve the other links. The rest stay in the
// listen queue, and poll reports them again.
void Emulator::Impl::acceptClients() {
    for (int i = 0; i < 16; ++i) {
        const int fd = ::accept4(tcpFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        // Turns off Nagle's algorithm, which could hold back a small reply while earlier data is
        // unacknowledged.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        addLink(LinkKind::Tcp, fd);
    }
}

// Finds the link by address and port, or makes one. UDP has no disconnect, so old peers go only by
// eviction: when 64 exist, the least recently heard one is closed before the new one is added.
int Emulator::Impl::udpLinkFor(const sockaddr_in& peer) {
    for (auto& [id, l] : links) {
        if (l.kind == LinkKind::Udp && l.peer.sin_addr.s_addr == peer.sin_addr.s_addr &&
            l.peer.sin_port == peer.sin_port) {
            // A growing counter gives the order of use without reading a clock; the smallest value
            // marks the peer to evict.
            l.lastUse = ++useCounter;
            return id;
        }
    }
    size_t count = 0;
    int oldest = -1;
    uint64_t oldestUse = UINT64_MAX;
    for (auto& [id, l] : links) {
        if (l.kind == LinkKind::Udp) {
            ++count;
            if (l.lastUse < oldestUse) {
                oldestUse = l.lastUse;
                oldest = id;
            }
        }
    }
    if (count >= kMaxUdpPeers && oldest >= 0) {
        closeLink(oldest);
    }
    // addLink fills in the shared socket only. The peer address must be set before anything is
    // flushed, as sendto takes its destination from it.
    const int id = addLink(LinkKind::Udp, udpFd);
    links[id].peer = peer;
    links[id].lastUse = ++useCounter;
    return id;
}

void Emulator::Impl::receiveDatagrams(bool silentNow) {
    uint8_t buffer[protocol::kMaxFrameSize + 64];
    // Limits one pass to 64 datagrams so that reports and other links get their turn. An empty
    // socket ends the loop earlier, through the negative result.
    for (int i = 0; i < 64; ++i) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const ssize_t n =
            ::recvfrom(udpFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&peer), &len);
        if (n < 0) {
            return;
        }
        receiveDatagram(peer, std::span<const uint8_t>(buffer, static_cast<size_t>(n)), silentNow);
    }
}

// Handles one datagram as a unit. Leftover bytes are counted as dropped and the decoder is reset,
// so half a frame can't join with the peer's next datagram.
void Emulator::Impl::receiveDatagram(const sockaddr_in& peer, std::span<const uint8_t> bytes,
                                     bool silentNow) {
    Link& link = links[udpLinkFor(peer)];
    receive(link, bytes, silentNow);
    // One frame per datagram: what is left over belongs to no frame.
    droppedBytes += link.decoder.buffered();
    link.decoder.reset();
}

// Acts only on the change into silence: everything still queued is discarded once. Later passes
// just remember the state, so the next silence is noticed as a new one.
void Emulator::Impl::noteSilence(bool silentNow) {
    if (silentNow && !wasSilent) {
        for (auto& [id, l] : links) {  // a dead reader sends nothing more
            l.out.clear();
            l.outPos = 0;
            l.datagrams.clear();
        }
    }
    wasSilent = silentNow;
}

void Emulator::Impl::closeTcpLinks() {
    // Ids are collected first because closeLink erases from the map being walked.
    std::vector<int> tcp;
    for (auto& [id, l] : links) {
        if (l.kind == LinkKind::Tcp) {
            tcp.push_back(id);
        }
    }
    for (int id : tcp) {
        closeLink(id);
    }
}

// What flush leaves behind once everything went out.
void Emulator::Impl::takeOutput(Link& link, std::vector<uint8_t>& sent) {
    // Used without sockets: moves all queued output to the caller at once, ignoring pacing. A
    // waiting baud change then applies, just as it does when flush empties the queue.
    for (const auto& d : link.datagrams) {
        sent.insert(sent.end(), d.begin(), d.end());
    }
    link.datagrams.clear();
    sent.insert(sent.end(), link.out.begin() + static_cast<std::ptrdiff_t>(link.outPos),
                link.out.end());
    link.out.clear();
    link.outPos = 0;
    if (link.kind == LinkKind::Pty && pendingPtyBaud > 0) {
        ptyBytesPerSecond = pendingPtyBaud / 10.0;
        pendingPtyBaud = 0;
    }
}

// Makes tag reports for the link that started the read, up to the smallest of three limits: the
// batch size, the report rate and the room in that link's queue. When the queue has no room
// nothing is made, so a slow host delays reports instead of growing memory. Must be called without
// the mutex held, as it takes it.
void Emulator::Impl::produceReports(SteadyClock::time_point now) {
    std::lock_guard lock(mutex);
    lastProduced = 0;
    const ReadMode mode = state.mode();
    const int sinkId = state.sink();
    if (mode != lastMode || sinkId != lastSink) {
        reportTokens = 1;  // a new mode starts reporting at once
        lastTokens = now;
        lastMode = mode;
        lastSink = sinkId;
    }
    if (mode == ReadMode::Idle || sinkId < 0) {
        return;
    }
    auto it = links.find(sinkId);
    if (it == links.end()) {
        return;
    }
    Link& link = it->second;
    size_t allowance = kReportBatch;
    // A recording keeps its own pace: the rate applies to the simulated tags only.
    const bool paced = options.reportRate > 0 && !state.replaying();
    if (paced) {
        const double dt = std::chrono::duration<double>(now - lastTokens).count();
        lastTokens = now;
        // Unused tokens are capped at a twentieth of a second's worth, and at no less than one. At
        // 200 reports a second the cap is 10, so a long pause is followed by 10 reports at most,
        // not by all those missed.
        const double cap = std::max(1.0, options.reportRate / 20.0);
        reportTokens = std::min(cap, reportTokens + dt * options.reportRate);
        // Only whole tokens count. At 200 a second, 4 ms earns 0.8 and allows nothing yet; the 0.8
        // stays for the next pass.
        allowance = static_cast<size_t>(std::floor(reportTokens));
    }
    switch (link.kind) {
        case LinkKind::Tcp:
            if (!link.networkRoom()) {
                return;
            }
            break;
        case LinkKind::Udp:
            if (!link.networkRoom()) {
                return;
            }
            // Room is at least 1 here, because networkRoom() has just refused a full queue, so the
            // subtraction can't wrap around.
            allowance = std::min(allowance, kUdpBacklogFrames - link.pending());
            break;
        case LinkKind::Pty: {
            // Keep only about 50 ms of output queued: the line is the bottleneck.
            const size_t keep = std::max<size_t>(64, static_cast<size_t>(ptyBytesPerSecond / 20));
            if (link.pending() >= keep) {
                return;
            }
            // At 1920 bytes a second keep is 96, so an empty queue allows 96 / 18 + 1 = 6 reports.
            // The added 1 lets a report through even when less than 18 bytes of room remain.
            allowance = std::min(allowance, (keep - link.pending()) / 18 + 1);
            break;
        }
    }
    if (allowance == 0) {
        return;
    }
    size_t produced = 0;
    if (link.kind == LinkKind::Udp) {
        std::vector<uint8_t> bytes;
        std::vector<size_t> ends;
        produced = state.produceReports(allowance, now, bytes, &ends);
        link.queueDatagrams(bytes, ends);
    } else {
        // New reports are appended to the same buffer, so a fully sent one is emptied first to
        // keep it from growing.
        if (link.outPos > 0 && link.outPos == link.out.size()) {
            link.out.clear();
            link.outPos = 0;
        }
        produced = state.produceReports(allowance, now, link.out, nullptr);
    }
    lastProduced = produced;
    if (paced) {
        reportTokens -= static_cast<double>(produced);
    }
    // Read again after producing, so that a mode or sink changed by that call isn't taken for a
    // new read on the next pass, which would refill the tokens.
    lastMode = state.mode();
    lastSink = state.sink();
}

// Writes as much as the socket, and for the pty the baud rate, allows without blocking. What
// remains stays queued for a later pass.
void Emulator::Impl::flush(Link& link, SteadyClock::time_point now) {
    if (link.kind == LinkKind::Udp) {
        while (!link.datagrams.empty()) {
            const auto& d = link.datagrams.front();
            const ssize_t n =
                ::sendto(udpFd, d.data(), d.size(), MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&link.peer), sizeof link.peer);
            // The socket buffer is full, so this datagram stays at the front and keeps its place
            // in the order.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            }
            link.datagrams.pop_front();  // sent, or the peer is gone: a datagram is not retried
        }
        return;
    }
    size_t budget = link.out.size() - link.outPos;
    if (link.kind == LinkKind::Pty) {
        // flush runs only when output waits, so the time since the last call may be long. The cap
        // keeps that from becoming a burst: at 1920 bytes a second it is 38.4 bytes, about 20 ms
        // of line time. After 10 ms the credit grows by 19.2, and 19 bytes may go.
        const double dt = std::chrono::duration<double>(now - lastPace).count();
        lastPace = now;
        const double cap = std::max(32.0, ptyBytesPerSecond / 50);
        ptyCredit = std::min(cap, ptyCredit + dt * ptyBytesPerSecond);
        budget = std::min(budget, static_cast<size_t>(ptyCredit));
    }
    while (budget > 0) {
        const ssize_t n = link.kind == LinkKind::Tcp
                              ? ::send(link.fd, link.out.data() + link.outPos, budget, MSG_NOSIGNAL)
                              : ::write(link.fd, link.out.data() + link.outPos, budget);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A broken TCP connection loses its queue, which makes pending() zero, so run() closes
            // it right after this call. The pty is kept on errors, as it has to outlive its hosts.
            if (errno != EAGAIN && errno != EWOULDBLOCK && link.kind == LinkKind::Tcp) {
                link.closeWhenFlushed = true;
                link.out.clear();
                link.outPos = 0;
            }
            break;
        }
        link.outPos += static_cast<size_t>(n);
        budget -= static_cast<size_t>(n);
        if (link.kind == LinkKind::Pty) {
            ptyCredit -= static_cast<double>(n);
        }
    }
    if (link.outPos == link.out.size()) {
        link.out.clear();
        link.outPos = 0;
        // The last byte at the old speed has been handed over, including the reply that announced
        // the change, so the new speed may start.
        if (link.kind == LinkKind::Pty && pendingPtyBaud > 0) {
            ptyBytesPerSecond = pendingPtyBaud / 10.0;
            pendingPtyBaud = 0;
        }
    } else if (link.outPos > kTcpBacklogBytes) {
        // Under steady load the queue may never empty, so the sent part is cut off once it passes
        // 64 KiB. Doing it rarely keeps the cost of moving the rest low.
        link.out.erase(link.out.begin(),
                       link.out.begin() + static_cast<std::ptrdiff_t>(link.outPos));
        link.outPos = 0;
    }
}

// Picks how long poll may sleep: 200 ms, or less when something falls due sooner, such as the end
// of a silence, the next report or the next paced bytes.
int Emulator::Impl::timeoutMs(SteadyClock::time_point now, bool silentNow) {
    int timeout = 200;
    auto consider = [&](double seconds) {
        // Rounds up and never below 1 ms. Rounding down would wake the loop just before the work
        // is due and make it spin.
        const int ms = static_cast<int>(std::ceil(seconds * 1000));
        timeout = std::min(timeout, std::max(ms, 1));
    };
    if (silentNow && !silentForever) {
        consider(std::chrono::duration<double>(silentUntil - now).count());
    }
    if (!silentNow) {
        std::lock_guard lock(mutex);
        if (state.replaying()) {
            if (const auto due = state.secondsToNextReplay(now)) {
                consider(*due);
            }
        } else if (state.mode() != ReadMode::Idle && state.sink() >= 0 && options.reportRate > 0) {
            // Time until one whole token exists: with none left at 200 a second this is 1 / 200 s,
            // or 5 ms.
            consider(std::max(0.0, 1.0 - reportTokens) / options.reportRate);
        }
    }
    auto pty = links.find(ptyLinkId);
    if (pty != links.end() && pty->second.pending() > 0) {
        // Waits for up to 16 bytes of credit instead of waking for each byte. With no credit and
        // 1920 bytes a second, 16 bytes take 8.3 ms, so poll sleeps 9.
        const double need = std::min<double>(16, static_cast<double>(pty->second.pending()));
        consider(std::max(0.0, need - ptyCredit) / ptyBytesPerSecond);
    }
    return timeout;
}

// The serving loop. Each pass handles silence and drop requests, makes reports, writes, closes
// finished links, and only then polls and reads. Replies queued while reading go out at the start
// of the next pass, because pending output makes poll watch for writability or shortens its
// timeout.
void Emulator::Impl::run() {
    std::vector<pollfd> fds;
    std::vector<int> ids;  // link id per pollfd, -1 for the wake pipe and servers
    lastPace = SteadyClock::now();
    std::vector<uint8_t> buffer(kReadChunk);
    while (!stopping) {
        auto now = SteadyClock::now();
        bool silentNow;
        {
            std::lock_guard lock(mutex);
            silentNow = silent(now);
        }
        noteSilence(silentNow);
        if (dropRequested.exchange(false)) {
            closeTcpLinks();
        }
        if (!silentNow) {
            produceReports(now);
        }
        // Write what can go now, so that reports are produced again on the next pass.
        std::vector<int> finished;
        // Finished links are noted and closed after the loop, since closing one erases it from the
        // map.
        for (auto& [id, l] : links) {
            if (l.pending() > 0) {
                flush(l, now);
            }
            if (l.closeWhenFlushed && l.pending() == 0) {
                finished.push_back(id);
            }
        }
        for (int id : finished) {
            closeLink(id);
        }

        fds.clear();
        // ids runs parallel to fds, so every push to one needs a push to the other. The negative
        // marks used here, -1, -2 and -3, can't clash with link ids, which start at 1.
        ids.clear();
        fds.push_back({wakeRead, POLLIN, 0});
        ids.push_back(-1);
        if (tcpFd >= 0) {
            fds.push_back({tcpFd, POLLIN, 0});
            ids.push_back(-2);
        }
        bool udpWants = false;
        for (auto& [id, l] : links) {
            // All UDP peers share one socket, so they get a single poll entry below, which asks
            // for writability if any of them has output.
            if (l.kind == LinkKind::Udp) {
                udpWants = udpWants || l.pending() > 0;
                continue;
            }
            short events = POLLIN;
            // The pty is nearly always writable. Asking for that without a byte of credit would
            // make poll return at once, over and over, until credit builds up.
            if (l.pending() > 0 && (l.kind == LinkKind::Tcp || ptyCredit >= 1)) {
                events |= POLLOUT;
            }
            fds.push_back({l.fd, events, 0});
            ids.push_back(id);
        }
        if (udpFd >= 0) {
            fds.push_back({udpFd, static_cast<short>(POLLIN | (udpWants ? POLLOUT : 0)), 0});
            ids.push_back(-3);
        }
        int timeout = timeoutMs(now, silentNow);
        {
            std::lock_guard lock(mutex);
            // The sink may have no link, so the iterator is used only after the end test that is
            // part of unlimited. The lock is for the state, not for links.
            const auto sinkLink = links.find(state.sink());
            const bool unlimited = !silentNow && state.mode() != ReadMode::Idle &&
                                   options.reportRate == 0 && !state.replaying() &&
                                   sinkLink != links.end();
            if (unlimited && sinkLink->second.networkRoom()) {
                // Nothing qualified last time (filter, EAS mask): look again shortly
                // instead of spinning.
                timeout = lastProduced > 0 ? 0 : std::min(timeout, 5);
            }
        }
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // The wait may have spanned the start or end of a silence, so it is judged again before
        // any request is read.
        now = SteadyClock::now();
        {
            std::lock_guard lock(mutex);
            silentNow = silent(now);
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            const short revents = fds[i].revents;
            if (revents == 0) {
                continue;
            }
            const int id = ids[i];
            if (id == -1) {
                uint8_t drain[64];
                // Empties the pipe, however many wakes piled up; a byte left behind would make the
                // next poll return at once.
                while (::read(wakeRead, drain, sizeof drain) > 0) {
                }
                continue;
            }
            if (id == -2) {
                acceptClients();
                continue;
            }
            if (id == -3) {
                if (revents & POLLIN) {
                    receiveDatagrams(silentNow);
                }
                continue;
            }
            auto it = links.find(id);
            if (it == links.end()) {
                continue;
            }
            Link& link = it->second;
            // Hang-ups and errors are read too, because the read tells how the connection ended: 0
            // for an orderly close, a negative result for a failure. Either closes a TCP link,
            // unless the read merely found nothing or was interrupted.
            if (revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::read(link.fd, buffer.data(), buffer.size());
                if (n > 0) {
                    receive(link, std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)),
                            silentNow);
                } else if (link.kind == LinkKind::Tcp &&
                           (n == 0 || (errno != EAGAIN && errno != EINTR))) {
                    closeLink(id);
                    continue;
                }
            }
        }
    }
}

// Returns everything to the unopened state and may be called repeatedly, as closeFd skips
// descriptors that are already -1. The serving thread must not be running. The reader state is not
// reset, so it carries over to the next start.
void Emulator::Impl::shutdown() {
    for (auto& [id, l] : links) {
        if (l.kind == LinkKind::Tcp) {
            ::close(l.fd);
        }
    }
    links.clear();
    unservedTcp.clear();
    closeFd(tcpFd);
    closeFd(udpFd);
    closeFd(ptyMaster);
    closeFd(ptySlave);
    closeFd(wakeRead);
    closeFd(wakeWrite);
    if (linkCreated) {
        ::unlink(options.ptyLink.c_str());
        linkCreated = false;
    }
    ptyLinkId = -1;
    tcpPort = udpPort = -1;
    ptyPath.clear();
}

Emulator::Emulator(EmulatorOptions options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

Emulator::~Emulator() {
    stop();
}

// Opens the wake pipe, sockets and pseudo-terminal in turn, then launches the thread. Any failure
// closes what was opened before it and returns false; a call while already running succeeds and
// changes nothing.
bool Emulator::start(std::string* error) {
    Impl& d = *m_impl;
    if (d.running) {
        return true;
    }
    const auto fail = [&] {
        d.shutdown();
        return false;
    };
    d.shutdown();  // links left by receiveUnserved have no socket
    int pipeFds[2];
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        setError(error, std::string("pipe: ") + std::strerror(errno));
        return false;
    }
    d.wakeRead = pipeFds[0];
    d.wakeWrite = pipeFds[1];
    // A negative port turns that transport off, so only the upper end needs checking here. Without
    // it, the cast to uint16_t in bindSocket would wrap 65536 to port 0.
    if (d.options.tcpPort > 0xFFFF || d.options.udpPort > 0xFFFF) {
        setError(error, "port out of range");
        return fail();
    }
    if (d.options.tcpPort >= 0) {
        d.tcpFd = bindSocket(SOCK_STREAM, d.options.bind, d.options.tcpPort, &d.tcpPort, error);
        if (d.tcpFd < 0) {
            return fail();
        }
    }
    if (d.options.udpPort >= 0) {
        d.udpFd = bindSocket(SOCK_DGRAM, d.options.bind, d.options.udpPort, &d.udpPort, error);
        if (d.udpFd < 0) {
            return fail();
        }
    }
    if (d.options.pty && !d.openPty(error)) {
        return fail();
    }
    {
        std::lock_guard lock(d.mutex);
        // The real port numbers, known only after binding; a transport that is off is passed as
        // -1.
        d.state.setServedPorts(d.tcpPort, d.udpPort);
    }
    // Cleared before the thread starts, since an earlier stop() left it set and the loop would end
    // at once.
    d.stopping = false;
    d.running = true;
    d.thread = std::thread([&d] { d.run(); });
    return true;
}

void Emulator::stop() {
    Impl& d = *m_impl;
    if (!d.running) {
        return;
    }
    // The flag must be set before the wake, or the thread could wake, see nothing to do and sleep
    // again. The join comes before shutdown because the thread uses the descriptors until it
    // returns.
    d.stopping = true;
    d.wake();
    if (d.thread.joinable()) {
        d.thread.join();
    }
    d.shutdown();
    d.running = false;
}

bool Emulator::running() const {
    return m_impl->running;
}
int Emulator::tcpPort() const {
    return m_impl->tcpPort;
}
int Emulator::udpPort() const {
    return m_impl->udpPort;
}
std::string Emulator::ptyPath() const {
    return m_impl->ptyPath;
}

// A zero or negative time means silence until resumeAnswering is called; a positive one replaces
// such an endless silence. The wake makes the thread act now instead of after its poll timeout.
void Emulator::stopAnswering(std::chrono::milliseconds forHowLong) {
    {
        std::lock_guard lock(m_impl->mutex);
        if (forHowLong.count() <= 0) {
            m_impl->silentForever = true;
        } else {
            m_impl->silentForever = false;
            m_impl->silentUntil = SteadyClock::now() + forHowLong;
        }
    }
    m_impl->wake();
}

void Emulator::resumeAnswering() {
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->silentForever = false;
        m_impl->silentUntil = {};
    }
    m_impl->wake();
}

// Returns before the connections are closed. TCP links go on the thread's next pass or, with no
// thread running, in the next receiveUnserved call; UDP peers and the pty stay.
void Emulator::dropConnections() {
    m_impl->dropRequested = true;
    m_impl->wake();
}

void Emulator::corruptNextFrames(int count) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->state.corruptNext(count);
}

void Emulator::failNextCommand(protocol::Command command, protocol::Status status) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->state.failNext(command, status);
}

void Emulator::failNextCommandFor(protocol::Command command, uint8_t firstByte,
                                  protocol::Status status) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->state.failNextFor(command, firstByte, status);
}

void Emulator::answerNextCommand(protocol::Command command, std::vector<uint8_t> payload) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->state.answerNext(command, std::move(payload));
}

void Emulator::answerNextCommandFor(protocol::Command command, uint8_t firstByte,
                                    std::vector<uint8_t> payload) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->state.answerNextFor(command, firstByte, std::move(payload));
}

void Emulator::setInputs(uint8_t in0, uint8_t in1) {
    std::lock_guard lock(m_impl->mutex);
    // Any nonzero value counts as on: in0 sets bit 0 and in1 bit 1, so inputs 0 and 5 give 2.
    m_impl->state.setInputs(static_cast<uint8_t>((in0 ? 1 : 0) | (in1 ? 2 : 0)));
}

std::vector<uint32_t> Emulator::tagNumbers() const {
    std::lock_guard lock(m_impl->mutex);
    std::vector<uint32_t> numbers;
    for (const auto& t : m_impl->state.tags()) {
        numbers.push_back(t.bid);
    }
    return numbers;
}

// Copies the tag's fields while the lock is held, so the caller gets a consistent picture that
// later changes don't touch. An unknown number gives an empty result.
std::optional<TagSnapshot> Emulator::tag(uint32_t bid) const {
    std::lock_guard lock(m_impl->mutex);
    const SimTag* t = m_impl->state.findByBid(bid);
    if (!t) {
        return std::nullopt;
    }
    TagSnapshot s;
    s.bid = t->bid;
    s.eid = t->eid;
    s.present = t->present;
    s.accessPassword = t->accessPassword;
    s.configPassword = t->configPassword;
    s.easFlags = t->easFlags;
    s.reportType = t->reportType;
    s.signal = t->signal;
    const UserArea area = t->userArea();
    s.userData.assign(area.data.begin(), area.data.end());
    s.locked.resize(kUserArea);
    for (int i = 0; i < kUserArea; ++i) {
        s.locked[static_cast<size_t>(i)] = area.locked[static_cast<size_t>(i)];
    }
    return s;
}

void Emulator::setTagPresent(uint32_t bid, bool present) {
    std::lock_guard lock(m_impl->mutex);
    // A number that belongs to no tag is ignored without notice.
    if (SimTag* t = m_impl->state.findByBid(bid)) {
        t->present = present;
    }
}

void Emulator::setTagEasFlags(uint32_t bid, uint8_t flags) {
    std::lock_guard lock(m_impl->mutex);
    if (SimTag* t = m_impl->state.findByBid(bid)) {
        t->easFlags = flags;
    }
}

uint64_t Emulator::reportsSent() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.reportsSent();
}

uint64_t Emulator::requestsAnswered() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.requestsAnswered();
}

uint64_t Emulator::droppedBytes() const {
    // Atomic, so it is read without the lock; the serving thread adds to it outside the lock as
    // well.
    return m_impl->droppedBytes;
}

ReadMode Emulator::readMode() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.mode();
}

ReadSettings Emulator::readSettings() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.readSettings();
}

std::string Emulator::model() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.model();
}

void Emulator::setModel(const std::string& model) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->state.setModel(model);
}

uint8_t Emulator::busAddress() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.busAddress();
}

uint8_t Emulator::serialRateIndex() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.rateIndex();
}

std::vector<uint8_t> Emulator::parameterTable() const {
    std::lock_guard lock(m_impl->mutex);
    const auto& t = m_impl->state.table();
    return std::vector<uint8_t>(t.begin(), t.end());
}

bool Emulator::carrierOn() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.carrierOn();
}

std::string Emulator::systemInfo(uint8_t item) const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.systemInfo(item);
}

void Emulator::setSystemInfo(uint8_t item, const std::string& value) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->state.setSystemInfo(item, value);
}

RfSettings Emulator::rfSettings() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.rfSettings();
}

NetSettings Emulator::netSettings() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.netSettings();
}

TagFilterSettings Emulator::tagFilter() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.tagFilter();
}

std::array<uint8_t, 7> Emulator::clock() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.clock();
}

bool Emulator::buzzerOn() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.buzzerOn();
}

uint8_t Emulator::outputs() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.outputs(SteadyClock::now());
}

bool Emulator::passThrough() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.passThrough();
}

uint32_t Emulator::storedRecordCount() const {
    std::lock_guard lock(m_impl->mutex);
    return static_cast<uint32_t>(m_impl->state.storedRecordCount());
}

std::vector<StoredRead> Emulator::storedRecords() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.storedRecords();
}

void Emulator::storeRecords(const std::vector<StoredRead>& reads) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->state.storeRecords(reads);
}

uint64_t Emulator::tagSelection() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.tagSelection();
}

void Emulator::setPassThroughHandler(PassThroughHandler handler) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->state.setPassThroughHandler(std::move(handler));
}

// Feeds bytes as if they had arrived on a link and returns what the reader would send, without
// sockets or a thread. While the emulator runs it returns nothing, because links then belong to
// the serving thread. The given time drives silence and report pacing, so a caller can step
// through time without waiting.
std::vector<uint8_t> Emulator::receiveUnserved(LinkType type, uint16_t which,
                                               std::span<const uint8_t> bytes,
                                               SteadyClock::time_point now) {
    Impl& d = *m_impl;
    std::vector<uint8_t> sent;
    if (d.running) {
        return sent;
    }
    bool silentNow;
    {
        std::lock_guard lock(d.mutex);
        silentNow = d.silent(now);
    }
    d.noteSilence(silentNow);
    if (d.dropRequested.exchange(false)) {
        d.closeTcpLinks();
    }
    switch (type) {
        case LinkType::Tcp: {
            auto it = d.unservedTcp.find(which);
            // A number keeps its link between calls, so a frame may arrive in pieces. If the link
            // has been closed since, the number gets a new one with an empty decoder.
            if (it == d.unservedTcp.end() || d.links.count(it->second) == 0) {
                it = d.unservedTcp.insert_or_assign(which, d.addLink(LinkKind::Tcp, -1)).first;
            }
            d.receive(d.links.at(it->second), bytes, silentNow);
            break;
        }
        case LinkType::Udp: {
            sockaddr_in peer{};
            peer.sin_family = AF_INET;
            peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // The number stands in for the sender's port, so different numbers become different
            // peers.
            peer.sin_port = htons(which);
            d.receiveDatagram(peer, bytes, silentNow);
            break;
        }
        case LinkType::Serial:
            if (d.ptyLinkId < 0) {
                d.ptyLinkId = d.addLink(LinkKind::Pty, -1);
            }
            d.receive(d.links.at(d.ptyLinkId), bytes, silentNow);
            break;
    }
    if (!silentNow) {
        d.produceReports(now);
    }
    std::vector<int> finished;
    // Gathers the output of all links, not only the one fed, since reports go to whichever link
    // started the read. Stream data and datagrams come back joined in one buffer.
    for (auto& [id, l] : d.links) {
        d.takeOutput(l, sent);
        if (l.closeWhenFlushed) {
            finished.push_back(id);
        }
    }
    for (int id : finished) {
        d.closeLink(id);
    }
    return sent;
}

// Plays the client hanging up: the reader state learns that the link closed. Unknown numbers do
// nothing, and neither does a call while the emulator runs.
void Emulator::closeUnserved(uint16_t which) {
    Impl& d = *m_impl;
    if (d.running) {
        return;
    }
    if (const auto it = d.unservedTcp.find(which); it != d.unservedTcp.end()) {
        d.closeLink(it->second);
        d.unservedTcp.erase(it);
    }
}

WifiModule& Emulator::wifi() {
    return *m_impl->wifi;
}

}  // namespace orvel::sim
