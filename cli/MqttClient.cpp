/*
 * Wraps one libmosquitto client, with its network thread, behind start(), publish() and stop().
 * start() registers static callbacks and hands the library this object's address; the callbacks
 * turn that pointer back into the object, update m_connected and pass the event on. m_connected is
 * atomic because the network thread writes it while other threads read it. m_running is a plain
 * bool, so start() and stop() must not run at the same time.
 */
#include "cli/MqttClient.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace orvel::cli {

namespace {

// The library's global setup must not run twice at once, so all clients share this one guarded
// call.
void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

}  // namespace

MqttClient::MqttClient(Options options, Events events)
    : m_options(std::move(options)), m_events(std::move(events)) {}

// stop() has to come first: it ends the network thread, which would otherwise use a freed client.
// After a failed start() it returns at once, and the client that was created is still freed here.
MqttClient::~MqttClient() {
    stop();
    if (m_mosq != nullptr) {
        mosquitto_destroy(m_mosq);
    }
}

// MOSQ_ERR_ERRNO only points to errno, so the system's text is added. Call this right after the
// failing call, before another one changes errno.
std::string MqttClient::errorText(int rc) {
    return rc == MOSQ_ERR_ERRNO
               ? std::string(mosquitto_strerror(rc)) + " (" + std::strerror(errno) + ")"
               : std::string(mosquitto_strerror(rc));
}

bool MqttClient::start(std::string* error) {
    initLibrary();
    m_mosq = mosquitto_new(m_options.clientId.c_str(), true, this);
    if (m_mosq == nullptr) {
        *error = "cannot create the MQTT client";
        return false;
    }
    // The callbacks are set before the thread starts, so no early event is missed.
    mosquitto_connect_callback_set(m_mosq, &MqttClient::onConnect);
    mosquitto_disconnect_callback_set(m_mosq, &MqttClient::onDisconnect);
    mosquitto_publish_callback_set(m_mosq, &MqttClient::onPublish);
    // Minimum and maximum delay are both one second, without exponential back-off, so the interval
    // stays constant.
    mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
    mosquitto_max_inflight_messages_set(m_mosq, static_cast<unsigned>(m_options.maxInflight));
    if (!m_options.willTopic.empty()) {
        // The will travels in the connect request, so it must be set before connecting.
        const int rc = mosquitto_will_set(m_mosq, m_options.willTopic.c_str(),
                                          static_cast<int>(m_options.willPayload.size()),
                                          m_options.willPayload.data(), m_options.willQos, true);
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = "last will: " + errorText(rc);
            return false;
        }
    }
    // A broker not there yet is no error: the network thread keeps trying.
    mosquitto_connect_async(m_mosq, m_options.host.c_str(), m_options.port, m_options.keepAliveS);
    const int rc = mosquitto_loop_start(m_mosq);
    if (rc != MOSQ_ERR_SUCCESS) {
        *error = "MQTT network thread: " + errorText(rc);
        return false;
    }
    // Set only once the thread runs: after any earlier failure stop() has nothing to end.
    m_running = true;
    return true;
}

void MqttClient::stop() {
    if (!m_running) {
        return;
    }
    m_running = false;
    // The disconnect must precede the unforced loop stop, which waits for the thread to finish;
    // without it the wait might not end.
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, false);
    m_connected = false;
}

int MqttClient::publish(const std::string& topic, const char* payload, size_t size, int qos,
                        bool retain, std::string* error) {
    // The id means queued, not delivered. The published event with the same id comes on the
    // network thread, possibly before the caller has stored the id.
    int mid = 0;
    const int rc = mosquitto_publish(m_mosq, &mid, topic.c_str(), static_cast<int>(size), payload,
                                     qos, retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        if (error != nullptr) {
            *error = errorText(rc);
        }
        return -1;
    }
    return mid;
}

void MqttClient::onConnect(mosquitto*, void* self, int rc) {
    auto* client = static_cast<MqttClient*>(self);
    if (rc != 0) {
        return;  // refused: the network thread tries again
    }
    // The flag is set before the event, so a handler already sees isConnected() as true.
    client->m_connected = true;
    if (client->m_events.connected) {
        client->m_events.connected();
    }
}

void MqttClient::onDisconnect(mosquitto*, void* self, int rc) {
    auto* client = static_cast<MqttClient*>(self);
    // Reading and clearing in one step gives one event per connection made; a failed or refused
    // attempt finds false and reports nothing.
    const bool was = client->m_connected.exchange(false);
    if (was && client->m_events.disconnected) {
        client->m_events.disconnected(rc);
    }
}

void MqttClient::onPublish(mosquitto*, void* self, int mid) {
    auto* client = static_cast<MqttClient*>(self);
    if (client->m_events.published) {
        client->m_events.published(mid);
    }
}

}  // namespace orvel::cli
