/*
 * Streams tag reports from several readers to an MQTT broker, with a thread for each reader and
 * one loop that publishes. A reader thread numbers a report, turns it into JSON and files it in
 * its channel's memory queue or spool. run() takes batches from there through publishPass(), while
 * track(), onPublished() and settle() follow a message until it is confirmed or given up. The
 * channel's mutex guards what the two sides share, and m_flightMutex guards the table of messages
 * on their way. start() has to return Started before run() is called.
 */
#include "cli/Streamer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <set>
#include <system_error>

#include "cli/MqttClient.h"
#include "cli/ReadLoop.h"
#include "cli/ReaderLink.h"
#include "cli/ReportLines.h"
#include "cli/StreamSpool.h"
#include "foundation/Texts.h"
#include "reading/ReadRateMeter.h"

namespace orvel::cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRetryMs = 1000;
// Reports handed to the broker and not yet acknowledged (QoS 1) or written (QoS 0), at most; in
// messages at most kWindowMessages.
constexpr size_t kWindowMessages = 1000;
constexpr size_t kWindowReports = 100000;
// While reports come (or the rate last published is not yet 0), a reader's status goes out about
// once a second with its rate: one small retained message a reader a second.
constexpr auto kRateEvery = std::chrono::seconds(1);
constexpr auto kCountsEvery = std::chrono::seconds(1);
// At the end, how long messages already handed over may take to be acknowledged.
constexpr auto kSettle = std::chrono::seconds(5);

void appendJsonString(std::string& out, const QString& text) {
    out += '"';
    for (const char c : text.toStdString()) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// The process number keeps two streamers on one host apart; a broker closes the older connection
// when a second client comes with the same id.
std::string defaultClientId() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return "orvel-stream-" + std::string(host) + "-" + std::to_string(::getpid());
}

std::string spoolFolder(const QString& root, const QString& reader) {
    // "r-" keeps a reader named "." or ".." inside the spool.
    return root.toStdString() + "/r-" + reader.toStdString();
}

}  // namespace

// What a reader's thread, the publishing loop and the client's events share about that reader. A
// channel whose reader is no longer configured has no thread and sends no status; it exists to
// empty the spool an earlier run left.
struct Streamer::Channel {
    StreamReader config;
    bool configured = true;
    std::string name;
    std::string tagsTopic;
    std::string statusTopic;
    std::thread thread;

    mutable std::mutex mutex;  // everything below
    std::unique_ptr<ReaderSpool> spool;
    std::deque<std::string> queue;
    // The last number earlier runs may have used; a report's number is seqBase plus reports.
    uint64_t seqBase = 0;
    uint64_t reports = 0;
    uint64_t restored = 0;
    uint64_t delivered = 0;
    uint64_t dropped = 0;
    uint64_t lost = 0;
    uint64_t connections = 0;
    uint64_t inFlight = 0;  // reports
    std::string state = "connecting";
    QString lastError;
    QString model;
    // True from the start, so that the first pass publishes a status.
    bool stateChanged = true;
    bool done = false;  // the reader thread has ended (or there is none)
    Clock::time_point lastStatus{};
    // The counts as the last status gave them; publishPass() compares them with the current ones
    // to see whether a new status is due.
    uint64_t droppedInStatus = 0;
    uint64_t lostInStatus = 0;
    uint64_t reportsInStatus = 0;
    // The read rate, sampled at each status while online; 0 in any other state.
    uint64_t distinctTags = 0;
    ReadRateMeter rate;
    double reportsPerS = 0.0;
    double newTagsPerS = 0.0;
    // Spool messages on their way, in the order sent: the spool is acknowledged up to the first
    // one not taken yet.
    struct Pending {
        // Tickets in the deque follow one another without a gap, which lets settle() find an entry
        // by subtraction.
        uint64_t ticket;
        ReaderSpool::Position end;
        uint32_t records;
        bool taken;
    };
    std::deque<Pending> pending;
    // Starts at 1 because a flight with ticket 0 did not come from the spool.
    uint64_t nextTicket = 1;
    uint64_t takenAhead = 0;  // records taken behind one that is not

    // held() still counts records confirmed out of turn. With three messages of 10 records on
    // their way and only the second confirmed, held() is 30, takenAhead 10 and the result 20.
    uint64_t spooled() const { return spool ? spool->held() - takenAhead : 0; }
};

// The window is 100000 reports' worth of messages, kept between 4 and 1000: a batch of 1 gives
// 1000, a batch of 500 gives 200, a batch of 50000 gives 4. It is computed from m_settings, which
// therefore has to be declared before m_window.
Streamer::Streamer(StreamSettings settings, uint8_t languageCode, int openTimeoutMs)
    : m_settings(std::move(settings)),
      m_languageCode(languageCode),
      m_openTimeoutMs(openTimeoutMs),
      m_window(std::max<size_t>(
          4, std::min(kWindowMessages,
                      kWindowReports / static_cast<size_t>(std::max(1, m_settings.batch))))) {
    const std::string prefix = m_settings.prefix.toStdString();
    m_streamerTopic = prefix + "/status";
    m_broker.url = m_settings.brokerUrl();
    for (const StreamReader& reader : m_settings.readers) {
        auto channel = std::make_unique<Channel>();
        channel->config = reader;
        channel->name = reader.name.toStdString();
        channel->tagsTopic = prefix + "/" + channel->name + "/tags";
        channel->statusTopic = prefix + "/" + channel->name + "/status";
        m_channels.push_back(std::move(channel));
    }
}

