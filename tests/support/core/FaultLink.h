// A loopback link between the library and an emulated reader that damages it on command: drops,
// corrupts, delays, stalls or splits what the reader sends, or cuts the library's side of the
// link. Over TCP it listens on 127.0.0.1 on an ephemeral port and serves one connection at a
// time; over UDP it relays datagrams on an ephemeral 127.0.0.1 port; over a pty it makes a
// pseudo-terminal of its own, which the library opens, and relays to the reader's.
//
// The reader's side stays connected for the whole life of the link; the library's side is a
// session: a TCP connection, the datagrams from one address, one opening of the pty. When a
// session ends (the library closes, or closeLink cuts it) what the link still holds is lost, and
// the link powers the reader off and takes what the reader sent up to the reply as lost too, so
// that a new session starts on a quiet reader (as the library's connect does anyway) and nothing
// the reader sent is left unaccounted: every tag report the reader sent is counted in
// reportsFromReader(), and is either delivered whole (reportsDelivered()) or lost.
// Every wait inside is bounded.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "rfidapi/rfidapi.h"

namespace orvel::sim {
class Emulator;
}

namespace orvel::test {

class FaultLink {
public:
    enum class Transport { Tcp, Udp, Pty };

    enum class Fault {
        None,     // pass everything
        Drop,     // discard what the reader sends
        Corrupt,  // flip the bits of every byte the reader sends
        Delay,    // hold each piece the reader sends for delayMs before passing it
        Stall,    // keep what the reader sends until the fault changes
        Split,    // pass what the reader sends one byte at a time (one datagram each over UDP)
    };

    // TCP to the reader's port.
    explicit FaultLink(int upstreamPort);
    // To the reader's server of that transport (its TCP port, UDP port or pty).
    FaultLink(Transport transport, const orvel::sim::Emulator& reader);
    ~FaultLink();
    FaultLink(const FaultLink&) = delete;
    FaultLink& operator=(const FaultLink&) = delete;

    static const char* name(Transport transport);
    static const char* name(Fault fault);

    bool listening() const { return m_ready; }
    Transport transport() const { return m_transport; }
    int port() const { return m_port; }                 // TCP, UDP
    const std::string& path() const { return m_path; }  // pty
    // Makes a library handle for this link (VELT_TCPInit, VELT_UDPInit or VELT_COMInit).
    bool initHandle(ReaderHandle* handle, int baud = 115200) const;

    void setFault(Fault fault, int delayMs = 0);
    // Ends the current session: TCP closes the connection; UDP ignores the library's address
    // from then on; the pty passes nothing either way until the library opens it again. The
    // library's next connect is served afresh.
    void closeLink();

    uint64_t bytesFromReader() const { return m_fromReader.load(); }
    uint64_t bytesToLibrary() const { return m_toLibrary.load(); }
    int connections() const { return m_connections.load(); }  // sessions begun
    uint64_t reportsFromReader() const { return m_reportsFromReader.load(); }
    uint64_t reportsDelivered() const { return m_reportsDelivered.load(); }
    // Exact once the link holds nothing (no stall or delay pending).
    uint64_t reportsLost() const { return reportsFromReader() - reportsDelivered(); }

    struct Impl;

private:
    void start();
    void run();

    Transport m_transport;
    int m_upstreamPort = -1;
    std::string m_upstreamPath;
    bool m_ready = false;
    int m_port = 0;
    std::string m_path;
    std::string m_dir;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closeRequested{false};
    std::atomic<Fault> m_fault{Fault::None};
    std::atomic<int> m_delayMs{0};
    std::atomic<uint64_t> m_fromReader{0};
    std::atomic<uint64_t> m_toLibrary{0};
    std::atomic<int> m_connections{0};
    std::atomic<uint64_t> m_reportsFromReader{0};
    std::atomic<uint64_t> m_reportsDelivered{0};
    std::unique_ptr<Impl> m_impl;
    std::thread m_thread;
};

}  // namespace orvel::test
