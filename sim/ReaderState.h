// The emulated reader itself: identity, parameter table, communication and RF settings, clock,
// flash store, IO, buzzer, the simulated tags and the read modes. It answers decoded requests and
// produces tag reports; the servers around it (Emulator) move the bytes. Not thread-safe: the
// Emulator guards it with its mutex.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "protocol/Commands.h"
#include "protocol/Frame.h"
#include "sim/Emulator.h"
#include "sim/ReaderClock.h"
#include "sim/Replay.h"

namespace orvel::sim {

using SteadyClock = std::chrono::steady_clock;

inline constexpr std::array<uint8_t, 4> kFactoryPassword = {0x7E, 0x3A, 0x5C, 0x91};
inline constexpr int kUserBlocks = 8;
inline constexpr int kBlockSize = 64;
inline constexpr int kUserArea = kUserBlocks * kBlockSize;
inline constexpr size_t kMaxStoredRecords = 100000;
// The most simulated tags: a tag costs some 60 bytes until its user area is first changed.
inline constexpr int kMaxTags = 2000000;

// The model table: the index is the model code, 12 = unknown.
int modelCode(const std::string& model);
bool hasStoredRecords(int modelCode);  // codes 3..11
bool hasWifi(int modelCode);           // codes 5, 8, 11
bool isAFamily(int modelCode);         // codes 0, 3, 4, 5

int baudOfRateIndex(int index);  // -1 when the index is not 0..5
int rateIndexOfBaud(int baud);   // -1 when the rate is not in the list

// A tag's user data and its lock flags.
struct UserArea {
    std::array<uint8_t, kUserArea> data{};
    std::bitset<kUserArea> locked;

    // The content a tag starts with, made from its seed.
    static UserArea fromSeed(uint32_t seed);
};

struct SimTag {
    uint32_t bid = 0;
    uint32_t eid = 0;
    bool present = true;
    std::array<uint8_t, 4> accessPassword = kFactoryPassword;
    std::array<uint8_t, 4> configPassword = kFactoryPassword;
    uint8_t easFlags = 0;
    uint8_t reportType = 0;
    uint8_t status = 0;      // bit 0 low battery
    uint8_t baseValueA = 0;  // temperature degrees or address
    uint8_t baseValueB = 0;  // field strength
    uint8_t signal = 0;
    SteadyClock::time_point lastReport[2] = {};  // BID, EID (tag filter)
    uint32_t userSeed = 0;  // the user area's start content, kept until the first change

    SimTag() = default;
    SimTag(const SimTag& other) { *this = other; }
    SimTag& operator=(const SimTag& other);
    SimTag(SimTag&&) noexcept = default;
    SimTag& operator=(SimTag&&) noexcept = default;

    // The user area as it is now.
    UserArea userArea() const { return m_user ? *m_user : UserArea::fromSeed(userSeed); }
    // The user area to change: made from the seed at the first change, so that a million tags
    // do not hold half a kilobyte each that nothing ever reads.
    UserArea& changeUserArea();

private:
    std::unique_ptr<UserArea> m_user;
};

using StoredRecord = StoredRead;

// What the servers have to do after a reply went out.
struct LinkActions {
    bool dropNetworkLinks = false;  // reboot
    bool flushSerial = false;       // session start on the serial link: drop stale output
    int newSerialBaud = 0;          // non-zero: pace the serial link at this rate from now on
};

class ReaderState {
public:
    explicit ReaderState(const EmulatorOptions& options);

    // Answers one request that arrived on link. serial: the link is the pty (the bus address is
    // checked). Returns the frames to send back on that link, the reply first; none when the
    // request is not for this reader.
    std::vector<protocol::Frame> handle(const protocol::Frame& request, int link, bool serial,
                                        LinkActions& actions);