// The reader threads use this object's members, so they are joined before those go away. There is
// no client when start() failed early or was not called.
Streamer::~Streamer() {
    stopReaders();
    if (m_client) {
        m_client->stop();
    }
}

void Streamer::setPassword(std::string password) {
    std::fill(m_password.begin(), m_password.end(), '\0');
    m_password = std::move(password);
}

void Streamer::message(const QString& line) {
    if (m_message) {
        m_message(line);
    }
}

// Opens the gate as well as asking for the stop: a thread still waiting for start() would
// otherwise not wake up, and join() would wait for ever. Such a thread then finds m_stopping set
// and ends without opening its reader. A second call finds nothing left to join.
void Streamer::stopReaders() {
    {
        // Set under the mutex so that a thread between testing its condition and going to sleep
        // cannot miss the notification.
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
        m_gateOpen = true;
    }
    m_stopCv.notify_all();
    for (auto& channel : m_channels) {
        if (channel->thread.joinable()) {
            channel->thread.join();
        }
    }
}

// Does the local steps first and then reaches out: the client library, the spool folders, the
// threads, which wait at a gate, then the broker, and the readers last, when the gate opens.
Streamer::StartResult Streamer::start(QString& error) {
    // Without the client library nothing can be streamed: said before any reader is touched.
    if (std::string why; !MqttClient::loadLibrary(&why)) {
        error = QString::fromStdString(why);
        return StartResult::CannotStart;
    }
    // The spool: each configured reader's, and those an earlier run left for readers no longer
    // configured, which are sent too.
    if (!m_settings.spoolDir.isEmpty()) {
        const std::string root = m_settings.spoolDir.toStdString();
        struct stat st {};
        if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
            error = QStringLiteral("spool %1: %2")
                        .arg(m_settings.spoolDir, QString::fromLocal8Bit(strerror(errno)));
            return StartResult::CannotStart;
        }
        if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = QStringLiteral("spool %1: not a folder").arg(m_settings.spoolDir);
            return StartResult::CannotStart;
        }
        std::set<std::string> known;
        for (const auto& channel : m_channels) {
            known.insert(channel->name);
        }
        if (DIR* dir = ::opendir(root.c_str())) {
            std::set<std::string> orphans;
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                // More than two characters, so that a bare r- is not taken for a reader without a
                // name.
                if (name.size() > 2 && name.compare(0, 2, "r-") == 0 &&
                    known.count(name.substr(2)) == 0 &&
                    isValidReaderName(QString::fromStdString(name.substr(2)))) {
                    orphans.insert(name.substr(2));
                }
            }
            ::closedir(dir);
            const std::string prefix = m_settings.prefix.toStdString();
            for (const std::string& name : orphans) {
                auto channel = std::make_unique<Channel>();
                channel->config.name = QString::fromStdString(name);
                channel->configured = false;
                // There is no thread to wait for; with false here, readersDone() in run() would
                // not come true.
                channel->done = true;
                channel->state = "offline";
                channel->name = name;
                channel->tagsTopic = prefix + "/" + name + "/tags";
                channel->statusTopic = prefix + "/" + name + "/status";
                m_channels.push_back(std::move(channel));
            }
        }
        m_budget = std::make_unique<SpoolBudget>(m_settings.spoolBytes);
        for (auto& channel : m_channels) {
            channel->spool = std::make_unique<ReaderSpool>(
                spoolFolder(m_settings.spoolDir, channel->config.name), *m_budget);
            std::string why;
            if (!channel->spool->open(&why)) {
                error = QStringLiteral("spool: %1").arg(QString::fromStdString(why));
                return StartResult::CannotStart;
            }
            channel->restored = channel->spool->held();
            channel->seqBase = channel->spool->firstSeq();
        }
    }

    // Every reader's thread before anything is sent: one that cannot be started (a limit on
    // threads or memory) ends the command before any reader or the broker is reached.
    for (size_t i = 0; i < m_channels.size(); ++i) {
        Channel& channel = *m_channels[i];
        if (!channel.configured) {
            continue;
        }
        try {
            // The pointer stays valid because the channel lives behind a unique_ptr and no channel
            // is added from here on. The thread waits at the gate until it is opened at the end of
            // start().
            channel.thread = std::thread([this, c = &channel] { readerThread(*c); });
        } catch (const std::system_error& e) {
            stopReaders();
            error = QStringLiteral(
                        "cannot start reader %1 of %2 (%3): %4; the system's limit on threads "
                        "or memory allows fewer readers")
                        .arg(i + 1)
                        .arg(m_settings.readers.size())
                        .arg(channel.config.name, QString::fromLocal8Bit(e.what()));
            return StartResult::CannotStart;
        }
    }

    MqttClient::Options options;
    options.host = m_settings.brokerHost.toStdString();
    options.port = m_settings.brokerPort;
    options.clientId =
        m_settings.clientId.isEmpty() ? defaultClientId() : m_settings.clientId.toStdString();
    options.keepAliveS = m_settings.keepAliveS;
    // The broker publishes this will when the connection ends without a regular disconnect, so
    // that subscribers learn that a streamer has died.
    options.willTopic = m_streamerTopic;
    std::string clientIdJson;
    appendJsonString(clientIdJson, QString::fromStdString(options.clientId));
    options.willPayload =
        "{\"state\":\"offline\",\"client_id\":" + clientIdJson + ",\"reason\":\"connection lost\"}";
    options.willQos = 1;
    options.maxInflight = static_cast<int>(m_window);
    const BrokerSecurity& security = m_settings.security;
    options.username = security.username.toStdString();
    options.password = std::move(m_password);
    m_password.clear();
    options.tls = security.tls;
    options.caFile = security.caFile.toStdString();
    options.caPath = security.caPath.toStdString();
    options.certFile = security.certFile.toStdString();
    options.keyFile = security.keyFile.toStdString();
    MqttClient::Events events;
    // Runs at the first connection and at each later one. m_connected goes first, so that
    // fileReport() can use memory again; m_announce makes the next pass repeat the status of every
    // configured reader.
    events.connected = [this, clientIdJson] {
        m_connected = true;
        m_announce = true;
        {
            std::lock_guard lock(m_brokerMutex);
            m_broker.connected = true;
            m_broker.refused = false;
            ++m_broker.connections;
            m_answered = true;
        }
        m_brokerCv.notify_all();
        message(QStringLiteral("broker %1 connected").arg(m_broker.url));
        const std::string online = "{\"state\":\"online\",\"client_id\":" + clientIdJson + "}";
        // Channel -1 marks a message that belongs to no reader's counts: it takes room in the
        // window, but settle() is not called for it.
        track(m_client->publish(m_streamerTopic, online.data(), online.size(), 1, true),
              {-1, 0, 0, {}, 0});
        wake();
    };
    events.attemptFailed = [this](bool refused, const std::string& why) {
        onAttemptFailed(refused, why);
    };
    events.disconnected = [this](int rc) {
        m_connected = false;
        const QString why = QString::fromStdString(MqttClient::errorText(rc));
        {
            std::lock_guard lock(m_brokerMutex);
            // The streamer's own disconnect at the end leaves it as it was.
            if (rc != 0) {
                m_broker.connected = false;
                m_broker.lastError = QStringLiteral("connection lost: ") + why;
            }
        }
        onDisconnected();
        if (rc != 0) {
            message(QStringLiteral("broker %1 lost (%2); reconnecting each second")
                        .arg(m_broker.url, why));
        }
    };
    events.published = [this](int mid) { onPublished(mid); };
    // Assigned before the client is started, since the connected event already publishes through
    // m_client.
    m_client = std::make_unique<MqttClient>(options, events);
    std::string why;
    if (!m_client->start(&why)) {
        stopReaders();
        error = QStringLiteral("broker %1: %2").arg(m_broker.url, QString::fromStdString(why));
        return StartResult::CannotStart;
    }

    // The broker's first answer decides: a refusal ends the command, a broker away is waited
    // for while the readers read.
    Broker first;
    {
        // Waits for the open time-out but at least a second, and goes on without an answer after
        // that.
        std::unique_lock lock(m_brokerMutex);
        m_brokerCv.wait_for(lock, std::chrono::milliseconds(std::max(m_openTimeoutMs, 1000)),
                            [&] { return m_answered; });
        first = m_broker;
        // Set under the same lock that copies the state: a failure is either in the copy and told
        // below, or comes later and is told by onAttemptFailed().
        m_started = true;
    }
    if (first.connections == 0 && first.refused) {
        stopReaders();
        m_client->stop();
        error = QStringLiteral("broker %1: %2").arg(m_broker.url, first.lastError);
        return StartResult::Refused;
    }
    if (first.connections == 0) {
        message(QStringLiteral("broker %1 cannot be reached (%2); the reports wait %3 while it "
                               "is tried each second")
                    .arg(m_broker.url,
                         first.lastError.isEmpty() ? QStringLiteral("no answer") : first.lastError,
                         m_settings.spoolDir.isEmpty() ? QStringLiteral("in memory")
                                                       : QStringLiteral("in the spool")));
    }
    {
        std::lock_guard lock(m_stopMutex);
        // Only now do the reader threads go on to open their readers, so that a refusal by the
        // broker leaves the readers untouched.
        m_gateOpen = true;
    }
    m_stopCv.notify_all();
    return StartResult::Started;
}

