// The window thread under the watchdog while the operator connects, reads, stops and closes, and
// while the read loop reconnects after a lost heartbeat: no handler keeps the window thread from
// its event loop longer than the limit, also against a reader that does not answer. Each case
// also checks its outcome in the log.
#include <QApplication>
#include <QTableView>

#include "gui/ReadingTestSupport.h"
#include "gui/WindowWatchdog.h"
#include "reading/ui/CShowFun.h"
#include "sysconfig_fixture.h"

using namespace sysconfig_test;
using orvel::test::WindowWatchdog;

namespace {

constexpr int kStartReading = 1022;
constexpr int kStopReading = 1019;
constexpr int kStartReceiving = 1023;
constexpr int kStopReceiving = 1024;
constexpr int kClose = mainwin_test::kClose;

// Reading and receiving, each with the reader answering and not.
void addStartStopRows() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::addColumn<bool>("answering");
    QTest::newRow("reading") << kStartReading << kStopReading << true;
    QTest::newRow("receiving") << kStartReceiving << kStopReceiving << true;
    QTest::newRow("reading, reader not answering") << kStartReading << kStopReading << false;
    QTest::newRow("receiving, reader not answering") << kStartReceiving << kStopReceiving << false;
}

QString radioName(int radio) {
    return radio == kTcp   ? QStringLiteral("TCP")
           : radio == kUdp ? QStringLiteral("UDP")
                           : QStringLiteral("serial");
}

bool logHas(const char* text) {
    return logTexts().contains(QString::fromUtf8(text));
}

}  // namespace

class WatchdogConnectionTest : public QObject {
    Q_OBJECT

private:
    WindowCase m_case;

    COrvelDlg* w() { return m_case.window.get(); }
    CShowFun* page() { return w()->readingPage(); }
    orvel::sim::Emulator& reader() { return *m_case.env.emulator; }
    // Connected over TCP with the heartbeat off.
    bool openWithoutHeartbeat() {
        Settings::Values v = Settings::values();
        v.sendHeart = 0;
        Settings::setValues(v);
        return m_case.open(kTcp);
    }

    void clickId(QWidget* root, int id) {
        auto* button = mainwin_test::findControl<QPushButton>(root, id);
        QVERIFY2(button != nullptr, qPrintable(QString::number(id)));
        press(button);
    }

