/*
 * Relays between a reader and the library under test over TCP, UDP or a pseudo-terminal, and
 * spoils what the reader sends on its way to the library. One thread polls both sides; bytes from
 * the library pass unchanged, while bytes from the reader are counted, held as pieces and then
 * delivered, altered or dropped as the current fault says. setFault() and closeLink() only store
 * values that this thread picks up on its next pass. Each session ends with a power-off sent to
 * the reader, so that leftovers of one session do not run into the next.
 */
#include "core/FaultLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "protocol/Commands.h"
#include "protocol/Frame.h"
#include "sim/Emulator.h"

namespace orvel::test {

namespace {

using Clock = std::chrono::steady_clock;
using protocol::Command;

constexpr int kPollMs = 20;
constexpr int kWriteWaitMs = 2000;  // for room on either side
constexpr int kQuietWaitMs = 2000;  // for the reader's reply to the link's own power-off
constexpr uint8_t kQuietSequence = 0xFE;
constexpr int kSocketBuffer = 4 * 1024 * 1024;  // UDP: a busy machine must not drop datagrams

// Resets the variable too, so that -1 means not open throughout Impl and a second close does
// nothing.
void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// The loop reads until EAGAIN; a blocking descriptor would stop it there and hold up both
// directions.
void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

sockaddr_in loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

// Both addresses are in network byte order, so they compare without conversion. The port has to
// match too: two sockets on the loopback address differ only there.
bool samePeer(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// A TagReport frame with any other sequence number is not counted as a report.
bool isReport(const protocol::Frame& f) {
    return f.command == static_cast<uint8_t>(Command::TagReport) && f.sequence == 0;
}

// Without raw mode the terminal could echo input and translate bytes such as carriage returns,
// which binary frames would not survive.
void makeRaw(int fd) {
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
}

}  // namespace

// State of the link thread. Once start() has launched run(), only that thread uses it until the
// destructor has joined the thread, which is why nothing here is locked.
struct FaultLink::Impl {
    explicit Impl(FaultLink& owner) : link(owner) {}

    FaultLink& link;
    int reader = -1;  // the reader's side, open for the link's life
    int listenFd = -1;
    int client = -1;  // TCP: the session's connection
    int zombie = -1;  // TCP: a cut connection, shut for writing, closed at the next accept
    int udp = -1;
    bool hasPeer = false;
    sockaddr_in peer{};
    std::vector<sockaddr_in> deadPeers;
    int master = -1;  // pty: the library opens its slave; packet mode tells its flushes
    bool masterHungUp = true;
    bool session = false;

    // What the reader sent and the link still holds (stall, delay), with the time it came. Over
    // UDP one piece is one datagram.
    struct Piece {
        std::vector<uint8_t> bytes;
        Clock::time_point at;
    };
    std::deque<Piece> held;
    protocol::Decoder fromReader;  // counts what the reader sent
    // Reset at both ends of a session, so that half a frame from one never joins the bytes of the
    // next. fromReader is not, since the reader's stream runs on across sessions.
    protocol::Decoder toLibrary;   // counts what the library gets whole, as its decoder does

    bool datagram() const { return link.m_transport == Transport::Udp; }