// Keeps the reason for broker() and start(), and tells it only when it differs from the last one,
// so that an attempt each second does not repeat the same line.
void Streamer::onAttemptFailed(bool refused, const std::string& why) {
    QString text = QString::fromStdString(why);
    if (refused && text.contains(QLatin1String("certificate verify failed"))) {
        text += QStringLiteral(
                    " (is the broker's certificate signed by the CA given, still valid, "
                    "and made out to %1?)")
                    .arg(m_settings.brokerHost);
    }
    bool changed = false;
    bool started = false;
    {
        std::lock_guard lock(m_brokerMutex);
        changed = m_broker.lastError != text || m_broker.refused != refused;
        m_broker.lastError = text;
        m_broker.refused = refused;
        m_answered = true;
        started = m_started;
    }
    m_brokerCv.notify_all();
    // The first answer is start()'s to tell; later ones when they change.
    if (started && changed) {
        message(QStringLiteral("broker %1 %2: %3; trying again each second")
                    .arg(m_broker.url,
                         refused ? QStringLiteral("refused") : QStringLiteral("cannot be reached"),
                         text));
    }
}

Streamer::Broker Streamer::broker() const {
    std::lock_guard lock(m_brokerMutex);
    return m_broker;
}

// m_work stays set until run() clears it, so a wake that comes while the loop there is busy is not
// lost.
void Streamer::wake() {
    {
        std::lock_guard lock(m_workMutex);
        m_work = true;
    }
    m_workCv.notify_one();
}

