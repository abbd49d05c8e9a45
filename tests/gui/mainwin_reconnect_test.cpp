// WM_RECONNECT as the read loop sends it: the reconnection window retries the connect procedure
// each second until the reader answers or the operator confirms stopping; and the waiting window.
#include <QKeyEvent>
#include <QLabel>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "connection/ui/CWaitingDlg.h"
#include "mainwin_fixture.h"
#include "widgets/CGradientProgressCtrl.h"

using namespace mainwin_test;

namespace {

// The real library, with a gate that can hold the next TCP init until the reconnection window
// has been asked to stop.
class GatedLibrary : public RfidApiLibrary {
public:
    // Puts this object in the process-wide library slot, and the destructor empties the slot.
    // HandleLedger uses the same slot, so only one of the two may be alive at a time.
    GatedLibrary() { ReaderLibrary::setInstance(this); }
    ~GatedLibrary() override { ReaderLibrary::setInstance(nullptr); }

    // One-shot switch: the first init that finds it set clears it and waits, and later inits pass
    // straight through. The three fields are atomic because the init waits on a different thread
    // from the one that runs the test's step.
    std::atomic<bool> armed{false};
    // Tells the test that an attempt is now held inside its init.
    std::atomic<bool> entered{false};
    // Stays null until the test has seen the reconnection window, which may be after the init has
    // begun to wait.
    std::atomic<CConnectingDlg*> window{nullptr};

    uint8_t tcpInit(ReaderHandle* handle, const char* host, int port) override {
        if (armed.exchange(false)) {
            entered.store(true);
            // At most 1000 waits of 10 ms, about 10 seconds. After that the init goes on without a
            // cancel, so a failing test does not hang here.
            for (int i = 0; i < 1000; ++i) {
                // Loaded again on each turn, as the test may store the window only after the wait
                // has started.
                CConnectingDlg* w = window.load();
                if (w != nullptr && w->cancelRequested()) {
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return RfidApiLibrary::tcpInit(handle, host, port);
    }
};

// The real library, recording the handles inits make and the closes, in order.
class HandleLedger : public RfidApiLibrary {
public:
    HandleLedger() { ReaderLibrary::setInstance(this); }
    ~HandleLedger() override { ReaderLibrary::setInstance(nullptr); }

    struct Event {
        bool init;  // else a close
        ReaderHandle handle;
    };
    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // recording.
    std::vector<Event> events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    uint8_t tcpInit(ReaderHandle* handle, const char* host, int port) override {
        const uint8_t ok = RfidApiLibrary::tcpInit(handle, host, port);
        // A refused init yields no handle to close, so it is left out of the ledger.
        if (ok) {
            record({true, *handle});
        }
        return ok;
    }
    uint8_t close(ReaderHandle handle) override {
        // Recorded before the real close and whatever its result, so the entry stands ahead of an
        // init that follows.
        record({false, handle});
        return RfidApiLibrary::close(handle);
    }

private:
    void record(Event e) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(e);
    }
    // Mutable so that the const events() can lock it.
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
};

}  // namespace

// Runs the reconnection window against the emulator. A test opens the port over TCP, breaks the
// connection or the panel's port, and calls runReconnect with a step that watches the window and
// at the right moment repairs the fault or asks to close. A result of 1 means reconnected, 0 that
// the window ended without it. The last two tests use the waiting window alone and need no
// connection.
class MainWinReconnectTest : public QObject {
    Q_OBJECT

private:
    Env m_env;
    std::unique_ptr<COrvelDlg> m_window;
    // What onReconnect returned, or -1 while it is still running.
    std::atomic<int> m_result{-1};

    COrvelDlg* w() { return m_window.get(); }

    // A failed check in here returns only from this helper; the calling test goes on. The log is
    // emptied last, so tests count only lines logged after the open.
    void openOverTcp() {
        selectPort(w(), kTcp);
        click(w(), kOpen);
        QVERIFY(ReaderConnection::instance().isConnected());
        OperationLog::instance().clear();
    }

