/*
 * Moves tag reports from many readers to one MQTT broker. A thread per reader formats each report
 * as JSON into its channel's bounded queue; run(), on the caller's thread, takes them out in
 * batches and publishes them; the client's callbacks match acknowledgements to the reports they
 * stand for. Each channel's mutex guards its queue and counters, m_flightMutex guards the messages
 * under way, and m_workMutex guards the wake-up flag. Call start(), then run(), then totals():
 * run() ends by joining the readers, draining the queues and stopping the client.
 */
#include "cli/Streamer.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>

#include "cli/MqttClient.h"
#include "cli/ReadLoop.h"
#include "cli/ReaderLink.h"
#include "cli/TimeStamp.h"
#include "connection/ReaderLibrary.h"
#include "foundation/Texts.h"

namespace orvel::cli {

namespace {

using Clock = std::chrono::steady_clock;

// The wait of a reader thread between two failed attempts.
constexpr int kRetryMs = 1000;
// Messages handed to the broker and not yet acknowledged (QoS 1) or written (QoS 0).
constexpr size_t kWindow = 1000;
// The shortest interval between status messages sent only because the report count has moved.
constexpr auto kStatusEvery = std::chrono::seconds(5);
// The shorter interval for changes in the dropped or lost counts, which a subscriber should learn
// of sooner.
constexpr auto kCountsEvery = std::chrono::seconds(1);

// Works on the UTF-8 bytes. Bytes from 0x80 up pass through unchanged, which JSON allows.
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

// MQTT lets a broker keep one connection per client id and drop the older, so the process id keeps
// two streamers on one host apart. The zeroed last byte terminates a cut-off host name.
std::string defaultClientId() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return "orvel-stream-" + std::string(host) + "-" + std::to_string(::getpid());
}

}  // namespace

// The state of one reader, shared by its thread, run() and the client's callbacks. The members
// above the mutex are set before the reader thread uses them and then stay fixed, so they are read
// without a lock.
struct Streamer::Channel {
    StreamReader config;
    std::string name;
    std::string tagsTopic;
    std::string statusTopic;
    std::thread thread;

    mutable std::mutex mutex;  // everything below
    // Finished JSON objects, oldest first. New reports join at the back; a refused batch returns
    // to the front.
    std::deque<std::string> queue;
    uint64_t reports = 0;
    uint64_t delivered = 0;
    uint64_t dropped = 0;
    uint64_t lost = 0;
    std::string state = "reconnecting";
    QString lastError;
    QString model;
    // Starts true so that the first pass with a connection publishes a status even if the reader
    // has not answered yet.
    bool stateChanged = true;
    bool done = false;  // the reader thread has ended
    Clock::time_point lastStatus{};
    // This and the next two hold the counts as of the last status, so publishPass() can tell
    // whether anything has changed since.
    uint64_t droppedInStatus = 0;
    uint64_t lostInStatus = 0;
    uint64_t reportsInStatus = 0;
};

Streamer::Streamer(StreamSettings settings, ReaderLibrary& lib, uint8_t languageCode,
                   int openTimeoutMs)
    : m_settings(std::move(settings)),
      m_lib(lib),
      m_languageCode(languageCode),
      m_openTimeoutMs(openTimeoutMs) {
    const std::string prefix = m_settings.prefix.toStdString();
    m_streamerTopic = prefix + "/status";
    for (const StreamReader& reader : m_settings.readers) {
        // Held by pointer because the mutex cannot be moved and the reader thread keeps a
        // reference to the channel.
        auto channel = std::make_unique<Channel>();
        channel->config = reader;
        channel->name = reader.name.toStdString();
        channel->tagsTopic = prefix + "/" + channel->name + "/tags";
        channel->statusTopic = prefix + "/" + channel->name + "/status";
        m_channels.push_back(std::move(channel));
    }
}

// Covers a Streamer destroyed without run() having finished. After run() the threads are already
// joined, hence the joinable() check. The client is stopped last but before the members go, since
// its callbacks use them.
Streamer::~Streamer() {
    m_stopping = true;
    m_stopCv.notify_all();
    for (auto& channel : m_channels) {
        if (channel->thread.joinable()) {
            channel->thread.join();
        }
    }
    if (m_client) {
        m_client->stop();
    }
}

