// A loopback TCP proxy between the library and an emulated reader that damages the link on
// command: drops, corrupts, delays, stalls or splits what the reader sends, or closes the link.
// It listens on 127.0.0.1 on an ephemeral port and serves one connection at a time (a new one
// after a close: the library's reconnection). Every wait inside is bounded.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace orvel::test {

class FaultLink {
public:
    enum class Fault {
        None,     // pass everything
        Drop,     // discard what the reader sends
        Corrupt,  // flip the bits of every byte the reader sends
        Delay,    // hold each piece the reader sends for delayMs before passing it
        Stall,    // keep what the reader sends until the fault changes
        Split,    // pass what the reader sends one byte at a time
    };

    explicit FaultLink(int upstreamPort);
    ~FaultLink();
    FaultLink(const FaultLink&) = delete;
    FaultLink& operator=(const FaultLink&) = delete;

    bool listening() const { return m_listen >= 0; }
    int port() const { return m_port; }

    void setFault(Fault fault, int delayMs = 0);
    // Closes the current connection both ways; the next connect is served afresh.
    void closeLink();

    uint64_t bytesFromReader() const { return m_fromReader.load(); }
    uint64_t bytesToLibrary() const { return m_toLibrary.load(); }
    int connections() const { return m_connections.load(); }

private:
    void run();
    void serve(int client);

    int m_upstreamPort;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closeRequested{false};
    std::atomic<Fault> m_fault{Fault::None};
    std::atomic<int> m_delayMs{0};
    std::atomic<uint64_t> m_fromReader{0};
    std::atomic<uint64_t> m_toLibrary{0};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

}  // namespace orvel::test
