/*
 * Runs an MQTT connection on a thread of its own, through a libmosquitto that is opened at run
 * time. start() loads the library, configures a client handle and launches networkLoop(), which
 * connects, drives the library and, after a failure or a loss, tries again about a second later
 * until stop() is called. The library's static callbacks find their object through the pointer
 * given at creation and pass results on as the caller's events, so those events run on the network
 * thread. Connection state is shared through m_connected, m_connackRc and m_stopping, while
 * m_mutex guards the collected library log text and the wait between attempts. start() has to
 * succeed before publish() is used.
 */
#include "cli/MqttClient.h"

#include <dlfcn.h>
#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

namespace orvel::cli {

namespace {

// The client library is loaded when a streamer starts, not with the program: the commands that
// never reach a broker start without it and the TLS libraries it pulls in.
static_assert(LIBMOSQUITTO_MAJOR == 2, "the calls below are libmosquitto 2.x's");
constexpr const char* kLibraryFile = "libmosquitto.so.1";

// One line per library call: the member of Api, then the function it points to. The list is
// expanded twice, to declare the pointers and to look them up, so a new call needs only a line
// here.
#define ORVEL_MOSQUITTO_CALLS(X)                                      \
    X(lib_init, mosquitto_lib_init)                                   \
    X(create, mosquitto_new)                                          \
    X(destroy, mosquitto_destroy)                                     \
    X(threaded_set, mosquitto_threaded_set)                           \
    X(connect_callback_set, mosquitto_connect_callback_set)           \
    X(disconnect_callback_set, mosquitto_disconnect_callback_set)     \
    X(publish_callback_set, mosquitto_publish_callback_set)           \
    X(log_callback_set, mosquitto_log_callback_set)                   \
    X(max_inflight_messages_set, mosquitto_max_inflight_messages_set) \
    X(will_set, mosquitto_will_set)                                   \
    X(username_pw_set, mosquitto_username_pw_set)                     \
    X(int_option, mosquitto_int_option)                               \
    X(tls_set, mosquitto_tls_set)                                     \
    X(tls_opts_set, mosquitto_tls_opts_set)                           \
    X(tls_insecure_set, mosquitto_tls_insecure_set)                   \
    X(connect, mosquitto_connect)                                     \
    X(disconnect, mosquitto_disconnect)                               \
    X(loop, mosquitto_loop)                                           \
    X(publish, mosquitto_publish)                                     \
    X(strerror, mosquitto_strerror)                                   \
    X(connack_string, mosquitto_connack_string)

// decltype takes each signature from the mosquitto header without referring to the function
// itself, so the program does not have to link against the library.
struct Api {
#define X(member, function) decltype(&::function) member = nullptr;
    ORVEL_MOSQUITTO_CALLS(X)
#undef X
};

Api g_api;
// Set only after g_api is filled and the library initialised; errorText() reads it without
// loadLibrary()'s mutex.
std::atomic<bool> g_loaded{false};

// Until loadLibrary() has succeeded every pointer in here is null, so nothing may be called
// through it earlier.
const Api& api() {
    return g_api;
}

// The library's calls, and the library, or null and why it cannot be used.
void* loadApi(const char* file, Api& out, std::string* error) {
    // RTLD_NOW makes an unresolved function fail here, where it can be reported, instead of in the
    // middle of a connection.
    void* library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        *error = std::string("the MQTT client library cannot be loaded (") +
                 (why != nullptr ? why : file) +
                 "); orvel-cli stream needs it: install the package libmosquitto1";
        return nullptr;
    }
    // Filled on the side, so that out stays as it was when a symbol turns out to be missing.
    Api loaded;
#define X(member, function)                                                                \
    loaded.member = reinterpret_cast<decltype(&::function)>(::dlsym(library, #function));  \
    if (loaded.member == nullptr) {                                                        \
        *error = std::string("the MQTT client library ") + file +                          \
                 " lacks " #function "; orvel-cli stream needs libmosquitto 2.0 or later"; \
        ::dlclose(library);                                                                \
        return nullptr;                                                                    \
    }
    ORVEL_MOSQUITTO_CALLS(X)
#undef X
    out = loaded;
    // The caller owns this handle: loadLibrary() keeps the library open, canLoadLibrary() closes
    // it again.
    return library;
}

// clear() alone would only reset the length and leave the characters in the buffer, hence the
// overwrite first.
void wipe(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

// The pointer is into text and holds only while that string lives unchanged.
const char* orNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

// The library's TLS log lines ("OpenSSL Error[0]: error:0A000086:SSL routines::certificate
// verify failed", "Error: host name verification failed.") as the reasons they carry.
std::string tlsReason(const std::string& logged, const std::string& fallback) {
    // Takes the lines as onLog() joined them, with "; ". The two samples above, joined that way,
    // come out as "TLS handshake failed: certificate verify failed, host name verification
    // failed".
    std::string out;
    size_t from = 0;
    while (from < logged.size()) {
        size_t to = logged.find("; ", from);
        if (to == std::string::npos) {
            to = logged.size();
        }
        std::string part = logged.substr(from, to - from);
        // The last "::" counts: what precedes the reason is the error code and the OpenSSL
        // section.
        if (const size_t colons = part.rfind("::"); colons != std::string::npos) {
            part = part.substr(colons + 2);
        } else if (part.rfind("Error: ", 0) == 0) {
            part = part.substr(7);
        }
        while (!part.empty() && (part.back() == '.' || part.back() == ' ')) {
            part.pop_back();
        }
        // A reason already contained in the result is dropped, so the same error logged twice
        // shows once.
        if (!part.empty() && out.find(part) == std::string::npos) {
            out += out.empty() ? part : ", " + part;
        }
        // After the last part, to equals the size, so from lands beyond the end and the loop
        // stops.
        from = to + 2;
    }
    if (out.empty()) {
        out = fallback;
    }
    if (out.find("certificate required") != std::string::npos) {
        out += " (the broker asks for a client certificate: --cert and --key)";
    } else if (out.find("unexpected eof") != std::string::npos ||
               out.find("wrong version number") != std::string::npos) {
        out += " (does the broker take TLS on this port?)";
    }
    return "TLS handshake failed: " + out;
}

}  // namespace

MqttClient::MqttClient(Options options, Events events)
    : m_options(std::move(options)), m_events(std::move(events)) {}

// The network thread uses m_mosq, so it must be joined before the handle is destroyed. The
// password is wiped here too, for a client whose start() never got as far as handing it over.
MqttClient::~MqttClient() {
    stop();
    if (m_mosq != nullptr) {
        api().destroy(m_mosq);
    }
    wipe(m_options.password);
}

// For MOSQ_ERR_ERRNO the text comes from errno, so call this right after the failing call, before
// something else changes errno.
std::string MqttClient::errorText(int rc) {
    if (rc == MOSQ_ERR_ERRNO) {
        return std::strerror(errno);
    }
    return g_loaded ? std::string(api().strerror(rc)) : "MQTT error " + std::to_string(rc);
}

// The mutex lets several clients start at once with a single load. A failure leaves g_loaded
// false, so a later call tries again.
bool MqttClient::loadLibrary(std::string* error) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (g_loaded) {
        return true;
    }
    // It stays loaded for the rest of the run.
    if (loadApi(kLibraryFile, g_api, error) == nullptr) {
        return false;
    }
    g_api.lib_init();
    g_loaded = true;
    return true;
}

// A probe only: the pointers go into a throwaway Api and the library is closed again, so g_api and
// g_loaded are not touched.
bool MqttClient::canLoadLibrary(const char* file, std::string* error) {
    Api unused;
    void* library = loadApi(file, unused, error);
    if (library == nullptr) {
        return false;
    }
    ::dlclose(library);
    return true;
}

// On failure no thread is running, and a handle already created stays in m_mosq for the destructor
// to free.
bool MqttClient::start(std::string* error) {
    if (!loadLibrary(error)) {
        return false;
    }
    // The third argument comes back as self in each callback, so the object must stay at this
    // address while the handle exists.
    m_mosq = api().create(m_options.clientId.c_str(), true, this);
    if (m_mosq == nullptr) {
        *error = "cannot create the MQTT client";
        return false;
    }
    // publish() may be called from other threads while networkLoop() runs the library, which has
    // to be told so because its own thread is not used.
    api().threaded_set(m_mosq, true);
    api().connect_callback_set(m_mosq, &MqttClient::onConnect);
    api().disconnect_callback_set(m_mosq, &MqttClient::onDisconnect);
    api().publish_callback_set(m_mosq, &MqttClient::onPublish);
    api().log_callback_set(m_mosq, &MqttClient::onLog);
    api().max_inflight_messages_set(m_mosq, static_cast<unsigned>(m_options.maxInflight));
    // The will travels in the CONNECT packet, so it must be set before the network thread starts.
    // It is sent as a retained message.
    if (!m_options.willTopic.empty()) {
        const int rc = api().will_set(m_mosq, m_options.willTopic.c_str(),
                                      static_cast<int>(m_options.willPayload.size()),
                                      m_options.willPayload.data(), m_options.willQos, true);
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = "last will: " + errorText(rc);
            return false;
        }
    }
    // Without a user name the password is not handed over at all.
    if (!m_options.username.empty()) {
        const int rc =
            api().username_pw_set(m_mosq, m_options.username.c_str(), orNull(m_options.password));
        wipe(m_options.password);  // the library keeps its own copy
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = "user name: " + errorText(rc);
            return false;
        }
    }
    if (m_options.tls) {
        int rc = MOSQ_ERR_SUCCESS;
        if (m_options.caFile.empty() && m_options.caPath.empty()) {
            rc = api().int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
            if (rc == MOSQ_ERR_SUCCESS && !m_options.certFile.empty()) {
                rc = api().tls_set(m_mosq, nullptr, nullptr, m_options.certFile.c_str(),
                                   m_options.keyFile.c_str(), nullptr);
            }
        } else {
            rc = api().tls_set(m_mosq, orNull(m_options.caFile), orNull(m_options.caPath),
                               orNull(m_options.certFile), orNull(m_options.keyFile), nullptr);
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = "TLS files (CA, certificate, key): " + errorText(rc);
            return false;
        }
        // The server's certificate and name are checked; TLS 1.2 at least.
        rc = api().tls_opts_set(m_mosq, 1, "tlsv1.2", nullptr);
        if (rc == MOSQ_ERR_SUCCESS) {
            rc = api().tls_insecure_set(m_mosq, false);
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = "TLS options: " + errorText(rc);
            return false;
        }
    }
    // Started last, since the thread uses the handle and options that everything above sets up.
    try {
        m_thread = std::thread([this] { networkLoop(); });
    } catch (const std::system_error& e) {
        *error = std::string("MQTT network thread: ") + e.what();
        return false;
    }
    return true;
}

