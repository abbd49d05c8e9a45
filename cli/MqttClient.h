// A connection to an MQTT broker through libmosquitto, served by its own network thread: connects
// in the background, retries once a second while the broker is away, and keeps a retained
// last-will message with the broker. Publishing is thread-safe.
#pragma once

#include <atomic>
#include <functional>
#include <string>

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
    };
    // Called on the network thread.
    struct Events {
        std::function<void()> connected;
        std::function<void(int rc)> disconnected;  // rc 0: asked for
        std::function<void(int mid)> published;    // QoS 0 written out, QoS 1 acknowledged
    };

    MqttClient(Options options, Events events);
    ~MqttClient();  // stops
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // Starts the network thread; the first connection is made in the background. False with
    // the reason when the client cannot be set up.
    bool start(std::string* error);
    // Disconnects cleanly (no last will) and ends the network thread.
    void stop();

    bool isConnected() const { return m_connected.load(); }
    // The message id, or -1 when it could not be queued (then error says why).
    int publish(const std::string& topic, const char* payload, size_t size, int qos, bool retain,
                std::string* error = nullptr);

    static std::string errorText(int rc);

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onPublish(mosquitto*, void* self, int mid);

    Options m_options;
    Events m_events;
    mosquitto* m_mosq = nullptr;
    std::atomic<bool> m_connected{false};
    bool m_running = false;
};

}  // namespace orvel::cli