    // Sends WM_RECONNECT from a reader thread, as the read loop does, and runs step on the
    // window thread every 20 ms while the reconnection window is open, until it returns true.
    int runReconnect(std::function<bool(CConnectingDlg*)> step) {
        // Must come before the thread starts: a result left by an earlier run would end the wait
        // below at once.
        m_result = -1;
        // The reader thread is held until onReconnect returns, and that runs on the window thread.
        // This thread must therefore keep handling events and may join only once the result is in.
        std::thread reader(
            [this] { WindowMessenger::send([this] { m_result = w()->onReconnect(); }); });
        bool stepDone = false;
        QTimer* timer = repeatUntil(this, [&] {
            CConnectingDlg* dlg = connectingWindow();
            // No window means that it has not opened yet or is already gone. Returning stepDone
            // keeps the timer polling in the first case and ends it after the step has succeeded,
            // so the step never runs again once it has returned true.
            if (dlg == nullptr || stepDone) {
                return stepDone;
            }
            stepDone = step(dlg);
            return stepDone;
        });
        // 6000 waits of 10 ms: about a minute for the whole reconnection.
        for (int i = 0; i < 6000 && m_result.load() == -1; ++i) {
            QTest::qWait(10);
        }
        // The timer's function refers to locals of this call and of the test, so it must be gone
        // before they are.
        timer->stop();
        delete timer;
        if (m_result.load() == -1) {
            // Give up cleanly: stop the attempts so the reader thread returns.
            m_env.emulator->resumeAnswering();
            // Queued before the close below, which asks the question at once.
            m_env.prompts.answerQuestion(true);
            if (CConnectingDlg* dlg = connectingWindow()) {
                dlg->close();
            }
            for (int i = 0; i < 2000 && m_result.load() == -1; ++i) {
                QTest::qWait(10);
            }
        }
        // A std::thread that is still joinable when destroyed ends the program, so each path
        // passes through here.
        reader.join();
        return m_result.load();
    }

private Q_SLOTS:
    void initTestCase() {
        WindowMessenger::init();
        QVERIFY(m_env.start());
    }

    void init() {
        m_env.emulator->resumeAnswering();
        m_window = std::make_unique<COrvelDlg>();
        m_window->show();
        OperationLog::instance().clear();
        m_env.prompts.clear();
    }

    void cleanup() {
        // These switches outlive a test. They are set back here because cleanup also runs after a
        // check has failed half-way.
        CConnectingDlg::setWorkerStartFails(false);
        m_env.emulator->resumeAnswering();
        m_window.reset();
        WindowMessenger::processPending();
    }

    void reconnectsWhenTheReaderAnswersAgain() {
        openOverTcp();
        // Changed after the port was opened, so the model code checked at the end can only come
        // from the reconnection.
        m_env.emulator->setModel("Q730VC");
        m_env.emulator->stopAnswering(std::chrono::milliseconds(0));
        QString title;
        bool timerRan = false;
        std::set<int> positions;
        CGradientProgressCtrl* bar = nullptr;
        std::pair<QColor, QColor> colours;
        std::pair<int, int> range{-1, -1};
        bool barFollows = false;
        const int result = runReconnect([&](CConnectingDlg* dlg) {
            title = dlg->windowTitle();
            bar = dlg->bar();
            timerRan = timerRan || dlg->progressTimerActive();
            // Zero is the value before the first tick and is not part of the range checked below.
            if (dlg->position() != 0) {
                positions.insert(dlg->position());
            }
            // Holds the reader silent until a retry has begun and the bar has shown three
            // different positions; only then may an attempt succeed.
            if (dlg->attempts() >= 2 && positions.size() >= 3) {
                // Read while the window is still open; after runReconnect returns, the bar must
                // not be touched.
                colours = {bar->startColor(), bar->endColor()};
                range = {bar->lower(), bar->upper()};
                barFollows = bar->position() == dlg->position();
                m_env.emulator->resumeAnswering();
                return true;
            }
            return false;
        });
        QCOMPARE(result, 1);
        QCOMPARE(title, QStringLiteral("读写器连接断开,重连中..."));
        QVERIFY(timerRan);
        QCOMPARE(colours.first, QColor(255, 255, 0));
        QCOMPARE(colours.second, QColor(0, 147, 0));
        QCOMPARE(range, std::make_pair(0, 100));
        QVERIFY(barFollows);
        for (int p : positions) {
            // The bar moves in steps of 2 from 2 to 100: 36 passes, 37 and 102 do not.
            QVERIFY2(p % 2 == 0 && p >= 2 && p <= 100, qPrintable(QString::number(p)));
        }
        QVERIFY(ReaderConnection::instance().isConnected());
        // The model is taken anew; the panel and the log keep what the open button made.
        QCOMPARE(w()->modelCode(), 10);
        QVERIFY(!findControl(w(), kOpen)->isEnabled());
        QVERIFY(findControl(w(), kClose)->isEnabled());
        QVERIFY(!logTexts().contains(QStringLiteral("端口打开成功")));
        QVERIFY(!logTexts().contains(QStringLiteral("初始化连接参数操作失败")));
        QCOMPARE(m_env.prompts.count(orvel::test::FakePrompts::Kind::Question), 0);
    }

