#include "core/FaultLink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace orvel::test {

namespace {

constexpr int kPollMs = 20;

void writeAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0) {
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

int connectUpstream(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        return fd;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return -1;
}

}  // namespace

FaultLink::FaultLink(int upstreamPort) : m_upstreamPort(upstreamPort) {
    if (::pipe(m_wake) != 0) {
        return;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 4) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    m_listen = fd;
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { run(); });
}

FaultLink::~FaultLink() {
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    for (int fd : {m_listen, m_wake[0], m_wake[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void FaultLink::setFault(Fault fault, int delayMs) {
    m_delayMs = delayMs;
    m_fault = fault;
}

void FaultLink::closeLink() {
    m_closeRequested = true;
}

void FaultLink::run() {
    while (!m_stop) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, kPollMs) <= 0 || !(fds[0].revents & POLLIN)) {
            continue;
        }
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client >= 0) {
            m_closeRequested = false;
            ++m_connections;
            serve(client);
            ::close(client);
        }
    }
}

void FaultLink::serve(int client) {
    const int reader = connectUpstream(m_upstreamPort);
    if (reader < 0) {
        return;
    }
    // What the reader sent and the proxy still holds (stall, delay), with the time it came.
    struct Piece {
        std::vector<uint8_t> bytes;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Piece> held;
    uint8_t buf[4096];
    bool open = true;
    while (open && !m_stop && !m_closeRequested) {
        pollfd fds[3] = {{client, POLLIN, 0}, {reader, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        ::poll(fds, 3, kPollMs);
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0) {
                open = false;
            } else {
                writeAll(reader, buf, static_cast<size_t>(n));
            }
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(reader, buf, sizeof buf, 0);
            if (n <= 0) {
                open = false;
            } else {
                m_fromReader += static_cast<uint64_t>(n);
                held.push_back(
                    {std::vector<uint8_t>(buf, buf + n), std::chrono::steady_clock::now()});
            }
        }
        // One reading of the fault a pass, and once a piece is held every later one is too: the
        // bytes go on in the order they came whatever changes meanwhile.
        const Fault fault = m_fault.load();
        const auto delay = std::chrono::milliseconds(m_delayMs.load());
        const auto now = std::chrono::steady_clock::now();
        std::vector<Piece> keep;
        for (Piece& piece : held) {
            if (!keep.empty()) {
                keep.push_back(std::move(piece));
                continue;
            }
            switch (fault) {
                case Fault::Stall:
                    keep.push_back(std::move(piece));
                    continue;
                case Fault::Delay:
                    if (now - piece.at < delay) {
                        keep.push_back(std::move(piece));
                        continue;
                    }
                    break;
                case Fault::Drop:
                    continue;
                case Fault::Corrupt:
                    for (uint8_t& b : piece.bytes) {
                        b = static_cast<uint8_t>(~b);
                    }
                    break;
                default:
                    break;
            }
            if (fault == Fault::Split) {
                for (uint8_t b : piece.bytes) {
                    writeAll(client, &b, 1);
                }
            } else {
                writeAll(client, piece.bytes.data(), piece.bytes.size());
            }
            m_toLibrary += piece.bytes.size();
        }
        held = std::move(keep);
    }
    ::close(reader);
}

}  // namespace orvel::test
