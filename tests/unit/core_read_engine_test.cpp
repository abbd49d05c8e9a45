// The read engine against a scripted library and a clock that moves when told: the heartbeat,
// what the library had received when the link was found lost, the reconnection request, the end
// of a single read against a stop, the bounds of both drains, the start commands, and counts
// that are exact. The page's and the command-line tool's own tests keep only what is theirs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/FakeClock.h"
#include "core/MockReaderLibrary.h"
#include "foundation/TextIds.h"
#include "protocol/Commands.h"
#include "reading/ReadEngine.h"

namespace {

using orvel::protocol::Status;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;
using namespace std::chrono_literals;

constexpr ReaderHandle kHandle = 7;
constexpr uint32_t kInterval = 6000;

// What the library hands out: the results queued (1 a report, 2 reports lost, -1 the single
// read's end); when the queue is empty, `endless` reports or nothing. A call may move the clock
// first, so that a heartbeat falls due in that pass.
struct ScriptState {
    std::deque<int> results;
    bool endless = false;
    int calls = 0;
    int advanceAtCall = -1;  // the call (from 0) before which the clock moves past the interval
    uint32_t tag = 0;        // the last tag number handed out
    bool heartbeatOk = true;
    int heartbeats = 0;
    int powerOffs = 0;
    uint32_t errorCode = 0;
    std::string errorText;
    std::function<void()> onCall;  // runs on the loop's thread at each report call
};
struct Script : ScriptState {
    std::mutex mutex;
    // Back to the start; the caller holds the mutex.
    void reset() { static_cast<ScriptState&>(*this) = ScriptState{}; }
};

class CoreReadEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ON_CALL(lib, heartSend(_)).WillByDefault([this](ReaderHandle) {
            std::lock_guard lock(script.mutex);
            ++script.heartbeats;
            return uint8_t(script.heartbeatOk ? 1 : 0);
        });
        ON_CALL(lib, powerOff(_)).WillByDefault([this](ReaderHandle) {
            std::lock_guard lock(script.mutex);
            ++script.powerOffs;
            return uint8_t{1};
        });
        ON_CALL(lib, getErrorCode(_, _)).WillByDefault([this](ReaderHandle, uint32_t* code) {
            std::lock_guard lock(script.mutex);
            *code = script.errorCode;
            return uint8_t{1};
        });
        ON_CALL(lib, getErrorMessage(_, _, _))
            .WillByDefault([this](ReaderHandle, char* buf, int size) {
                std::lock_guard lock(script.mutex);
                std::snprintf(buf, static_cast<size_t>(size), "%s", script.errorText.c_str());
                return uint8_t{1};
            });
        ON_CALL(lib, yRevIDMsgDecExpand(_, _, _, _, _, _))
            .WillByDefault([this](ReaderHandle, u8* type, uint32_t* tagNo, u8* status, u8*, u8*) {
                std::function<void()> hook;
                int result = 0;
                {
                    std::lock_guard lock(script.mutex);
                    if (script.calls++ == script.advanceAtCall) {
                        clock.advance(kInterval + 1);
                    }
                    hook = script.onCall;
                    if (!script.results.empty()) {
                        result = script.results.front();
                        script.results.pop_front();
                    } else {
                        result = script.endless ? 1 : 0;
                    }
                    if (result != 0 && result != 2 && result != -1) {
                        *type = 0;
                        *status = 0;
                        *tagNo = ++script.tag;
                    }
                }
                if (hook) {
                    hook();
                }
                return result;
            });
    }

    ReadEngine engine() {
        return ReadEngine(lib, [] { return kHandle; });
    }

    // Queues n results of one kind.
    void queue(int result, int n = 1) {
        std::lock_guard lock(script.mutex);
        script.results.insert(script.results.end(), size_t(n), result);
    }
    size_t queued() {
        std::lock_guard lock(script.mutex);
        return script.results.size();
    }

    NiceMock<orvel::test::MockReaderLibrary> lib;
    orvel::test::FakeClock clock{1000};
    Script script;
};

// Stops after the given number of report calls, at most 20 s.
std::function<bool()> afterCalls(Script& script, int calls) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    return [&script, calls, until] {
        std::lock_guard lock(script.mutex);
        return script.calls >= calls || std::chrono::steady_clock::now() > until;
    };
}