    // Every attempt first closes the handle the one before it left (the library holds a session
    // per handle): after several failed attempts only the last handle is open.
    void eachAttemptClosesTheHandleBeforeIt() {
        openOverTcp();
        const ReaderHandle first = ReaderConnection::instance().handle();
        // Installed after the port was opened, so the first handle's init is not in the ledger and
        // its close is the first event.
        HandleLedger ledger;
        m_env.emulator->stopAnswering(std::chrono::milliseconds(0));
        const int result = runReconnect([&](CConnectingDlg* dlg) {
            if (dlg->attempts() < 3) {
                return false;
            }
            m_env.emulator->resumeAnswering();
            return true;
        });
        QCOMPARE(result, 1);
        const auto events = ledger.events();
        // close(first), then per attempt: init(h), and before the next attempt close(h).
        QVERIFY2(events.size() >= 5, qPrintable(QString::number(events.size())));
        QVERIFY(!events.front().init);
        QCOMPARE(events.front().handle, first);
        // Replays the events. For close(first), init(a), close(a), init(b) the set goes from empty
        // to {a}, to empty, to {b}: never two handles at once, and the last one stays open.
        std::set<ReaderHandle> open;
        ReaderHandle previous = first;
        for (size_t i = 1; i < events.size(); ++i) {
            const auto& e = events[i];
            if (e.init) {
                QVERIFY2(open.empty(), "an init while an earlier handle was still open");
                open.insert(e.handle);
                previous = e.handle;
            } else {
                // A close must name the handle of the latest init, and the erase below fails if
                // that handle was already closed.
                QCOMPARE(e.handle, previous);
                QCOMPARE(open.erase(e.handle), size_t(1));
            }
        }
        QCOMPARE(open.size(), size_t(1));
        QCOMPARE(*open.begin(), ReaderConnection::instance().handle());
    }

    void eachRefusedInitLogsOneLine() {
        openOverTcp();
        forcePort(w(), -1);  // the panel now names no port: every init is refused
        const QString initFailed = QStringLiteral("初始化连接参数操作失败");
        int failedAttempts = 0;
        const int result = runReconnect([&](CConnectingDlg* dlg) {
            // An attempt is counted before its line is logged, so equal numbers mean that no
            // attempt is half-way. Switching the port at another moment could leave the count one
            // short.
            const int lines = countLines(initFailed);
            // Between attempts (the last one has logged its line) switch the panel to TCP.
            if (lines >= 3 && lines == dlg->attempts()) {
                failedAttempts = lines;
                forcePort(w(), kTcp);
                return true;
            }
            return false;
        });
        QCOMPARE(result, 1);
        // The count taken at the switch must still hold at the end, and the total below shows that
        // the successful attempt logged nothing.
        QCOMPARE(countLines(initFailed), failedAttempts);
        QCOMPARE(logTexts().size(), failedAttempts);
        for (int row = 0; row < failedAttempts; ++row) {
            QVERIFY(!rowColoured(row));  // normal lines
        }
        QVERIFY(ReaderConnection::instance().isConnected());
    }

    void confirmedCancelEndsWithZero() {
        openOverTcp();
        m_env.emulator->stopAnswering(std::chrono::milliseconds(0));
        m_env.prompts.answerQuestion(true);
        const int result = runReconnect([&](CConnectingDlg* dlg) {
            // Waits for the first attempt, so the close request arrives while reconnecting is
            // under way.
            if (dlg->attempts() < 1) {
                return false;
            }
            dlg->close();
            return true;
        });
        QCOMPARE(result, 0);
        QCOMPARE(m_env.prompts.count(orvel::test::FakePrompts::Kind::Question), 1);
        const auto asked = m_env.prompts.asked().front();
        QCOMPARE(asked.text, QStringLiteral("关闭自动重连?"));
        QCOMPARE(asked.caption, QStringLiteral("确定关闭?"));
        QVERIFY(asked.answers == Prompts::Answers::OkCancel);
        QVERIFY(connectingWindow() == nullptr);
    }

