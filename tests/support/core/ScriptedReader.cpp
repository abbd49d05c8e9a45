/*
 * Runs a loopback server on one thread: received bytes go through the protocol decoder, each
 * decoded frame is stored and passed to the handler, and the handler's bytes go back through
 * send(). One mutex guards the client descriptor, the UDP peer and the stored requests, so a test
 * may send, drop the client or read the requests while the thread serves.
 */
#include "core/ScriptedReader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace orvel::test {

using protocol::Frame;

ScriptedReader::ScriptedReader(Handler handler, bool udp)
    : m_handler(std::move(handler)), m_udp(udp) {
    m_listenFd = socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (m_listenFd < 0 || bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        (!udp && listen(m_listenFd, 4) != 0) ||
        getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::runtime_error("scripted reader: cannot bind");
    }
    m_port = ntohs(addr.sin_port);
    // Started last, because serve() uses the handler and the listening descriptor right away.
    m_thread = std::thread([this] { serve(); });
}

ScriptedReader::~ScriptedReader() {
    // Owners close their library handle first (see Connected in the library tests), so a send
    // still blocked on a flood fails and the serving thread sees the stop.
    m_stop = true;
    // An idle serving thread wakes from poll within 20 ms and sees the flag. The descriptors are
    // closed only after it has ended.
    m_thread.join();
    closeClient();
    ::close(m_listenFd);
}

void ScriptedReader::dropClient() {
    // Only shut down here; the serving thread closes the descriptor when its read ends, so it
    // is never closed under a read in progress.
    std::lock_guard lock(m_mutex);
    if (m_clientFd >= 0) {
        ::shutdown(m_clientFd, SHUT_RDWR);
    }
}

void ScriptedReader::closeClient() {
    std::lock_guard lock(m_mutex);
    if (m_clientFd >= 0) {
        ::close(m_clientFd);
        m_clientFd = -1;
    }
}

bool ScriptedReader::send(const std::vector<uint8_t>& bytes) {
    // Held for the whole send, so an answer from the serving thread and bytes sent by a test never
    // mix within a message.
    std::lock_guard lock(m_mutex);
    if (m_udp) {
        if (m_peer.empty()) {
            return false;
        }
        return ::sendto(m_listenFd, bytes.data(), bytes.size(), 0,
                        reinterpret_cast<const sockaddr*>(m_peer.data()),
                        static_cast<socklen_t>(m_peer.size())) ==
               static_cast<ssize_t>(bytes.size());
    }
    if (m_clientFd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // A stream socket may take only part of the bytes, so the rest follows from done on.
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
        const ssize_t n =
            ::send(m_clientFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::vector<Frame> ScriptedReader::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void ScriptedReader::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void ScriptedReader::serve() {
    protocol::Decoder decoder;
    std::vector<uint8_t> buffer(65536);
    while (!m_stop.load()) {
        int fd;
        {
            std::lock_guard lock(m_mutex);
            // Copied under the lock and then polled without it, so send() is not held up by the
            // wait. While this thread runs, only it closes the client.
            fd = m_udp ? m_listenFd : m_clientFd;
        }
        if (fd < 0) {
            pollfd p{m_listenFd, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                // A failed accept leaves m_clientFd at -1 and the next round tries again. The
                // reset drops a partial frame left by the client before.
                const int client = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                std::lock_guard lock(m_mutex);
                m_clientFd = client;
                decoder.reset();
            }
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) {
            continue;
        }
        ssize_t n;
        if (m_udp) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            n = recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&peer),
                         &len);
            std::lock_guard lock(m_mutex);
            // Each datagram replaces the peer, so answers go to whoever sent last.
            m_peer.assign(reinterpret_cast<uint8_t*>(&peer),
                          reinterpret_cast<uint8_t*>(&peer) + len);
            decoder.reset();
        } else {
            n = recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0) {
                // Zero bytes mean the client hung up or dropClient() shut the socket down. Closing
                // sets m_clientFd to -1, so the next round waits for a new client.
                closeClient();
                continue;
            }
        }
        if (n <= 0) {
            continue;
        }
        decoder.feed(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
        Frame request;
        uint64_t counted = decoder.droppedBytes();
        // Adds only the growth since the last look: when the decoder's count goes from 10 to 13,
        // m_dropped gains 3 and counted becomes 13, so a second call adds nothing.
        const auto countDropped = [&] {
            m_dropped += decoder.droppedBytes() - counted;
            counted = decoder.droppedBytes();
        };
        while (decoder.next(request)) {
            // Counted before the answer goes out: a client that has its reply may look at once.
            countDropped();
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            // Called without the lock, so a handler may itself call send() or requests(); the
            // mutex is not recursive.
            const auto answer = m_handler(request);
            if (!answer.empty()) {
                send(answer);
            }
        }
        countDropped();
    }
}

std::vector<uint8_t> ScriptedReader::reply(const Frame& request, protocol::Status status,
                                           std::vector<uint8_t> payload) {
    Frame f{request.address, request.command, request.sequence, static_cast<uint8_t>(status),
            std::move(payload)};
    return protocol::encode(f);
}

std::vector<uint8_t> ScriptedReader::report(uint8_t type, uint32_t tagNo, uint8_t status, uint8_t a,
                                            uint8_t b) {
    // Sequence 0 ties the report to no request. The status argument goes into the payload, while
    // the frame's own status byte stays 0.
    Frame f{0, static_cast<uint8_t>(protocol::Command::TagReport), 0, 0, {}};
    protocol::Writer(f.payload).u8(type).u32(tagNo).u8(status).u8(a).u8(b);
    return protocol::encode(f);
}

ScriptedReader::Handler ScriptedReader::withSession(Handler rest) {
    return [rest = std::move(rest)](const Frame& request) -> std::vector<uint8_t> {
        using protocol::Command;
        switch (static_cast<Command>(request.command)) {
            case Command::Open:
                return reply(request, protocol::Status::Ok, {1});
            case Command::Close:
            case Command::Heartbeat:
                return reply(request);
            default:
                // Without a rest handler other commands yield no bytes, and serve() then stays
                // silent.
                return rest ? rest(request) : std::vector<uint8_t>{};
        }
    };
}

}  // namespace orvel::test
