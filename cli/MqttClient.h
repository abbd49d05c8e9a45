// A connection to an MQTT broker through libmosquitto (loaded at the first start), served by its
// own network thread: connects (TCP, or TLS with the server's certificate and name checked),
// retries once a second while the broker is away or refuses, says why each attempt failed, and
// keeps a retained last-will message with the broker. Publishing is thread-safe.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct mosquitto;

namespace orvel::cli {

class MqttClient {
public:
    struct Options {
        std::string host;
        int port = 1883;
        std::string clientId;
        int keepAliveS = 30;
        std::string willTopic;  // empty: no last will
        std::string willPayload;
        int willQos = 0;
        int maxInflight = 1000;  // QoS 1 messages on their way at once
        std::string username;    // empty: none
        std::string password;    // wiped once handed to the library
        bool tls = false;
        std::string caFile;  // neither: the system's trusted certificates
        std::string caPath;
        std::string certFile;  // client certificate and its key, or neither
        std::string keyFile;
    };
    // Called on the network thread.
    struct Events {
        std::function<void()> connected;
        // A connection attempt that failed: refused is true when the broker answered and said
        // no (credentials, TLS verification), false when it could not be reached.
        std::function<void(bool refused, const std::string& why)> attemptFailed;
        std::function<void(int rc)> disconnected;  // rc 0: asked for
        std::function<void(int mid)> published;    // QoS 0 written out, QoS 1 acknowledged
    };

    MqttClient(Options options, Events events);
    ~MqttClient();  // stops
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // Sets the client up and starts the network thread, which makes the first connection. False
    // with the reason when the client cannot be set up (a TLS file that cannot be used, ...).
    bool start(std::string* error);
    // Disconnects cleanly (no last will) and ends the network thread.
    void stop();

    bool isConnected() const { return m_connected.load(); }
    // The message id, or -1 when it could not be queued (then error says why).
    int publish(const std::string& topic, const char* payload, size_t size, int qos, bool retain,
                std::string* error = nullptr);

    static std::string errorText(int rc);

    // Loads the client library (libmosquitto.so.1) once; start() does it too. False, with what
    // to install, when it is missing or too old.
    static bool loadLibrary(std::string* error);
    // Whether the library in file could be used, without keeping it (for tests).
    static bool canLoadLibrary(const char* file, std::string* error);

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onPublish(mosquitto*, void* self, int mid);
    static void onLog(mosquitto*, void* self, int level, const char* text);
    void networkLoop();
    void failed(bool refused, const std::string& why);
    std::string takeLibraryError();
    bool pause();  // a second, or until stop(); false when stopping

    Options m_options;
    Events m_events;
    mosquitto* m_mosq = nullptr;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    std::mutex m_mutex;  // m_libraryError, the pause
    std::condition_variable m_stopCv;
    std::string m_libraryError;  // what the library logged as an error during an attempt
    int m_connackRc = 0;         // the broker's refusal, from its CONNACK
};

}  // namespace orvel::cli
