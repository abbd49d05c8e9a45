// The emulated reader: one reader state served over TCP, UDP and a pseudo-terminal, speaking the
// wire protocol of docs/protocol.md. Usable in-process (tests, the demo mode) and from the
// orvel-reader-sim program. No Qt.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/Commands.h"
#include "sim/StoredReads.h"

namespace orvel::sim {

class WifiModule;
struct ReplayScript;

struct EmulatorOptions {
    std::string model = "Q730BW";  // any model text of the model table (or any 6 characters)
    std::string bind = "127.0.0.1";
    int tcpPort = 20058;  // 0 = ephemeral, -1 = off
    int udpPort = 20059;  // 0 = ephemeral, -1 = off
    bool pty = false;     // serve a pseudo-terminal
    std::string ptyLink;  // if set: symlink to the pty slave (implies pty)
    int baud = 19200;     // pty output paced at baud/10 bytes a second
    uint8_t busAddress = 0;
    int tags = 50;
    int reportRate = 200;  // tag reports a second while reading (0 = as fast as possible)
    uint32_t seed = 1;
    int storedRecords = 0;  // reads in the flash store at start (models with stored records)
    int wifiNetworks = 5;   // networks the WiFi module's scan finds (W models)
    // Set: while reading, the reports are this recording's (sim/Replay.h) at its own pace,
    // divided by replaySpeed, instead of the simulated tags'; reportRate does not apply.
    std::shared_ptr<const ReplayScript> replay;
    double replaySpeed = 1.0;
    bool replayLoop = true;  // false: once, then silence until the mode ends
};

// What a read mode is doing right now.
enum class ReadMode : uint8_t { Idle, PassiveSingle, PassiveLoop, ActiveUpload, EasMonitor };

// The arguments of the read mode last started.
struct ReadSettings {
    ReadMode mode = ReadMode::Idle;
    uint8_t idType = 1;    // 1 BID, 2 EID, 3 both
    uint32_t preRead = 1;  // passive reading's pre-read count
    uint8_t easMask = 0;   // EAS monitoring
};

// A snapshot of one simulated tag.
struct TagSnapshot {
    uint32_t bid = 0;
    uint32_t eid = 0;
    bool present = true;
    std::array<uint8_t, 4> accessPassword{};
    std::array<uint8_t, 4> configPassword{};
    uint8_t easFlags = 0;
    uint8_t reportType = 0;         // 0 identity only, 1 temperature, 2 address and field strength
    uint8_t signal = 0;             // tag search: bit 0 buzzer, bit 1 LED
    std::vector<uint8_t> userData;  // 8 blocks of 64 bytes
    std::vector<bool> locked;       // one flag per user-data byte
};

// The network parameters as the reader keeps them (what its network query reports).
struct NetSettings {
    std::array<uint8_t, 6> mac{};
    std::array<uint8_t, 12> ipConfig{};  // IP address, subnet mask, gateway
    uint16_t tcpPort = 0;
    uint16_t udpPort = 0;
};

// The tag filter of passive and active reading.
struct TagFilterSettings {
    bool on = false;
    uint8_t time = 1;  // in 100 ms
};

// The RF front end as the reader keeps it.
struct RfSettings {
    uint8_t gain = 2;     // 2 high, 3 low
    uint8_t power = 3;    // send power index 0..3
    uint8_t atten = 0;    // attenuator index
    uint8_t channel = 0;  // carrier channel 0..23
};

class Emulator {
public:
    explicit Emulator(EmulatorOptions options = {});
    ~Emulator();  // stops
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Binds the configured servers and starts the serving thread. False (with a reason) when a
    // socket or the pty cannot be set up; nothing is left running then.
    bool start(std::string* error = nullptr);
    void stop();
    bool running() const;

    int tcpPort() const;  // the bound port, -1 when off
    int udpPort() const;
    std::string ptyPath() const;  // the pty slave's path, empty when off