// An empty error keeps the last one, which therefore stays in the status after the reader is back
// online.
void Streamer::setState(Channel& channel, const char* state, const QString& error) {
    {
        std::lock_guard lock(channel.mutex);
        channel.state = state;
        if (!error.isEmpty()) {
            channel.lastError = error;
        }
        channel.stateChanged = true;
    }
    wake();
}

// Under channel.mutex. In the memory buffer while it has room, the broker is there and the spool
// holds nothing unsent; else in the spool, after what the buffer held, so that the order stays.
void Streamer::fileReport(Channel& channel, std::string&& json) {
    const auto buffer = static_cast<size_t>(m_settings.buffer);
    if (channel.spool &&
        (channel.spool->unread() > 0 || channel.queue.size() >= buffer || !m_connected)) {
        while (!channel.queue.empty()) {
            // What the spool refuses is dropped, and the loop goes on: a smaller record may still
            // fit.
            if (!channel.spool->append(channel.queue.front())) {
                ++channel.dropped;
            }
            channel.queue.pop_front();
        }
        std::string why;
        if (!channel.spool->append(json, &why)) {
            ++channel.dropped;
            // A full spool refuses report after report. The status is marked as changed only when
            // the reason is a new one; the growing count alone goes out once a second at most.
            if (channel.lastError != QString::fromStdString(why)) {
                channel.lastError = QString::fromStdString(why);
                channel.stateChanged = true;
            }
        }
    } else if (channel.queue.size() >= buffer) {
        ++channel.dropped;
    } else {
        channel.queue.push_back(std::move(json));
    }
}

// Keeps one reader connected and reading until the stop. Each round opens the link, gives the read
// command and stays in loop.run() until the link is lost or the stop comes; a failure leads back
// to the top.
void Streamer::readerThread(Channel& channel) {
    {
        std::unique_lock lock(m_stopMutex);
        m_stopCv.wait(lock, [&] { return m_gateOpen; });
    }
    ReaderLink link(channel.config.address);
    ReadLoop loop(link);
    TimeStamp clock;
    const std::string head = "{\"reader\":\"" + channel.name + "\",\"seq\":";
    const ReadLoop::Sink sink = [&](const TagReport& report, const TagTexts& texts) {
        std::string json;
        json.reserve(192);
        json += head;
        {
            // Number, reservation and filing stay under one lock, so that the publishing loop sees
            // the counts and the queue change together.
            std::lock_guard lock(channel.mutex);
            ++channel.reports;
            channel.distinctTags = loop.distinctTags();
            // reports was raised just above, so the first number is seqBase + 1: after a run that
            // crashed with 100001 reserved, 100002.
            const uint64_t seq = channel.seqBase + channel.reports;
            if (channel.spool) {
                // Before the report is filed, so that a higher number has been written ahead by
                // the time this one can be sent.
                channel.spool->reserve(seq);
            }
            json += std::to_string(seq);
            // The object of read --format json after the reader's name and number.
            json += ',';
            appendReportMembers(clock, report, texts, json);
            json += '}';
            fileReport(channel, std::move(json));
        }
        wake();
        return true;
    };
    const auto pause = [&] {
        std::unique_lock lock(m_stopMutex);
        m_stopCv.wait_for(lock, std::chrono::milliseconds(kRetryMs),
                          [&] { return m_stopping.load(); });
    };
    const auto lostCount = [&] {
        std::lock_guard lock(channel.mutex);
        channel.lost = loop.lost();
    };
    // Before the first connection it is connecting; after one was lost, reconnecting.
    const auto waiting = [&] {
        std::lock_guard lock(channel.mutex);
        return channel.connections == 0 ? "connecting" : "reconnecting";
    };

    while (!m_stopping) {
        if (link.open(m_openTimeoutMs, m_languageCode) != ReaderLink::OpenResult::Connected) {
            setState(channel, waiting(), link.why());
            pause();
            continue;
        }
        {
            std::lock_guard lock(channel.mutex);
            channel.model = QString::fromLatin1(link.model()).trimmed();
        }
        // The read command, again after every reconnection.
        if (!loop.start(channel.config.start)) {
            setState(channel, waiting(), link.failureText(Text(loop.failureTextId())));
            link.close();
            pause();
            continue;
        }
        {
            std::lock_guard lock(channel.mutex);
            ++channel.connections;
        }
        setState(channel, "online");
        const ReadLoop::End end = loop.run(sink, [&] {
            lostCount();
            return m_stopping.load();
        });
        lostCount();
        if (end == ReadLoop::End::LinkLost) {
            setState(channel, "reconnecting",
                     link.failureText(QStringLiteral("the link to the reader was lost")));
            link.close();
            continue;  // the first attempt at once, then once a second
        }
        // Stopped: what the reader had already sent still goes out.
        loop.stop(sink);
        lostCount();
        break;
    }
    link.close();
    {
        // done may be set only after the last report was filed, because run() takes it to mean
        // that nothing more comes into the queue.
        std::lock_guard lock(channel.mutex);
        channel.state = "offline";
        channel.stateChanged = true;
        channel.done = true;
    }
    wake();
}