// A lost heartbeat with reports in hand: the pass's own report, then everything the library
// had received (a loss among it counted), all before the reconnection is asked for; then what
// the answer makes of it.
TEST_F(CoreReadEngine, LostHeartbeatTakesWhatWasReceivedBeforeTheReconnection) {
    struct Row {
        const char* name;
        bool hook;         // a reconnection answer is given
        bool reconnected;  // and its result
        bool singleEnd;    // the single read's end is among what was received
        ReadEngine::End end;
        bool goesOn;  // reading goes on after the reconnection
    };
    const Row rows[] = {
        {"given up", true, false, false, ReadEngine::End::LinkLost, false},
        {"reconnected, reading goes on", true, true, false, ReadEngine::End::Stopped, true},
        {"single read ended, reconnected", true, true, true, ReadEngine::End::SingleDone, false},
        {"single read ended, given up", true, false, true, ReadEngine::End::LinkLost, false},
        {"no answer: the caller reconnects", false, false, false, ReadEngine::End::LinkLost, false},
        {"no answer, single read ended", false, false, true, ReadEngine::End::SingleDone, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            std::lock_guard lock(script.mutex);
            script.reset();
        }
        script.heartbeatOk = false;
        script.errorText = "tag reports were lost: the report queue was full (7 lost)";
        script.advanceAtCall = 10;  // ten reports, then a pass with the heartbeat due
        queue(1, 11);
        queue(1, 300);  // received before the link went
        queue(2);
        queue(1, 200);
        if (row.singleEnd) {
            queue(-1);
        }
        ReadEngine e = engine();
        ReadEngine::Supervision s;
        s.intervalMs = kInterval;
        e.setSupervision(s);
        uint64_t filedAtRequest = 0;
        int requests = 0;
        bool endedAtRequest = false;
        if (row.hook) {
            e.setReconnect([&](bool readEnded) {
                ++requests;
                filedAtRequest = e.filed();
                endedAtRequest = readEnded;
                std::lock_guard lock(script.mutex);
                script.heartbeatOk = true;
                if (row.reconnected && !readEnded) {
                    script.results.insert(script.results.end(), 5, 1);  // after the reconnection
                }
                return row.reconnected;
            });
        }
        std::vector<uint32_t> tags;
        const auto sink = [&](const TagReport& r, uint32_t) {
            tags.push_back(r.tagNumber);
            return true;
        };
        const ReadEngine::End end = e.run(sink, afterCalls(script, row.goesOn ? 530 : 100000));
        EXPECT_EQ(end, row.end);
        EXPECT_EQ(e.lost(), 7u);
        if (row.hook) {
            EXPECT_EQ(requests, 1);
            EXPECT_EQ(filedAtRequest, 511u) << "reports taken before the reconnection";
            EXPECT_EQ(endedAtRequest, row.singleEnd);
        }
        const uint64_t expected = 511 + (row.goesOn ? 5 : 0);
        EXPECT_EQ(e.filed(), expected);
        ASSERT_EQ(tags.size(), expected);
        for (size_t i = 0; i < tags.size(); ++i) {
            ASSERT_EQ(tags[i], uint32_t(i + 1)) << "in order, each once";
        }
        EXPECT_EQ(queued(), 0u);
    }
}

// The heartbeat: only when enabled and only once more than the interval has passed, across the
// tick counter's wrap; the command-line tool's probe sends one at once on the library's link
// error.
TEST_F(CoreReadEngine, HeartbeatWhenDue) {
    struct Row {
        const char* name;
        bool enabled;
        bool probe;
        uint32_t startTick;
        uint32_t step;   // the clock moves this much before each call
        Status error;    // the library's error code meanwhile
        int heartbeats;  // in the ten passes
    };
    const Row rows[] = {
        {"off", false, false, 1000, 7000, Status::Ok, 0},
        {"off, probe on: still off", false, true, 1000, 0, Status::LinkError, 0},
        // due every second pass: the first one finds exactly the interval passed
        {"exactly the interval is not more", true, false, 1000, kInterval, Status::Ok, 5},
        {"one more each pass", true, false, 1000, kInterval + 1, Status::Ok, 10},
        {"across the wrap", true, false, 0xFFFFFFFFu - 3000, kInterval + 1, Status::Ok, 10},
        {"a link error without the probe waits", true, false, 1000, 0, Status::LinkError, 0},
        {"the probe on a link error", true, true, 1000, 0, Status::LinkError, 10},
        {"the probe on no error", true, true, 1000, 0, Status::Ok, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            std::lock_guard lock(script.mutex);
            script.reset();
            script.errorCode = static_cast<uint32_t>(row.error);
            script.onCall = [this, step = row.step] { clock.advance(step); };
        }
        clock.setTick(row.startTick);
        ReadEngine e = engine();
        ReadEngine::Supervision s;
        s.heartbeat = row.enabled;
        s.intervalMs = kInterval;
        s.probeOnLinkError = row.probe;
        e.setSupervision(s);
        EXPECT_EQ(e.run({}, afterCalls(script, 10)), ReadEngine::End::Stopped);
        std::lock_guard lock(script.mutex);
        EXPECT_EQ(script.heartbeats, row.heartbeats);
    }
}