    // Fault injection (thread-safe).
    void stopAnswering(std::chrono::milliseconds forHowLong);  // zero = until resumeAnswering
    void resumeAnswering();
    void dropConnections();             // closes every TCP connection
    void corruptNextFrames(int count);  // damages the CRC of the next frames sent
    void failNextCommand(orvel::protocol::Command command, orvel::protocol::Status status);
    // As failNextCommand, for the next request of the command whose payload starts with
    // firstByte: one identity item, one parameter code, one table operation.
    void failNextCommandFor(orvel::protocol::Command command, uint8_t firstByte,
                            orvel::protocol::Status status);
    // The next request of the command is answered Ok with exactly this payload (malformed or
    // unusual replies a real reader might give) and changes nothing.
    void answerNextCommand(orvel::protocol::Command command, std::vector<uint8_t> payload);
    // As answerNextCommand, for the next request of the command whose payload starts with
    // firstByte.
    void answerNextCommandFor(orvel::protocol::Command command, uint8_t firstByte,
                              std::vector<uint8_t> payload);
    void setInputs(uint8_t in0, uint8_t in1);

    // Tags (thread-safe).
    std::vector<uint32_t> tagNumbers() const;  // BIDs in creation order
    std::optional<TagSnapshot> tag(uint32_t bid) const;
    void setTagPresent(uint32_t bid, bool present);
    void setTagEasFlags(uint32_t bid, uint8_t flags);

    // Reader state for tests (thread-safe snapshots).
    uint64_t reportsSent() const;
    uint64_t requestsAnswered() const;
    uint64_t droppedBytes() const;  // input bytes the decoders skipped (garbage, bad CRC)
    ReadMode readMode() const;
    ReadSettings readSettings() const;
    std::string model() const;
    void setModel(const std::string& model);
    uint8_t busAddress() const;
    uint8_t serialRateIndex() const;
    std::vector<uint8_t> parameterTable() const;  // 256 bytes
    bool carrierOn() const;
    std::string systemInfo(uint8_t item) const;  // identity item as stored (0 name, 2 serial, ...)
    // Stores an identity item as it is, whatever its length (as another tool may have left it).
    void setSystemInfo(uint8_t item, const std::string& value);
    RfSettings rfSettings() const;
    NetSettings netSettings() const;
    TagFilterSettings tagFilter() const;
    // The reader's clock now: seconds, minutes, hours, day of week, day, month, year - 2000 (BCD).
    std::array<uint8_t, 7> clock() const;
    bool buzzerOn() const;
    uint8_t outputs() const;  // bit 0 output 1, bit 1 output 2
    bool passThrough() const;
    uint32_t storedRecordCount() const;
    std::vector<StoredRead> storedRecords() const;
    // Appends reads to the flash store (at most 100 000 are kept), whatever the model.
    void storeRecords(const std::vector<StoredRead>& reads);
    uint64_t tagSelection() const;  // the 8 selection bytes as a number

    // Bytes the host sends through pass-through go to this handler; what it returns is sent back
    // as unsolicited pass-through frames. With an empty handler the bytes are absorbed. The handler
    // runs on the serving thread with the reader locked: it must not call this emulator.
    using PassThroughHandler = std::function<std::vector<uint8_t>(std::span<const uint8_t>)>;
    void setPassThroughHandler(PassThroughHandler handler);
    // The WiFi module (sim/WifiModule.h), the pass-through handler until another is set.
    WifiModule& wifi();

    // The serving thread's handling of received bytes without any socket, for the link layer's
    // fuzz target; only on an emulator that is not started (it does nothing then). The bytes come
    // in on one link at time now: read from TCP connection `which`, as one datagram from UDP peer
    // `which`, or from the serial line. Returns what every link would send in answer then (their
    // replies, and the reports due while reading), as whole frames.
    enum class LinkType : uint8_t { Tcp, Udp, Serial };
    std::vector<uint8_t> receiveUnserved(LinkType type, uint16_t which,
                                         std::span<const uint8_t> bytes,
                                         std::chrono::steady_clock::time_point now);
    // TCP connection `which` closed by its peer (unserved, as above).
    void closeUnserved(uint16_t which);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace orvel::sim