    // Appends at most max encoded report frames (and the single-read end) for the sink link to
    // out; ends, when given, receives the end offset of every frame. Returns the frames added.
    size_t produceReports(size_t max, SteadyClock::time_point now, std::vector<uint8_t>& out,
                          std::vector<size_t>* ends);

    // While a recording is being played: the seconds until its next report is due, if any.
    std::optional<double> secondsToNextReplay(SteadyClock::time_point now) const;
    bool replaying() const { return m_options.replay != nullptr; }

    // Encodes a frame, damaging its CRC while corruption is pending.
    void encode(const protocol::Frame& frame, std::vector<uint8_t>& out);

    int sink() const { return m_sink; }
    ReadMode mode() const { return m_mode; }
    ReadSettings readSettings() const { return {m_mode, m_readIdType, m_preRead, m_easMask}; }
    void linkClosed(int link);

    // Fault injection.
    void failNext(protocol::Command command, protocol::Status status);
    // As failNext, for the next request of the command whose payload starts with firstByte.
    void failNextFor(protocol::Command command, uint8_t firstByte, protocol::Status status);
    void answerNext(protocol::Command command, std::vector<uint8_t> payload);
    void answerNextFor(protocol::Command command, uint8_t firstByte, std::vector<uint8_t> payload);
    void corruptNext(int count) { m_corrupt = count < 0 ? 0 : count; }

    // Tags and state.
    const std::vector<SimTag>& tags() const { return m_tags; }
    SimTag* findByBid(uint32_t bid);
    void setInputs(uint8_t bits) { m_inputs = bits & 0x03; }
    uint8_t outputs(SteadyClock::time_point now) const;
    std::string model() const { return m_identity[1]; }
    void setModel(const std::string& model);
    // The ports the servers are bound to, as the network parameters report them.
    void setServedPorts(int tcpPort, int udpPort);
    uint8_t busAddress() const { return m_busAddress; }
    uint8_t rateIndex() const { return m_rateIndex; }
    const std::array<uint8_t, 256>& table() const { return m_table; }
    bool carrierOn() const { return m_carrier; }
    // Identity item 0..6 as the reader keeps it (4 and 6 empty).
    std::string systemInfo(uint8_t item) const {
        return item < 6 ? m_identity[item] : std::string();
    }
    // A reader configured elsewhere may hold an item of any length.
    void setSystemInfo(uint8_t item, const std::string& value) {
        if (item < 6) {
            m_identity[item] = value;
        }
    }
    RfSettings rfSettings() const { return {m_gain, m_power, m_atten, m_carrierChannel}; }
    NetSettings netSettings() const { return {m_mac, m_ipConfig, m_netTcpPort, m_netUdpPort}; }
    TagFilterSettings tagFilter() const { return {m_filterOn, m_filterTime}; }
    ClockBytes clock() const { return m_clock.now(); }
    bool buzzerOn() const { return m_buzzer; }
    bool passThrough() const { return m_passThrough; }
    size_t storedRecordCount() const { return m_records.size(); }
    const std::vector<StoredRecord>& storedRecords() const { return m_records; }
    void storeRecords(const std::vector<StoredRecord>& reads);
    uint64_t tagSelection() const { return m_selection; }
    uint64_t reportsSent() const { return m_reportsSent; }
    uint64_t requestsAnswered() const { return m_requestsAnswered; }
    void setPassThroughHandler(Emulator::PassThroughHandler handler) {
        m_passHandler = std::move(handler);
    }

private:
    using Status = protocol::Status;
    struct Reply {
        Status status = Status::Ok;
        std::vector<uint8_t> payload;
    };

