// The command-line read loop against a scripted library: reports a close of its link drops are
// counted lost, so that every report is counted or reported lost across a reconnection (what
// the library received before the link went is the read engine's, tested there).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

#include "cli/ReadLoop.h"
#include "cli/ReaderLink.h"
#include "core/MockReaderLibrary.h"
#include "protocol/Commands.h"

namespace {

using orvel::cli::ReaderLink;
using orvel::cli::ReadLoop;
using orvel::protocol::Status;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

// Drives the read loop and its link with a mocked reader library, so that a lost connection and
// the count reported at close can be staged exactly. The mock's callbacks share one ScriptedLink:
// reports flow until a heartbeat sets lost, which ends the loop, and close then switches the error
// code to closeError. The test sets that error and its text between the end of the loop and the
// close, because the dropped count is expected only once the handle is closed.
constexpr ReaderHandle kHandle = 7;

// A reader that reports without end until a heartbeat finds the link gone; the library then
// still holds `received` results (1 a report, 2 reports lost) nobody has taken.
struct ScriptedLink {
    // Held by each callback that touches the fields below and by the test when it changes them, so
    // the script stays consistent whichever thread calls the library.
    std::mutex mutex;
    bool lost = false;
    bool closed = false;
    std::vector<int> received;
    uint64_t handedOut = 0;
    // Reported only after close; until then the error code depends on lost alone.
    Status closeError = Status::Ok;
    std::string errorText;
};

class CliReadLoop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "cli_read_loop_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    void SetUp() override {
        ON_CALL(lib, tcpInit(_, _, _)).WillByDefault([](ReaderHandle* handle, const char*, int) {
            *handle = kHandle;
            return uint8_t{1};
        });
        ON_CALL(lib, open(_)).WillByDefault(Return(1));
        ON_CALL(lib, powerOff(_)).WillByDefault(Return(1));
        ON_CALL(lib, setLangId(_, _)).WillByDefault(Return(1));
        ON_CALL(lib, yReadIDCode(_, _, _, _)).WillByDefault(Return(1));
        // The name goes out as 6 bytes with a separate length and no terminating zero.
        ON_CALL(lib, sysInfQuery(_, 1, _, _)).WillByDefault([](ReaderHandle, u8, u8* buf, u8* len) {
            std::memcpy(buf, "Q730BW", 6);
            *len = 6;
            return uint8_t{1};
        });
        // The first heartbeat fails and marks the link lost. Without it the reports would go on
        // until the time limit in runBounded.
        ON_CALL(lib, heartSend(_)).WillByDefault([this](ReaderHandle) {
            std::lock_guard lock(script.mutex);
            script.lost = true;
            return uint8_t{0};
        });
        ON_CALL(lib, close(_)).WillByDefault([this](ReaderHandle) {
            std::lock_guard lock(script.mutex);
            script.closed = true;
            return uint8_t{1};
        });
        // The order matters: closed is looked at before lost, since lost is still true after the
        // close and would otherwise hide closeError.
        ON_CALL(lib, getErrorCode(_, _)).WillByDefault([this](ReaderHandle, uint32_t* code) {
            std::lock_guard lock(script.mutex);
            *code = static_cast<uint32_t>(script.closed ? script.closeError
                                          : script.lost ? Status::LinkError
                                                        : Status::Ok);
            return uint8_t{1};
        });
        ON_CALL(lib, getErrorMessage(_, _, _))
            .WillByDefault([this](ReaderHandle, char* buf, int size) {
                std::lock_guard lock(script.mutex);
                std::snprintf(buf, static_cast<size_t>(size), "%s", script.errorText.c_str());
                return uint8_t{1};
            });
        // While the link is up each call delivers a report. Once it is lost, the entries of
        // received are handed out in order, one a call, and then 0 says that nothing is left; with
        // {1, 2} the calls return 1, 2, 0.
        ON_CALL(lib, yRevIDMsgDecExpand(_, _, _, _, _, _))
            .WillByDefault([this](ReaderHandle, u8* type, uint32_t* tagNo, u8* status, u8*, u8*) {
                std::lock_guard lock(script.mutex);
                int result = 1;
                if (script.lost) {
                    if (script.received.empty()) {
                        return 0;
                    }
                    result = script.received.front();
                    script.received.erase(script.received.begin());
                }
                // Only a result of 1 fills in a report. Tag numbers run from 1 to 20 and start
                // over: handedOut 0 gives 1, 19 gives 20, and 20 gives 1 again.
                if (result == 1) {
                    *type = 0;
                    *status = 0;
                    *tagNo = static_cast<uint32_t>(1 + script.handedOut % 20);
                    ++script.handedOut;
                }
                return result;
            });
    }

    // Opens a link through the mock, so the address only has to parse; nothing needs to listen
    // there.
    std::unique_ptr<ReaderLink> connected() {
        const auto address =
            orvel::cli::parseNetAddress(orvel::PortTcp, QStringLiteral("127.0.0.1:4001"));
        auto link = std::make_unique<ReaderLink>(lib, *address);
        EXPECT_EQ(link->open(5000, 2), ReaderLink::OpenResult::Connected);
        return link;
    }

    // Runs the loop until it ends, at most 20 s.
    static ReadLoop::End runBounded(ReadLoop& loop) {
        // Ends the run even if the loss is never noticed; the test then fails on the returned End
        // instead of hanging.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        return loop.run({}, [&] { return std::chrono::steady_clock::now() > until; });
    }

    NiceMock<orvel::test::MockReaderLibrary> lib;
    ScriptedLink script;
};

TEST_F(CliReadLoop, ReportsACloseDroppedCountAsLost) {
    auto link = connected();
    ReadLoop loop(*link);
    // A short interval brings the failing heartbeat, and with it the end of the loop, quickly.
    loop.setHeartbeatInterval(20);
    ASSERT_TRUE(loop.start({}));
    EXPECT_EQ(runBounded(loop), ReadLoop::End::LinkLost);
    // received is empty, so no loss has been reported yet and the 42 below can come only from the
    // close.
    EXPECT_EQ(loop.lost(), 0u);

    {
        // Must be in place before the close, which is when this code and text become visible to
        // the link.
        std::lock_guard lock(script.mutex);
        script.closeError = Status::Overflow;
        script.errorText =
            "tag reports were lost: the handle was closed before they were taken "
            "(42 lost)";
    }
    link->close();  // as the reconnection does
    EXPECT_EQ(link->reportsDropped(), 42u);
    // The loop has not run again since it returned 0 above, so its total takes in what the link
    // counted at close.
    EXPECT_EQ(loop.lost(), 42u);

    // A clean close adds nothing.
    {
        std::lock_guard lock(script.mutex);
        // Both flags have to be cleared, or the reopened link would still report the old state.
        script.closed = false;
        script.lost = false;
        script.closeError = Status::Ok;
    }
    ASSERT_EQ(link->open(5000, 2), ReaderLink::OpenResult::Connected);
    link->close();
    // errorText still says 42 lost, but the error code is now Ok. A count taken from the text
    // alone would make this 84.
    EXPECT_EQ(loop.lost(), 42u);
}

}  // namespace
