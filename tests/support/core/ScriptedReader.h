// A stand-in reader for library tests that need answers the emulator never gives: replies of the
// wrong size, stale sequence numbers, floods of reports, silence. It serves one TCP client (or
// UDP peer) on 127.0.0.1 and answers each decoded request with whatever bytes the handler returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/Commands.h"
#include "protocol/Frame.h"

namespace orvel::test {

class ScriptedReader {
public:
    // Returns the raw bytes to send back for one request; empty = stay silent.
    using Handler = std::function<std::vector<uint8_t>(const protocol::Frame& request)>;

    explicit ScriptedReader(Handler handler, bool udp = false);
    ~ScriptedReader();
    ScriptedReader(const ScriptedReader&) = delete;
    ScriptedReader& operator=(const ScriptedReader&) = delete;

    int port() const { return m_port; }
    // Sends bytes to the connected client (or last UDP peer) now. False when there is none.
    bool send(const std::vector<uint8_t>& bytes);
    void dropClient();
    std::vector<protocol::Frame> requests() const;
    // Forgets the requests seen so far (a long run would otherwise keep every one).
    void clearRequests();
    // Bytes the reader's decoder skipped (unframed input such as raw bytes).
    uint64_t droppedBytes() const { return m_dropped.load(); }

    // The encoded reply to a request: same address, command and sequence.
    static std::vector<uint8_t> reply(const protocol::Frame& request,
                                      protocol::Status status = protocol::Status::Ok,
                                      std::vector<uint8_t> payload = {});
    static std::vector<uint8_t> report(uint8_t type, uint32_t tagNo, uint8_t status, uint8_t a,
                                       uint8_t b);
    // Answers Open (with its one-byte greeting), Close and Heartbeat with Ok, everything else
    // via handler.
    static Handler withSession(Handler rest);

private:
    void serve();
    void closeClient();

    Handler m_handler;
    bool m_udp;
    int m_listenFd = -1;
    int m_clientFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_dropped{0};
    mutable std::mutex m_mutex;
    std::vector<protocol::Frame> m_requests;
    std::vector<uint8_t> m_peer;  // sockaddr of the last UDP peer
    std::thread m_thread;
};

}  // namespace orvel::test