// The single read's end and a stop landing together: the end is what the loop reports, so the
// caller ends the read once; a stop before the first pass asks the library nothing.
TEST_F(CoreReadEngine, SingleReadEndRacingAStop) {
    std::atomic<bool> stop{false};
    queue(1, 3);
    queue(-1);
    {
        std::lock_guard lock(script.mutex);
        script.onCall = [&] {
            if (script.results.empty()) {
                stop = true;  // requested while the call that ends the read is under way
            }
        };
    }
    ReadEngine e = engine();
    EXPECT_EQ(e.run({}, [&] { return stop.load(); }), ReadEngine::End::SingleDone);
    EXPECT_EQ(e.filed(), 3u);

    // The stop that follows powers off and finds nothing more.
    e.stop();
    {
        std::lock_guard lock(script.mutex);
        EXPECT_EQ(script.powerOffs, 1);
    }
    EXPECT_EQ(e.filed(), 3u);

    const int callsBefore = script.calls;
    ReadEngine idle = engine();
    EXPECT_EQ(idle.run({}, [] { return true; }), ReadEngine::End::Stopped);
    EXPECT_EQ(script.calls, callsBefore);
}

// Both drains are bounded: after a lost heartbeat by its time (a link that keeps delivering
// cannot hold the reconnection off) and by a stop request; after a stop's power-off by the
// time given, ending at once at the first empty call.
TEST_F(CoreReadEngine, DrainsAreBounded) {
    script.endless = true;
    script.heartbeatOk = false;
    script.advanceAtCall = 0;
    ReadEngine e = engine();
    bool asked = false;
    e.setReconnect([&](bool) {
        asked = true;
        return false;
    });
    auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(e.run({}, [] { return false; }), ReadEngine::End::LinkLost);
    auto took = std::chrono::steady_clock::now() - began;
    EXPECT_TRUE(asked);
    // Whichever bound came first: the time, or the number (the pass's own report and then at
    // most the bound's).
    EXPECT_TRUE(took >= std::chrono::milliseconds(ReadEngine::kDrainAfterLossMs) ||
                e.filed() == ReadEngine::kDrainAfterLossReports + 1)
        << e.filed() << " reports in " << took.count() << " ns";
    EXPECT_LE(e.filed(), ReadEngine::kDrainAfterLossReports + 1);
    EXPECT_LT(took, 10s);
    EXPECT_GT(e.filed(), 1u);

    // A stop request ends the drain at once.
    {
        std::lock_guard lock(script.mutex);
        script.calls = 0;
        script.advanceAtCall = 0;
    }
    ReadEngine stopped = engine();
    began = std::chrono::steady_clock::now();
    stopped.run({}, afterCalls(script, 50));
    EXPECT_LT(std::chrono::steady_clock::now() - began, 900ms);

    // The stop's drain: bounded by its time with a reader that keeps sending ...
    ReadEngine s = engine();
    began = std::chrono::steady_clock::now();
    s.stop({}, 300);
    took = std::chrono::steady_clock::now() - began;
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 5s);
    // ... and over at the first empty call.
    {
        std::lock_guard lock(script.mutex);
        script.endless = false;
    }
    queue(1, 40);
    ReadEngine quick = engine();
    began = std::chrono::steady_clock::now();
    quick.stop({}, 20000);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    EXPECT_EQ(quick.filed(), 40u);
    EXPECT_EQ(queued(), 0u);
}