    // connect() comes before the switch to non-blocking, so a TCP connection is made or refused by
    // the time this returns. On UDP it only fixes the peer: plain read() and write() then work,
    // and datagrams from other senders are filtered out.
    bool openReader() {
        if (link.m_transport == Transport::Pty) {
            reader =
                ::open(link.m_upstreamPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (reader >= 0) {
                makeRaw(reader);
            }
            return reader >= 0;
        }
        reader = ::socket(AF_INET, (datagram() ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
        const sockaddr_in addr = loopback(link.m_upstreamPort);
        if (reader < 0 ||
            ::connect(reader, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            closeFd(reader);
            return false;
        }
        if (datagram()) {
            ::setsockopt(reader, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
        }
        setNonBlocking(reader);
        return true;
    }

    // A fresh pseudo-terminal behind the stable path: its slave opened once and closed again,
    // raw, so that the master reads as hung up until the library opens it.
    bool makePty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
            ::ptsname_r(master, name, sizeof name) != 0) {
            closeFd(master);
            return false;
        }
        int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave < 0) {
            closeFd(master);
            return false;
        }
        makeRaw(slave);
        closeFd(slave);
        setNonBlocking(master);
        // In packet mode every read from the master starts with a control byte, which
        // serveLibrary() checks and strips.
        const int one = 1;
        ::ioctl(master, TIOCPKT, &one);
        masterHungUp = true;
        // symlink() fails on a path that exists, so the link is made under a second name; rename()
        // then puts it in place in one step.
        const std::string tmp = link.m_path + ".new";
        ::unlink(tmp.c_str());
        return ::symlink(name, tmp.c_str()) == 0 && ::rename(tmp.c_str(), link.m_path.c_str()) == 0;
    }

    bool openLibrarySide() {
        switch (link.m_transport) {
            case Transport::Tcp:
            case Transport::Udp: {
                const int fd =
                    ::socket(AF_INET, (datagram() ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
                // Port 0 lets the kernel choose a free port; getsockname() below reads it back for
                // initHandle().
                sockaddr_in addr = loopback(0);
                socklen_t len = sizeof addr;
                if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                    (!datagram() && ::listen(fd, 4) != 0) ||
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
                    if (fd >= 0) {
                        ::close(fd);
                    }
                    return false;
                }
                link.m_port = ntohs(addr.sin_port);
                if (datagram()) {
                    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
                    setNonBlocking(fd);
                    udp = fd;
                } else {
                    listenFd = fd;
                }
                return true;
            }
            case Transport::Pty: {
                char dir[] = "/tmp/orvel-faultlink-XXXXXX";
                if (::mkdtemp(dir) == nullptr) {
                    return false;
                }
                link.m_dir = dir;
                link.m_path = link.m_dir + "/tty";
                return makePty();
            }
        }
        return false;
    }

    void closeAll() {
        for (int* fd : {&reader, &listenFd, &client, &zombie, &udp, &master}) {
            closeFd(*fd);
        }
    }

    // Counts what came from the reader; with quietReply, also looks for the reply to the link's
    // own power-off.
    void ingest(const uint8_t* p, size_t n, bool* quietReply = nullptr) {
        link.m_fromReader += n;
        // A frame has to lie within one datagram, so the rest of an incomplete one must not join
        // the bytes of the next.
        if (datagram()) {
            fromReader.reset();
        }
        fromReader.feed(std::span<const uint8_t>(p, n));
        protocol::Frame f;
        while (fromReader.next(f)) {
            if (isReport(f)) {
                ++link.m_reportsFromReader;
            } else if (quietReply != nullptr && f.sequence == kQuietSequence &&
                       f.command == static_cast<uint8_t>(Command::PowerOff)) {
                *quietReply = true;
            }
        }
    }

    // Gets only the bytes a write accepted, so the counters leave out what was lost. Split shows
    // the difference between transports: on a stream the single bytes add up to whole frames
    // again, while on UDP each is a datagram of its own and the reset keeps them from adding up.
    void delivered(const uint8_t* p, size_t n) {
        link.m_toLibrary += n;
        if (datagram()) {
            toLibrary.reset();
        }
        toLibrary.feed(std::span<const uint8_t>(p, n));
        protocol::Frame f;
        while (toLibrary.next(f)) {
            if (isReport(f) && f.payload.size() >= 8) {
                ++link.m_reportsDelivered;
            }
        }
    }

    // Writes to the library's side of the session; what could not be written is lost.
    void deliver(const uint8_t* p, size_t n) {
        if (!session) {
            return;
        }
        if (datagram()) {
            const ssize_t w = ::sendto(udp, p, n, MSG_NOSIGNAL,
                                       reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
            if (w == static_cast<ssize_t>(n)) {
                delivered(p, n);
            }
            return;
        }
        const int fd = link.m_transport == Transport::Tcp ? client : master;
        // One limit for the whole piece, not for each write. The link thread itself waits here, so
        // a library that does not read holds up the other direction as well.
        const auto until = Clock::now() + std::chrono::milliseconds(kWriteWaitMs);
        while (n > 0 && fd >= 0) {
            const ssize_t w = link.m_transport == Transport::Tcp
                                  ? ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT)
                                  : ::write(fd, p, n);
            if (w > 0) {
                delivered(p, static_cast<size_t>(w));
                p += w;
                n -= static_cast<size_t>(w);
                continue;
            }
            if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) &&
                Clock::now() < until) {
                pollfd pfd{fd, POLLOUT, 0};
                ::poll(&pfd, 1, kPollMs);
                continue;
            }
            return;
        }
    }

    void beginSession() {
        session = true;
        toLibrary.reset();
        ++link.m_connections;
    }

    // The session is over: what is held is lost, and the reader is powered off, everything it
    // sent up to the reply lost with it.
    void endSession() {
        session = false;
        held.clear();
        toLibrary.reset();
        // May take up to kQuietWaitMs, and a new session begins only after it. What is read
        // meanwhile goes through ingest(), so it counts as sent by the reader but is not held for
        // anyone.
        quiet();
    }

    // Sends a PowerOff and reads until its reply, a failure, the time limit or the link's stop.
    // The reply must carry kQuietSequence as well as the command, so a late answer to a PowerOff
    // from the library with another sequence number does not end the wait.
    void quiet() {
        if (reader < 0) {
            return;
        }
        protocol::Frame request;
        request.address = 0xFF;
        request.command = static_cast<uint8_t>(Command::PowerOff);
        request.sequence = kQuietSequence;
        const std::vector<uint8_t> bytes = protocol::encode(request);
        if (::write(reader, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            return;
        }
        bool answered = false;
        const auto until = Clock::now() + std::chrono::milliseconds(kQuietWaitMs);
        uint8_t buf[4096];
        while (!answered && !link.m_stop && Clock::now() < until) {
            pollfd pfd{reader, POLLIN, 0};
            if (::poll(&pfd, 1, kPollMs) <= 0) {
                continue;
            }
            const ssize_t n = ::read(reader, buf, sizeof buf);
            if (n <= 0) {
                // On a stream the reader is left open here; serveReader() closes it when its own
                // read fails.
                if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    return;
                }
                continue;
            }
            ingest(buf, static_cast<size_t>(n), &answered);
        }
    }

    // closeLink: the library's side goes, the reader's stays.
    void cut() {
        if (!session) {
            return;
        }
        switch (link.m_transport) {
            case Transport::Tcp:
                ::shutdown(client, SHUT_WR);  // what was delivered still arrives, then the end
                // Only the latest cut connection is kept. It stays open because closing a TCP
                // socket with unread input sends a reset, and that can discard delivered bytes the
                // library has not read yet.
                closeFd(zombie);
                zombie = client;
                client = -1;
                break;
            case Transport::Udp:
                // A UDP sender is not told of the cut and may go on sending, so its address is
                // ignored for the rest of the link's life. After a cut of port 40001, datagrams
                // from 40001 are dropped, while one from 40002 begins a session.
                deadPeers.push_back(peer);
                hasPeer = false;
                break;
            case Transport::Pty:
                // As a pulled cable: silence both ways (a hang-up would also throw away what
                // was delivered and not yet read), until the library opens the line again.
                break;
        }
        endSession();
    }

    void fromLibraryDatagram(const uint8_t* p, size_t n, const sockaddr_in& from) {
        for (const sockaddr_in& dead : deadPeers) {
            if (samePeer(dead, from)) {
                return;
            }
        }
        // UDP has no connection to accept, so the first datagram from a new address starts the
        // session. A running one is ended first: that empties held, and pieces meant for the old
        // peer do not reach the new one.
        if (!hasPeer || !samePeer(from, peer)) {
            if (session) {
                endSession();
            }
            peer = from;
            hasPeer = true;
            beginSession();
        }
        [[maybe_unused]] const ssize_t w = ::send(reader, p, n, MSG_NOSIGNAL);
    }

    // Faults do not apply in this direction. The time limit covers the whole buffer, and what is
    // unwritten by then is lost.
    void toReader(const uint8_t* p, size_t n) {
        const auto until = Clock::now() + std::chrono::milliseconds(kWriteWaitMs);
        while (n > 0 && reader >= 0 && Clock::now() < until) {
            const ssize_t w = ::write(reader, p, n);
            if (w > 0) {
                p += w;
                n -= static_cast<size_t>(w);
            } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd pfd{reader, POLLOUT, 0};
                ::poll(&pfd, 1, kPollMs);
            } else {
                return;
            }
        }
    }

