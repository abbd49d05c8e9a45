/*
 * Talks to the reader about its communication settings and turns each result into an outcome for
 * the caller's sink. A set command checks its input, sends it through the library and reports; a
 * query walks a fixed table of steps and stops sending at the first failure. Values the reader
 * gave or accepted for rate, bus address, IP, MAC and ports go into one memory shared by the whole
 * process, which is handed to the settings recheck together with a function that reads them back.
 * Data-centre and APN values stay out of that memory.
 */
#include "readerconfig/CommSession.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "connection/ReaderLibrary.h"
#include "connection/SessionCalls.h"
#include "connection/SettingsRecheck.h"
#include "foundation/Texts.h"

namespace comm {

namespace {

// The largest length a uint8_t can carry, since the query calls take the buffer length through a
// uint8_t pointer.
constexpr int kQueryBufferBytes = 255;
// Operation codes for parmOp, which serves both reads and writes of the parameter table.
constexpr uint8_t kTableRead = 2;
constexpr uint8_t kTableWrite = 1;

void sleepPause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Shared by all sessions and atomic, so the pause can be replaced while another thread is about to
// use it.
std::atomic<CommSession::Pause> g_pause{sleepPause};

// One row of the query: net picks netParaQuery over communicatParaQuery, and done and failed are
// the text ids reported for the step.
struct StepInfo {
    bool net;
    uint8_t code;
    int length;  // the reply's only length
    int done;
    int failed;
};
// The row index is the numeric value of Step. queryAll casts between the two, so the rows must
// keep the order of the enum.
constexpr std::array<StepInfo, kStepCount> kSteps = {{
    {false, kSerialRateQueryCode, 1, IDS_QUERY_SERIAL_RATE_DONE, IDS_QUERY_SERIAL_RATE_FAILED},
    {false, kBusAddressCode, 1, IDS_QUERY_BUS_ADDRESS_DONE, IDS_QUERY_BUS_ADDRESS_FAILED},
    {true, kIpConfigCode, 12, IDS_QUERY_IP_DONE, IDS_QUERY_IP_FAILED},
    {true, kMacCode, 6, IDS_QUERY_MAC_DONE, IDS_QUERY_MAC_FAILED},
    {true, kTcpPortCode, 2, IDS_QUERY_TCP_PORT_DONE, IDS_QUERY_TCP_PORT_FAILED},
    {true, kUdpPortCode, 2, IDS_QUERY_UDP_PORT_DONE, IDS_QUERY_UDP_PORT_FAILED},
}};

Outcome done(int textId) {
    return orvel::outcomeDone(textId);
}

Outcome failed(int textId, Reason why) {
    return orvel::outcomeFailed(textId, std::move(why));
}

// The same text serves as the outcome's message and as its reason, because nothing was sent and
// the library has no reason to offer.
Outcome refusedInput(int textId) {
    return orvel::outcomeRefused(textId, Text(textId));
}

void emit(const CommSession::Sink& sink, const Outcome& outcome) {
    orvel::report(sink.outcome, outcome);
}

}  // namespace

// Without a fixed library the instance is looked up at each call, so a default-made session holds
// no pointer of its own.
ReaderLibrary& CommSession::lib() const {
    return m_fixed != nullptr ? *m_fixed : ReaderLibrary::instance();
}

void CommSession::setPause(Pause pause) {
    g_pause.store(pause != nullptr ? pause : sleepPause);
}

void CommSession::pause(int ms) {
    g_pause.load()(ms);
}

Reason CommSession::reason(ReaderHandle handle) const {
    return orvel::libraryReason(lib(), handle);
}

// The library's reason is fetched only on failure. Call this straight after the command, before
// another library call on the same handle.
bool CommSession::report(const Sink& sink, ReaderHandle handle, bool ok, int doneId, int failedId) {
    emit(sink, ok ? done(doneId) : failed(failedId, reason(handle)));
    return ok;
}

// ---- what this run read or set, for the check after a reconnection --------------------------

namespace {

// The communication values this run last read or set. They are only compared after a
// reconnection, never set again by it: a new address, port or rate would cut the link the program
// is on.
struct CommMemory {
    // Guards all the fields below. An empty field means that this run has neither read nor set
    // that value.
    std::mutex mutex;
    std::optional<int> rateIndex;
    std::optional<int> busAddress;
    // Twelve bytes in the reader's order: address, mask and gateway, four bytes each.
    std::optional<std::array<uint8_t, 12>> ip;
    std::optional<std::array<uint8_t, 6>> mac;
    std::optional<int> tcpPort;
    std::optional<int> udpPort;
};

// Built on first use, which C++ makes thread-safe for a local static. The memory is not divided by
// handle or session: the latest value read or set replaces the one before.
CommMemory& commMemory() {
    static CommMemory memory;
    return memory;
}

// Builds both the remembered list and the one read back, so labels and number formats agree when
// the two are compared. A value that is absent adds no entry.
orvel::RememberedValues commValues(const std::optional<int>& rateIndex,
                                   const std::optional<int>& busAddress,
                                   const std::optional<std::array<uint8_t, 12>>& ip,
                                   const std::optional<std::array<uint8_t, 6>>& mac,
                                   const std::optional<int>& tcpPort,
                                   const std::optional<int>& udpPort) {
    orvel::RememberedValues values;
    if (rateIndex) {
        values.push_back({IDS_SETTING_SERIAL_RATE,
                          {},
                          QStringLiteral("%1 bps").arg(baudOfRateIndex(*rateIndex))});
    }
    if (busAddress) {
        values.push_back({IDS_SETTING_BUS_ADDRESS, {}, QString::number(*busAddress)});
    }
    if (ip) {
        // One 12-byte value becomes three entries, taken at offsets 0, 4 and 8, so a difference
        // can be told for the address, mask or gateway alone.
        values.push_back({IDS_SETTING_IP, {}, addressText(ip->data())});
        values.push_back({IDS_SETTING_MASK, {}, addressText(ip->data() + 4)});
        values.push_back({IDS_SETTING_GATEWAY, {}, addressText(ip->data() + 8)});
    }
    if (mac) {
        const auto texts = macTexts(mac->data());
        values.push_back(
            {IDS_SETTING_MAC, {}, QStringList(texts.begin(), texts.end()).join(QLatin1Char(':'))});
    }
    if (tcpPort) {
        values.push_back({IDS_SETTING_TCP_PORT, {}, QString::number(*tcpPort)});
    }
    if (udpPort) {
        values.push_back({IDS_SETTING_UDP_PORT, {}, QString::number(*udpPort)});
    }
    return values;
}

// Takes what update changes into the memory and hands the whole group to the recheck.
template <typename Update>
void rememberComm(const CommSession& session, Update update) {
    CommMemory& memory = commMemory();
    // Held until the group is handed over, so two threads cannot register their groups in another
    // order than they changed the memory.
    std::lock_guard lock(memory.mutex);
    update(memory);
    orvel::RememberedGroup group;
    group.values = commValues(memory.rateIndex, memory.busAddress, memory.ip, memory.mac,
                              memory.tcpPort, memory.udpPort);
    // The session is captured by copy because this function outlives the call that registers it.
    // The copy still points to a library passed to the constructor, which must therefore live as
    // long as the group is remembered.
    group.readBack = [session](ReaderHandle handle) -> std::optional<orvel::RememberedValues> {
        QueryValues v;
        // The captured session is const inside the lambda and queryAll is not a const method,
        // hence a second copy.
        CommSession reading = session;
        reading.queryAll(handle, false, {}, &v);
        // Nothing at all could be read, which is told apart from a list of values that differ.
        if (v.steps == 0) {
            return std::nullopt;
        }
        // steps counts successes from the first step on, so a step was read when its index is
        // below the count. With steps at 3, IpConfig (2) is present and Mac (3) is not.
        const auto step = [&](Step s) { return v.steps > static_cast<int>(s); };
        return commValues(step(Step::SerialRate) ? std::optional<int>(v.rateIndex) : std::nullopt,
                          step(Step::BusAddress) ? std::optional<int>(v.busAddress) : std::nullopt,
                          step(Step::IpConfig) ? std::optional(v.ip) : std::nullopt,
                          step(Step::Mac) ? std::optional(v.mac) : std::nullopt,
                          step(Step::TcpPort) ? std::optional<int>(v.tcpPort) : std::nullopt,
                          step(Step::UdpPort) ? std::optional<int>(v.udpPort) : std::nullopt);
    };
    orvel::SettingsMemory::instance().remember(orvel::SettingsGroup::Communication,
                                               std::move(group));
}

}  // namespace

// ---- query all ------------------------------------------------------------------------------

bool CommSession::queryAll(ReaderHandle handle, bool dataCentre, const Sink& sink,
                           QueryValues* out) {
    QueryValues r;
    // Each exit of the query passes through here, so the steps that succeeded before a failure are
    // still remembered and still reach the caller.
    const auto finish = [&](bool ok) {
        if (r.steps > 0) {
            // Only the fields read this time are overwritten; a value known from an earlier query
            // or set stays. The read-back after a reconnection also comes through here and so
            // refreshes the memory too.
            rememberComm(*this, [&](CommMemory& m) {
                const auto step = [&](Step s) { return r.steps > static_cast<int>(s); };
                if (step(Step::SerialRate)) {
                    m.rateIndex = r.rateIndex;
                }
                if (step(Step::BusAddress)) {
                    m.busAddress = r.busAddress;
                }
                if (step(Step::IpConfig)) {
                    m.ip = r.ip;
                }
                if (step(Step::Mac)) {
                    m.mac = r.mac;
                }
                if (step(Step::TcpPort)) {
                    m.tcpPort = r.tcpPort;
                }
                if (step(Step::UdpPort)) {
                    m.udpPort = r.udpPort;
                }
            });
        }
        // Copied on failure as well: the caller must use steps and dataCentreItems to tell which
        // fields were really read.
        if (out != nullptr) {
            *out = r;
        }
        return ok;
    };
    orvel::sendQueryByte(lib(), handle);  // its outcome is not looked at
    std::array<uint8_t, kQueryBufferBytes> buf{};
    for (int i = 0; i < kStepCount; ++i) {
        const StepInfo& step = kSteps[static_cast<size_t>(i)];
        buf.fill(0);
        // Goes in as the room in buf and is compared afterwards as the reply's length, so it must
        // be set again for each step.
        uint8_t len = kQueryBufferBytes;
        const bool called =
            (step.net ? lib().netParaQuery(handle, step.code, buf.data(), &len)
                      : lib().communicatParaQuery(handle, step.code, buf.data(), &len)) != 0;
        // A reply of another length is no value: the step fails (no library reason).
        bool ok = called && len == step.length;
        // A one-byte reply can still hold an index without a baud rate. The step then fails like
        // one with a wrong length, without a library reason.
        if (ok && static_cast<Step>(i) == Step::SerialRate) {
            ok = baudOfRateIndex(buf[0]) != 0;
        }
        if (!ok) {
            // Fetched once and repeated for all the steps given up, as the later ones are not sent
            // and have no reason of their own.
            const Reason why = called ? Reason{} : reason(handle);
            // If Mac (index 3) fails, failures are reported for Mac, TcpPort and UdpPort, while
            // steps stays at 3 and the first three values are kept.
            for (int k = i; k < kStepCount; ++k) {
                emit(sink, failed(kSteps[static_cast<size_t>(k)].failed, why));
            }
            return finish(false);
        }
        switch (static_cast<Step>(i)) {
            case Step::SerialRate:
                r.rateIndex = buf[0];
                break;
            case Step::BusAddress:
                r.busAddress = buf[0];
                break;
            case Step::IpConfig:
                std::copy_n(buf.begin(), 12, r.ip.begin());
                break;
            case Step::Mac:
                std::copy_n(buf.begin(), 6, r.mac.begin());
                break;
            case Step::TcpPort:
                // Ports travel high byte first: 0x1F 0x90 gives 31 * 256 + 144 = 8080.
                r.tcpPort = buf[0] * 256 + buf[1];
                break;
            case Step::UdpPort:
                r.udpPort = buf[0] * 256 + buf[1];
                break;
        }
        // Raised only after the value is stored, because finish treats each step below this count
        // as valid.
        r.steps = i + 1;
        emit(sink, done(step.done));
    }
    if (!dataCentre) {
        return finish(true);
    }
    // The order matters: the switch below chooses the target field by how many items have been
    // read so far.
    const TableItem items[] = {kServerIpItem, kServerPortItem, kApnItem, kApnUserItem,
                               kApnPasswordItem};
    for (const TableItem& item : items) {
        // Sized for the APN item, so no item in the list may be longer than that one.
        std::array<uint8_t, kApnItem.length> block{};
        uint8_t blockLen = static_cast<uint8_t>(block.size());
        const bool called =
            lib().parmOp(handle, kTableRead, item.start, item.length, block.data(), &blockLen) != 0;
        // A single failure line stands for the whole data-centre part, and the items after it are
        // not read. Successful reads here send no outcome; the caller sees them only in the
        // values.
        if (!called || blockLen != item.length) {
            emit(sink, failed(IDS_QUERY_DATA_CENTRE_FAILED, called ? Reason{} : reason(handle)));
            return finish(false);
        }
        switch (r.dataCentreItems) {
            case 0:
                std::copy_n(block.begin(), 4, r.serverIp.begin());
                break;
            case 1:
                r.serverPort = block[0] * 256 + block[1];
                break;
            case 2:
                r.apn = blockText(block.data(), item.length);
                break;
            case 3:
                r.apnUser = blockText(block.data(), item.length);
                break;
            default:
                r.apnPassword = blockText(block.data(), item.length);
                break;
        }
        ++r.dataCentreItems;
    }
    return finish(true);
}

// ---- set commands ---------------------------------------------------------------------------

bool CommSession::setSerialRate(ReaderHandle handle, int rateIndex, bool reportDone,
                                const Sink& sink) {
    // A baud rate of 0 marks an index that stands for no rate. Checking it first also keeps the
    // cast to uint8_t below from cutting an out-of-range number down to a valid one.
    if (baudOfRateIndex(rateIndex) == 0) {
        emit(sink, refusedInput(IDS_SET_SERIAL_RATE_FAILED));
        return false;
    }
    const uint8_t data[] = {static_cast<uint8_t>(rateIndex)};
    if (lib().communicatParaSet(handle, kSerialRateSetCode, data, 1) == 0) {
        emit(sink, failed(IDS_SET_SERIAL_RATE_FAILED, reason(handle)));
        return false;
    }
    // Remembered only once the reader has accepted it, and whether or not the success line is
    // wanted.
    rememberComm(*this, [&](CommMemory& m) { m.rateIndex = rateIndex; });
    if (reportDone) {
        emit(sink, done(IDS_SET_SERIAL_RATE_DONE));
    }
    return true;
}

bool CommSession::reopenSerial(const SerialLine& line, ReaderHandle* handle, const Sink& sink) {
    *handle = VELT_INVALID_HANDLE;
    // A stored bus address that is no number 0-255 is not guessed at.
    const std::optional<int> bus = line.busAddress.isEmpty()
                                       ? std::optional<int>(0)
                                       : parseDecimal(line.busAddress, 3, 0, 255);
    // Kept in a named variable so that the pointer passed to comInit stays valid during the call.
    const QByteArray name = line.portName.toLocal8Bit();
    ReaderHandle h = VELT_INVALID_HANDLE;
    // An unusable bus address ends the attempt before comInit is called, and the failure then
    // carries no library reason.
    if (!bus || lib().comInit(&h, static_cast<uint8_t>(*bus), name.constData(), line.baud) == 0) {
        // The reason is read while h is still open to the library; only afterwards is a handle
        // that comInit may have left behind closed.
        emit(sink, failed(IDS_SERIAL_REINIT_FAILED, bus ? reason(h) : Reason{}));
        if (h != VELT_INVALID_HANDLE) {
            lib().close(h);
        }
        return false;
    }
    // From here on h belongs to this function until it is stored in *handle, so a failed open must
    // close it. The caller's handle stays invalid in that case.
    if (lib().open(h) == 0) {
        emit(sink, failed(IDS_SERIAL_RATE_SWITCH_FAILED, reason(h)));
        lib().close(h);
        return false;
    }
    *handle = h;
    emit(sink, done(IDS_SERIAL_RATE_SWITCHED));
    return true;
}

bool CommSession::setBusAddress(ReaderHandle handle, const QString& text, const Sink& sink) {
    // A refusal holds the id of the text to show; an empty one means the input may be sent.
    if (const Refusal refusal = checkBusAddress(text)) {
        emit(sink, refusedInput(*refusal));
        return false;
    }
    const uint8_t data[] = {busAddressByte(text)};
    const bool ok = lib().communicatParaSet(handle, kBusAddressCode, data, 1) != 0;
    if (ok) {
        rememberComm(*this, [&](CommMemory& m) { m.busAddress = data[0]; });
    }
    return report(sink, handle, ok, IDS_SET_DEVICE_ADDRESS_DONE, IDS_SET_DEVICE_ADDRESS_FAILED);
}

bool CommSession::setIpConfig(ReaderHandle handle, const IpConfig& config, const Sink& sink) {
    if (const Refusal refusal = checkIpConfig(config)) {
        emit(sink, refusedInput(*refusal));
        return false;
    }
    const auto bytes = ipConfigBytes(config);
    const bool ok = lib().netParaSet(handle, kIpConfigCode, bytes.data(),
                                     static_cast<uint8_t>(bytes.size())) != 0;
    if (ok) {
        // Stores the bytes that were sent, not the entered texts, so the later comparison is made
        // on the same form that a query returns.
        rememberComm(*this, [&](CommMemory& m) { m.ip = bytes; });
    }
    return report(sink, handle, ok, IDS_SET_IP_DONE, IDS_SET_IP_FAILED);
}

bool CommSession::setMac(ReaderHandle handle, const std::array<QString, 6>& boxes,
                         const Sink& sink) {
    if (const Refusal refusal = checkMac(boxes)) {
        emit(sink, refusedInput(*refusal));
        return false;
    }
    const auto bytes = macBytes(boxes);
    const bool ok =
        lib().netParaSet(handle, kMacCode, bytes.data(), static_cast<uint8_t>(bytes.size())) != 0;
    if (ok) {
        rememberComm(*this, [&](CommMemory& m) { m.mac = bytes; });
    }
    return report(sink, handle, ok, IDS_SET_MAC_DONE, IDS_SET_MAC_FAILED);
}

bool CommSession::setPort(ReaderHandle handle, const QString& text, bool udp, const Sink& sink) {
    if (const Refusal refusal = checkPortText(text)) {
        emit(sink, refusedInput(*refusal));
        return false;
    }
    const auto bytes = portBytes(text);
    const bool ok =
        lib().netParaSet(handle, udp ? kUdpPortCode : kTcpPortCode, bytes.data(), 2) != 0;
    // Taken before the pause below, so that the reason is the one for this call and not for
    // something that happened during the wait.
    const Reason why = ok ? Reason{} : reason(handle);
    if (ok) {
        // The number is rebuilt from the bytes sent, in the same way as queryAll does it, and kept
        // under the port that was chosen.
        const int port = bytes[0] * 256 + bytes[1];
        rememberComm(*this, [&](CommMemory& m) { (udp ? m.udpPort : m.tcpPort) = port; });
    }
    pause(kPortSetWaitMs);
    const int doneId = udp ? IDS_SET_UDP_PORT_DONE : IDS_SET_TCP_PORT_DONE;
    const int failedId = udp ? IDS_SET_UDP_PORT_FAILED : IDS_SET_TCP_PORT_FAILED;
    emit(sink, ok ? done(doneId) : failed(failedId, why));
    return ok;
}

bool CommSession::setDataCentre(ReaderHandle handle, const QString& serverIp,
                                const QString& portText, const Sink& sink) {
    if (const Refusal refusal = checkDataCentre(serverIp, portText)) {
        emit(sink, refusedInput(*refusal));
        return false;
    }
    // Both dereferences depend on checkDataCentre having refused any text that does not parse;
    // loosening that check would make them undefined behaviour.
    auto ip = *parseAddress(serverIp);
    auto port = serverPortBytes(*parseServerPort(portText));
    uint8_t ipLen = kServerIpItem.length;
    uint8_t portLen = kServerPortItem.length;
    // Two separate writes joined by &&: if the address fails, the port is not sent; if only the
    // port fails, the new address has already been written and is not taken back.
    const bool ok = lib().parmOp(handle, kTableWrite, kServerIpItem.start, kServerIpItem.length,
                                 ip.data(), &ipLen) != 0 &&
                    lib().parmOp(handle, kTableWrite, kServerPortItem.start, kServerPortItem.length,
                                 port.data(), &portLen) != 0;
    return report(sink, handle, ok, IDS_SET_IP_DONE, IDS_SET_DATA_CENTRE_FAILED);
}

bool CommSession::setApn(ReaderHandle handle, const Apn& apn, const Sink& sink) {
    if (const Refusal refusal = checkApn(apn)) {
        emit(sink, refusedInput(*refusal));
        return false;
    }
    // Pairs a table item with its padded bytes, so the loop below can write all three in the same
    // way.
    struct Block {
        TableItem item;
        std::vector<uint8_t> bytes;
    };
    // The APN without its surrounding white space; account name and password as entered.
    std::vector<Block> blocks = {
        {kApnItem, paddedBlock(apn.apn.trimmed(), kApnItem.length)},
        {kApnUserItem, paddedBlock(apn.user, kApnUserItem.length)},
        {kApnPasswordItem, paddedBlock(apn.password, kApnPasswordItem.length)},
    };
    // Stops at the first failed write. Blocks written before it stay in the reader, so a failure
    // can leave a new APN beside the old account name or password.
    for (Block& block : blocks) {
        uint8_t len = block.item.length;
        if (lib().parmOp(handle, kTableWrite, block.item.start, block.item.length,
                         block.bytes.data(), &len) == 0) {
            emit(sink, failed(IDS_SET_APN_FAILED, reason(handle)));
            return false;
        }
    }
    emit(sink, done(IDS_SET_APN_DONE));
    return true;
}

}  // namespace comm