// The caller holds the channel's mutex, so that the counts belong to one moment. The address, the
// model and the last error may hold any characters and are escaped.
std::string Streamer::statusJson(const Channel& c, bool finalStatus) const {
    std::string json = "{\"reader\":\"" + c.name + "\",\"state\":\"" + c.state + "\",\"address\":";
    appendJsonString(json, c.config.url);
    json += ",\"model\":";
    appendJsonString(json, c.model);
    json += ",\"reports\":" + std::to_string(c.reports);
    json += ",\"delivered\":" + std::to_string(c.delivered);
    json += ",\"dropped\":" + std::to_string(c.dropped);
    json += ",\"buffered\":" + std::to_string(c.queue.size());
    json += ",\"in_flight\":" + std::to_string(c.inFlight);
    if (c.spool) {
        json += ",\"spooled\":" + std::to_string(c.spooled());
        json += ",\"restored\":" + std::to_string(c.restored);
    }
    json += ",\"lost\":" + std::to_string(c.lost);
    json += ",\"connections\":" + std::to_string(c.connections);
    // A reader that is not online reads nothing, whatever its last second was.
    const bool online = c.state == "online";
    char rate[64];
    std::snprintf(rate, sizeof rate, ",\"reports_per_s\":%.1f,\"new_tags_per_s\":%.1f",
                  online ? c.reportsPerS : 0.0, online ? c.newTagsPerS : 0.0);
    json += rate;
    json += ",\"last_error\":";
    appendJsonString(json, c.lastError);
    json += ",\"time\":\"";
    TimeStamp clock;
    clock.append(json);
    json += '"';
    if (finalStatus) {
        json += ",\"final\":true";
    }
    json += '}';
    return json;
}

// Ties a message id to its flight. The confirmation can arrive before publish() has returned the
// id here; onPublished() then leaves the id in m_earlyAcks, and this call settles the flight at
// once instead of storing it. False means the client took nothing, and the caller still has the
// reports to deal with.
bool Streamer::track(int mid, Flight flight) {
    if (mid < 0) {
        return false;
    }
    bool early = false;
    {
        std::lock_guard lock(m_flightMutex);
        early = m_earlyAcks.erase(mid) > 0;
        if (!early) {
            m_inFlight.emplace(mid, std::move(flight));
        }
    }
    // flight was moved from only in the other case. The flight mutex is released by now, so that
    // settle() takes the channel's mutex without holding both.
    if (early && flight.channel >= 0) {
        settle(*m_channels[static_cast<size_t>(flight.channel)], flight, true);
    }
    return true;
}

// A message's end: delivered, or lost (QoS 0 with its connection, or left at the end).
void Streamer::settle(Channel& channel, const Flight& flight, bool delivered) {
    std::lock_guard lock(channel.mutex);
    channel.inFlight -= std::min<uint64_t>(channel.inFlight, flight.reports);
    (delivered ? channel.delivered : channel.dropped) += flight.reports;
    if (flight.spoolTicket == 0 || channel.pending.empty()) {
        return;
    }
    // Front ticket 5 and ticket 7 give index 2. A ticket below the front wraps to a huge number,
    // which the next test turns away.
    const uint64_t index = flight.spoolTicket - channel.pending.front().ticket;
    if (index >= channel.pending.size()) {
        return;
    }
    // Set for a lost message as well: it was counted as dropped and is not sent again.
    channel.pending[index].taken = true;
    channel.takenAhead += channel.pending[index].records;
    ReaderSpool::Position end;
    uint64_t records = 0;
    // Only an unbroken run from the front may be acknowledged. With tickets 5, 6 and 7 of 10
    // records each, confirming 6 first removes nothing and leaves takenAhead at 10; confirming 5
    // then removes both, acknowledges 20 records up to the end of 6 and brings takenAhead back to
    // 0.
    while (!channel.pending.empty() && channel.pending.front().taken) {
        end = channel.pending.front().end;
        records += channel.pending.front().records;
        channel.takenAhead -= channel.pending.front().records;
        channel.pending.pop_front();
    }
    if (records > 0) {
        channel.spool->acknowledge(end, records);
    }
}

