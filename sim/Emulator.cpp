#include "sim/Emulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace orvel::sim {

struct Emulator::Impl {
    EmulatorOptions options;
    mutable std::mutex mutex;
    int tcpFd = -1;
    int udpFd = -1;
    int tcpPort = -1;
    int udpPort = -1;
    std::atomic<bool> running{false};
    std::string model;
};

namespace {

int bindSocket(int type, const std::string& host, int port, int* boundPort, std::string* error) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        if (error)
            *error = "socket() failed";
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        (type == SOCK_STREAM && ::listen(fd, 8) != 0)) {
        if (error)
            *error = "cannot bind " + host + ":" + std::to_string(port);
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *boundPort = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

Emulator::Emulator(EmulatorOptions options) : m_impl(std::make_unique<Impl>()) {
    m_impl->options = std::move(options);
    m_impl->model = m_impl->options.model;
}

Emulator::~Emulator() {
    stop();
}

bool Emulator::start(std::string* error) {
    auto& d = *m_impl;
    if (d.running)
        return true;
    if (d.options.tcpPort >= 0) {
        d.tcpFd = bindSocket(SOCK_STREAM, d.options.bind, d.options.tcpPort, &d.tcpPort, error);
        if (d.tcpFd < 0)
            return false;
    }
    if (d.options.udpPort >= 0) {
        d.udpFd = bindSocket(SOCK_DGRAM, d.options.bind, d.options.udpPort, &d.udpPort, error);
        if (d.udpFd < 0) {
            stop();
            return false;
        }
    }
    d.running = true;
    return true;
}

void Emulator::stop() {
    auto& d = *m_impl;
    if (d.tcpFd >= 0)
        ::close(d.tcpFd);
    if (d.udpFd >= 0)
        ::close(d.udpFd);
    d.tcpFd = d.udpFd = -1;
    d.tcpPort = d.udpPort = -1;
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
    return {};
}
void Emulator::stopAnswering(std::chrono::milliseconds) {}
void Emulator::resumeAnswering() {}
void Emulator::dropConnections() {}
void Emulator::corruptNextFrames(int) {}
void Emulator::failNextCommand(orvel::protocol::Command, orvel::protocol::Status) {}
void Emulator::setInputs(uint8_t, uint8_t) {}
std::vector<uint32_t> Emulator::tagNumbers() const {
    return {};
}
std::optional<TagSnapshot> Emulator::tag(uint32_t) const {
    return std::nullopt;
}
void Emulator::setTagPresent(uint32_t, bool) {}
void Emulator::setTagEasFlags(uint32_t, uint8_t) {}
uint64_t Emulator::reportsSent() const {
    return 0;
}
uint64_t Emulator::requestsAnswered() const {
    return 0;
}
uint64_t Emulator::droppedBytes() const {
    return 0;
}
ReadMode Emulator::readMode() const {
    return ReadMode::Idle;
}
std::string Emulator::model() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->model;
}
void Emulator::setModel(const std::string& model) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->model = model;
}
uint8_t Emulator::busAddress() const {
    return m_impl->options.busAddress;
}
uint8_t Emulator::serialRateIndex() const {
    return 2;
}
std::vector<uint8_t> Emulator::parameterTable() const {
    return std::vector<uint8_t>(256);
}
bool Emulator::carrierOn() const {
    return false;
}
bool Emulator::buzzerOn() const {
    return false;
}
uint8_t Emulator::outputs() const {
    return 0;
}
bool Emulator::passThrough() const {
    return false;
}
uint32_t Emulator::storedRecordCount() const {
    return 0;
}
uint64_t Emulator::tagSelection() const {
    return 0;
}
void Emulator::setPassThroughHandler(PassThroughHandler) {}

}  // namespace orvel::sim
