// A minimal host side of the reader wire protocol for tests that drive the emulator directly:
// frames over TCP, UDP or a pseudo-terminal, replies matched by sequence number, unsolicited
// frames kept apart. Every wait is bounded by its time-out.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/Commands.h"
#include "protocol/Frame.h"

namespace orvel::testing {

class SimWireClient {
public:
    enum class Kind { Tcp, Udp, Serial };

    static std::unique_ptr<SimWireClient> connectTcp(int port);
    static std::unique_ptr<SimWireClient> connectUdp(int port);
    static std::unique_ptr<SimWireClient> openSerial(const std::string& path);
    ~SimWireClient();

    // Bus address put into every request (serial links: the reader's address).
    void setAddress(uint8_t address) { m_address = address; }

    // Sends one request and waits for the reply with its sequence number.
    std::optional<protocol::Frame> call(protocol::Command command,
                                        std::vector<uint8_t> payload = {}, int timeoutMs = 1000);
    bool sendFrame(const protocol::Frame& frame);
    bool sendRaw(std::span<const uint8_t> bytes);

    // Waits for the next unsolicited frame (tag report, single read end, pass-through data).
    std::optional<protocol::Frame> nextUnsolicited(int timeoutMs);
    // Collects unsolicited frames until count have arrived or the time-out passes.
    std::vector<protocol::Frame> collect(size_t count, int timeoutMs);
    // Reads whatever arrives within the time-out and drops it.
    void drain(int timeoutMs);

    // Arrival position (0, 1, 2, ...) of the frame last returned by call or nextUnsolicited, so
    // that tests can tell what came before and after a reply.
    uint64_t lastIndex() const { return m_lastIndex; }

    const protocol::Decoder& decoder() const { return m_decoder; }
    int fd() const { return m_fd; }

private:
    SimWireClient(Kind kind, int fd) : m_kind(kind), m_fd(fd) {}
    bool pump(int timeoutMs);  // reads once; false on time-out or a closed link

    Kind m_kind;
    int m_fd;
    uint8_t m_address = 0;
    uint8_t m_sequence = 0;
    protocol::Decoder m_decoder;
    struct Arrived {
        uint64_t index;
        protocol::Frame frame;
    };
    // Takes the first frame of queue that wanted accepts, dropping those before it; reads more
    // until the time-out passes.
    std::optional<protocol::Frame> take(std::deque<Arrived>& queue, int timeoutMs,
                                        const std::function<bool(const protocol::Frame&)>& wanted);

    std::deque<Arrived> m_unsolicited;
    std::deque<Arrived> m_replies;
    uint64_t m_arrived = 0;
    uint64_t m_lastIndex = 0;
};

// The payload bytes of the 8-byte tag identity: four zero bytes and the number.
std::vector<uint8_t> tagId8(uint32_t number);

}  // namespace orvel::testing