void Streamer::onPublished(int mid) {
    Flight flight{-1, 0, 0, {}, 0};
    {
        std::lock_guard lock(m_flightMutex);
        const auto it = m_inFlight.find(mid);
        if (it == m_inFlight.end()) {
            // Acknowledged before publish() returned its id.
            m_earlyAcks.insert(mid);
            return;
        }
        flight = std::move(it->second);
        m_inFlight.erase(it);
    }
    if (flight.channel >= 0) {
        settle(*m_channels[static_cast<size_t>(flight.channel)], flight, true);
    }
    wake();
}

void Streamer::onDisconnected() {
    if (m_settings.qos > 0) {
        return;  // the client sends unacknowledged messages again once reconnected
    }
    // QoS 0 messages not yet written are gone with the connection.
    std::vector<Flight> gone;
    {
        std::lock_guard lock(m_flightMutex);
        for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
            // Statuses have channel -1 and are sent with QoS 1 whatever the setting, so they stay
            // in the table and can be confirmed after the reconnection.
            if (it->second.channel >= 0) {
                gone.push_back(std::move(it->second));
                it = m_inFlight.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Flight& flight : gone) {
        settle(*m_channels[static_cast<size_t>(flight.channel)], flight, false);
    }
}

size_t Streamer::inFlight() const {
    std::lock_guard lock(m_flightMutex);
    return m_inFlight.size();
}

// The state and the counts are copied under the lock and published after it. Clearing stateChanged
// before the send means that a change made meanwhile asks for another status.
bool Streamer::publishStatus(Channel& channel, bool finalStatus) {
    std::string json;
    {
        std::lock_guard lock(channel.mutex);
        const auto now = Clock::now();
        if (channel.state == "online") {
            channel.rate.sample(
                std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch())
                    .count(),
                channel.reports, channel.distinctTags);
            channel.reportsPerS = channel.rate.reportsPerSecond();
            channel.newTagsPerS = channel.rate.newTagsPerSecond();
        } else {
            // Back online, the rate counts from then.
            channel.rate.reset();
            channel.reportsPerS = 0.0;
            channel.newTagsPerS = 0.0;
        }
        json = statusJson(channel, finalStatus);
        channel.stateChanged = false;
        channel.lastStatus = now;
        channel.droppedInStatus = channel.dropped;
        channel.lostInStatus = channel.lost;
        channel.reportsInStatus = channel.reports;
    }
    // States always at least once: only the last one matters to a subscriber.
    return track(m_client->publish(channel.statusTopic, json.data(), json.size(), 1, true),
                 {-1, 0, 0, {}, 0});
}