    void declinedCancelAndKeysLeaveTheWindowOpen() {
        openOverTcp();
        m_env.emulator->stopAnswering(std::chrono::milliseconds(0));
        // Covers one question only: Escape uses it up, and the later close gets the default
        // answer. Return asks nothing, which is why two questions are counted at the end.
        m_env.prompts.answerQuestion(false);
        bool stayedOpen = false;
        const int result = runReconnect([&](CConnectingDlg* dlg) {
            if (dlg->attempts() < 1) {
                return false;
            }
            QTest::keyClick(dlg, Qt::Key_Escape);  // the close request: answered No
            QTest::keyClick(dlg, Qt::Key_Return);  // nothing
            dlg->close();                          // unscripted question: No
            // Taken before the reader answers again, since a successful attempt would close the
            // window as well.
            stayedOpen = dlg->isVisible() && !dlg->cancelRequested();
            m_env.emulator->resumeAnswering();
            return true;
        });
        QVERIFY(stayedOpen);
        QCOMPARE(result, 1);
        QCOMPARE(m_env.prompts.count(orvel::test::FakePrompts::Kind::Question), 2);
    }

    void cancelDuringAnAttemptThatSucceedsEndsWithZero() {
        openOverTcp();
        GatedLibrary gate;
        // Armed only after the port is open; otherwise the open button's own init would be the one
        // held.
        gate.armed = true;
        m_env.prompts.answerQuestion(true);
        const int result = runReconnect([&](CConnectingDlg* dlg) {
            // Stored before the check below, so the held init can see the cancel as soon as it is
            // set.
            gate.window = dlg;
            if (!gate.entered.load()) {
                return false;
            }
            dlg->close();  // the attempt is held in its init until the cancel is set
            return true;
        });
        // The confirmed cancel outranks the attempt's success.
        QCOMPARE(result, 0);
        QVERIFY(gate.entered.load());
        // The attempt itself did reconnect; the caller treats the window's 0 as not reconnected.
        QVERIFY(ReaderConnection::instance().isConnected());
        QCoreApplication::processEvents();  // the late done message finds no window
    }

    void withoutAWorkerTheWindowClosesAtOnce() {
        CConnectingDlg::setWorkerStartFails(true);
        // Stays -1 if the step never sees the window, so the 0 expected below proves that it was
        // shown and made no attempt.
        int attempts = -1;
        const int result = runReconnect([&](CConnectingDlg* dlg) {
            attempts = dlg->attempts();
            dlg->close();
            return true;
        });
        QCOMPARE(result, 0);
        QCOMPARE(attempts, 0);
        // With no worker running, closing needs no confirmation.
        QCOMPARE(m_env.prompts.count(orvel::test::FakePrompts::Kind::Question), 0);
    }

    void waitingWindowEndsOnlyByItsOwner() {
        CWaitingDlg dlg(w());
        dlg.open();
        QCOMPARE(dlg.label()->text(),
                 QStringLiteral("正在清除Flash缓存中数据(大约需要2分钟左右)..."));
        QCOMPARE(dlg.label()->property("controlId").toInt(), 1379);
        QCOMPARE(dlg.bar()->property("controlId").toInt(), 1363);
        QCOMPARE(dlg.bar()->startColor(), QColor(255, 255, 0));
        QCOMPARE(dlg.bar()->endColor(), QColor(0, 147, 0));
        QTRY_VERIFY(dlg.progressTimerActive());
        QTRY_VERIFY(dlg.position() >= 2);
        QCOMPARE(dlg.bar()->position(), dlg.position());
        // A plain QDialog would be rejected by Escape; this one must ignore both keys.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QTest::keyClick(&dlg, Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        // The owner's way to end it: the dialog is accepted and its timer has stopped by the time
        // the call returns.
        dlg.finish();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!dlg.progressTimerActive());
    }

    void waitingWindowCloseRequest() {
        CWaitingDlg dlg(w());
        dlg.open();
        QTRY_VERIFY(dlg.progressTimerActive());
        // Unlike the two keys, a close request does end this window, and without a question.
        QVERIFY(dlg.close());
        QVERIFY(!dlg.isVisible());
        // Here the timer is given time to stop, whereas finish() is expected to have stopped it
        // already.
        QTRY_VERIFY(!dlg.progressTimerActive());
    }
};

// Runs the slots on the application's main thread, the window thread of these tests.
QTEST_MAIN(MainWinReconnectTest)
#include "mainwin_reconnect_test.moc"