bool Streamer::start(QString& error) {
    MqttClient::Options options;
    options.host = m_settings.brokerHost.toStdString();
    options.port = m_settings.brokerPort;
    options.clientId =
        m_settings.clientId.isEmpty() ? defaultClientId() : m_settings.clientId.toStdString();
    options.keepAliveS = m_settings.keepAliveS;
    // The broker publishes the will when the connection ends without a proper disconnect, so
    // subscribers learn of a crash that could not report itself.
    options.willTopic = m_streamerTopic;
    options.willPayload = "{\"state\":\"offline\",\"client_id\":\"" + options.clientId +
                          "\",\"reason\":\"connection lost\"}";
    options.willQos = 1;
    // The same limit that publishPass() keeps to.
    options.maxInflight = static_cast<int>(kWindow);
    const std::string clientId = options.clientId;
    MqttClient::Events events;
    // Runs at every connection, not just the first. The flag makes the next pass publish each
    // reader's status again, and the online message replaces an offline one left on the same
    // topic.
    events.connected = [this, clientId] {
        m_announce = true;
        if (m_message) {
            m_message(QStringLiteral("broker %1:%2 connected")
                          .arg(m_settings.brokerHost)
                          .arg(m_settings.brokerPort));
        }
        const std::string online = "{\"state\":\"online\",\"client_id\":\"" + clientId + "\"}";
        // Channel -1 with 0 reports marks a message that belongs to no reader's counts but still
        // takes a place in the window.
        track(m_client->publish(m_streamerTopic, online.data(), online.size(), 1, true), -1, 0);
        wake();
    };
    events.disconnected = [this](int rc) {
        onDisconnected();
        if (rc != 0 && m_message) {
            m_message(QStringLiteral("broker %1:%2 lost (%3); reconnecting each second")
                          .arg(m_settings.brokerHost)
                          .arg(m_settings.brokerPort)
                          .arg(QString::fromStdString(MqttClient::errorText(rc))));
        }
    };
    events.published = [this](int mid) { onPublished(mid); };
    // Assigned before its start(), because the connected callback publishes through m_client.
    m_client = std::make_unique<MqttClient>(options, events);
    std::string why;
    if (!m_client->start(&why)) {
        error = QString::fromStdString(why);
        return false;
    }
    // Started only after the client, so a failed start leaves no thread behind. Readers fill their
    // queues even while the broker is not yet connected.
    for (auto& channel : m_channels) {
        channel->thread = std::thread([this, c = channel.get()] { readerThread(*c); });
    }
    return true;
}

// The flag is set under the mutex so that run() cannot miss it between testing it and falling
// asleep. Only run() waits on this condition, so one notification is enough.
void Streamer::wake() {
    {
        std::lock_guard lock(m_workMutex);
        m_work = true;
    }
    m_workCv.notify_one();
}

// An empty error keeps the earlier one, so the last failure stays visible in the status after the
// reader is back online.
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

// Connects, starts reading and runs the loop, over and over, until m_stopping is set. Both kinds
// of failed open are retried, so a reader that is switched on later still joins. The link and the
// loop live outside the while, so one ReadLoop serves all reconnections.
void Streamer::readerThread(Channel& channel) {
    ReaderLink link(m_lib, channel.config.address);
    ReadLoop loop(link);
    TimeStamp clock;
    const std::string head = "{\"reader\":\"" + channel.name + "\",\"seq\":";
    const ReadLoop::Sink sink = [&](const TagReport& report, const TagTexts& texts) {
        std::string json;
        json.reserve(192);
        json += head;
        bool wasEmpty = false;
        {
            std::lock_guard lock(channel.mutex);
            ++channel.reports;
            // The sequence number is the report count and also advances for dropped reports, so a
            // subscriber sees drops as gaps: with a buffer of 2 and nothing sent in between,
            // reports 1 and 2 are queued and 3 is dropped, and the next one to fit is numbered 4.
            json += std::to_string(channel.reports);
            json += ",\"time\":\"";
            clock.append(json);
            json += "\",\"tag\":";
            json += texts.key.view();
            json += ",\"report_type\":";
            json += std::to_string(report.reportType);
            json += ",\"temperature\":\"";
            json += texts.temperature;
            json += "\",\"address\":\"";
            json += texts.address;
            json += "\",\"field_strength\":\"";
            json += texts.fieldStrength;
            json += "\"}";
            // A full buffer drops the new report and keeps the older ones.
            if (channel.queue.size() >= static_cast<size_t>(m_settings.buffer)) {
                ++channel.dropped;
            } else {
                wasEmpty = channel.queue.empty();
                channel.queue.push_back(std::move(json));
            }
        }
        // A wake-up for every report would be wasted: while the queue has content, run() goes on
        // taking from it.
        if (wasEmpty) {
            wake();
        }
        return true;
    };
    // Sleeps for the retry interval, but a stop ends the wait early.
    const auto pause = [&] {
        std::unique_lock lock(m_stopMutex);
        m_stopCv.wait_for(lock, std::chrono::milliseconds(kRetryMs),
                          [&] { return m_stopping.load(); });
    };
    const auto lostCount = [&] {
        std::lock_guard lock(channel.mutex);
        // lost() is a running total, so it is assigned and not added.
        channel.lost = loop.lost();
    };

    while (!m_stopping) {
        if (link.open(m_openTimeoutMs, m_languageCode) != ReaderLink::OpenResult::Connected) {
            setState(channel, "reconnecting", link.why());
            pause();
            continue;
        }
        {
            std::lock_guard lock(channel.mutex);
            channel.model = QString::fromLatin1(link.model()).trimmed();
        }
        // The read command, again after every reconnection.
        if (!loop.start(channel.config.start)) {
            // The text is built before close(), which clears the handle the error is read from.
            setState(channel, "reconnecting", link.failureText(Text(loop.failureTextId())));
            link.close();
            pause();
            continue;
        }
        setState(channel, "online");
        // The stop question doubles as a timer: run() asks it at least every 100 ms, which keeps
        // the lost count current between reports.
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
        std::lock_guard lock(channel.mutex);
        channel.state = "offline";
        channel.stateChanged = true;
        // Set after the last report has been queued. run() relies on this: once done is seen, this
        // queue can only shrink.
        channel.done = true;
    }
    wake();
}

