/*
 * Talks to the emulator over one descriptor, a socket or a serial device. pump() does the reading:
 * it feeds the decoder, numbers each frame and files it as a reply or as unsolicited. take()
 * serves both queues and pumps until a wanted frame turns up or the deadline passes, so reports
 * that arrive while call() waits are kept for nextUnsolicited(). Nothing is locked, so a client
 * must not be used from two threads at once.
 */
#include "SimWireClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace orvel::testing {

namespace {

int connectSocket(int type, int port) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // For UDP this sends nothing and only fixes the peer, so plain read and write work afterwards;
    // success does not show that anyone is listening.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    if (type == SOCK_STREAM) {
        // Small requests go out at once instead of being held back by Nagle's algorithm.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

int64_t nowMs() {
    // The steady clock keeps a change of the system time from stretching or cutting a wait.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool isUnsolicited(const protocol::Frame& f) {
    using protocol::Command;
    // Both conditions must hold: one of these commands with a nonzero sequence is filed as a
    // reply.
    return f.sequence == 0 && (f.command == static_cast<uint8_t>(Command::TagReport) ||
                               f.command == static_cast<uint8_t>(Command::SingleReadComplete) ||
                               f.command == static_cast<uint8_t>(Command::TransData));
}

}  // namespace

std::unique_ptr<SimWireClient> SimWireClient::connectTcp(int port) {
    const int fd = connectSocket(SOCK_STREAM, port);
    return fd < 0 ? nullptr : std::unique_ptr<SimWireClient>(new SimWireClient(Kind::Tcp, fd));
}

std::unique_ptr<SimWireClient> SimWireClient::connectUdp(int port) {
    const int fd = connectSocket(SOCK_DGRAM, port);
    return fd < 0 ? nullptr : std::unique_ptr<SimWireClient>(new SimWireClient(Kind::Udp, fd));
}

std::unique_ptr<SimWireClient> SimWireClient::openSerial(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    // Raw mode is needed because a terminal's line handling would hold back or alter binary bytes.
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        ::close(fd);  // not a terminal
        return nullptr;
    }
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    return std::unique_ptr<SimWireClient>(new SimWireClient(Kind::Serial, fd));
}

SimWireClient::~SimWireClient() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool SimWireClient::sendRaw(std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool SimWireClient::sendFrame(const protocol::Frame& frame) {
    return sendRaw(protocol::encode(frame));
}

bool SimWireClient::pump(int timeoutMs) {
    pollfd p{m_fd, POLLIN, 0};
    // A negative time-out would make poll wait without limit, so it becomes 0.
    if (::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs) <= 0) {
        return false;
    }
    uint8_t buffer[8192];
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    m_decoder.feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
    protocol::Frame f;
    // The index runs across both queues: a reply that comes between two reports gets 1 and the
    // reports 0 and 2.
    while (m_decoder.next(f)) {
        (isUnsolicited(f) ? m_unsolicited : m_replies).push_back({m_arrived++, f});
    }
    // A partial frame at the end of a datagram is dropped, so it cannot run into the next one.
    if (m_kind == Kind::Udp) {
        m_decoder.reset();
    }
    return true;
}

std::optional<protocol::Frame> SimWireClient::call(protocol::Command command,
                                                   std::vector<uint8_t> payload, int timeoutMs) {
    protocol::Frame request;
    request.address = m_address;
    request.command = static_cast<uint8_t>(command);
    // Runs from 1 to 255 and then starts at 1 again. 0 is left out because isUnsolicited() takes
    // it as the mark of a frame nobody asked for.
    m_sequence = static_cast<uint8_t>(m_sequence == 255 ? 1 : m_sequence + 1);
    request.sequence = m_sequence;
    request.payload = std::move(payload);
    if (!sendFrame(request)) {
        return std::nullopt;
    }
    // Replies to earlier, abandoned calls are dropped on the way.
    return take(m_replies, timeoutMs, [&](const protocol::Frame& f) {
        return f.sequence == request.sequence && f.command == request.command;
    });
}

std::optional<protocol::Frame> SimWireClient::nextUnsolicited(int timeoutMs) {
    return take(m_unsolicited, timeoutMs, [](const protocol::Frame&) { return true; });
}

std::optional<protocol::Frame> SimWireClient::take(
    std::deque<Arrived>& queue, int timeoutMs,
    const std::function<bool(const protocol::Frame&)>& wanted) {
    const int64_t deadline = nowMs() + timeoutMs;
    for (;;) {
        // Queued frames are looked at before the clock, so a time-out of 0 still returns one that
        // has already been read.
        while (!queue.empty()) {
            Arrived a = std::move(queue.front());
            queue.pop_front();
            if (wanted(a.frame)) {
                m_lastIndex = a.index;
                return std::move(a.frame);
            }
        }
        // One deadline covers all reads: with 1000 ms allowed and 300 ms spent on unwanted frames,
        // the next pump waits at most 700 ms.
        const int64_t left = deadline - nowMs();
        if (left <= 0) {
            return std::nullopt;
        }
        pump(static_cast<int>(left));
    }
}

std::vector<protocol::Frame> SimWireClient::collect(size_t count, int timeoutMs) {
    std::vector<protocol::Frame> frames;
    const int64_t deadline = nowMs() + timeoutMs;
    while (frames.size() < count) {
        const int64_t left = deadline - nowMs();
        if (left <= 0) {
            // On time-out the frames gathered so far are returned, so the result may be shorter
            // than count.
            break;
        }
        if (auto f = nextUnsolicited(static_cast<int>(left))) {
            frames.push_back(std::move(*f));
        }
    }
    return frames;
}

void SimWireClient::drain(int timeoutMs) {
    const int64_t deadline = nowMs() + timeoutMs;
    while (nowMs() < deadline) {
        pump(static_cast<int>(deadline - nowMs()));
    }
    // Frames queued before the call go too. The arrival count is not reset, so later indexes go on
    // from there.
    m_unsolicited.clear();
    m_replies.clear();
}

// The number is stored high byte first: 0x01020304 gives 0, 0, 0, 0, 1, 2, 3, 4.
std::vector<uint8_t> tagId8(uint32_t number) {
    return {0,
            0,
            0,
            0,
            static_cast<uint8_t>(number >> 24),
            static_cast<uint8_t>(number >> 16),
            static_cast<uint8_t>(number >> 8),
            static_cast<uint8_t>(number)};
}

}  // namespace orvel::testing
