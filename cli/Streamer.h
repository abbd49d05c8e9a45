// orvel-cli stream: many readers to an MQTT broker. One thread per reader runs its ReaderLink and
// ReadLoop (connect, start the configured read mode, heartbeats, reconnect each second with the
// read command sent again) and files each report, as JSON, into the reader's bounded buffer, or
// into its on-disk spool when the buffer is full or the broker away; one publishing thread
// empties buffers and spools, oldest first, into the broker, in batches when asked, keeping at
// most a window of messages unacknowledged. The reader's state goes to <prefix>/<reader>/status
// (retained), valid while the streamer's own <prefix>/status says "online" ("offline" is its last
// will). A report that cannot be kept (buffer full without a spool, spool full, lost on the way
// at QoS 0) is counted as dropped and the count published; at the end every report is
// delivered, dropped or still in the spool: restored + reports = delivered + dropped + spooled.
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cli/StreamConfig.h"

namespace orvel::cli {

class MqttClient;
class SpoolBudget;

class Streamer {
public:
    struct Totals {
        QString name;
        QString state;
        QString lastError;
        bool configured = true;    // false: only its spool, from an earlier run, was sent
        uint64_t connections = 0;  // times the reader was connected and reading
        uint64_t reports = 0;      // read from the reader
        uint64_t restored = 0;     // found in the spool at the start
        uint64_t delivered = 0;    // taken by the broker (QoS 1) or written to it (QoS 0)
        uint64_t dropped = 0;      // never delivered: no room, lost on the way, left at the end
        uint64_t spooled = 0;      // left in the spool for the next start
        uint64_t lost = 0;         // reports the reader's link lost (the library's count)
    };
    struct Broker {
        QString url;
        bool connected = false;  // now
        uint64_t connections = 0;
        bool refused = false;  // the last failed attempt was a refusal
        QString lastError;
    };
    enum class StartResult { Started, CannotStart, Refused };

    Streamer(StreamSettings settings, uint8_t languageCode, int openTimeoutMs);
    ~Streamer();
    Streamer(const Streamer&) = delete;
    Streamer& operator=(const Streamer&) = delete;

    // Opens the spool, starts the readers' threads (held until the broker has answered) and
    // connects to the broker, waiting at most the open time-out for its answer. CannotStart
    // (nothing was sent): the spool, a thread or the MQTT client cannot be set up; Refused: the
    // broker said no (credentials, TLS). A broker that cannot be reached is no failure here:
    // reports wait while it is tried each second. error says why.
    StartResult start(QString& error);
    // The broker password, handed to the MQTT client at start and wiped here.
    void setPassword(std::string password);
    // Streams until shouldStop() (asked every 100 ms); then stops the readers, sends what they
    // still had for at most the drain time, keeps what is left in the spool, and publishes the
    // final states.
    void run(const std::function<bool()>& shouldStop);

    std::vector<Totals> totals() const;
    Broker broker() const;

    // Lines for stderr: broker connection changes.
    void setMessageSink(std::function<void(const QString&)> sink) { m_message = std::move(sink); }

private:
    struct Channel;
    struct Flight {
        int channel;
        uint32_t reports;
        uint64_t spoolTicket;              // 0: from the memory buffer
        std::vector<std::string> records;  // memory flights, kept for the spool at the end
        uint64_t order;                    // when it was sent
    };

    void readerThread(Channel& channel);
    void fileReport(Channel& channel, std::string&& json);
    void setState(Channel& channel, const char* state, const QString& error = QString());
    void wake();
    void message(const QString& line);
    // One pass of the publishing thread; true when it sent something.
    bool publishPass(bool finalPass);
    bool publishStatus(Channel& channel, bool finalStatus);
    std::string statusJson(const Channel& channel, bool finalStatus) const;
    bool track(int mid, Flight flight);
    void settle(Channel& channel, const Flight& flight, bool delivered);
    void onPublished(int mid);
    void onDisconnected();
    void onAttemptFailed(bool refused, const std::string& why);
    size_t inFlight() const;
    void stopReaders();

    StreamSettings m_settings;
    uint8_t m_languageCode;
    int m_openTimeoutMs;
    size_t m_window;
    std::unique_ptr<SpoolBudget> m_budget;
    std::unique_ptr<MqttClient> m_client;
    std::vector<std::unique_ptr<Channel>> m_channels;
    std::string m_streamerTopic;

    std::atomic<bool> m_stopping{false};
    std::mutex m_stopMutex;  // also the gate
    std::condition_variable m_stopCv;
    bool m_gateOpen = false;

    std::mutex m_workMutex;
    std::condition_variable m_workCv;
    bool m_work = false;

    mutable std::mutex m_flightMutex;
    std::unordered_map<int, Flight> m_inFlight;
    std::unordered_set<int> m_earlyAcks;
    uint64_t m_order = 0;  // the publishing thread's

    mutable std::mutex m_brokerMutex;  // m_broker, m_answered
    std::condition_variable m_brokerCv;
    Broker m_broker;
    bool m_answered = false;  // the first attempt ended, either way
    bool m_started = false;   // start() has told the first answer
    std::atomic<bool> m_connected{false};

    std::atomic<bool> m_announce{false};  // connected: the states go out again
    std::function<void(const QString&)> m_message;
    std::string m_password;
};

}  // namespace orvel::cli