// One round over the channels: a status where one is due, then reports up to each channel's share.
// Returns whether anything was handed to the client; on false run() waits before the next round.
bool Streamer::publishPass(bool finalPass) {
    if (!m_client->isConnected()) {
        return false;
    }
    // Taken and cleared in one step, so that a reconnection during the pass asks for another
    // announcement.
    const bool announce = m_announce.exchange(false);
    bool sent = false;
    const auto now = Clock::now();
    std::string payload;
    std::vector<std::string> taken;
    for (size_t i = 0; i < m_channels.size(); ++i) {
        Channel& channel = *m_channels[i];
        bool status = channel.configured && announce;
        if (channel.configured) {
            std::lock_guard lock(channel.mutex);
            // A changed state goes out at once; changed counts wait until a second has passed
            // since the last status. A rate that is not yet 0 also keeps statuses coming, so that
            // the last one published says 0.
            status = status || channel.stateChanged ||
                     ((channel.dropped != channel.droppedInStatus ||
                       channel.lost != channel.lostInStatus) &&
                      now - channel.lastStatus >= kCountsEvery) ||
                     ((channel.reports != channel.reportsInStatus || channel.reportsPerS > 0.0 ||
                       channel.newTagsPerS > 0.0) &&
                      now - channel.lastStatus >= kRateEvery);
        }
        if (status && !finalPass) {
            sent = publishStatus(channel, false) || sent;
        }
        // A share of the window for each reader in turn, so that one busy reader does not hold
        // back the others.
        const size_t share = std::max<size_t>(m_window / m_channels.size(), 4);
        // With a window of 1000 and three readers the share is 333; the minimum of 4 keeps it from
        // falling to nothing when there are more readers than the window has messages.
        for (size_t messages = 0; messages < share && inFlight() < m_window; ++messages) {
            taken.clear();
            Flight flight{static_cast<int>(i), 0, 0, {}, ++m_order};
            ReaderSpool::Position from;
            {
                std::lock_guard lock(channel.mutex);
                const auto batch = static_cast<size_t>(m_settings.batch);
                // The queue goes before the spool, since fileReport() moves the queue into the
                // spool before it adds anything newer there.
                if (!channel.queue.empty()) {
                    const size_t n = std::min(channel.queue.size(), batch);
                    for (size_t k = 0; k < n; ++k) {
                        taken.push_back(std::move(channel.queue.front()));
                        channel.queue.pop_front();
                    }
                    if (channel.spool) {
                        // A copy for the end: these reports are nowhere on disk, and run() writes
                        // the unconfirmed ones to the spool from here.
                        flight.records = taken;
                    }
                } else if (channel.spool && channel.spool->unread() > 0) {
                    // Kept so that giveBack() can undo the read if the client refuses the message.
                    from = channel.spool->readPosition();
                    ReaderSpool::Position end;
                    channel.spool->read(batch, taken, end);
                    if (!taken.empty()) {
                        flight.spoolTicket = channel.nextTicket++;
                        channel.pending.push_back(
                            {flight.spoolTicket, end, static_cast<uint32_t>(taken.size()), false});
                    }
                }
                flight.reports = static_cast<uint32_t>(taken.size());
                // Counted before the message is tracked, since settle() may subtract it from that
                // moment on.
                channel.inFlight += taken.size();
            }
            if (taken.empty()) {
                break;
            }
            // A batch setting of 1 sends the bare object; any other sends an array, even when it
            // holds a single report.
            if (m_settings.batch == 1) {
                payload = taken.front();
            } else {
                payload.clear();
                payload += '[';
                for (size_t k = 0; k < taken.size(); ++k) {
                    if (k > 0) {
                        payload += ',';
                    }
                    payload += taken[k];
                }
                payload += ']';
            }
            const uint64_t ticket = flight.spoolTicket;
            // Outside the channel's mutex, so that the reader thread can go on filing meanwhile.
            const int mid = m_client->publish(channel.tagsTopic, payload.data(), payload.size(),
                                              m_settings.qos, false);
            if (!track(mid, std::move(flight))) {
                // Refused (the connection just went): back where it came from.
                std::lock_guard lock(channel.mutex);
                channel.inFlight -= taken.size();
                // This message is still the last entry: only this function adds to pending, and
                // settle() removes only entries marked taken. Stepping nextTicket back keeps the
                // tickets without a gap.
                if (ticket != 0) {
                    channel.pending.pop_back();
                    --channel.nextTicket;
                    channel.spool->giveBack(from, taken.size());
                } else {
                    // From last to first, so that the oldest ends up at the front again.
                    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
                        channel.queue.push_front(std::move(*it));
                    }
                }
                return sent;
            }
            sent = true;
        }
    }
    return sent;
}