    // The library's side: new sessions, the end of one, and what the library sends.
    void serveLibrary(const pollfd* libraryFd) {
        uint8_t buf[4096];
        switch (link.m_transport) {
            case Transport::Tcp:
                // One session at a time: while client is open, run() polls it instead of the
                // listening socket, and further connections wait in the queue.
                if (client < 0) {
                    if (libraryFd != nullptr && (libraryFd->revents & POLLIN)) {
                        const int fd =
                            ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                        if (fd >= 0) {
                            closeFd(zombie);
                            // serveReader() may have closed the reader since the last session, so
                            // it is connected again on demand. If that fails, the library sees its
                            // accepted connection close at once.
                            if (reader < 0 && !openReader()) {
                                ::close(fd);
                                return;
                            }
                            client = fd;
                            beginSession();
                        }
                    }
                    return;
                }
                if (libraryFd != nullptr && (libraryFd->revents & (POLLIN | POLLHUP | POLLERR))) {
                    const ssize_t n = ::recv(client, buf, sizeof buf, MSG_DONTWAIT);
                    if (n > 0) {
                        toReader(buf, static_cast<size_t>(n));
                    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                        // Here the library ended the connection itself, so nothing is left to
                        // arrive and, unlike in cut(), the socket need not be kept as a zombie.
                        closeFd(client);
                        endSession();
                    }
                }
                return;
            case Transport::Udp:
                // At most 64 datagrams a pass, so that a busy library cannot keep the loop from
                // the reader. The socket is non-blocking, and an empty queue ends the loop sooner.
                for (int i = 0; i < 64; ++i) {
                    sockaddr_in from{};
                    socklen_t len = sizeof from;
                    const ssize_t n = ::recvfrom(udp, buf, sizeof buf, 0,
                                                 reinterpret_cast<sockaddr*>(&from), &len);
                    if (n < 0) {
                        return;
                    }
                    fromLibraryDatagram(buf, static_cast<size_t>(n), from);
                }
                return;
            case Transport::Pty: {
                if (master < 0) {
                    return;
                }
                // Polled again here because run() leaves a hung-up master out of its own set. The
                // hang-up is noted before the reads but acted on after them, so what the library
                // wrote just before closing still goes to the reader.
                pollfd pfd{master, POLLIN | POLLPRI, 0};
                ::poll(&pfd, 1, 0);
                masterHungUp = (pfd.revents & POLLHUP) != 0;
                for (int round = 0; round < 64 && (pfd.revents & (POLLIN | POLLPRI)); ++round) {
                    const ssize_t n = ::read(master, buf, sizeof buf);
                    if (n <= 0) {
                        break;
                    }
                    // A data packet is TIOCPKT_DATA followed by the bytes, so a read of 5 carries
                    // 4 for the reader. Any other first byte is a status.
                    if (buf[0] != TIOCPKT_DATA) {
                        // The library flushes the line on every open: a session begins.
                        if (buf[0] & (TIOCPKT_FLUSHREAD | TIOCPKT_FLUSHWRITE)) {
                            if (session) {
                                endSession();
                            }
                            beginSession();
                        }
                        continue;
                    }
                    if (session) {  // a cut session hears nothing until the next open
                        toReader(buf + 1, static_cast<size_t>(n - 1));
                    }
                }
                if (masterHungUp && session) {
                    endSession();
                }
                return;
            }
        }
    }