    // The heartbeat every 300 ms, so that a reader that stops answering is noticed soon.
    static void heartbeatEvery300ms() {
        Settings::Values v = Settings::values();
        v.sendHeart = 1;
        v.heartInterval = 300;
        v.clearTime = -1;
        Settings::setValues(v);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_case.startReader()); }
    void init() {
        m_case.makeWindow(1);
        heartbeatEvery300ms();
    }
    void cleanup() {
        m_case.env.prompts.answerQuestion(true);
        m_case.closeWindow();
        ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
    }

    void connectAndClose_data() {
        QTest::addColumn<int>("radio");
        QTest::newRow("TCP") << int(kTcp);
        QTest::newRow("UDP") << int(kUdp);
        QTest::newRow("serial") << int(kCom);
    }
    void connectAndClose() {
        QFETCH(int, radio);
        WindowWatchdog::Scenario connecting(QStringLiteral("connect over ") + radioName(radio));
        QVERIFY(m_case.open(radio));
        ORVEL_VERIFY_WINDOW_ALIVE(connecting);

        WindowWatchdog::Scenario closing(QStringLiteral("close over ") + radioName(radio));
        clickId(w(), kClose);
        QVERIFY(logHas("关闭连接成功"));
        QVERIFY(!ReaderConnection::instance().isConnected());
        ORVEL_VERIFY_WINDOW_ALIVE(closing);
    }

    // The open button against a reader that takes the connection but never answers: the model
    // query runs out and the open fails.
    void connectToAReaderThatDoesNotAnswer() {
        mainwin_test::selectPort(w(), kTcp);
        reader().stopAnswering(std::chrono::milliseconds(0));
        WindowWatchdog::Scenario scenario(
            QStringLiteral("connect to a reader that does not answer"));
        clickId(w(), mainwin_test::kOpen);
        QVERIFY(logHas("端口打开操作失败"));
        QVERIFY(!ReaderConnection::instance().isConnected());
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
    }

    // The close button when the reader has stopped answering meanwhile.
    void closeWhenTheReaderDoesNotAnswer() {
        QVERIFY(m_case.open(kTcp));
        reader().stopAnswering(std::chrono::milliseconds(0));
        WindowWatchdog::Scenario scenario(QStringLiteral("close, reader not answering"));
        clickId(w(), kClose);
        QVERIFY(logHas("关闭连接成功"));
        QVERIFY(!ReaderConnection::instance().isConnected());
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
    }

    // Start and stop, passive reading and active receiving, with the reader answering and with
    // a reader that stopped answering while it was read.
    void startAndStop_data() { addStartStopRows(); }
    void startAndStop() {
        QFETCH(int, start);
        QFETCH(int, stop);
        QFETCH(bool, answering);
        // No heartbeat here: the stop meets a loop that is waiting in the library.
        QVERIFY(openWithoutHeartbeat());
        const QString what = start == kStartReading ? QStringLiteral("passive reading")
                                                    : QStringLiteral("active receiving");
        WindowWatchdog::Scenario starting(QStringLiteral("start ") + what);
        clickId(page(), start);
        QVERIFY(logHas("开始读ID码"));
        QVERIFY(QTest::qWaitFor([&] { return orvel::test::tableTotal(*page()) > 3; }, kWaitMs));
        ORVEL_VERIFY_WINDOW_ALIVE(starting);

        if (!answering) {
            reader().stopAnswering(std::chrono::milliseconds(0));
        }
        WindowWatchdog::Scenario stopping(
            QStringLiteral("stop ") + what +
            (answering ? QString() : QStringLiteral(", reader not answering")));
        clickId(page(), stop);
        QVERIFY(logHas("停止读卡"));
        QCOMPARE(ReaderConnection::instance().busy(), 0);
        QVERIFY(QTest::qWaitFor([&] { return page()->getState() == CThread::Idle; }, kWaitMs));
        ORVEL_VERIFY_WINDOW_ALIVE(stopping);

        // The tag selection (1017) for a tag of the list, clicked as the operator does.
        QTableView* list = page()->tagList();
        page()->refreshList();
        QVERIFY(list->model()->rowCount() > 0);
        OperationLog::instance().clear();
        WindowWatchdog::Scenario selecting(
            QStringLiteral("tag selection") +
            (answering ? QString() : QStringLiteral(", reader not answering")));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(0, 1)).center());
        clickId(page(), 1017);
        QCOMPARE(logTexts().size(), 1);
        // A failure line carries the library's error after the text.
        QVERIFY2(logTexts().front().startsWith(answering ? QStringLiteral("标签选择配置操作成功")
                                                         : QStringLiteral("标签选择配置操作失败,")),
                 qPrintable(logTexts().front()));
        ORVEL_VERIFY_WINDOW_ALIVE(selecting);
    }

    // Start pressed at once after a stop: the start waits for a stopped loop still on its last
    // lines instead of losing the press; with a reader that stopped answering during the read
    // the stop's power-off runs out and the new start's command fails.
    void startRightAfterAStop_data() { addStartStopRows(); }
    void startRightAfterAStop() {
        QFETCH(int, start);
        QFETCH(int, stop);
        QFETCH(bool, answering);
        QVERIFY(openWithoutHeartbeat());
        clickId(page(), start);
        QVERIFY(QTest::qWaitFor([&] { return orvel::test::tableTotal(*page()) > 3; }, kWaitMs));
        if (!answering) {
            reader().stopAnswering(std::chrono::milliseconds(0));
        }
        OperationLog::instance().clear();
        WindowWatchdog::Scenario scenario(QStringLiteral("start right after a stop: ") +
                                          QString::fromLatin1(QTest::currentDataTag()));
        clickId(page(), stop);
        clickId(page(), start);
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
        QCOMPARE(linesStartingWith(QString::fromUtf8("停止读卡")), 1);
        QCOMPARE(linesStartingWith(Text(IDS_READ_LOOP_NOT_ENDED)), 0);
        QCOMPARE(linesStartingWith(QStringLiteral("发送读EPC码指令操作失败,")), answering ? 0 : 1);
        if (answering) {
            // The second run reads.
            const int32_t before = orvel::test::tableTotal(*page());
            QVERIFY(QTest::qWaitFor([&] { return orvel::test::tableTotal(*page()) > before + 3; },
                                    kWaitMs));
            clickId(page(), stop);
        }
        QVERIFY(QTest::qWaitFor([&] { return page()->getState() == CThread::Idle; }, kWaitMs));
        QCOMPARE(ReaderConnection::instance().busy(), 0);
    }

    // The start command to a reader that does not answer: its failure line, nothing started.
    void startAgainstASilentReader_data() {
        QTest::addColumn<int>("start");
        QTest::newRow("reading") << kStartReading;
        QTest::newRow("receiving") << kStartReceiving;
    }
    void startAgainstASilentReader() {
        QFETCH(int, start);
        QVERIFY(m_case.open(kTcp));
        reader().stopAnswering(std::chrono::milliseconds(0));
        WindowWatchdog::Scenario scenario(QStringLiteral("start ") +
                                          QString::fromLatin1(QTest::currentDataTag()) +
                                          QStringLiteral(", reader not answering"));
        clickId(page(), start);
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
        QCOMPARE(linesStartingWith(QStringLiteral("发送读EPC码指令操作失败,")), 1);
        QCOMPARE(ReaderConnection::instance().busy(), 0);
        QCOMPARE(page()->getState(), int32_t(CThread::Idle));
    }

    // The reader stops answering while it is read: the heartbeat fails, the reconnection window
    // retries until the reader answers again, reading goes on; then the operator stops.
    void lostHeartbeatReconnects() {
        QVERIFY(m_case.open(kTcp));
        clickId(page(), kStartReading);
        QVERIFY(QTest::qWaitFor([&] { return orvel::test::tableTotal(*page()) > 3; }, kWaitMs));

        WindowWatchdog::Scenario scenario(QStringLiteral("reconnection after a lost heartbeat"));
        reader().stopAnswering(std::chrono::milliseconds(0));
        bool sawWindow = false;
        QTimer* watcher = mainwin_test::repeatUntil(this, [&] {
            CConnectingDlg* dlg = mainwin_test::connectingWindow();
            if (dlg == nullptr || dlg->attempts() < 1) {
                return false;
            }
            sawWindow = true;
            reader().resumeAnswering();
            return true;
        });
        QVERIFY(QTest::qWaitFor([] { return logHas("自动重连成功"); }, 3 * kWaitMs));
        watcher->stop();
        QVERIFY(sawWindow);
        QVERIFY(logTexts().indexOf(QStringLiteral("异常断开,自动重连")) <
                logTexts().indexOf(QStringLiteral("自动重连成功")));
        const int32_t before = orvel::test::tableTotal(*page());
        QVERIFY(QTest::qWaitFor([&] { return orvel::test::tableTotal(*page()) > before + 3; },
                                kWaitMs));
        clickId(page(), kStopReading);
        QVERIFY(QTest::qWaitFor([&] { return page()->getState() == CThread::Idle; }, kWaitMs));
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
    }

    // The operator gives up on a reader that never answers again; the confirmed cancel meets an
    // attempt under way, and the loop's disconnect closes the connection.
    void cancelledReconnectionDisconnects() {
        QVERIFY(m_case.open(kTcp));
        clickId(page(), kStartReceiving);
        QVERIFY(QTest::qWaitFor([&] { return orvel::test::tableTotal(*page()) > 3; }, kWaitMs));

        WindowWatchdog::Scenario scenario(QStringLiteral("reconnection cancelled"));
        reader().stopAnswering(std::chrono::milliseconds(0));
        m_case.env.prompts.answerQuestion(true);
        QTimer* watcher = mainwin_test::repeatUntil(this, [&] {
            CConnectingDlg* dlg = mainwin_test::connectingWindow();
            if (dlg == nullptr || dlg->attempts() < 2) {
                return false;
            }
            dlg->close();  // the title bar's close
            return true;
        });
        // A second close while the confirmed cancel waits for the attempt asks nothing again.
        bool closedAgain = false;
        QTimer* again = mainwin_test::repeatUntil(this, [&] {
            CConnectingDlg* dlg = mainwin_test::connectingWindow();
            if (dlg == nullptr || !dlg->cancelRequested()) {
                return false;
            }
            closedAgain = true;
            dlg->close();
            return true;
        });
        QVERIFY(QTest::qWaitFor([] { return logHas("用户取消重连"); }, 3 * kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return page()->getState() == CThread::Idle; }, kWaitMs));
        QVERIFY(QTest::qWaitFor([] { return logHas("关闭连接成功"); }, kWaitMs));
        watcher->stop();
        again->stop();
        QVERIFY(closedAgain);
        QCOMPARE(m_case.env.prompts.count(orvel::test::FakePrompts::Kind::Question), 1);
        QVERIFY(!ReaderConnection::instance().isConnected());
        QVERIFY(logHas("自动重连失败"));
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
    }
};

ORVEL_WATCHDOG_TEST_MAIN(WatchdogConnectionTest)
#include "watchdog_connection_test.moc"