// Streams until shouldStop() says so, then winds down in a fixed order: the readers stop, the
// buffers empty, confirmations come in, the final states go out, the client stops, and what is
// left is saved in the spool or counted as dropped. The waits for confirmations have time limits,
// so that a broker that no longer answers does not hold them up for ever.
void Streamer::run(const std::function<bool()>& shouldStop) {
    // Streaming.
    auto lastStopCheck = Clock::now();
    bool stop = shouldStop();
    while (!stop) {
        const bool sent = publishPass(false);
        if (!sent) {
            std::unique_lock lock(m_workMutex);
            // A full window is looked at again after 1 ms, otherwise after 50 ms; wake() ends
            // either wait early.
            m_workCv.wait_for(lock, std::chrono::milliseconds(inFlight() >= m_window ? 1 : 50),
                              [&] { return m_work; });
            m_work = false;
        }
        // A busy loop asks at most every 100 ms, an idle one after each wait.
        if (Clock::now() - lastStopCheck >= std::chrono::milliseconds(100) || !sent) {
            lastStopCheck = Clock::now();
            stop = shouldStop();
        }
    }

    // The readers stop (power off, the reports they had sent filed), then the buffers empty.
    {
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopCv.notify_all();
    const auto readersDone = [&] {
        for (const auto& channel : m_channels) {
            std::lock_guard lock(channel->mutex);
            if (!channel->done) {
                return false;
            }
        }
        return true;
    };
    const auto empty = [&] {
        for (const auto& channel : m_channels) {
            std::lock_guard lock(channel->mutex);
            // unread() and not held(): records already read are on their way and are covered by
            // inFlight() below.
            if (!channel->queue.empty() || (channel->spool && channel->spool->unread() > 0)) {
                return false;
            }
        }
        return inFlight() == 0;
    };
    const auto waitForWork = [&] {
        std::unique_lock lock(m_workMutex);
        m_workCv.wait_for(lock, std::chrono::milliseconds(10), [&] { return m_work; });
        m_work = false;
    };
    // The readers' own stop is bounded (open time-out, 2 s drain); the buffers get drainMs more,
    // unless the broker is away and the spool keeps everything.
    Clock::time_point until = Clock::time_point::max();
    while (true) {
        const bool done = readersDone();
        // max() means that the drain time has not begun; it starts when the last reader is done,
        // so that a slow stop of a reader does not use it up.
        if (done && until == Clock::time_point::max()) {
            until = Clock::now() + std::chrono::milliseconds(m_settings.drainMs);
        }
        // m_budget exists only with a spool. Without one the loop goes on until the time is up
        // even while the broker is away, since what is left in memory would be dropped.
        if (done && (empty() || Clock::now() >= until || (m_budget && !m_client->isConnected()))) {
            break;
        }
        if (!publishPass(true)) {
            waitForWork();
        }
    }
    for (auto& channel : m_channels) {
        if (channel->thread.joinable()) {
            channel->thread.join();
        }
    }
    // What was handed over gets its acknowledgement while the broker is there.
    const auto settleUntil = Clock::now() + kSettle;
    while (inFlight() > 0 && m_client->isConnected() && Clock::now() < settleUntil) {
        waitForWork();
    }
    // What is still buffered goes to the spool, or is dropped, and counted.
    for (auto& channel : m_channels) {
        std::lock_guard lock(channel->mutex);
        for (const std::string& record : channel->queue) {
            if (!channel->spool || !channel->spool->append(record)) {
                ++channel->dropped;
            }
        }
        channel->queue.clear();
    }
    // The final states, and the streamer's own, while the broker is there.
    if (m_client->isConnected()) {
        for (auto& channel : m_channels) {
            if (!channel->configured) {
                continue;
            }
            std::string json;
            {
                std::lock_guard lock(channel->mutex);
                json = statusJson(*channel, true);
            }
            track(m_client->publish(channel->statusTopic, json.data(), json.size(), 1, true),
                  {-1, 0, 0, {}, 0});
        }
        // Needed because a broker discards the will at a regular disconnect; without this message
        // the retained online state would stay.
        const std::string offline = "{\"state\":\"offline\",\"reason\":\"stopped\"}";
        track(m_client->publish(m_streamerTopic, offline.data(), offline.size(), 1, true),
              {-1, 0, 0, {}, 0});
        const auto statusUntil = Clock::now() + std::chrono::seconds(2);
        while (inFlight() > 0 && m_client->isConnected() && Clock::now() < statusUntil) {
            waitForWork();
        }
    }
    // Disconnected: every acknowledgement that was coming has come. What is left was never
    // confirmed: a spool message stays in the spool, a memory one goes there or is dropped.
    m_client->stop();
    std::unordered_map<int, Flight> left;
    {
        std::lock_guard lock(m_flightMutex);
        left.swap(m_inFlight);
    }
    // Memory messages in the order sent: they are older than what was spooled meanwhile.
    std::vector<Flight*> memory;
    for (auto& [mid, flight] : left) {
        if (flight.channel < 0) {
            continue;
        }
        Channel& channel = *m_channels[static_cast<size_t>(flight.channel)];
        std::lock_guard lock(channel.mutex);
        channel.inFlight -= std::min<uint64_t>(channel.inFlight, flight.reports);
        if (flight.spoolTicket != 0) {
            continue;  // still in the spool
        }
        if (!channel.spool) {
            channel.dropped += flight.reports;
        } else {
            memory.push_back(&flight);
        }
    }
    // The hash map gives no order of its own; order was counted up as the messages were made.
    std::sort(memory.begin(), memory.end(),
              [](const Flight* a, const Flight* b) { return a->order < b->order; });
    for (auto& channel : m_channels) {
        std::vector<std::string> records;
        for (const Flight* flight : memory) {
            if (m_channels[static_cast<size_t>(flight->channel)].get() == channel.get()) {
                records.insert(records.end(), flight->records.begin(), flight->records.end());
            }
        }
        if (records.empty()) {
            continue;
        }
        std::lock_guard lock(channel->mutex);
        // prepend() tells only whether all went well, so the number saved is taken from held().
        // With 20 held before, 5 records and 24 held after, 1 counts as dropped.
        const uint64_t before = channel->spool->held();
        channel->spool->prepend(records);
        channel->dropped += records.size() - (channel->spool->held() - before);
    }
    for (auto& channel : m_channels) {
        std::lock_guard lock(channel->mutex);
        // Replaces the number reserved ahead by the last one used. After 250 reports from 0 the
        // file says 250 and not 100001, and the next run begins with 251.
        if (channel->spool && !channel->spool->sync(channel->seqBase + channel->reports)) {
            channel->lastError = QStringLiteral("spool %1: cannot be written: %2")
                                     .arg(QString::fromStdString(channel->spool->folder()),
                                          QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
}

// Each reader's figures are taken under its own lock, so they fit together within one reader but
// not across readers.
std::vector<Streamer::Totals> Streamer::totals() const {
    std::vector<Totals> out;
    for (const auto& channel : m_channels) {
        std::lock_guard lock(channel->mutex);
        Totals t;
        t.name = channel->config.name;
        t.state = QString::fromStdString(channel->state);
        t.lastError = channel->lastError;
        t.configured = channel->configured;
        t.connections = channel->connections;
        t.reports = channel->reports;
        t.restored = channel->restored;
        t.delivered = channel->delivered;
        t.dropped = channel->dropped;
        t.spooled = channel->spooled();
        t.lost = channel->lost;
        out.push_back(t);
    }
    return out;
}

}  // namespace orvel::cli
