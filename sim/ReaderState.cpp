/*
 * Emulates a tag reader: it turns each request frame into reply frames and, while a read mode
 * runs, generates the tag reports that follow. handle() looks for a scripted reply first and
 * otherwise calls dispatch(), whose helpers parse the payload, check it and only then change the
 * state. Starting a read only records the mode, the receiving link and a fresh cursor; the frames
 * come from later produceReports() calls, which walk the simulated tags or play back a recording.
 * Both sources share the sink, one reusable report frame and the record store that FlashDataQuery
 * exports.
 */
#include "sim/ReaderState.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace orvel::sim {

using protocol::Command;
using protocol::Frame;
using protocol::Reader;
using protocol::Status;
using protocol::Writer;

namespace {

// The position in this list is the model code that hasStoredRecords(), hasWifi() and isAFamily()
// test by number, so reordering or inserting entries changes what each model can do. The entries
// are six characters long, the first three padded with a space, to match the six bytes sysInfSet()
// takes for a model.
constexpr const char* kModels[] = {"Q730A ", "Q730B ", "Q730V ", "Q730AG", "Q730AC", "Q730AW",
                                   "Q730BG", "Q730BC", "Q730BW", "Q730VG", "Q730VC", "Q730VW"};
// The position is the rate index used in requests and replies: index 2 is 19200 and index 5 is
// 115200.
constexpr int kRates[] = {4800, 9600, 19200, 38400, 57600, 115200};
// Offset 249 in the parameter table. Any nonzero value there makes produceReports() also store
// what it reports, on models that keep records.
constexpr uint8_t kFlashCacheAddress = 0xF9;
constexpr auto kPulseLength = std::chrono::milliseconds(500);
// Counts examined cursor positions, not reports. A tag takes two positions, so one
// produceReports() call looks at no more than 32768 tags' worth of them.
constexpr size_t kScanBudget = 65536;

// Both strings must end together, so a prefix does not match: "Q730A" without its padding space
// differs from "Q730A ". The casts to unsigned char are needed because toupper() is undefined for
// negative values other than EOF.
bool equalsIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return i == a.size() && b[i] == '\0';
}

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Writes the high byte first whatever the host's byte order: 0x01020304 becomes 01 02 03 04.
// getU32() is its inverse.
void putU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint32_t getU32(const uint8_t* p) {
    // Each byte is widened before its shift; otherwise a first byte of 0x80 or more would be
    // shifted into the sign bit of an int.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// The clock and the record store exist only on models that keep records.
bool needsStoredRecords(Command command) {
    switch (command) {
        case Command::ReaderTimeQuery:
        case Command::SetReaderTime:
        case Command::FlashTotalCountQuery:
        case Command::FlashDataQuery:
        case Command::ClearFlash:
            return true;
        default:
            return false;
    }
}

}  // namespace

// An unknown name gives 12, a code outside each of the groups below: such a model has no record
// store, no Wi-Fi and the wider attenuator range.
int modelCode(const std::string& model) {
    for (int i = 0; i < 12; ++i) {
        if (equalsIgnoringCase(model, kModels[i])) {
            return i;
        }
    }
    return 12;
}

bool hasStoredRecords(int code) {
    return code >= 3 && code <= 11;
}
bool hasWifi(int code) {
    return code == 5 || code == 8 || code == 11;
}
// Codes 0, 3, 4 and 5 are "Q730A ", "Q730AG", "Q730AC" and "Q730AW". They limit the attenuation to
// 0..7, where other models take 0..15.
bool isAFamily(int code) {
    return code == 0 || code == 3 || code == 4 || code == 5;
}

// Gives -1 for an index outside 0..5, so a caller that has not checked the index must test the
// result.
int baudOfRateIndex(int index) {
    return index >= 0 && index < 6 ? kRates[index] : -1;
}

// The inverse of baudOfRateIndex(); -1 means the rate is not in the list.
int rateIndexOfBaud(int baud) {
    for (int i = 0; i < 6; ++i) {
        if (kRates[i] == baud) {
            return i;
        }
    }
    return -1;
}

// Sets up identity, addresses and factory table, then builds the tags from the seed. The same
// options give the same tags on one standard library, as long as the number and order of the draws
// below stay as they are.
ReaderState::ReaderState(const EmulatorOptions& options) : m_options(options) {
    m_identity[0] = "READER01";
    m_identity[1] = options.model;
    m_identity[2] = "SN000001";
    m_identity[3] = "V2.3.07";
    m_identity[5] = "HW1.20";
    m_busAddress = options.busAddress;
    const int rate = rateIndexOfBaud(options.baud);
    // A baud rate that is not in the list falls back to index 2, which is 19200.
    m_rateIndex = static_cast<uint8_t>(rate < 0 ? 2 : rate);
    // The first byte 0x02 marks a locally administered unicast MAC address. The last two bytes are
    // the low 16 bits of the seed, so seed 0x1234 ends the address in 12 34.
    m_mac = {0x02,
             0x4F,
             0x52,
             0x56,
             static_cast<uint8_t>(options.seed >> 8),
             static_cast<uint8_t>(options.seed)};
    m_ipConfig = {192, 168, 1, 200, 255, 255, 255, 0, 192, 168, 1, 1};
    setServedPorts(options.tcpPort, options.udpPort);
    restoreFactoryTable();
    // An xorshift generator that starts at zero yields zero forever, so seed 0 is replaced by a
    // nonzero constant.
    m_rng = options.seed == 0 ? 0x9E3779B9u : options.seed;

    // Distinct BIDs and EIDs, reproducible from the seed.
    if (options.tags < 0 || options.tags > kMaxTags) {
        // The range is checked before the count is cast to size_t, where a negative number would
        // turn into a huge allocation.
        throw std::invalid_argument("the emulator takes 0 to " + std::to_string(kMaxTags) +
                                    " tags, not " + std::to_string(options.tags));
    }
    std::mt19937 gen(options.seed);
    std::uniform_int_distribution<uint32_t> number(1, 99999999);
    // One set serves both kinds of number, so at the start no BID equals another tag's EID. A
    // lookup by either identity, which findTag() makes for idType 0, then has a single match.
    std::unordered_set<uint32_t> used;
    used.reserve(2 * static_cast<size_t>(options.tags));
    // Draws again until the number has not been used, because the distribution itself can repeat
    // values.
    auto fresh = [&] {
        for (;;) {
            const uint32_t n = number(gen);
            if (used.insert(n).second) {
                return n;
            }
        }
    };
    const int count = options.tags;
    m_tags.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        SimTag& t = m_tags[static_cast<size_t>(i)];
        t.bid = fresh();
        t.eid = fresh();
        // The report types cycle 0, 1, 2 through the tags, and tags 6, 13, 20 and so on get status
        // 1. This pattern depends on the index alone, not on the seed.
        t.reportType = static_cast<uint8_t>(i % 3);
        t.status = (i % 7 == 6) ? 0x01 : 0x00;
        // Type 1 tags get a base value of 18..29 and the others 1..8. Each branch makes exactly
        // one draw, so the type does not shift the random sequence for later tags.
        t.baseValueA = t.reportType == 1 ? static_cast<uint8_t>(18 + gen() % 12)
                                         : static_cast<uint8_t>(1 + gen() % 8);
        t.baseValueB = static_cast<uint8_t>(80 + gen() % 120);
        t.userSeed = static_cast<uint32_t>(gen());
    }
    m_reportFrame.command = static_cast<uint8_t>(Command::TagReport);
    // fillReport() and produceReplay() write all eight bytes in place through a raw pointer, so
    // this size must hold for as long as the object lives. Reusing the frame spares an allocation
    // per report.
    m_reportFrame.payload.resize(8);
    if (options.storedRecords > 0 && hasStoredRecords(modelCode(options.model))) {
        std::vector<uint32_t> numbers;
        for (const SimTag& t : m_tags) {
            numbers.push_back(t.bid);
        }
        storeRecords(makeStoredReads(numbers, options.storedRecords, localCivilSeconds()));
    }
}

