// Byte links to a reader: TCP, UDP (one frame per datagram) and serial ports. Every link is a
// non-blocking file descriptor that the session's reader thread polls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orvel::rfidapi {

class Transport {
public:
    virtual ~Transport();

    // Establishes the link. False when it cannot be set up; nothing is left open then.
    virtual bool connect() = 0;
    virtual void close();
    int fd() const { return m_fd; }
    virtual bool isDatagram() const { return false; }
    // The bus address put into every frame (serial links); 0 elsewhere.
    virtual uint8_t busAddress() const { return 0; }
    // The line rate of a serial link in baud; 0 for a network link.
    virtual int lineRate() const { return 0; }

    // Writes all of data (one datagram on UDP), waiting at most timeoutMs for room. False when
    // the link failed.
    bool write(const uint8_t* data, size_t size, int timeoutMs);

    enum class ReadResult { Data, NothingYet, Closed };
    // Reads what is there after poll() said the descriptor is readable.
    ReadResult read(uint8_t* buffer, size_t capacity, size_t& got);

protected:
    bool fail();  // closes what connect opened; returns false

    int m_fd = -1;
    bool m_isSocket = true;
};

std::unique_ptr<Transport> makeTcpTransport(const std::string& host, int port);
std::unique_ptr<Transport> makeUdpTransport(const std::string& host, int port);
std::unique_ptr<Transport> makeSerialTransport(const std::string& path, int baud,
                                               uint8_t busAddress);

// True when host is a dotted IPv4 address or a name that resolves to one.
bool resolvableHost(const std::string& host);
// "COMn" (any letter case) names /dev/ttyS(n-1); anything else is a device path as it stands.
std::string serialDevicePath(const std::string& portName);
// True for the baud rates a serial link accepts (4800 to 115200).
bool supportedBaud(int baud);

}  // namespace orvel::rfidapi
