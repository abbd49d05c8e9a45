#include "rfidapi/Transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace orvel::rfidapi {

namespace {

constexpr int kConnectTimeoutMs = 3000;

// A dotted address is taken as it stands and never reaches the resolver; a name is looked up,
// which may block, and the first IPv4 address found is used. out is complete only when this
// returns true.
bool resolveIpv4(const std::string& host, int port, sockaddr_in& out) {
    if (port < 1 || port > 65535) {
        return false;
    }
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1) {
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
        return false;
    }
    out.sin_addr = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
    freeaddrinfo(result);
    return true;
}

// TCP and UDP: an IPv4 socket connected to host:port.
class SocketTransport : public Transport {
public:
    SocketTransport(std::string host, int port, int type)
        : m_host(std::move(host)), m_port(port), m_type(type) {}

    bool isDatagram() const override { return m_type == SOCK_DGRAM; }

    bool connect() override {
        close();
        sockaddr_in addr{};
        if (!resolveIpv4(m_host, m_port, addr)) {
            return false;
        }
        // Non-blocking from the start, so that kConnectTimeoutMs can bound the connect below
        // instead of the kernel's own limit.
        m_fd = socket(AF_INET, m_type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_fd < 0) {
            return fail();
        }
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            // Only a stream connects in the background; a datagram socket just takes its peer.
            if (errno != EINPROGRESS || isDatagram()) {
                return fail();
            }
            pollfd p{m_fd, POLLOUT, 0};
            int rc;
            do {
                rc = poll(&p, 1, kConnectTimeoutMs);
            } while (rc < 0 && errno == EINTR);
            int err = 0;
            socklen_t len = sizeof err;
            if (rc <= 0) {
                return fail();  // timed out
            }
            // POLLOUT also comes when the attempt failed, so SO_ERROR decides: 0 is a connected
            // link, while a refused one gives ECONNREFUSED here.
            if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
                return fail();
            }
        }
        const int one = 1;
        // Report bursts must not be lost in the kernel while the reader thread is busy.
        const int receiveBuffer = 4 * 1024 * 1024;
        if (isDatagram()) {
            setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        } else {
            setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        return true;
    }

private:
    std::string m_host;
    int m_port;
    int m_type;  // SOCK_STREAM or SOCK_DGRAM
};

// B0 marks a rate that is not in the list, which is how supportedBaud tells. As a line speed it
// would mean hang up, so a rate has to be checked before it gets to connect.
speed_t speedFor(int baud) {
    switch (baud) {
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B0;
    }
}

class SerialTransport : public Transport {
public:
    SerialTransport(std::string path, int baud, uint8_t busAddress)
        : m_path(std::move(path)), m_baud(baud), m_busAddress(busAddress) {
        // send works on sockets only, so this makes write use ::write for the port.
        m_isSocket = false;
    }

    uint8_t busAddress() const override { return m_busAddress; }
    int lineRate() const override { return m_baud; }

    bool connect() override {
        close();
        // O_NOCTTY keeps the port from becoming the controlling terminal of the process, and
        // O_NONBLOCK also keeps the open from waiting for a carrier.
        m_fd = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            return false;
        }
        termios tio{};
        if (tcgetattr(m_fd, &tio) != 0) {
            return fail();  // not a serial port
        }
        cfmakeraw(&tio);
        // CLOCAL ignores the modem control lines and CREAD turns the receiver on. With flow
        // control, second stop bit and parity cleared, and the 8 data bits of raw mode, the line
        // runs as 8N1.
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSTOPB | PARENB);
        // With VMIN 1 a non-blocking read says EAGAIN when nothing is there, so 0 means hang-up.
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        cfsetispeed(&tio, speedFor(m_baud));
        cfsetospeed(&tio, speedFor(m_baud));
        if (tcsetattr(m_fd, TCSANOW, &tio) != 0) {
            return fail();
        }
        tcflush(m_fd, TCIOFLUSH);
        return true;
    }

private:
    std::string m_path;
    int m_baud;
    uint8_t m_busAddress;
};

}  // namespace

Transport::~Transport() {
    close();
}