// Appends in the given order up to kMaxStoredRecords. When the store is full the remaining reads
// are dropped and the older records stay.
void ReaderState::storeRecords(const std::vector<StoredRecord>& reads) {
    for (const StoredRecord& r : reads) {
        if (m_records.size() >= kMaxStoredRecords) {
            break;
        }
        m_records.push_back(r);
    }
}

// Used at construction and by parmOp() operation 0. It clears the whole table first, so values
// written by the host are lost, not just those in the bytes set below.
void ReaderState::restoreFactoryTable() {
    m_table.fill(0);
    // Data-centre defaults: 192.168.1.10, port 7089; flash cache off.
    m_table[250] = 192;
    m_table[251] = 168;
    m_table[252] = 1;
    m_table[253] = 10;
    m_table[254] = 0x1B;
    m_table[255] = 0xB1;
    m_table[kFlashCacheAddress] = 0;
}

// Model abilities are worked out from this string on each request, so a change takes effect with
// the next command. Stored records are kept, even if the new model cannot export them.
void ReaderState::setModel(const std::string& model) {
    m_identity[1] = model;
    // The A family's attenuator has 8 steps only.
    if (isAFamily(modelCode(model)) && m_atten > 7) {
        m_atten = 7;
    }
}

// A port outside 1..65535 is ignored and the previous value stays, so each of the two can be set
// without the other by passing 0.
void ReaderState::setServedPorts(int tcpPort, int udpPort) {
    if (tcpPort > 0 && tcpPort <= 0xFFFF) {
        m_netTcpPort = static_cast<uint16_t>(tcpPort);
    }
    if (udpPort > 0 && udpPort <= 0xFFFF) {
        m_netUdpPort = static_cast<uint16_t>(udpPort);
    }
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform. A
// tag can therefore carry only its seed until something has to change its memory.
UserArea UserArea::fromSeed(uint32_t seed) {
    UserArea area;
    std::mt19937 gen(seed);
    for (uint8_t& b : area.data) {
        b = static_cast<uint8_t>(gen());
    }
    return area;
}

// A deep copy, needed because the user area is held by unique_ptr. A field added to SimTag must be
// added here too, or assignment will leave its old value in place.
SimTag& SimTag::operator=(const SimTag& other) {
    if (this != &other) {
        // The copy is allocated before any field changes, so a failed allocation leaves this tag
        // as it was.
        std::unique_ptr<UserArea> user =
            other.m_user ? std::make_unique<UserArea>(*other.m_user) : nullptr;
        bid = other.bid;
        eid = other.eid;
        present = other.present;
        accessPassword = other.accessPassword;
        configPassword = other.configPassword;
        easFlags = other.easFlags;
        reportType = other.reportType;
        status = other.status;
        baseValueA = other.baseValueA;
        baseValueB = other.baseValueB;
        signal = other.signal;
        lastReport[0] = other.lastReport[0];
        lastReport[1] = other.lastReport[1];
        userSeed = other.userSeed;
        m_user = std::move(user);
    }
    return *this;
}

// Builds the area from the seed on the first change and returns the same one afterwards. From then
// on the stored bytes count, and a new userSeed no longer affects them. The reference ends when
// the tag is assigned to or destroyed.
UserArea& SimTag::changeUserArea() {
    if (!m_user) {
        m_user = std::make_unique<UserArea>(UserArea::fromSeed(userSeed));
    }
    return *m_user;
}

// Unlike findTag(), this also finds tags that are not present. The pointer leads into m_tags and
// is null when no BID matches.
SimTag* ReaderState::findByBid(uint32_t bid) {
    for (auto& t : m_tags) {
        if (t.bid == bid) {
            return &t;
        }
    }
    return nullptr;
}

// Scripts one reply: handle() uses it for the next matching request and then removes it. A second
// call for the same command before that replaces the first.
void ReaderState::failNext(Command command, Status status) {
    m_scripted[static_cast<uint8_t>(command)] = Reply{status, {}};
}

// Matches only when the request's first payload byte is firstByte, and handle() tries it before a
// reply scripted for the whole command.
void ReaderState::failNextFor(Command command, uint8_t firstByte, Status status) {
    m_scriptedFor[{static_cast<uint8_t>(command), firstByte}] = Reply{status, {}};
}

// The payload goes out as given, with no check against the command's usual layout.
void ReaderState::answerNext(Command command, std::vector<uint8_t> payload) {
    m_scripted[static_cast<uint8_t>(command)] = Reply{Status::Ok, std::move(payload)};
}

void ReaderState::answerNextFor(Command command, uint8_t firstByte, std::vector<uint8_t> payload) {
    m_scriptedFor[{static_cast<uint8_t>(command), firstByte}] =
        Reply{Status::Ok, std::move(payload)};
}

// Only the sink is cleared and the mode stays set. produceReports() yields nothing while the sink
// is negative, so reports stop until a link starts reading again.
void ReaderState::linkClosed(int link) {
    if (m_sink == link) {
        m_sink = -1;
    }
}

// Pulses end without a timer: the stored level is the one during the pulse, and it is inverted
// here once pulseEnd has passed. After a positive pulse begins, its bit reads 1 at 499 ms and 0
// from 500 ms on. Port 1 is bit 0 and port 2 is bit 1.
uint8_t ReaderState::outputs(SteadyClock::time_point now) const {
    uint8_t bits = 0;
    for (int i = 0; i < 2; ++i) {
        const Output& o = m_outputs[i];
        bool level = o.level;
        if (o.pulsing && now >= o.pulseEnd) {
            level = !level;
        }
        if (level) {
            bits |= static_cast<uint8_t>(1 << i);
        }
    }
    return bits;
}

// Report and completion frames pass through here, so m_corrupt damages that many of them, one per
// frame. XOR with a nonzero value is certain to change the byte. A frame that encodes to nothing
// does not use up the count.
void ReaderState::encode(const Frame& frame, std::vector<uint8_t>& out) {
    const size_t begin = out.size();
    protocol::encode(frame, out);
    if (m_corrupt > 0 && out.size() > begin) {
        --m_corrupt;
        out.back() ^= 0x5A;
    }
}

uint32_t ReaderState::random() {
    // xorshift32: cheap enough to run for every report.
    m_rng ^= m_rng << 13;
    m_rng ^= m_rng >> 17;
    m_rng ^= m_rng << 5;
    return m_rng;
}

// Answers one request with its reply first and any extra frames after it. An empty result means
// the request was meant for another reader on the serial bus; such requests are not counted as
// answered. Network links take any address and get it echoed back.
std::vector<Frame> ReaderState::handle(const Frame& request, int link, bool serial,
                                       LinkActions& actions) {
    std::vector<Frame> frames;
    if (serial && request.address != m_busAddress && request.address != 0xFF) {
        return frames;  // another reader on the bus
    }
    // Taken before dispatch() runs, so a request that changes the bus address is still answered
    // from the address it was sent to.
    const uint8_t replyAddress = serial ? m_busAddress : request.address;
    std::vector<Frame> extra;
    Reply reply;
    auto scripted = m_scripted.find(request.command);
    // An empty payload has no first byte to match, and calling front() on it would be undefined.
    auto scriptedFor = request.payload.empty()
                           ? m_scriptedFor.end()
                           : m_scriptedFor.find({request.command, request.payload.front()});
    // The more specific script wins and the plain one stays waiting for a later request. A
    // scripted reply replaces dispatch() altogether, so a scripted success for ReadIDCode starts
    // no reading.
    if (scriptedFor != m_scriptedFor.end()) {
        reply = std::move(scriptedFor->second);
        m_scriptedFor.erase(scriptedFor);
    } else if (scripted != m_scripted.end()) {
        reply = std::move(scripted->second);
        m_scripted.erase(scripted);
    } else {
        reply = dispatch(request, link, actions, extra);
    }
    // Runs after dispatch() so that it covers a read the request has just started and a bus
    // address it has just changed. On a network link, reports carry the address of the latest
    // request from the receiving link.
    if (m_mode != ReadMode::Idle && m_sink == link) {
        m_sinkAddress = serial ? m_busAddress : request.address;
    }
    Frame out;
    out.address = replyAddress;
    out.command = request.command;
    out.sequence = request.sequence;
    out.status = static_cast<uint8_t>(reply.status);
    // A payload is sent only with Ok; a scripted or computed failure is a bare status.
    if (reply.status == Status::Ok) {
        out.payload = std::move(reply.payload);
    }
    frames.push_back(std::move(out));
    for (auto& f : extra) {
        f.address = replyAddress;
        frames.push_back(std::move(f));
    }
    ++m_requestsAnswered;
    return frames;
}

// Unsupported models are turned away before the payload is parsed, so a malformed clock or record
// request on them gives Unsupported, not BadParameter. Extra frames go into extra, and work on the
// links themselves is requested through actions.
ReaderState::Reply ReaderState::dispatch(const Frame& request, int link, LinkActions& actions,
                                         std::vector<Frame>& extra) {
    Reader in(request.payload);
    const int code = modelCode(m_identity[1]);
    auto ok = [](std::vector<uint8_t> payload = {}) {
        return Reply{Status::Ok, std::move(payload)};
    };
    auto status = [](Status s) { return Reply{s, {}}; };
    // The reply is built before the payload is checked, as it is an argument. Use this only for
    // queries, since a change made while building the reply would happen even for a refused
    // request.
    auto needsEmpty = [&](Reply r) { return in.atEnd() ? r : status(Status::BadParameter); };

    const auto command = static_cast<Command>(request.command);
    if (needsStoredRecords(command) && !hasStoredRecords(code)) {
        return status(Status::Unsupported);
    }
    switch (command) {
        case Command::Open:
            // Opening rewinds the record export, so the next FlashDataQuery starts at the first
            // record.
            m_recordPos = 0;
            m_recordBatch = 0;
            actions.flushSerial = true;
            return ok({1});
        case Command::Close:
            // Only the link that receives the reports ends the reading by closing. A Close from
            // another link leaves it running but still ends pass-through.
            if (m_sink == link) {
                stopModes();
            }
            m_passThrough = false;
            return ok();
        case Command::PowerOff:
            // Unlike Close, this stops reading whichever link asks, and it also puts out the
            // signals that TagSelect turned on.
            stopModes();
            for (auto& t : m_tags) {
                t.signal = 0;
            }
            m_passThrough = false;
            return ok();
        case Command::Heartbeat:
            return ok();
        case Command::SysInfQuery:
            return sysInfQuery(in);
        case Command::SysInfSet:
            return sysInfSet(in);
        case Command::Reboot: {
            // The mode byte must be there, but its value makes no difference. Tables, tags and
            // records survive the reboot; only reading, pass-through and the network links end.
            uint8_t mode = 0;
            if (!in.u8(mode) || !in.atEnd()) {
                return status(Status::BadParameter);
            }
            stopModes();
            m_passThrough = false;
            actions.dropNetworkLinks = true;
            return ok();
        }
        case Command::ParmOp:
            return parmOp(in);
        case Command::CarrierWaveOp: {
            uint8_t on = 0;
            if (!in.u8(on) || !in.atEnd() || on > 1) {
                return status(Status::BadParameter);
            }
            m_carrier = on == 1;
            return ok();
        }
        case Command::CommunicatParaQuery:
            return communicatPara(in, false, actions);
        case Command::CommunicatParaSet:
            return communicatPara(in, true, actions);
        case Command::NetParaQuery:
            return netPara(in, false);
        case Command::NetParaSet:
            return netPara(in, true);
        case Command::RFParaQuery: {
            uint8_t c = 0;
            if (!in.u8(c) || !in.atEnd() || c != 0) {
                return status(Status::BadParameter);
            }
            return ok({m_carrierChannel});
        }
        case Command::RFParaSet: {
            uint8_t c = 0;
            uint8_t value = 0;
            if (!in.u8(c) || !in.u8(value) || !in.atEnd() || c != 0) {
                return status(Status::BadParameter);
            }
            if (value > 23) {
                return status(Status::OutOfRange);
            }
            m_carrierChannel = value;
            return ok();
        }
        case Command::AntennaParmQuery:
            return needsEmpty(ok({m_gain, m_power, m_atten}));
        case Command::AntennaParmSet:
            return antennaSet(in);
        case Command::IOOperate:
            return ioOperate(in);
        case Command::IOStateQuery:
            return needsEmpty(ok({m_inputs, outputs(SteadyClock::now())}));
        case Command::BuzzerQuery:
            return needsEmpty(ok({static_cast<uint8_t>(m_buzzer ? 1 : 0)}));
        case Command::BuzzerSet: {
            uint8_t on = 0;
            if (!in.u8(on) || !in.atEnd()) {
                return status(Status::BadParameter);
            }
            if (on > 1) {
                return status(Status::OutOfRange);
            }
            m_buzzer = on == 1;
            return ok();
        }
        case Command::ReadIDCode:
            return startReading(in, false, link);
        case Command::MakeTagUpLoadIDCode:
            return startReading(in, true, link);
        case Command::TagOpParaQuery:
            return tagOpPara(in, false);
        case Command::TagOpParaSet:
            return tagOpPara(in, true);
        case Command::ReaderTimeQuery:
            return needsEmpty([&] {
                const ClockBytes now = m_clock.now();
                return ok(std::vector<uint8_t>(now.begin(), now.end()));
            }());
        case Command::SetReaderTime: {
            auto rest = in.rest();
            if (rest.size() != 7) {
                return status(Status::BadParameter);
            }
            ClockBytes bytes{};
            std::copy(rest.begin(), rest.end(), bytes.begin());
            return m_clock.set(bytes) ? ok() : status(Status::OutOfRange);
        }
        case Command::FlashTotalCountQuery: {
            if (!in.atEnd()) {
                return status(Status::BadParameter);
            }
            // Asking for the count also rewinds the export, so a host that queries the total and
            // then reads gets the records from the beginning.
            m_recordPos = 0;
            m_recordBatch = 0;
            std::vector<uint8_t> payload;
            Writer(payload).u32(static_cast<uint32_t>(m_records.size())).u8(0).u8(0).u8(0);
            return ok(std::move(payload));
        }
        case Command::FlashDataQuery:
            return flashData(in);
        case Command::ClearFlash:
            if (!in.atEnd()) {
                return status(Status::BadParameter);
            }
            m_records.clear();
            // The position and batch must go back to zero along with the records, as they index
            // into the list just emptied.
            m_recordPos = 0;
            m_recordBatch = 0;
            return ok();
        case Command::WriteEIDCode:
        case Command::AccessPWDSet:
        case Command::CFGPWDSet:
        case Command::TagOp:
        case Command::ReadUserData:
        case Command::WriteUserData:
        case Command::EASRegQuery:
        case Command::EASRegSet:
            return tagCommand(command, in);
        case Command::EASMonitorEnable:
            return easMonitor(in, link);
        case Command::TagSelect:
            return tagSelect(in);
        case Command::EnterTrans: {
            if (!hasWifi(code)) {
                return status(Status::Unsupported);
            }
            uint8_t mode = 0;
            if (!in.u8(mode) || !in.atEnd() || mode > 1) {
                return status(Status::BadParameter);
            }
            // Mode 0 enters pass-through and mode 1 leaves it. transData() is refused while this
            // is false.
            m_passThrough = mode == 0;
            return ok();
        }
        case Command::TransData:
            return transData(in, extra);
        default:
            return status(Status::UnknownCommand);
    }
}

// Items 0 to 5 return the identity strings without padding. Item 6 is accepted but has no string
// behind it, so it must be answered before m_identity is indexed.
ReaderState::Reply ReaderState::sysInfQuery(Reader& in) {
    uint8_t item = 0;
    if (!in.u8(item) || !in.atEnd() || item > 6) {
        return {Status::BadParameter, {}};
    }
    if (item == 6) {
        return {Status::Ok, {}};
    }
    return {Status::Ok, bytesOf(m_identity[item])};
}

ReaderState::Reply ReaderState::sysInfSet(Reader& in) {
    uint8_t item = 0;
    if (!in.u8(item)) {
        return {Status::BadParameter, {}};
    }
    const auto data = in.rest();
    // Only items 0 to 2 can be set, and their length must be exact: six bytes for the model, eight
    // for the other two. The model goes through setModel() so that the attenuation is brought into
    // the new range.
    const size_t wanted = item == 1 ? 6 : 8;
    if (item > 2 || data.size() != wanted) {
        return {Status::BadParameter, {}};
    }
    if (item == 1) {
        setModel(std::string(data.begin(), data.end()));
    } else {
        m_identity[item].assign(data.begin(), data.end());
    }
    return {Status::Ok, {}};
}

ReaderState::Reply ReaderState::parmOp(Reader& in) {
    uint8_t op = 0;
    uint8_t start = 0;
    uint8_t len = 0;
    if (!in.u8(op) || !in.u8(start) || !in.u8(len) || op > 2) {
        return {Status::BadParameter, {}};
    }
    // Restoring the factory table needs the start and length bytes to be present but ignores their
    // values.
    if (op == 0) {
        restoreFactoryTable();
        return {Status::Ok, {}};
    }
    // The sum is computed as int, so it cannot wrap at 256. Start 250 with length 6 reaches
    // exactly the end of the table and passes; length 7 gives 257 and is refused.
    if (start + len > 256) {
        return {Status::OutOfRange, {}};
    }
    if (op == 1) {
        const auto data = in.rest();
        // The length byte must agree with the data that follows, and this is checked before the
        // copy so that a mismatch leaves the table unchanged.
        if (data.size() != len) {
            return {Status::BadParameter, {}};
        }
        std::copy(data.begin(), data.end(), m_table.begin() + start);
        return {Status::Ok, {}};
    }
    if (!in.atEnd()) {
        return {Status::BadParameter, {}};
    }
    return {Status::Ok,
            std::vector<uint8_t>(m_table.begin() + start, m_table.begin() + start + len)};
}

// The bus address has code 0 in both directions, but the serial rate is queried with code 32 and
// set with code 16. A set with 32 or a query with 16 is a BadParameter.
ReaderState::Reply ReaderState::communicatPara(Reader& in, bool set, LinkActions& actions) {
    uint8_t code = 0;
    if (!in.u8(code)) {
        return {Status::BadParameter, {}};
    }
    if (!set) {
        if (!in.atEnd()) {
            return {Status::BadParameter, {}};
        }
        if (code == 0) {
            return {Status::Ok, {m_busAddress}};
        }
        if (code == 32) {
            return {Status::Ok, {m_rateIndex}};
        }
        return {Status::BadParameter, {}};
    }
    uint8_t value = 0;
    if (!in.u8(value) || !in.atEnd() || (code != 0 && code != 16)) {
        return {Status::BadParameter, {}};
    }
    if (code == 0) {
        m_busAddress = value;
        return {Status::Ok, {}};
    }
    if (value > 5) {
        return {Status::OutOfRange, {}};
    }
    m_rateIndex = value;
    // The serial port is not touched here; the caller gets the new rate through actions. The check
    // above keeps the index in 0..5, so this is never -1. Index 3, for example, asks for 38400.
    actions.newSerialBaud = baudOfRateIndex(value);
    return {Status::Ok, {}};
}

ReaderState::Reply ReaderState::netPara(Reader& in, bool set) {
    uint8_t code = 0;
    if (!in.u8(code) || code < 1 || code > 4) {
        return {Status::BadParameter, {}};
    }
    if (!set) {
        if (!in.atEnd()) {
            return {Status::BadParameter, {}};
        }
        std::vector<uint8_t> v;
        Writer w(v);
        switch (code) {
            case 1:
                w.bytes(m_mac);
                break;
            case 2:
                w.bytes(m_ipConfig);
                break;
            case 3:
                w.u16(m_netTcpPort);
                break;
            default:
                w.u16(m_netUdpPort);
                break;
        }
        return {Status::Ok, std::move(v)};
    }
    const auto data = in.rest();
    // Code 1 is the MAC with 6 bytes, code 2 the IP settings with 12, and codes 3 and 4 are ports
    // with 2. The copies below fill arrays of fixed size and the ports read two bytes, so the
    // exact length must be settled first.
    const size_t wanted = code == 1 ? 6 : code == 2 ? 12 : 2;
    if (data.size() != wanted) {
        return {Status::BadParameter, {}};
    }
    switch (code) {
        case 1:
            std::copy(data.begin(), data.end(), m_mac.begin());
            break;
        case 2:
            std::copy(data.begin(), data.end(), m_ipConfig.begin());
            break;
        case 3:
            // The high byte comes first: 0x1B 0xB1 gives 27 * 256 + 177 = 7089.
            m_netTcpPort = static_cast<uint16_t>((data[0] << 8) | data[1]);
            break;
        default:
            m_netUdpPort = static_cast<uint16_t>((data[0] << 8) | data[1]);
            break;
    }
    return {Status::Ok, {}};
}

// The first three bytes of the block select gain, power and attenuation, with 3 meaning that the
// value is to be applied; the values stand at offsets 4, 5 and 6. A value that is not selected is
// ignored even when it is out of range.
ReaderState::Reply ReaderState::antennaSet(Reader& in) {
    const auto block = in.rest();
    if (block.size() != 12) {
        return {Status::BadParameter, {}};
    }
    const int maxAtten = isAFamily(modelCode(m_identity[1])) ? 7 : 15;
    const bool gain = block[0] == 3;
    const bool power = block[1] == 3;
    const bool atten = block[2] == 3;
    // All selected values are checked before the first is stored, so a refused request changes
    // none of them. Gain must be 2 or 3, power 0..3, and the attenuation limit depends on the
    // model.
    if ((gain && block[4] != 2 && block[4] != 3) || (power && block[5] > 3) ||
        (atten && block[6] > maxAtten)) {
        return {Status::OutOfRange, {}};
    }
    if (gain) {
        m_gain = block[4];
    }
    if (power) {
        m_power = block[5];
    }
    if (atten) {
        m_atten = block[6];
    }
    return {Status::Ok, {}};
}

ReaderState::Reply ReaderState::ioOperate(Reader& in) {
    uint8_t port = 0;
    uint8_t action = 0;
    if (!in.u8(port) || !in.u8(action) || !in.atEnd()) {
        return {Status::BadParameter, {}};
    }
    if (port < 1 || port > 2 || action > 3) {
        return {Status::OutOfRange, {}};
    }
    Output& o = m_outputs[port - 1];
    // A new action cancels a pulse still in progress; otherwise outputs() would invert the new
    // level once the old pulse ended.
    o.pulsing = false;
    switch (action) {
        case 0:
            o.level = false;
            break;
        case 1:
            o.level = true;
            break;
        case 2:  // positive pulse: high, then low
            o.level = true;
            o.pulsing = true;
            o.pulseEnd = SteadyClock::now() + kPulseLength;
            break;
        default:  // negative pulse: low, then high
            o.level = false;
            o.pulsing = true;
            o.pulseEnd = SteadyClock::now() + kPulseLength;
            break;
    }
    return {Status::Ok, {}};
}

ReaderState::Reply ReaderState::startReading(Reader& in, bool active, int link) {
    uint8_t method = 0;
    uint8_t idType = 0;
    uint32_t preRead = 0;
    // Only the passive form carries the four preRead bytes, so an active request that includes
    // them fails the end check. For an active request the method is range-checked but has no
    // effect on the mode.
    if (!in.u8(method) || !in.u8(idType) || (!active && !in.u32(preRead)) || !in.atEnd()) {
        return {Status::BadParameter, {}};
    }
    if (method > 1 || idType < 1 || idType > 3) {
        return {Status::OutOfRange, {}};
    }
    m_preRead = preRead;
    ReadMode mode = active ? ReadMode::ActiveUpload
                           : (method == 0 ? ReadMode::PassiveSingle : ReadMode::PassiveLoop);
    startMode(mode, idType, link);
    return {Status::Ok, {}};
}

// Replaces whatever was running, and the new link takes over the reports even if another link had
// them. Clearing the report times lets each tag through the filter at once, and the fresh flag
// restarts a recording. The sink address is filled in afterwards by handle().
void ReaderState::startMode(ReadMode mode, uint8_t idType, int link) {
    m_mode = mode;
    m_readIdType = idType;
    m_sink = link;
    m_cursor = 0;
    m_replayFresh = true;
    for (auto& t : m_tags) {
        t.lastReport[0] = t.lastReport[1] = {};
    }
}

void ReaderState::stopModes() {
    m_mode = ReadMode::Idle;
    m_sink = -1;
}

// Parameter 0 is the 64-bit tag selection, 2 the repeat filter switch and 3 the filter time.
// Queries must end after the parameter byte, while sets need exactly eight bytes for the selection
// and one for the others.
ReaderState::Reply ReaderState::tagOpPara(Reader& in, bool set) {
    uint8_t param = 0;
    if (!in.u8(param) || (param != 0 && param != 2 && param != 3)) {
        return {Status::BadParameter, {}};
    }
    if (!set) {
        if (!in.atEnd()) {
            return {Status::BadParameter, {}};
        }
        std::vector<uint8_t> v;
        Writer w(v);
        if (param == 0) {
            w.u32(static_cast<uint32_t>(m_selection >> 32)).u32(static_cast<uint32_t>(m_selection));
        } else {
            w.u8(param == 2 ? (m_filterOn ? 1 : 0) : m_filterTime);
        }
        return {Status::Ok, std::move(v)};
    }
    const auto data = in.rest();
    if (param == 0) {
        // Tag selection: four zero bytes and the tag number.
        if (data.size() != 8) {
            return {Status::BadParameter, {}};
        }
        // The upper half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined.
        m_selection = (static_cast<uint64_t>(getU32(data.data())) << 32) | getU32(data.data() + 4);
        return {Status::Ok, {}};
    }
    if (data.size() != 1) {
        return {Status::BadParameter, {}};
    }
    if (param == 2) {
        if (data[0] > 1) {
            return {Status::OutOfRange, {}};
        }
        m_filterOn = data[0] == 1;
    } else {
        // Zero is refused. nextReport() counts the time in units of 100 ms, so 1 stands for 100 ms
        // and 255 for 25.5 s.
        if (data[0] == 0) {
            return {Status::OutOfRange, {}};
        }
        m_filterTime = data[0];
    }
    return {Status::Ok, {}};
}

// Exports the records in batches of up to 20. With cont 1 it moves past the previous batch; with
// cont 0 it sends the same batch again, which lets a host recover from a lost reply. With 45
// records, repeated cont 1 requests from a rewound position give 20, 20, 5 and 0 records, then
// start over.
ReaderState::Reply ReaderState::flashData(Reader& in) {
    uint8_t cont = 0;
    if (!in.u8(cont) || !in.atEnd() || cont > 1) {
        return {Status::BadParameter, {}};
    }
    if (cont == 1) {
        m_recordPos += m_recordBatch;
    }
    // Keeps the position within the list, because the unsigned subtraction below would otherwise
    // wrap to a huge count.
    if (m_recordPos > m_records.size()) {
        m_recordPos = m_records.size();
    }
    const size_t n = std::min<size_t>(20, m_records.size() - m_recordPos);
    std::vector<uint8_t> v;
    // One count byte, then 4 bytes of tag number and 7 of clock per record: a full batch is 1 + 20
    // * 11 = 221 bytes.
    v.reserve(1 + n * 11);
    Writer w(v);
    w.u8(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const StoredRecord& r = m_records[m_recordPos + i];
        w.u32(r.tagNumber).bytes(r.time);
    }
    if (n == 0) {
        m_recordPos = 0;  // after the end the next export starts from the first record
    }
    // The batch size is remembered, not added to the position, so that the next request can choose
    // between repeating and continuing.
    m_recordBatch = n;
    return {Status::Ok, std::move(v)};
}

// idType 1 matches the BID, 2 the EID, and 0 either of them. Only tags that are present count. On
// any status other than Ok the tag pointer is null.
ReaderState::Status ReaderState::findTag(uint8_t idType, const uint8_t* tagId8, SimTag*& tag) {
    tag = nullptr;
    if (idType > 2) {
        return Status::BadParameter;
    }
    // Tag numbers have 32 bits and fill the last four of the eight bytes, so an ID with anything
    // in the first four cannot match.
    if (tagId8[0] != 0 || tagId8[1] != 0 || tagId8[2] != 0 || tagId8[3] != 0) {
        return Status::NoSuchTag;
    }
    const uint32_t number = getU32(tagId8 + 4);
    // For idType 0 the first pass compares BIDs across all tags and the second compares EIDs, so a
    // BID match beats an EID match even on an earlier tag. For 1 and 2 a single pass is enough.
    for (int pass = 0; pass < 2 && !tag; ++pass) {
        const bool byEid = idType == 2 || (idType == 0 && pass == 1);
        if (pass == 1 && idType != 0) {
            break;
        }
        for (auto& t : m_tags) {
            if (t.present && (byEid ? t.eid : t.bid) == number) {
                tag = &t;
                break;
            }
        }
    }
    return tag ? Status::Ok : Status::NoSuchTag;
}

// These commands begin alike: a fixed byte, an identity type (absent in WriteEIDCode), eight ID
// bytes and four password bytes. The order of the checks decides which error the host sees: the
// common header, then the tag, the rest of the payload, the password and last the ranges.
ReaderState::Reply ReaderState::tagCommand(Command command, Reader& in) {
    uint8_t fixed = 0;
    uint8_t idType = 0;  // WriteEIDCode names the tag by either identity
    uint8_t tagId[8];
    std::array<uint8_t, 4> pwd{};
    if (!in.u8(fixed) || (command != Command::WriteEIDCode && !in.u8(idType)) ||
        !in.bytes(tagId, 8) || !in.bytes(pwd.data(), 4)) {
        return {Status::BadParameter, {}};
    }
    // findTag() would take type 0 as either identity, but that is reserved for WriteEIDCode, so it
    // has to be refused here.
    if (command != Command::WriteEIDCode && idType != 1 && idType != 2) {
        return {Status::BadParameter, {}};
    }
    SimTag* tag = nullptr;
    const Status found = findTag(idType, tagId, tag);
    if (found != Status::Ok) {
        return {found, {}};
    }
    auto checkPwd = [&](const std::array<uint8_t, 4>& expected) { return pwd == expected; };
    switch (command) {
        case Command::WriteEIDCode: {
            uint8_t newEid[8];
            if (!in.bytes(newEid, 8) || !in.atEnd()) {
                return {Status::BadParameter, {}};
            }
            if (!checkPwd(tag->configPassword)) {
                return {Status::WrongPassword, {}};
            }
            const uint32_t eid = getU32(newEid + 4);
            // The new EID must be a nonzero 32-bit number in the lower half, the only form in
            // which findTag() can find it again.
            if (newEid[0] || newEid[1] || newEid[2] || newEid[3] || eid == 0) {
                return {Status::OutOfRange, {}};
            }
            tag->eid = eid;
            return {Status::Ok, {}};
        }
        case Command::AccessPWDSet:
        case Command::CFGPWDSet: {
            std::array<uint8_t, 4> next{};
            if (!in.bytes(next.data(), 4) || !in.atEnd()) {
                return {Status::BadParameter, {}};
            }
            // A reference, so that the password checked and the password replaced are the same
            // one. The host proves the old value of the password it is changing.
            auto& current =
                command == Command::AccessPWDSet ? tag->accessPassword : tag->configPassword;
            if (!checkPwd(current)) {
                return {Status::WrongPassword, {}};
            }
            current = next;
            return {Status::Ok, {}};
        }
        case Command::TagOp: {
            uint8_t op = 0;
            int32_t start = 0;
            int32_t len = 0;
            if (!in.u8(op) || !in.i32(start) || !in.i32(len) || !in.atEnd() || op > 1) {
                return {Status::BadParameter, {}};
            }
            // Operation 0 locks bytes and needs the access password; operation 1 unlocks them and
            // needs the configuration password.
            if (!checkPwd(op == 0 ? tag->accessPassword : tag->configPassword)) {
                return {Status::WrongPassword, {}};
            }
            // The sum is taken in 64 bits because start and len come from the request: 2147483647
            // + 1 would overflow an int32_t and could slip under the limit.
            if (start < 0 || len < 1 || static_cast<int64_t>(start) + len > kUserArea) {
                return {Status::OutOfRange, {}};
            }
            UserArea& area = tag->changeUserArea();
            for (int32_t i = start; i < start + len; ++i) {
                area.locked[static_cast<size_t>(i)] = op == 0;
            }
            return {Status::Ok, {}};
        }
        case Command::ReadUserData:
        case Command::WriteUserData: {
            const bool write = command == Command::WriteUserData;
            uint8_t block = 0;
            int32_t start = 0;
            int32_t len = 0;
            // A read names its length and must end there. A write has no length field; whatever
            // follows the start offset is the data, and its size becomes the length.
            if (!in.u8(block) || !in.i32(start) || (!write && (!in.i32(len) || !in.atEnd()))) {
                return {Status::BadParameter, {}};
            }
            std::span<const uint8_t> data;
            if (write) {
                data = in.rest();
                len = static_cast<int32_t>(data.size());
            }
            if (!checkPwd(write ? tag->configPassword : tag->accessPassword)) {
                return {Status::WrongPassword, {}};
            }
            // A range may not run from one block into the next, even though the blocks lie one
            // after another in the array. Empty reads and writes are refused as well.
            if (block >= kUserBlocks || start < 0 || len < 1 ||
                static_cast<int64_t>(start) + len > kBlockSize) {
                return {Status::OutOfRange, {}};
            }
            const size_t base =
                static_cast<size_t>(block) * kBlockSize + static_cast<size_t>(start);
            if (!write) {
                const UserArea area = tag->userArea();
                return {Status::Ok, std::vector<uint8_t>(area.data.begin() + base,
                                                         area.data.begin() + base + len)};
            }
            const UserArea now = tag->userArea();
            // All target bytes are checked for locks before the first is written, so a single
            // locked byte refuses the whole write and leaves the data as it was.
            for (size_t i = 0; i < data.size(); ++i) {
                if (now.locked[base + i]) {
                    return {Status::Locked, {}};
                }
            }
            UserArea& area = tag->changeUserArea();
            std::copy(data.begin(), data.end(), area.data.begin() + base);
            return {Status::Ok, {}};
        }
        case Command::EASRegQuery: {
            if (!in.atEnd()) {
                return {Status::BadParameter, {}};
            }
            if (!checkPwd(tag->accessPassword)) {
                return {Status::WrongPassword, {}};
            }
            std::vector<uint8_t> v;
            Writer(v).u8(idType).bytes(std::span<const uint8_t>(tagId, 8)).u8(tag->easFlags);
            return {Status::Ok, std::move(v)};
        }
        case Command::EASRegSet: {
            uint8_t mode = 0;
            uint8_t flags = 0;
            if (!in.u8(mode) || !in.u8(flags) || !in.atEnd() || mode > 1) {
                return {Status::BadParameter, {}};
            }
            if (!checkPwd(tag->configPassword)) {
                return {Status::WrongPassword, {}};
            }
            // Mode 1 sets the given bits and mode 0 clears them, leaving the rest alone. With
            // flags 0x05, setting 0x02 gives 0x07 and clearing 0x04 gives 0x01.
            tag->easFlags = mode == 1 ? static_cast<uint8_t>(tag->easFlags | flags)
                                      : static_cast<uint8_t>(tag->easFlags & ~flags);
            return {Status::Ok, {}};
        }
        default:
            return {Status::UnknownCommand, {}};
    }
}

ReaderState::Reply ReaderState::easMonitor(Reader& in, int link) {
    uint8_t fixed = 0;
    uint8_t idType = 0;
    uint8_t mask = 0;
    if (!in.u8(fixed) || !in.u8(idType) || !in.u8(mask) || !in.atEnd()) {
        return {Status::BadParameter, {}};
    }
    if (idType < 1 || idType > 3) {
        return {Status::OutOfRange, {}};
    }
    // nextReport() passes only tags whose EAS flags share a bit with this mask, so a mask of 0
    // starts the mode but reports no tags.
    m_easMask = mask;
    startMode(ReadMode::EasMonitor, idType, link);
    return {Status::Ok, {}};
}

ReaderState::Reply ReaderState::tagSelect(Reader& in) {
    uint8_t signal = 0;
    uint8_t fixed = 0;
    if (!in.u8(signal) || !in.u8(fixed)) {
        return {Status::BadParameter, {}};
    }
    const auto id = in.rest();
    if (id.size() != 4 || signal > 3) {
        return {Status::BadParameter, {}};
    }
    // Signal 0 turns off every tag's signal. The four ID bytes must still be there, but they are
    // not looked up.
    if (signal == 0) {
        for (auto& t : m_tags) {
            t.signal = 0;
        }
        return {Status::Ok, {}};
    }
    // The request has a four-byte ID; the zeros in front widen it to the eight-byte form findTag()
    // expects. Type 0 then lets the host name the tag by BID or EID.
    uint8_t tagId[8] = {0, 0, 0, 0, id[0], id[1], id[2], id[3]};
    SimTag* tag = nullptr;
    const Status found = findTag(0, tagId, tag);
    if (found != Status::Ok) {
        return {found, {}};
    }
    tag->signal = signal;
    return {Status::Ok, {}};
}

ReaderState::Reply ReaderState::transData(Reader& in, std::vector<Frame>& extra) {
    if (!m_passThrough) {
        return {Status::Unsupported, {}};
    }
    const auto data = in.rest();
    if (m_passHandler) {
        const std::vector<uint8_t> answer = m_passHandler(data);
        // Cuts the answer into frames of at most kMaxPayload bytes: one byte more than that gives
        // a full frame and a second one with a single byte. An empty answer, or no handler, adds
        // no frames and the request still gets Ok.
        for (size_t pos = 0; pos < answer.size(); pos += protocol::kMaxPayload) {
            Frame f;
            f.command = static_cast<uint8_t>(Command::TransData);
            const size_t n = std::min(protocol::kMaxPayload, answer.size() - pos);
            f.payload.assign(answer.begin() + static_cast<std::ptrdiff_t>(pos),
                             answer.begin() + static_cast<std::ptrdiff_t>(pos + n));
            extra.push_back(std::move(f));
        }
    }
    return {Status::Ok, {}};
}

// Finds the next identity to report. The cursor counts two positions per tag, the BID at even ones
// and the EID at odd ones, so position 5 is the EID of tag 2. Exhausted means there is nothing
// more to come in this pass; OutOfBudget means that a later call should carry on from the cursor.
ReaderState::Next ReaderState::nextReport(SteadyClock::time_point now, size_t& budget,
                                          size_t& tagIndex, bool& eid) {
    const size_t positions = m_tags.size() * 2;
    if (positions == 0) {
        return Next::Exhausted;
    }
    const bool single = m_mode == ReadMode::PassiveSingle;
    const auto filterSpan = std::chrono::milliseconds(100 * m_filterTime);
    for (size_t step = 0; step < positions; ++step) {
        // Tested before the budget, so that a single read that has reached its end is reported as
        // finished even when the budget has just run out.
        if (single && m_cursor >= positions) {
            return Next::Exhausted;
        }
        if (budget == 0) {
            return Next::OutOfBudget;
        }
        --budget;
        const size_t pos = m_cursor % positions;
        // The cursor moves on before the tests below, so a skipped position is not examined again.
        // A single read counts up to the end and stays there, while the other modes wrap to 0.
        m_cursor = single ? m_cursor + 1 : (pos + 1) % positions;
        const size_t index = pos / 2;
        const bool wantEid = (pos % 2) == 1;
        if ((wantEid && m_readIdType == 1) || (!wantEid && m_readIdType == 2)) {
            continue;
        }
        SimTag& t = m_tags[index];
        if (!t.present) {
            continue;
        }
        if (m_mode == ReadMode::EasMonitor && (t.easFlags & m_easMask) == 0) {
            continue;
        }
        // The repeat filter comes last so that a time is recorded only for identities really
        // reported. BID and EID are timed apart, and the zero time from startMode() means not
        // reported yet. With a filter time of 5, an identity reported at 0 ms is skipped at 499 ms
        // and reported again at 500 ms.
        if (!single && m_filterOn) {
            auto& last = t.lastReport[wantEid ? 1 : 0];
            if (last != SteadyClock::time_point{} && now - last < filterSpan) {
                continue;
            }
            last = now;
        }
        tagIndex = index;
        eid = wantEid;
        return Next::Found;
    }
    // A whole round without a tag to report: in a single read the pass is over.
    return single ? Next::Exhausted : Next::OutOfBudget;
}

void ReaderState::fillReport(const SimTag& tag, bool eid, uint8_t* p) {
    // Drawn before the cases below, so each report takes exactly one number whatever its type or
    // mode.
    const uint32_t r = random();
    uint8_t type = tag.reportType;
    uint8_t a = 0;
    uint8_t b = 0;
    if (m_mode == ReadMode::EasMonitor) {
        type = 0;
    } else if (type == 1) {
        // Type 1 varies its first value by at most 1 around the base: 20 gives 19, 20 or 21. The
        // second value is 0..99.
        a = static_cast<uint8_t>(tag.baseValueA + (r % 3) - 1);
        b = static_cast<uint8_t>((r >> 8) % 100);
    } else if (type == 2) {
        a = tag.baseValueA;
        // The strength varies by up to 5 either way, so a base of 80 gives 75..85. It is computed
        // as int and clamped before it is narrowed to a byte.
        const int strength = tag.baseValueB + static_cast<int>((r >> 8) % 11) - 5;
        b = static_cast<uint8_t>(std::clamp(strength, 0, 255));
    }
    p[0] = type;
    putU32(p + 1, eid ? tag.eid : tag.bid);
    p[5] = tag.status;
    p[6] = a;
    p[7] = b;
}

// Appends up to max frames to out and returns how many, counting the completion frame of a single
// read. When given, ends receives the size of out after each frame, so the caller can tell where
// one frame stops and the next begins.
size_t ReaderState::produceReports(size_t max, SteadyClock::time_point now,
                                   std::vector<uint8_t>& out, std::vector<size_t>* ends) {
    if (m_mode == ReadMode::Idle || m_sink < 0 || max == 0) {
        return 0;
    }
    // Read afresh in each call, because the host can change the table, the model and the mode
    // between calls.
    const bool store = m_table[kFlashCacheAddress] != 0 &&
                       hasStoredRecords(modelCode(m_identity[1])) && m_mode != ReadMode::EasMonitor;
    ClockBytes clock{};
    if (store) {
        // The clock is read once per call, so records stored in the same call share one time.
        clock = m_clock.now();
    }
    m_reportFrame.address = m_sinkAddress;
    if (m_options.replay) {
        return produceReplay(max, now, out, ends, store, clock);
    }
    protocol::reserveMore(out, max * (protocol::kHeaderSize + 8 + protocol::kCrcSize));
    size_t produced = 0;
    // Bounds the work of one call when few tags qualify (EAS mask, filter) among many.
    size_t budget = kScanBudget;
    while (produced < max) {
        size_t index = 0;
        bool eid = false;
        const Next next = nextReport(now, budget, index, eid);
        if (next != Next::Found) {
            // A single read ends with its own frame, and stopping the mode afterwards keeps it
            // from being sent twice. If max was reached on the last tag, that frame comes with the
            // next call. Running out of budget only ends this call.
            if (next == Next::Exhausted && m_mode == ReadMode::PassiveSingle) {
                Frame done;
                done.address = m_sinkAddress;
                done.command = static_cast<uint8_t>(Command::SingleReadComplete);
                encode(done, out);
                if (ends) {
                    ends->push_back(out.size());
                }
                ++produced;
                stopModes();
            }
            break;
        }
        const SimTag& tag = m_tags[index];
        fillReport(tag, eid, m_reportFrame.payload.data());
        encode(m_reportFrame, out);
        if (ends) {
            ends->push_back(out.size());
        }
        ++produced;
        ++m_reportsSent;
        // A full store does not hold back the reports; they are still sent, just no longer
        // recorded.
        if (store && m_records.size() < kMaxStoredRecords) {
            m_records.push_back({eid ? tag.eid : tag.bid, clock});
        }
    }
    return produced;
}

SteadyClock::time_point ReaderState::replayDue(size_t index) const {
    // A higher speed shortens the delay: a report at 3000 ms is due 1500 ms after the base at
    // speed 2. Microseconds keep the fractions, as 1 ms at speed 8 is 125 microseconds.
    const double ms =
        static_cast<double>(m_options.replay->reports[index].atMs) / m_options.replaySpeed;
    return m_replayBase + std::chrono::microseconds(static_cast<int64_t>(ms * 1000));
}

// Tells the caller how long it may wait before calling produceReports() again. No value means that
// no recorded report is coming; zero means that something is due now.
std::optional<double> ReaderState::secondsToNextReplay(SteadyClock::time_point now) const {
    if (!m_options.replay || m_mode == ReadMode::Idle || m_sink < 0) {
        return std::nullopt;
    }
    // The base time is not set until produceReplay() first runs, so replayDue() cannot be used yet
    // and that call has to come at once.
    if (m_replayFresh) {
        return 0.0;
    }
    const auto& reports = m_options.replay->reports;
    if (m_replayIndex >= reports.size()) {
        // The end of a single read is due at once; a loop's next pass is handled there too.
        const bool wraps = m_options.replayLoop || m_mode == ReadMode::PassiveSingle;
        return wraps ? std::optional<double>(0.0) : std::nullopt;
    }
    // A report that is already overdue gives 0, not a negative wait.
    return std::max(0.0, std::chrono::duration<double>(replayDue(m_replayIndex) - now).count());
}

size_t ReaderState::produceReplay(size_t max, SteadyClock::time_point now,
                                  std::vector<uint8_t>& out, std::vector<size_t>* ends, bool store,
                                  const ClockBytes& clock) {
    const auto& reports = m_options.replay->reports;
    // The recording's time starts with the first call after the read began, not with the request
    // itself.
    if (m_replayFresh) {
        m_replayFresh = false;
        m_replayIndex = 0;
        m_replayBase = now;
    }
    size_t produced = 0;
    while (produced < max) {
        if (m_replayIndex >= reports.size()) {
            if (m_mode == ReadMode::PassiveSingle) {
                // A single read is the recording once, then its end.
                Frame done;
                done.address = m_sinkAddress;
                done.command = static_cast<uint8_t>(Command::SingleReadComplete);
                encode(done, out);
                if (ends) {
                    ends->push_back(out.size());
                }
                ++produced;
                stopModes();
                break;
            }
            if (!m_options.replayLoop) {
                break;
            }
            const double period =
                static_cast<double>(m_options.replay->periodMs) / m_options.replaySpeed;
            // The base moves on by the scaled period and is not reset to now, so late calls do not
            // make the loop drift. A period of 10000 ms at speed 2 moves it by 5 s.
            m_replayBase += std::chrono::microseconds(static_cast<int64_t>(period * 1000));
            m_replayIndex = 0;
        }
        // Reports are taken strictly in list order, so one that is not yet due holds back all
        // those after it.
        if (replayDue(m_replayIndex) > now) {
            break;
        }
        const ReplayReport& r = reports[m_replayIndex++];
        uint8_t* p = m_reportFrame.payload.data();
        // Playback sends the recorded number whatever identity type was asked for, and the repeat
        // filter and EAS mask do not apply. In EAS mode only the type is forced to 0; the recorded
        // values remain.
        p[0] = m_mode == ReadMode::EasMonitor ? 0 : r.reportType;
        putU32(p + 1, r.tag);
        p[5] = 0;
        p[6] = r.valueA;
        p[7] = r.valueB;
        encode(m_reportFrame, out);
        if (ends) {
            ends->push_back(out.size());
        }
        ++produced;
        ++m_reportsSent;
        if (store && m_records.size() < kMaxStoredRecords) {
            m_records.push_back({r.tag, clock});
        }
    }
    return produced;
}

}  // namespace orvel::sim
