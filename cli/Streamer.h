// orvel-cli stream: many readers to an MQTT broker. One thread per reader runs its ReaderLink and
// ReadLoop (connect, start the configured read mode, heartbeats, reconnect each second with the
// read command sent again) and files each report, as JSON, into the reader's bounded buffer; one
// publishing thread empties the buffers into the broker, in batches when asked, keeping at most a
// window of messages unacknowledged. The reader's state goes to <prefix>/<reader>/status
// (retained); the streamer's own to <prefix>/status, with "offline" as its last will. A report
// that cannot be kept (buffer full, or lost on the way at QoS 0) is counted as dropped and the
// count published; at the end every report read is either delivered or dropped.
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

class ReaderLibrary;

namespace orvel::cli {

class MqttClient;

class Streamer {
public:
    struct Totals {
        QString name;
        QString state;
        QString lastError;
        uint64_t reports = 0;    // read from the reader
        uint64_t delivered = 0;  // taken by the broker (QoS 1) or written to it (QoS 0)
        uint64_t dropped = 0;    // never delivered: buffer full, lost on the way, left at the end
        uint64_t lost = 0;       // reports the reader's link lost (the library's count)
    };

    Streamer(StreamSettings settings, ReaderLibrary& lib, uint8_t languageCode, int openTimeoutMs);
    ~Streamer();
    Streamer(const Streamer&) = delete;
    Streamer& operator=(const Streamer&) = delete;

    // Starts the broker connection and the readers; false with the reason when the MQTT client
    // cannot be set up.
    bool start(QString& error);
    // Streams until shouldStop() (asked every 100 ms); then stops the readers, sends what they
    // still had for at most the drain time, and publishes the final states.
    void run(const std::function<bool()>& shouldStop);

    std::vector<Totals> totals() const;

    // Lines for stderr: broker connection changes.
    void setMessageSink(std::function<void(const QString&)> sink) { m_message = std::move(sink); }

private:
    struct Channel;
    struct Flight {
        int channel;
        uint32_t reports;
    };

    void readerThread(Channel& channel);
    void setState(Channel& channel, const char* state, const QString& error = QString());
    void wake();
    // One pass of the publishing thread; true when it sent something.
    bool publishPass(bool finalPass);
    bool publishStatus(Channel& channel, bool finalStatus);
    std::string statusJson(const Channel& channel, bool finalStatus) const;
    bool track(int mid, int channel, uint32_t reports);
    void onPublished(int mid);
    void onDisconnected();
    size_t inFlight() const;

    StreamSettings m_settings;
    ReaderLibrary& m_lib;
    uint8_t m_languageCode;
    int m_openTimeoutMs;
    std::unique_ptr<MqttClient> m_client;
    std::vector<std::unique_ptr<Channel>> m_channels;
    std::string m_streamerTopic;

    std::atomic<bool> m_stopping{false};
    std::mutex m_stopMutex;
    std::condition_variable m_stopCv;

    std::mutex m_workMutex;
    std::condition_variable m_workCv;
    bool m_work = false;

    mutable std::mutex m_flightMutex;
    std::unordered_map<int, Flight> m_inFlight;
    std::unordered_set<int> m_earlyAcks;

    std::atomic<bool> m_announce{false};  // connected: the states go out again
    std::function<void(const QString&)> m_message;
};

}  // namespace orvel::cli