// The caller must hold the channel's mutex, since this reads its queue and counters. The address,
// model and error are free text and are escaped; the name's permitted characters need no escaping.
std::string Streamer::statusJson(const Channel& c, bool finalStatus) const {
    std::string json = "{\"reader\":\"" + c.name + "\",\"state\":\"" + c.state + "\",\"address\":";
    appendJsonString(json, c.config.url);
    json += ",\"model\":";
    appendJsonString(json, c.model);
    json += ",\"reports\":" + std::to_string(c.reports);
    json += ",\"delivered\":" + std::to_string(c.delivered);
    json += ",\"dropped\":" + std::to_string(c.dropped);
    json += ",\"buffered\":" + std::to_string(c.queue.size());
    json += ",\"lost\":" + std::to_string(c.lost);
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

// Registers a message under the id publish() gave it; a negative id means it was refused, and the
// caller keeps its content. The acknowledgement can arrive on the client's side before this runs.
// If id 7 was acknowledged first, onPublished() has left 7 in m_earlyAcks, and the reports are
// counted as delivered here without 7 ever entering m_inFlight.
bool Streamer::track(int mid, int channel, uint32_t reports) {
    if (mid < 0) {
        return false;
    }
    bool early = false;
    {
        std::lock_guard lock(m_flightMutex);
        early = m_earlyAcks.erase(mid) > 0;
        if (!early) {
            m_inFlight[mid] = {channel, reports};
        }
    }
    if (early && reports > 0) {
        std::lock_guard lock(m_channels[static_cast<size_t>(channel)]->mutex);
        m_channels[static_cast<size_t>(channel)]->delivered += reports;
    }
    return true;
}

// Counts the reports of an acknowledged message as delivered. The flight is copied out and the
// flight lock released before the channel's lock is taken.
void Streamer::onPublished(int mid) {
    Flight flight{-1, 0};
    {
        std::lock_guard lock(m_flightMutex);
        const auto it = m_inFlight.find(mid);
        if (it == m_inFlight.end()) {
            // Acknowledged before publish() returned its id.
            m_earlyAcks.insert(mid);
            return;
        }
        flight = it->second;
        m_inFlight.erase(it);
    }
    if (flight.channel >= 0 && flight.reports > 0) {
        std::lock_guard lock(m_channels[static_cast<size_t>(flight.channel)]->mutex);
        m_channels[static_cast<size_t>(flight.channel)]->delivered += flight.reports;
    }
    // The window has room again, so a publisher waiting on a full one can continue.
    wake();
}

void Streamer::onDisconnected() {
    if (m_settings.qos > 0) {
        return;  // the client sends unacknowledged messages again once reconnected
    }
    // QoS 0 messages not yet written are gone with the connection.
    std::unordered_map<int, Flight> gone;
    {
        std::lock_guard lock(m_flightMutex);
        for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
            // Status messages carry 0 reports and go out at QoS 1, so they stay registered for the
            // client's resend.
            if (it->second.reports > 0) {
                gone.insert(*it);
                it = m_inFlight.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Done after the flight lock is released, so that the two kinds of lock are not held together
    // here.
    for (const auto& [mid, flight] : gone) {
        std::lock_guard lock(m_channels[static_cast<size_t>(flight.channel)]->mutex);
        m_channels[static_cast<size_t>(flight.channel)]->dropped += flight.reports;
    }
}

size_t Streamer::inFlight() const {
    std::lock_guard lock(m_flightMutex);
    return m_inFlight.size();
}

// The snapshot and the reset of stateChanged share one lock, so a change made right afterwards
// sets the flag again and brings another status. The message is retained: a later subscriber gets
// the latest state at once.
bool Streamer::publishStatus(Channel& channel, bool finalStatus) {
    std::string json;
    {
        std::lock_guard lock(channel.mutex);
        json = statusJson(channel, finalStatus);
        channel.stateChanged = false;
        channel.lastStatus = Clock::now();
        channel.droppedInStatus = channel.dropped;
        channel.lostInStatus = channel.lost;
        channel.reportsInStatus = channel.reports;
    }
    // States always at least once: only the last one matters to a subscriber.
    return track(m_client->publish(channel.statusTopic, json.data(), json.size(), 1, true), -1, 0);
}

// One round over the readers: a status where due, then queued reports. Returns whether anything
// was handed to the client, which run() uses to decide between another round and a wait.
bool Streamer::publishPass(bool finalPass) {
    if (!m_client->isConnected()) {
        return false;
    }
    // Read and cleared in one step, so a connection made during this pass is announced in the
    // next.
    const bool announce = m_announce.exchange(false);
    bool sent = false;
    const auto now = Clock::now();
    std::string payload;
    std::vector<std::string> taken;
    for (size_t i = 0; i < m_channels.size(); ++i) {
        Channel& channel = *m_channels[i];
        bool status = announce;
        {
            std::lock_guard lock(channel.mutex);
            // A state change goes out at once, changed dropped or lost counts after a second, and
            // a changed report count after five. A reader with no change sends nothing.
            status = status || channel.stateChanged ||
                     ((channel.dropped != channel.droppedInStatus ||
                       channel.lost != channel.lostInStatus) &&
                      now - channel.lastStatus >= kCountsEvery) ||
                     (channel.reports != channel.reportsInStatus &&
                      now - channel.lastStatus >= kStatusEvery);
        }
        // The last rounds hold statuses back, because run() publishes the final ones itself when
        // the counts are settled.
        if (status && !finalPass) {
            sent = publishStatus(channel, false) || sent;
        }
        // A share of the window for each reader in turn, so that one busy reader does not hold
        // back the others.
        const size_t share = std::max<size_t>(kWindow / m_channels.size(), 4);
        for (size_t messages = 0; messages < share && inFlight() < kWindow; ++messages) {
            taken.clear();
            {
                std::lock_guard lock(channel.mutex);
                // Takes what is there without waiting for a full batch: 7 queued reports with a
                // batch of 5 go out as 5 and 2.
                const size_t n =
                    std::min(channel.queue.size(), static_cast<size_t>(m_settings.batch));
                for (size_t k = 0; k < n; ++k) {
                    // Moved out under the lock but published after it, so the reader thread is not
                    // held up by the client.
                    taken.push_back(std::move(channel.queue.front()));
                    channel.queue.pop_front();
                }
            }
            if (taken.empty()) {
                break;
            }
            // A batch of 1 sends a bare object. A larger setting always sends an array, even
            // around a single report, so the format depends on the setting alone.
            if (m_settings.batch == 1) {
                payload = std::move(taken.front());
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
            const int mid = m_client->publish(channel.tagsTopic, payload.data(), payload.size(),
                                              m_settings.qos, false);
            if (!track(mid, static_cast<int>(i), static_cast<uint32_t>(taken.size()))) {
                // Refused (the connection just went): back to the front of the buffer.
                std::lock_guard lock(channel.mutex);
                // With a batch of 1 the text was moved into payload and must come back from there;
                // otherwise taken still holds it. Pushing in reverse restores the order. The queue
                // may exceed its limit by up to one batch for a while, which is preferred to
                // losing reports.
                if (m_settings.batch == 1) {
                    channel.queue.push_front(std::move(payload));
                } else {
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

// Publishes until shouldStop(), then stops the readers, drains, settles the counts and sends the
// final states. That order matters: totals are complete only when no thread can queue any more.
// The threads are joined here, so this runs once per start().
void Streamer::run(const std::function<bool()>& shouldStop) {
    // Streaming.
    auto lastStopCheck = Clock::now();
    bool stop = shouldStop();
    while (!stop) {
        const bool sent = publishPass(false);
        if (!sent) {
            std::unique_lock lock(m_workMutex);
            // A full window is tried again after 1 ms, otherwise after 50 ms. The limit is needed
            // even with wake(), because statuses that fall due by time, and changes in the lost
            // count, wake nobody.
            m_workCv.wait_for(lock, std::chrono::milliseconds(inFlight() >= kWindow ? 1 : 50),
                              [&] { return m_work; });
            m_work = false;
        }
        // While messages flow, the stop question is asked about every 100 ms instead of every
        // round; an idle round asks each time.
        if (Clock::now() - lastStopCheck >= std::chrono::milliseconds(100) || !sent) {
            lastStopCheck = Clock::now();
            stop = shouldStop();
        }
    }

    // The readers stop (power off, the reports they had sent filed), then the buffers empty.
    m_stopping = true;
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
    // Unacknowledged messages count as not empty, so the drain waits for them as well.
    const auto empty = [&] {
        for (const auto& channel : m_channels) {
            std::lock_guard lock(channel->mutex);
            if (!channel->queue.empty()) {
                return false;
            }
        }
        return inFlight() == 0;
    };
    // The readers' own stop is bounded (open time-out, 2 s drain); the buffers get drainMs more.
    Clock::time_point until = Clock::time_point::max();
    while (true) {
        const bool done = readersDone();
        // The largest time point means that the deadline is not set yet. It is set once, when the
        // last reader is done: if that takes 1.5 s and drainMs is 10000, draining ends at 11.5 s
        // at the latest. With drainMs 0 it ends at this very check.
        if (done && until == Clock::time_point::max()) {
            until = Clock::now() + std::chrono::milliseconds(m_settings.drainMs);
        }
        if (done && (empty() || Clock::now() >= until)) {
            break;
        }
        if (!publishPass(true)) {
            std::unique_lock lock(m_workMutex);
            m_workCv.wait_for(lock, std::chrono::milliseconds(10), [&] { return m_work; });
            m_work = false;
        }
    }
    // Short waits, since done is set near the end of each thread. After this nothing adds to the
    // queues.
    for (auto& channel : m_channels) {
        channel->thread.join();
    }
    // What did not go out is dropped, and counted.
    {
        // The one place that takes a channel's mutex while holding m_flightMutex. No code here
        // nests them the other way round, and that must stay so to avoid a deadlock.
        std::lock_guard lock(m_flightMutex);
        for (const auto& [mid, flight] : m_inFlight) {
            if (flight.reports > 0) {
                std::lock_guard channelLock(m_channels[static_cast<size_t>(flight.channel)]->mutex);
                m_channels[static_cast<size_t>(flight.channel)]->dropped += flight.reports;
            }
        }
        // Once cleared, a late acknowledgement finds no entry and cannot count the same reports as
        // delivered too.
        m_inFlight.clear();
    }
    for (auto& channel : m_channels) {
        std::lock_guard lock(channel->mutex);
        channel->dropped += channel->queue.size();
        channel->queue.clear();
    }
    // The final states, and the streamer's own, while the broker is there.
    if (m_client->isConnected()) {
        for (auto& channel : m_channels) {
            std::string json;
            {
                std::lock_guard lock(channel->mutex);
                json = statusJson(*channel, true);
            }
            track(m_client->publish(channel->statusTopic, json.data(), json.size(), 1, true), -1,
                  0);
        }
        const std::string offline = "{\"state\":\"offline\",\"reason\":\"stopped\"}";
        track(m_client->publish(m_streamerTopic, offline.data(), offline.size(), 1, true), -1, 0);
        // Gives the last messages up to two seconds to be acknowledged before the client stops; a
        // broken connection ends the wait sooner.
        const auto statusUntil = Clock::now() + std::chrono::seconds(2);
        while (inFlight() > 0 && m_client->isConnected() && Clock::now() < statusUntil) {
            std::unique_lock lock(m_workMutex);
            m_workCv.wait_for(lock, std::chrono::milliseconds(10), [&] { return m_work; });
            m_work = false;
        }
    }
    m_client->stop();
}

// Copies each channel's counts under its own lock. The figures are final once run() has returned;
// before that they are a snapshot taken reader by reader.
std::vector<Streamer::Totals> Streamer::totals() const {
    std::vector<Totals> out;
    for (const auto& channel : m_channels) {
        std::lock_guard lock(channel->mutex);
        out.push_back({channel->config.name, QString::fromStdString(channel->state),
                       channel->lastError, channel->reports, channel->delivered, channel->dropped,
                       channel->lost});
    }
    return out;
}

}  // namespace orvel::cli
