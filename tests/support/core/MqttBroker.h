// A real mosquitto broker on an ephemeral 127.0.0.1 port for tests and benchmarks, stopped
// (and waited for) at scope end, and a counting MQTT subscriber.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/ScopedTempDir.h"

struct mosquitto;
struct mosquitto_message;

namespace orvel::test {

class MqttBroker {
public:
    // persistence: the broker keeps sessions and queued messages across a stop and start.
    explicit MqttBroker(bool persistence = false);
    ~MqttBroker();  // stops
    MqttBroker(const MqttBroker&) = delete;
    MqttBroker& operator=(const MqttBroker&) = delete;

    // Instead of one anonymous listener on a port of its own: these listener and access lines,
    // with port the one start() waits for (the caller picked the ports).
    void setConfig(std::string lines, int port) {
        m_lines = std::move(lines);
        m_port = port;
    }
    const ScopedTempDir& dir() const { return m_dir; }

    // Starts mosquitto and waits (at most 10 s) until it takes connections. The first start picks
    // a free port; later ones use the same. False with the reason on failure.
    bool start(std::string* error);
    // SIGTERM, waits at most 10 s for it to end (then SIGKILL).
    void stop();
    bool running() const { return m_pid > 0; }
    int port() const { return m_port; }
    std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(m_port); }
    std::string log() const;

private:
    ScopedTempDir m_dir;
    bool m_persistence;
    std::string m_lines;
    int m_port = 0;
    pid_t m_pid = -1;
};

// Subscribes to TOPIC_FILTER at QoS 1 and counts the reports of each reader on its tags topics
// (an object or an array of objects with "reader" and "seq") and keeps the last status message
// of each topic ending in /status. With a client id and clean=false its session outlives
// broker restarts (with a persistent broker).
class MqttCounter {
public:
    // counting only: the reports of a tags message are counted, not parsed (for benchmarks);
    // seqs stays empty and the reader is taken from the topic.
    MqttCounter(int port, std::string topicFilter, std::string clientId = {},
                bool countingOnly = false);
    ~MqttCounter();
    MqttCounter(const MqttCounter&) = delete;
    MqttCounter& operator=(const MqttCounter&) = delete;

    // Connects and subscribes, waiting at most 10 s for the subscription to be granted.
    bool start(std::string* error);
    // The broker account, before start().
    void setCredentials(std::string user, std::string password) {
        m_user = std::move(user);
        m_password = std::move(password);
    }

    struct Reader {
        uint64_t messages = 0;
        uint64_t reports = 0;  // including repeats
        std::set<uint64_t> seqs;
        std::vector<uint64_t> arrivals;  // seq of each report in the order received
        std::string lastPayload;
    };
    // A copy taken under the lock.
    std::map<std::string, Reader> readers() const;
    std::map<std::string, std::string> statuses() const;
    // Every status message of each topic, in the order received, with its arrival.
    struct Status {
        std::string payload;
        std::chrono::steady_clock::time_point at;
    };
    std::map<std::string, std::vector<Status>> statusHistory() const;
    uint64_t badMessages() const;

    // Waits at most timeout for done() (asked under the lock on every message and every 50 ms).
    bool waitFor(std::chrono::milliseconds timeout,
                 const std::function<bool(const std::map<std::string, Reader>&,
                                          const std::map<std::string, std::string>&)>& done);

private:
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);
    static void onConnect(mosquitto*, void* self, int rc);
    static void onSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);

    int m_port;
    std::string m_filter;
    std::string m_clientId;
    bool m_countingOnly = false;
    std::string m_user;
    std::string m_password;
    mosquitto* m_mosq = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_subscribed = false;
    std::map<std::string, Reader> m_readers;
    std::map<std::string, std::string> m_statuses;
    std::map<std::string, std::vector<Status>> m_statusHistory;
    uint64_t m_bad = 0;
};

// A free TCP port on 127.0.0.1 (bound, then let go).
int freeLoopbackPort();

}  // namespace orvel::test