// Does nothing if the thread never started or was already joined. It must not be called from an
// event, as the network thread would then be joining itself. The join can take as long as a
// blocking connect, or the final two-second flush.
void MqttClient::stop() {
    if (!m_thread.joinable()) {
        return;
    }
    {
        // Although the flag is atomic, it is set under the lock: otherwise the notification could
        // fall between pause()'s check and its sleep, and go unheard.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopCv.notify_all();
    m_thread.join();
    m_connected = false;
}

// Returns true after a full second, false as soon as a stop is requested.
bool MqttClient::pause() {
    std::unique_lock lock(m_mutex);
    m_stopCv.wait_for(lock, std::chrono::seconds(1), [&] { return m_stopping.load(); });
    return !m_stopping;
}

// Hands over the collected log text and empties it, so each attempt sees only its own lines.
// onLog() takes the same mutex, so no library call may be made while holding it.
std::string MqttClient::takeLibraryError() {
    std::lock_guard lock(m_mutex);
    std::string text = std::move(m_libraryError);
    m_libraryError.clear();
    return text;
}

// Says nothing once a stop is under way. refused is true for a broker's refusal and for TLS
// failures, false for other network errors.
void MqttClient::failed(bool refused, const std::string& why) {
    if (m_events.attemptFailed && !m_stopping) {
        m_events.attemptFailed(refused, why);
    }
}

void MqttClient::networkLoop() {
    while (!m_stopping) {
        // Both are reset so that a refusal or log lines from the previous attempt are not reported
        // for this one.
        m_connackRc = 0;
        takeLibraryError();
        // Blocking: the TCP connection and the TLS handshake are done, or failed, on return.
        int rc =
            api().connect(m_mosq, m_options.host.c_str(), m_options.port, m_options.keepAliveS);
        if (rc != MOSQ_ERR_SUCCESS) {
            // The text is taken first because it may depend on errno.
            const std::string text = errorText(rc);
            const std::string library = takeLibraryError();
            if (rc == MOSQ_ERR_TLS) {
                failed(true, tlsReason(library, text));
            } else {
                failed(false, text);
            }
            if (!pause()) {
                break;
            }
            continue;
        }
        while (true) {
            if (m_stopping) {
                // A clean end (no last will): what is queued goes out before the disconnect.
                api().disconnect(m_mosq);
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                while (api().loop(m_mosq, 50, 1) == MOSQ_ERR_SUCCESS &&
                       std::chrono::steady_clock::now() < until) {
                }
                // However the flush ended, a requested stop is not reported as an error.
                rc = MOSQ_ERR_SUCCESS;
                break;
            }
            // Waits at most 100 ms for traffic, which bounds how late m_stopping is noticed.
            rc = api().loop(m_mosq, 100, 1);
            if (rc != MOSQ_ERR_SUCCESS) {
                break;
            }
        }
        // Checked first: after a refusal the loop ends with an error as well, and the broker's own
        // reason says more.
        if (m_connackRc != 0) {
            failed(true,
                   std::string("refused the connection: ") + api().connack_string(m_connackRc));
        } else if (!m_connected && rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN) {
            // Ended before the broker accepted: no answer, or the link broke in the handshake.
            const std::string library = takeLibraryError();
            // A TLS failure can also surface after connect() has returned, under a general code;
            // with TLS 1.3 a broker rejects a missing client certificate only then. The logged
            // text gives it away.
            if (rc == MOSQ_ERR_TLS || library.find("SSL routines") != std::string::npos) {
                failed(true, tlsReason(library, errorText(rc)));
            } else {
                failed(false, errorText(rc));
            }
        }
        // onDisconnect() does the same exchange, so whichever comes first reports the loss and the
        // other finds false.
        if (m_connected.exchange(false) && m_events.disconnected) {
            m_events.disconnected(rc == MOSQ_ERR_NO_CONN ? MOSQ_ERR_CONN_LOST : rc);
        }
        if (m_stopping || !pause()) {
            break;
        }
    }
}

// Returns the message id that the published event later carries, or -1 with the reason in error,
// which may be null. The event comes from the network thread and can arrive before this call has
// returned the id. size must fit an int.
int MqttClient::publish(const std::string& topic, const char* payload, size_t size, int qos,
                        bool retain, std::string* error) {
    int mid = 0;
    const int rc =
        api().publish(m_mosq, &mid, topic.c_str(), static_cast<int>(size), payload, qos, retain);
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
        // m_connected stays false, so a refused attempt never raises the connected or disconnected
        // event.
        client->m_connackRc = rc;  // the network thread says why and tries again
        return;
    }
    client->m_connected = true;
    if (client->m_events.connected) {
        client->m_events.connected();
    }
}

void MqttClient::onDisconnect(mosquitto*, void* self, int rc) {
    auto* client = static_cast<MqttClient*>(self);
    if (client->m_connected.exchange(false) && client->m_events.disconnected) {
        client->m_events.disconnected(rc);
    }
}

void MqttClient::onPublish(mosquitto*, void* self, int mid) {
    auto* client = static_cast<MqttClient*>(self);
    if (client->m_events.published) {
        client->m_events.published(mid);
    }
}

// Only errors and warnings are kept, as explanations for a failed attempt; they may be logged
// during connect() or loop().
void MqttClient::onLog(mosquitto*, void* self, int level, const char* text) {
    if ((level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING)) == 0 || text == nullptr) {
        return;
    }
    auto* client = static_cast<MqttClient*>(self);
    std::lock_guard lock(client->m_mutex);
    // The size is checked before appending, so the last line is kept whole: with 1000 characters
    // stored, a line of 200 still goes in, and the next one is dropped.
    if (client->m_libraryError.size() < 1024) {
        if (!client->m_libraryError.empty()) {
            client->m_libraryError += "; ";
        }
        client->m_libraryError += text;
    }
}

}  // namespace orvel::cli