    // What the reader sent: counted, and held for the session (lost without one).
    void serveReader() {
        uint8_t buf[4096];
        for (int round = 0; round < 64 && reader >= 0; ++round) {
            const ssize_t n = ::read(reader, buf, sizeof buf);
            // Nothing to read for now. ECONNREFUSED on UDP reports that an earlier datagram found
            // no listener; it does not end the session.
            if (n < 0 &&
                (errno == EAGAIN || errno == EINTR || (datagram() && errno == ECONNREFUSED))) {
                return;
            }
            if (n <= 0 && !datagram()) {
                // The reader went away (TCP): so does the session; a new one connects again.
                closeFd(reader);
                // With the reader already closed, quiet() returns at once inside cut() instead of
                // waiting for a reply that cannot come.
                cut();
                return;
            }
            if (n <= 0) {
                return;
            }
            ingest(buf, static_cast<size_t>(n));
            if (session) {
                held.push_back({std::vector<uint8_t>(buf, buf + n), Clock::now()});
            }
        }
    }

    // One reading of the fault a pass, and the pieces strictly in the order they came: once one
    // is held every later one is too, whatever changes meanwhile.
    void passHeld() {
        // Read before the delay, the reverse of the order in which setFault() stores them, so a
        // pass that sees a new fault sees its delay too.
        const Fault fault = link.m_fault.load();
        const auto delay = std::chrono::milliseconds(link.m_delayMs.load());
        const auto now = Clock::now();
        while (!held.empty()) {
            Piece& piece = held.front();
            // With a delay of 200 ms, a piece that came at 1000 stays at 1150, since 150 < 200,
            // and goes at 1200. Returning, not skipping, keeps later pieces behind it.
            if (fault == Fault::Stall || (fault == Fault::Delay && now - piece.at < delay)) {
                return;
            }
            if (fault == Fault::Corrupt) {
                for (uint8_t& b : piece.bytes) {
                    // Inverts every bit, so 0x0F becomes 0xF0, and keeps the length. Changing the
                    // piece in place is fine because it is popped in this same pass.
                    b = static_cast<uint8_t>(~b);
                }
            }
            if (fault == Fault::Split) {
                for (const uint8_t b : piece.bytes) {
                    deliver(&b, 1);
                }
            } else if (fault != Fault::Drop) {
                deliver(piece.bytes.data(), piece.bytes.size());
            }
            // Reached under Drop without a delivery: the piece stays in the count of bytes from
            // the reader but does not enter the count towards the library. The reference piece
            // ends here.
            held.pop_front();
        }
    }
};

FaultLink::FaultLink(int upstreamPort) : m_transport(Transport::Tcp), m_upstreamPort(upstreamPort) {
    start();
}

// Copies only the port or path of the chosen transport and keeps no reference to the emulator,
// which must therefore have it ready when the link is built.
FaultLink::FaultLink(Transport transport, const orvel::sim::Emulator& reader)
    : m_transport(transport) {
    switch (transport) {
        case Transport::Tcp:
            m_upstreamPort = reader.tcpPort();
            break;
        case Transport::Udp:
            m_upstreamPort = reader.udpPort();
            break;
        case Transport::Pty:
            m_upstreamPath = reader.ptyPath();
            break;
    }
    start();
}

// The thread starts last, after both sides are open. If a step fails, m_ready is not set and no
// thread runs; the destructor closes whatever was opened.
void FaultLink::start() {
    m_impl = std::make_unique<Impl>(*this);
    if (::pipe2(m_wake, O_CLOEXEC) != 0 || !m_impl->openReader() || !m_impl->openLibrarySide()) {
        return;
    }
    m_ready = true;
    m_thread = std::thread([this] { run(); });
}

FaultLink::~FaultLink() {
    // Set before the wake-up byte is written, so the loop finds it when poll returns. The byte is
    // not read from the pipe, which therefore stays readable and lets no later poll sleep.
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
    if (m_thread.joinable()) {
        // Has to come before closeAll(), because the thread uses those descriptors until it ends.
        m_thread.join();
    }
    m_impl->closeAll();
    for (int fd : {m_wake[0], m_wake[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // rmdir() removes only an empty directory, so both names makePty() may have left there go
    // first.
    if (!m_dir.empty()) {
        ::unlink((m_path + ".new").c_str());
        ::unlink(m_path.c_str());
        ::rmdir(m_dir.c_str());
    }
}

const char* FaultLink::name(Transport transport) {
    switch (transport) {
        case Transport::Tcp:
            return "tcp";
        case Transport::Udp:
            return "udp";
        case Transport::Pty:
            return "pty";
    }
    return "?";
}

const char* FaultLink::name(Fault fault) {
    switch (fault) {
        case Fault::None:
            return "none";
        case Fault::Drop:
            return "drop";
        case Fault::Corrupt:
            return "corrupt";
        case Fault::Delay:
            return "delay";
        case Fault::Stall:
            return "stall";
        case Fault::Split:
            return "split";
    }
    return "?";
}

// Points the library at the link's own port or path, not at the reader's. baud is used for Pty
// alone.
bool FaultLink::initHandle(ReaderHandle* handle, int baud) const {
    switch (m_transport) {
        case Transport::Tcp:
            return VELT_TCPInit(handle, "127.0.0.1", m_port) != 0;
        case Transport::Udp:
            return VELT_UDPInit(handle, "127.0.0.1", m_port) != 0;
        case Transport::Pty:
            return VELT_COMInit(handle, 0, m_path.c_str(), baud) != 0;
    }
    return false;
}

void FaultLink::setFault(Fault fault, int delayMs) {
    // Stored before the fault: the other way round, the link thread could apply Delay with the
    // previous delay.
    m_delayMs = delayMs;
    m_fault = fault;
}

// Returns before the cut is made; the link thread does it on its next pass. Calls that come before
// that pass merge into one cut.
void FaultLink::closeLink() {
    m_closeRequested = true;
}

void FaultLink::run() {
    Impl& d = *m_impl;
    while (!m_stop) {
        // Handled before the poll set is built, so the set holds no connection that cut() has just
        // retired. exchange() takes the request and clears it in one step, so one made during the
        // cut is kept for the next pass.
        if (m_closeRequested.exchange(false)) {
            d.cut();
        }
        // poll() skips an entry with a negative descriptor and leaves its revents 0, so a closed
        // reader needs no special case.
        pollfd fds[3] = {{m_wake[0], POLLIN, 0}, {d.reader, POLLIN, 0}, {-1, POLLIN, 0}};
        switch (m_transport) {
            case Transport::Tcp:
                fds[2].fd = d.client >= 0 ? d.client : d.listenFd;
                break;
            case Transport::Udp:
                fds[2].fd = d.udp;
                break;
            case Transport::Pty:
                // A hung-up master would wake poll at once: then it is looked at on its own.
                fds[2].fd = d.masterHungUp ? -1 : d.master;
                fds[2].events = POLLIN | POLLPRI;
                break;
        }
        // A delay due soon wakes the loop in time; otherwise the next byte does.
        ::poll(fds, 3, kPollMs);
        d.serveLibrary(fds[2].fd >= 0 ? &fds[2] : nullptr);
        // serveLibrary() may have ended a session and read the reader's bytes in quiet(), which
        // makes this flag stale. That does no harm, since the reader is non-blocking and the read
        // just finds nothing.
        if (fds[1].revents != 0) {
            d.serveReader();
        }
        // Runs on every pass, even without new input, so that delayed pieces fall due and a lifted
        // stall lets go of what it held.
        d.passHeld();
    }
}

}  // namespace orvel::test