bool Transport::fail() {
    close();
    return false;
}

// Setting m_fd to -1 makes a second close do nothing; without it the number could by then belong
// to another descriptor of the process.
void Transport::close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool Transport::write(const uint8_t* data, size_t size, int timeoutMs) {
    if (m_fd < 0) {
        return false;
    }
    if (isDatagram()) {
        for (;;) {
            const ssize_t n = ::send(m_fd, data, size, MSG_NOSIGNAL);
            if (n == static_cast<ssize_t>(size)) {
                return true;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // A refused datagram (nobody listening yet) is not a broken link: the reply
            // simply does not come.
            return n < 0 && (errno == ECONNREFUSED || errno == EAGAIN);
        }
    }
    size_t done = 0;
    while (done < size) {
        // One call may take only part: of 10 bytes with 6 accepted, the next round starts at
        // offset 6 with 4 left. MSG_NOSIGNAL turns a send to a closed peer into an error return
        // instead of SIGPIPE. When this fails midway, the first done bytes may already be on their
        // way.
        const ssize_t n = m_isSocket ? ::send(m_fd, data + done, size - done, MSG_NOSIGNAL)
                                     : ::write(m_fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{m_fd, POLLOUT, 0};
            const int rc = poll(&p, 1, timeoutMs);
            if (rc <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
                return false;
            }
            continue;
        }
        return false;
    }
    return true;
}

// Returns after one successful read, so a caller gets more by calling again. got is above 0
// exactly when the result is Data.
Transport::ReadResult Transport::read(uint8_t* buffer, size_t capacity, size_t& got) {
    got = 0;
    if (m_fd < 0) {
        return ReadResult::Closed;
    }
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, capacity);
        if (n > 0) {
            got = static_cast<size_t>(n);
            return ReadResult::Data;
        }
        if (n == 0) {
            // An empty datagram is just that; on a stream it is the end.
            return isDatagram() ? ReadResult::NothingYet : ReadResult::Closed;
        }
        if (errno == EINTR) {
            continue;
        }
        // On a connected datagram socket ECONNREFUSED reports an earlier send that found nobody
        // listening, so it does not end the link.
        if (errno == EAGAIN || errno == EWOULDBLOCK || (isDatagram() && errno == ECONNREFUSED)) {
            return ReadResult::NothingYet;
        }
        return ReadResult::Closed;
    }
}

std::unique_ptr<Transport> makeTcpTransport(const std::string& host, int port) {
    return std::make_unique<SocketTransport>(host, port, SOCK_STREAM);
}

std::unique_ptr<Transport> makeUdpTransport(const std::string& host, int port) {
    return std::make_unique<SocketTransport>(host, port, SOCK_DGRAM);
}

std::unique_ptr<Transport> makeSerialTransport(const std::string& path, int baud,
                                               uint8_t busAddress) {
    return std::make_unique<SerialTransport>(path, baud, busAddress);
}

// "com3" gives /dev/ttyS2. COM0, COM12345 and COM1a fail the checks and come back unchanged, as
// paths.
std::string serialDevicePath(const std::string& portName) {
    if (portName.size() > 3 && std::toupper(static_cast<unsigned char>(portName[0])) == 'C' &&
        std::toupper(static_cast<unsigned char>(portName[1])) == 'O' &&
        std::toupper(static_cast<unsigned char>(portName[2])) == 'M') {
        const std::string digits = portName.substr(3);
        bool allDigits = digits.size() <= 4;
        for (char c : digits) {
            allDigits = allDigits && std::isdigit(static_cast<unsigned char>(c));
        }
        if (allDigits) {
            const int n = std::stoi(digits);
            if (n >= 1) {
                return "/dev/ttyS" + std::to_string(n - 1);
            }
        }
    }
    return portName;
}

// Port 1 only satisfies the range check in resolveIpv4; nothing is connected.
bool resolvableHost(const std::string& host) {
    sockaddr_in addr{};
    return !host.empty() && resolveIpv4(host, 1, addr);
}

bool supportedBaud(int baud) {
    return speedFor(baud) != B0;
}

}  // namespace orvel::rfidapi
