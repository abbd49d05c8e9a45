/*
 * Runs mosquitto as a child process and counts what is published through it. The broker side
 * writes a configuration into its temporary folder, forks, and probes the port until a connection
 * succeeds; stopping signals the child and reaps it. The subscriber side runs libmosquitto's
 * network thread, whose static callbacks get the counter back from the user pointer and update its
 * maps under one mutex, then wake waiting callers. Start the broker before the counter, because
 * the counter's first connect is made once and its failure ends start().
 */
#include "core/MqttBroker.h"

#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <sstream>
#include <thread>

namespace orvel::test {

int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which makes bind pick a free one; getsockname then
    // reads back which port that was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

namespace {

// Probes with a full TCP connect and closes it without sending any MQTT, so a true result shows a
// listener and nothing about its access rules.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

void initLibrary() {
    // Several counters may start in one process, even from different threads, while the library is
    // to be initialised once.
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

}  // namespace

MqttBroker::MqttBroker(bool persistence) : m_persistence(persistence) {}

MqttBroker::~MqttBroker() {
    // Must happen in the body: the members go afterwards, and m_dir would otherwise remove the
    // folder under a running broker.
    stop();
}

std::string MqttBroker::log() const {
    std::ifstream in(m_dir.path() / "broker.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool MqttBroker::start(std::string* error) {
    // A broker already started is left alone, so configuration changed since then has no effect
    // until stop() and another start().
    if (m_pid > 0) {
        return true;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        const bool fixed = m_port != 0;
        if (!fixed) {
            m_port = freeLoopbackPort();
        }
        const auto conf = m_dir.path() / "mosquitto.conf";
        {
            // The inner block closes the stream, so the configuration is completely on disk before
            // the child reads it.
            std::ofstream out(conf);
            if (m_lines.empty()) {
                out << "listener " << m_port << " 127.0.0.1\n"
                    << "allow_anonymous true\n";
            } else {
                out << m_lines << "\n";
            }
            out
                // The counting subscriber must see every message: no queue limit per client.
                << "max_queued_messages 0\n"
                << "max_inflight_messages 0\n"
                << "log_dest stderr\n";
            // Started as root, mosquitto would become another user, who cannot write here.
            if (const passwd* user = ::getpwuid(::getuid()); user != nullptr) {
                out << "user " << user->pw_name << "\n";
            }
            // The store lies in m_dir, so it survives stop() and start() but not this object. With
            // an autosave interval of 0 mosquitto writes it on exit, which is why stop() tries
            // SIGTERM first.
            if (m_persistence) {
                out << "persistence true\n"
                    << "persistence_location " << m_dir.str() << "/\n"
                    << "autosave_interval 0\n";
            }
        }
        const std::string logPath = (m_dir.path() / "broker.log").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Append mode keeps the output of earlier runs, so log() covers restarts too.
            const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            ::execlp("mosquitto", "mosquitto", "-c", conf.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid < 0) {
            *error = "fork failed";
            return false;
        }
        m_pid = pid;
        // Up when it takes a connection; gone when the port was taken meanwhile.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // The child is already reaped, so its pid is given up; stop() then returns early
                // and cannot signal a process that has since been given the same number.
                m_pid = -1;
                break;
            }
            if (accepts(m_port)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Matters when the wait ran out with the child still alive: it must be gone before the
        // next attempt uses the same folder.
        stop();
        if (fixed) {
            // The same port again, for a restart: it may still be held a moment.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    *error = "mosquitto did not start on 127.0.0.1:" + std::to_string(m_port) + ":\n" + log();
    return false;
}

void MqttBroker::stop() {
    if (m_pid <= 0) {
        return;
    }
    ::kill(m_pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // Polls instead of blocking so the deadline can be enforced. Reaping the child also ensures
    // that it has released its port and files before a restart.
    while (::waitpid(m_pid, &status, WNOHANG) != m_pid) {
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
}

MqttCounter::MqttCounter(int port, std::string topicFilter, std::string clientId, bool countingOnly)
    : m_port(port),
      m_filter(std::move(topicFilter)),
      m_clientId(std::move(clientId)),
      m_countingOnly(countingOnly) {}

MqttCounter::~MqttCounter() {
    if (m_mosq != nullptr) {
        // The order matters: the network thread calls back with this object as its user pointer,
        // so it has to be stopped before the handle and the members go.
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, true);
        mosquitto_destroy(m_mosq);
    }
}

bool MqttCounter::start(std::string* error) {
    initLibrary();
    // A broker can only resume a session under a known client id, so without one the library
    // generates an id and the session is clean.
    const bool clean = m_clientId.empty();
    m_mosq = mosquitto_new(clean ? nullptr : m_clientId.c_str(), clean, this);
    if (m_mosq == nullptr) {
        *error = "mosquitto_new failed";
        return false;
    }
    // Callbacks and credentials are set before connecting, so the network thread started below
    // finds them in place from its first packet.
    mosquitto_message_callback_set(m_mosq, &MqttCounter::onMessage);
    mosquitto_connect_callback_set(m_mosq, &MqttCounter::onConnect);
    mosquitto_subscribe_callback_set(m_mosq, &MqttCounter::onSubscribe);
    mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
    if (!m_user.empty()) {
        mosquitto_username_pw_set(m_mosq, m_user.c_str(), m_password.c_str());
    }
    int rc = mosquitto_connect(m_mosq, "127.0.0.1", m_port, 30);
    if (rc == MOSQ_ERR_SUCCESS) {
        rc = mosquitto_loop_start(m_mosq);
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        *error = std::string("subscriber: ") + mosquitto_strerror(rc);
        return false;
    }
    std::unique_lock lock(m_mutex);
    // The connect call returns before the broker has answered. Waiting for the subscription means
    // that messages published after start() returns are not missed.
    if (!m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_subscribed; })) {
        *error = "subscriber: no subscription within 10 s";
        return false;
    }
    return true;
}

void MqttCounter::onConnect(mosquitto* mosq, void* self, int rc) {
    auto* counter = static_cast<MqttCounter*>(self);
    if (rc == 0) {
        // Subscribing here rather than in start() repeats it after each automatic reconnect, which
        // a clean session needs because the broker has forgotten it.
        mosquitto_subscribe(mosq, nullptr, counter->m_filter.c_str(), 1);
    }
}

void MqttCounter::onSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* counter = static_cast<MqttCounter*>(self);
    {
        // Set under the mutex so that start() cannot miss the wake-up between testing the flag and
        // going to sleep.
        std::lock_guard lock(counter->m_mutex);
        counter->m_subscribed = true;
    }
    counter->m_changed.notify_all();
}

void MqttCounter::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* counter = static_cast<MqttCounter*>(self);
    const std::string topic = message->topic;
    const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    {
        std::lock_guard lock(counter->m_mutex);
        if (topic.size() > 7 && topic.compare(topic.size() - 7, 7, "/status") == 0) {
            counter->m_statuses[topic] = payload.toStdString();
            counter->m_statusHistory[topic].push_back(
                {payload.toStdString(), std::chrono::steady_clock::now()});
        } else if (counter->m_countingOnly && topic.size() > 5 &&
                   topic.compare(topic.size() - 5, 5, "/tags") == 0) {
            // Takes the topic level before "/tags". For "a/r1/tags" (size 9) the search starts at
            // index 3 and finds the slash at 1, so substr(2, 2) gives "r1". Without an earlier
            // slash npos + 1 wraps to 0 and the name starts at the beginning.
            const size_t slash = topic.rfind('/', topic.size() - 6);
            Reader& r = counter->m_readers[topic.substr(slash + 1, topic.size() - 6 - slash)];
            ++r.messages;
            // Each "seq": key counts as one report, and the search resumes 6 characters on, the
            // length of that pattern.
            for (qsizetype at = payload.indexOf("\"seq\":"); at >= 0;
                 at = payload.indexOf("\"seq\":", at + 6)) {
                ++r.reports;
            }
        } else if (topic.size() > 5 && topic.compare(topic.size() - 5, 5, "/tags") == 0) {
            QJsonParseError parseError{};
            const QJsonDocument doc = QJsonDocument::fromJson(payload, &parseError);
            QJsonArray items;
            if (doc.isArray()) {
                items = doc.array();
            } else if (doc.isObject()) {
                items.append(doc.object());
            } else {
                // Neither an array nor an object, which includes a parse error: one bad message,
                // and the empty item list skips the rest.
                ++counter->m_bad;
            }
            for (const auto& item : items) {
                const QJsonObject report = item.toObject();
                const std::string reader =
                    report.value(QStringLiteral("reader")).toString().toStdString();
                // A missing or non-numeric seq becomes -1 and is rejected along with 0, so valid
                // numbers start at 1.
                const double seq = report.value(QStringLiteral("seq")).toDouble(-1);
                if (reader.empty() || seq < 1) {
                    ++counter->m_bad;
                    continue;
                }
                Reader& r = counter->m_readers[reader];
                ++r.reports;
                // QoS 1 may deliver a message twice. Arrivals of 5, 6, 5 give three reports and
                // three arrivals but two entries in seqs, which is how a test tells repeats from
                // losses.
                r.seqs.insert(static_cast<uint64_t>(seq));
                r.arrivals.push_back(static_cast<uint64_t>(seq));
            }
            if (!items.isEmpty()) {
                // One message may carry many reports; it is counted once, for the reader named in
                // its first item.
                Reader& r = counter->m_readers[items.first()
                                                   .toObject()
                                                   .value(QStringLiteral("reader"))
                                                   .toString()
                                                   .toStdString()];
                ++r.messages;
                r.lastPayload = payload.toStdString();
            }
        }
    }
    counter->m_changed.notify_all();
}

std::map<std::string, MqttCounter::Reader> MqttCounter::readers() const {
    std::lock_guard lock(m_mutex);
    return m_readers;
}

std::map<std::string, std::string> MqttCounter::statuses() const {
    std::lock_guard lock(m_mutex);
    return m_statuses;
}

std::map<std::string, std::vector<MqttCounter::Status>> MqttCounter::statusHistory() const {
    std::lock_guard lock(m_mutex);
    return m_statusHistory;
}

uint64_t MqttCounter::badMessages() const {
    std::lock_guard lock(m_mutex);
    return m_bad;
}

bool MqttCounter::waitFor(
    std::chrono::milliseconds timeout,
    const std::function<bool(const std::map<std::string, Reader>&,
                             const std::map<std::string, std::string>&)>& done) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(m_mutex);
    // The condition is tested before the deadline, so a zero timeout still checks once. done()
    // runs with the mutex held and must use the maps it is given: calling readers() or statuses()
    // from it would lock the same mutex again.
    while (!done(m_readers, m_statuses)) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        m_changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace orvel::test