    Reply dispatch(const protocol::Frame& request, int link, LinkActions& actions,
                   std::vector<protocol::Frame>& extra);
    Reply sysInfQuery(protocol::Reader& in);
    Reply sysInfSet(protocol::Reader& in);
    Reply parmOp(protocol::Reader& in);
    Reply communicatPara(protocol::Reader& in, bool set, LinkActions& actions);
    Reply netPara(protocol::Reader& in, bool set);
    Reply antennaSet(protocol::Reader& in);
    Reply ioOperate(protocol::Reader& in);
    Reply startReading(protocol::Reader& in, bool active, int link);
    Reply tagOpPara(protocol::Reader& in, bool set);
    Reply flashData(protocol::Reader& in);
    Reply tagCommand(protocol::Command command, protocol::Reader& in);
    Reply easMonitor(protocol::Reader& in, int link);
    Reply tagSelect(protocol::Reader& in);
    Reply transData(protocol::Reader& in, std::vector<protocol::Frame>& extra);

    // Finds the present tag addressed by idType (1 BID, 2 EID, 0 either) and tagId8.
    Status findTag(uint8_t idType, const uint8_t* tagId8, SimTag*& tag);
    void stopModes();
    void startMode(ReadMode mode, uint8_t idType, int link);
    enum class Next { Found, Exhausted, OutOfBudget };
    // Moves the cursor to the next tag to report, spending at most budget cursor steps.
    Next nextReport(SteadyClock::time_point now, size_t& budget, size_t& tagIndex, bool& eid);
    void fillReport(const SimTag& tag, bool eid, uint8_t* payload);
    size_t produceReplay(size_t max, SteadyClock::time_point now, std::vector<uint8_t>& out,
                         std::vector<size_t>* ends, bool store, const ClockBytes& clock);
    SteadyClock::time_point replayDue(size_t index) const;
    uint32_t random();
    void restoreFactoryTable();

    EmulatorOptions m_options;
    std::string m_identity[6];  // items 0..5 (4 reserved, empty)
    std::array<uint8_t, 256> m_table{};
    uint8_t m_busAddress = 0;
    uint8_t m_rateIndex = 2;
    std::array<uint8_t, 6> m_mac{};
    std::array<uint8_t, 12> m_ipConfig{};
    uint16_t m_netTcpPort = 20058;
    uint16_t m_netUdpPort = 20059;
    uint8_t m_carrierChannel = 0;
    bool m_carrier = false;
    uint8_t m_gain = 2;
    uint8_t m_power = 3;
    uint8_t m_atten = 0;
    ReaderClock m_clock;
    bool m_filterOn = false;
    uint8_t m_filterTime = 1;
    uint64_t m_selection = 0;
    std::vector<StoredRecord> m_records;
    size_t m_recordPos = 0;    // first record of the batch last sent
    size_t m_recordBatch = 0;  // records in the batch last sent
    uint8_t m_inputs = 0;
    struct Output {
        bool level = false;
        SteadyClock::time_point pulseEnd{};
        bool pulsing = false;
    };
    Output m_outputs[2];
    bool m_buzzer = true;
    bool m_passThrough = false;
    Emulator::PassThroughHandler m_passHandler;

    std::vector<SimTag> m_tags;
    ReadMode m_mode = ReadMode::Idle;
    uint8_t m_readIdType = 1;
    uint8_t m_easMask = 0;
    int m_sink = -1;
    uint8_t m_sinkAddress = 0;
    size_t m_cursor = 0;  // position in the tag list times 2 (BID, EID)
    uint32_t m_rng = 1;
    uint32_t m_preRead = 1;

    std::map<uint8_t, Reply> m_scripted;  // one-shot answers by command
    // One-shot answers by command and first payload byte (item or parameter code).
    std::map<std::pair<uint8_t, uint8_t>, Reply> m_scriptedFor;
    int m_corrupt = 0;
    uint64_t m_reportsSent = 0;
    uint64_t m_requestsAnswered = 0;
    protocol::Frame m_reportFrame;
    // Playing a recording: the next report and when the current pass began.
    size_t m_replayIndex = 0;
    bool m_replayFresh = true;
    SteadyClock::time_point m_replayBase{};
};

}  // namespace orvel::sim
