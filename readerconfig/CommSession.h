// The communication page's reader calls without any window: query all with its failure cascade
// and the data-centre reads, every set command with its check first, the serial line reopened at
// a new rate. Each outcome goes to a sink as it happens, so that the page logs it and the
// command-line tool prints it. Runs on any thread; one command at a time.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "connection/SessionOutcome.h"
#include "readerconfig/CommSettings.h"
#include "rfidapi/rfidapi.h"

class ReaderLibrary;

namespace comm {

using Reason = config::Reason;
using Outcome = config::Outcome;

// The six steps of query all, in their order.
enum class Step : int { SerialRate, BusAddress, IpConfig, Mac, TcpPort, UdpPort };
inline constexpr int kStepCount = 6;

// What query all read: steps a-f that succeeded, then the data-centre items in read order.
struct QueryValues {
    int steps = 0;
    int rateIndex = -1;
    int busAddress = 0;
    std::array<uint8_t, 12> ip{};
    std::array<uint8_t, 6> mac{};
    int tcpPort = 0;
    int udpPort = 0;
    int dataCentreItems = 0;
    std::array<uint8_t, 4> serverIp{};
    int serverPort = 0;
    QString apn;
    QString apnUser;
    QString apnPassword;
};

// The serial line to reopen after a rate change: port name, the stored bus address text, rate.
struct SerialLine {
    QString portName;
    QString busAddress;
    int baud = 0;
};

class CommSession {
public:
    // The pause after a port set, and before the serial line is closed for a new rate.
    static constexpr int kPortSetWaitMs = 200;
    static constexpr int kRateSwitchWaitMs = 300;

    struct Sink {
        // Every outcome, in order.
        std::function<void(const Outcome&)> outcome;
    };

    // The process's library (ReaderLibrary::instance() at each call), or lib.
    CommSession() = default;
    explicit CommSession(ReaderLibrary& lib) : m_fixed(&lib) {}

    // Query all after its gates and lock: the 0x03 byte, steps a-f (a call refused or a reply of
    // any other length fails the step and every later one), then with dataCentre the five
    // parameter-table reads, stopping at the first failure. True when everything was read.
    bool queryAll(ReaderHandle handle, bool dataCentre, const Sink& sink, QueryValues* out);

    // The set commands: each checks its input first (a refused outcome, nothing sent), then
    // sends and reports. True when everything was set.
    // The rate only; done: also report the success line (a network link keeps its rate).
    bool setSerialRate(ReaderHandle handle, int rateIndex, bool reportDone, const Sink& sink);
    // The serial line at its new rate: init and open; *handle is the new handle or invalid.
    bool reopenSerial(const SerialLine& line, ReaderHandle* handle, const Sink& sink);
    bool setBusAddress(ReaderHandle handle, const QString& text, const Sink& sink);
    bool setIpConfig(ReaderHandle handle, const IpConfig& config, const Sink& sink);
    bool setMac(ReaderHandle handle, const std::array<QString, 6>& boxes, const Sink& sink);
    // Waits kPortSetWaitMs after the call whatever its outcome.
    bool setPort(ReaderHandle handle, const QString& text, bool udp, const Sink& sink);
    bool setDataCentre(ReaderHandle handle, const QString& serverIp, const QString& portText,
                       const Sink& sink);
    bool setApn(ReaderHandle handle, const Apn& apn, const Sink& sink);

    // The pauses run through this; tests count them instead of waiting. nullptr: the real one.
    using Pause = void (*)(int ms);
    static void setPause(Pause pause);
    static void pause(int ms);

private:
    Reason reason(ReaderHandle handle) const;
    bool report(const Sink& sink, ReaderHandle handle, bool ok, int doneId, int failedId);

    ReaderLibrary& lib() const;
    ReaderLibrary* m_fixed = nullptr;
};

}  // namespace comm