// Counts: every report handed to the sink is counted once, "no report" and "reports lost" file
// nothing (the loss is counted), a limit holds over the loop and the stop's drain together, and
// a sink that says stop ends the loop with its report counted.
TEST_F(CoreReadEngine, CountsAreExact) {
    script.errorText = "tag reports were lost (3 lost)";
    for (int i = 0; i < 10; ++i) {
        // Any result but 0, 2 and -1 is a report.
        queue(i % 2 == 0 ? 1 : (i % 3 == 0 ? -5 : 3));
        queue(0);
        queue(2);
    }
    ReadEngine e = engine();
    uint64_t handed = 0;
    const auto count = [&](const TagReport&, uint32_t) {
        ++handed;
        return true;
    };
    e.run(count, afterCalls(script, 30));
    EXPECT_EQ(e.filed(), 10u);
    EXPECT_EQ(handed, 10u);
    EXPECT_EQ(e.lost(), 30u);

    // A limit of 25 over the loop (20 of an endless stream) and the stop's drain.
    script.endless = true;
    ReadEngine limited = engine();
    limited.setLimit(25);
    handed = 0;
    {
        std::lock_guard lock(script.mutex);
        script.calls = 0;
    }
    EXPECT_EQ(limited.run(count, afterCalls(script, 20)), ReadEngine::End::Stopped);
    EXPECT_EQ(limited.filed(), 20u);
    limited.stop(count, 200);
    EXPECT_EQ(limited.filed(), 25u);
    EXPECT_EQ(handed, 25u);
    // Reached within the loop, the limit ends it.
    ReadEngine five = engine();
    five.setLimit(5);
    EXPECT_EQ(five.run({}, [] { return false; }), ReadEngine::End::Stopped);
    EXPECT_EQ(five.filed(), 5u);

    // The sink says stop: its report counts, nothing after it.
    ReadEngine refused = engine();
    handed = 0;
    EXPECT_EQ(refused.run(
                  [&](const TagReport&, uint32_t) {
                      ++handed;
                      return handed < 3;
                  },
                  [] { return false; }),
              ReadEngine::End::Stopped);
    EXPECT_EQ(refused.filed(), 3u);
    EXPECT_EQ(handed, 3u);
}

// The start command of each mode with its arguments, and the message of a refusal.
TEST_F(CoreReadEngine, StartCommands) {
    EXPECT_CALL(lib, yReadIDCode(kHandle, 0, 3, 4294967295u)).WillOnce(Return(1));
    EXPECT_CALL(lib, yReadIDCode(kHandle, 1, 1, 1u)).WillOnce(Return(0));
    EXPECT_CALL(lib, yMakeTagUpLoadIDCode(kHandle, 1, 2)).WillOnce(Return(1));
    EXPECT_CALL(lib, yEASMonitorEnable(kHandle, 1, 1, 0x81)).WillOnce(Return(0));
    ReadEngine e = engine();
    EXPECT_TRUE(e.start({ReadStart::Passive, true, 3, 4294967295u, 0}));
    EXPECT_FALSE(e.start({ReadStart::Passive, false, 1, 1, 0}));
    EXPECT_EQ(e.failureTextId(), IDS_SEND_READ_COMMAND_FAILED);
    EXPECT_TRUE(e.start({ReadStart::Active, false, 2, 9, 0}));
    EXPECT_FALSE(e.start({ReadStart::Eas, false, 1, 0, 0x81}));
    EXPECT_EQ(e.failureTextId(), IDS_START_EAS_MONITOR_FAILED);
}

// The count a lost-reports error stands for: the last number of its text, 1 when it has none.
TEST_F(CoreReadEngine, LostReportsFromTheErrorText) {
    const std::pair<const char*, uint64_t> rows[] = {
        {"tag reports were lost: the report queue was full (7 lost)", 7},
        {"12 reports, then 3 lost", 3},
        {"lost 4294967296 reports", 4294967296u},
        {"no number", 1},
        {"", 1},
    };
    for (const auto& [text, count] : rows) {
        script.errorText = text;
        EXPECT_EQ(ReadEngine::lostReports(lib, kHandle), count) << text;
    }
}

}  // namespace
