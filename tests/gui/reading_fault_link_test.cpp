// The main window's read loop through a link that misbehaves (tests/support/core/FaultLink), over
// TCP, UDP and a pty, driven as the operator does: the port radio, "打开连接", the start and stop
// buttons, "关闭连接", the reconnection window's close. Faults short of a lost heartbeat leave
// reading going on without an alert; a stalled or cut link ends in the reconnection, which
// either brings reading back or, given up by the operator, disconnects cleanly. Never a crash or
// a hang, and the counts stay exact: every report the reader sent is in the tag table (and from
// there in the read-record file or its table), lost on the link, or said to be dropped when the
// handle was closed.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>
#include <memory>
#include <optional>

#include "core/FakeClock.h"
#include "fault_link_fixture.h"
#include "gui/ReadingTestSupport.h"
#include "reading/TagListModel.h"
#include "reading/TagTables.h"
#include "reading/ui/CShowFun.h"

using namespace mainwin_test;
using faultlink_test::FaultLink;
using orvel::test::tableTotal;
using Fault = FaultLink::Fault;
using Transport = FaultLink::Transport;

namespace {

constexpr int kWaitMs = 30000;

// How a row's fault ends.
enum class Outcome {
    GoesOn,  // reading goes on, no alert
    Reconnected,  // "异常断开,自动重连", the reconnection window, "自动重连成功", reading goes on
    GivenUp,  // the operator closes the reconnection window: "用户取消重连", disconnected
};

struct Step {
    Fault fault;
    int delayMs;
};

// The reports the log says were dropped when a handle was closed.
qint64 droppedAtClose() {
    static const QRegularExpression count(QStringLiteral("丢失(\\d+)条"));
    qint64 sum = 0;
    for (const QString& line : logTexts()) {
        if (line.startsWith(QStringLiteral("关闭连接时丢弃了未取走的标签报告"))) {
            const QRegularExpressionMatch m = count.match(line);
            sum += m.hasMatch() ? m.captured(1).toLongLong() : -1000000;  // unreadable: fails
        }
    }
    return sum;
}

}  // namespace

class ReadingFaultLinkTest : public QObject {
    Q_OBJECT

private:
    faultlink_test::FaultLinkWindow m_env;
    orvel::test::FakePrompts m_prompts;
    orvel::test::RecordingBeeper m_beeper;
    orvel::sim::Emulator* m_emulator = nullptr;
    FaultLink* m_link = nullptr;
    // The read loop's clock: a heartbeat falls due only when the test moves it. It lives until
    // the window and its loop are gone.
    std::optional<orvel::test::FakeClock> m_clock;
    COrvelDlg* m_window = nullptr;

    CShowFun& page() { return *m_window->readingPage(); }

    bool connectThrough(Transport transport, int reportRate = 100) {
        orvel::sim::EmulatorOptions o;
        o.tags = 12;
        o.reportRate = reportRate;
        m_clock.emplace(1000);
        if (!m_env.connect(transport, o)) {
            return false;
        }
        m_emulator = m_env.emulator.get();
        m_link = m_env.link.get();
        m_window = m_env.window.get();
        Settings::Values v = orvel::test::readingSettings();
        v.sendHeart = 1;
        v.heartInterval = 1000;
        v.recordTime = 200;  // the read-record file gets a block every 200 ms
        Settings::setValues(v);
        return true;
    }

    // Waits (bounded) for the table to grow by more than n reports.
    bool readingGoesOn(int n = 5) {
        const int64_t before = tableTotal(page());
        return QTest::qWaitFor([&] { return tableTotal(page()) > before + n; }, kWaitMs);
    }

private Q_SLOTS:
    void initTestCase() { WindowMessenger::init(); }
    void cleanupTestCase() { WindowMessenger::shutdown(); }

    void cleanup() {
        m_prompts.answerQuestion(true);
        m_env.reset();
        m_clock.reset();
        m_prompts.clear();
    }

    // A sound link, stopped by the operator (or by the end of a single read) and then closed:
    // the reports the reader sent before it took the power-off are taken, so the close drops
    // none and says nothing, and the list and its counters show every report filed.
    void stopThenCloseLosesNothing_data() {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("single");
        for (const Transport t : {Transport::Tcp, Transport::Udp, Transport::Pty}) {
            const QByteArray n = FaultLink::name(t);
            QTest::newRow(n + " passive loop") << t << false << false;
            QTest::newRow(n + " active loop") << t << true << false;
            QTest::newRow(n + " passive single") << t << false << true;
        }
    }

    void stopThenCloseLosesNothing() {
        QFETCH(Transport, transport);
        QFETCH(bool, active);
        QFETCH(bool, single);
        // Fast enough that reports are on their way when the power-off is sent.
        QVERIFY(connectThrough(transport, 3000));
        CShowFun& p = page();
        const uint64_t sentBefore = m_emulator->reportsSent();
        findControl<QComboBox>(&p, 1077)->setCurrentIndex(single ? 0 : 1);
        QTest::mouseClick(findControl<QPushButton>(&p, active ? 1023 : 1022), Qt::LeftButton);
        if (single) {
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return logTexts().contains(QStringLiteral("单次读卡已完成")) &&
                           p.getState() == CThread::Idle;
                },
                kWaitMs));
        } else {
            QVERIFY2(readingGoesOn(20), "waited for reading to start");
            QTest::mouseClick(findControl<QPushButton>(&p, active ? 1024 : 1019), Qt::LeftButton);
            QVERIFY(!p.timerActive(1));
        }
        QCOMPARE(m_emulator->readMode(), orvel::sim::ReadMode::Idle);
        // Right after the stop, before any timer: the list and the counters are complete.
        const qint64 filed = tableTotal(p);
        qint64 distinct = 0;
        {
            auto lock = p.tables().lock();
            distinct = p.tables().distinctTags();
        }
        QVERIFY(filed > 0);
        QCOMPARE(findControl<QLabel>(&p, 1169)->text(), QString::number(filed));
        QCOMPARE(findControl<QLabel>(&p, 1168)->text(), QString::number(distinct));
        QCOMPARE(qint64(p.listModel()->rowCount()), distinct);
        QVERIFY(QTest::qWaitFor([&] { return p.getState() == CThread::Idle; }, kWaitMs));
        click(m_window, kClose);
        QVERIFY(!ReaderConnection::instance().isConnected());
        QCOMPARE(droppedAtClose(), qint64(0));
        QVERIFY2(logTexts().filter(QStringLiteral("关闭连接时丢弃")).isEmpty(),
                 qPrintable(logTexts().join(QLatin1Char('|'))));
        QVERIFY(QTest::qWaitFor(
            [&] { return m_link->reportsFromReader() == m_emulator->reportsSent(); }, kWaitMs));
        QCOMPARE(filed,
                 qint64(m_emulator->reportsSent() - sentBefore) - qint64(m_link->reportsLost()));
        QCOMPARE(m_link->reportsLost(), uint64_t(0));
    }

    void faultDuringReading_data() {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<bool>("active");        // active receiving, else passive reading
        QTest::addColumn<QList<int>>("faults");  // Fault values, one after the other
        QTest::addColumn<int>("delayMs");        // for Delay
        QTest::addColumn<bool>("cut");           // closeLink after the faults
        QTest::addColumn<bool>("heartbeat");     // a heartbeat falls due during the fault
        QTest::addColumn<int>("outcome");        // Outcome
        QTest::addColumn<bool>("mayLose");       // reports may be lost on the link
        for (const Transport t : {Transport::Tcp, Transport::Udp, Transport::Pty}) {
            const QByteArray n = FaultLink::name(t);
            const bool udp = t == Transport::Udp;
            // A heartbeat during a delay gets its reply late but in time; a split datagram is
            // no frame, so over UDP the heartbeat would be lost: none falls due there.
            QTest::newRow(n + " delay and split")
                << t << false << QList<int>{int(Fault::Delay), int(Fault::Split)} << 80 << false
                << !udp << int(Outcome::GoesOn) << udp;
            QTest::newRow(n + " drop and corrupt")
                << t << true << QList<int>{int(Fault::Drop), int(Fault::Corrupt)} << 0 << false
                << false << int(Outcome::GoesOn) << true;
            QTest::newRow(n + " stall, reconnected")
                << t << false << QList<int>{int(Fault::Stall)} << 0 << false << true
                << int(Outcome::Reconnected) << true;
            QTest::newRow(n + " cut, reconnected") << t << true << QList<int>{} << 0 << true << true
                                                   << int(Outcome::Reconnected) << true;
            QTest::newRow(n + " stall, given up")
                << t << false << QList<int>{int(Fault::Stall)} << 0 << false << true
                << int(Outcome::GivenUp) << true;
        }
    }

    void faultDuringReading() {
        QFETCH(Transport, transport);
        QFETCH(bool, active);
        QFETCH(QList<int>, faults);
        QFETCH(int, delayMs);
        QFETCH(bool, cut);
        QFETCH(bool, heartbeat);
        QFETCH(int, outcome);
        QFETCH(bool, mayLose);
        QVERIFY(connectThrough(transport));
        CShowFun& p = page();
        const int startButton = active ? 1023 : 1022;
        const int stopButton = active ? 1024 : 1019;
        const uint64_t sentBefore = m_emulator->reportsSent();
        const uint64_t lostBefore = m_link->reportsLost();

        // "读卡记录" ticked: what is filed also goes to the read-record file while reading.
        const QString records = ReaderConnection::instance().recordFilePath();
        QFile::remove(records);
        click(m_window, kRecord);
        QVERIFY(m_window->recordOption());
        QTest::mouseClick(findControl<QPushButton>(&p, startButton), Qt::LeftButton);
        QVERIFY(p.timerActive(6));
        QCOMPARE(p.getState(), int(CThread::Running));
        QVERIFY2(readingGoesOn(), "waited for reading to start");

        // The reconnection window, when it opens: lift the fault after the first attempt, or
        // close the window as the operator (answering yes to "关闭自动重连?"). The fault is
        // lifted only once the attempts have a session of their own on the link: what the link
        // held for the lost session must not go to a socket the library has closed, where nobody
        // could count it.
        bool sawWindow = false;
        QTimer* watcher = repeatUntil(this, [&] {
            CConnectingDlg* dlg = connectingWindow();
            sawWindow = sawWindow || dlg != nullptr;
            if (dlg == nullptr || dlg->attempts() < 1 || m_link->connections() < 2) {
                return false;
            }
            if (outcome == int(Outcome::GivenUp)) {
                m_prompts.answerQuestion(true);  // "关闭自动重连?"
                dlg->close();
            } else {
                m_link->setFault(Fault::None);
            }
            return true;
        });

        for (const int f : faults) {
            m_link->setFault(Fault(f), delayMs);
            if (outcome == int(Outcome::GoesOn)) {
                if (heartbeat) {
                    m_clock->advance(5000);
                }
                QTest::qWait(500);  // reports keep coming through the fault meanwhile
                m_link->setFault(Fault::None);
                QVERIFY2(readingGoesOn(), FaultLink::name(Fault(f)));
            }
        }
        if (cut) {
            m_link->closeLink();
        }
        if (outcome != int(Outcome::GoesOn)) {
            QTest::qWait(200);
            m_clock->advance(5000);  // the heartbeat falls due and fails
        }

        const QString lostLine = QStringLiteral("异常断开,自动重连");
        const QString backLine = QStringLiteral("自动重连成功");
        const QString cancelledLine = QStringLiteral("用户取消重连");
        switch (Outcome(outcome)) {
            case Outcome::GoesOn:
                QVERIFY(!logTexts().contains(lostLine));
                QVERIFY(!sawWindow);
                break;
            case Outcome::Reconnected: {
                QVERIFY2(QTest::qWaitFor([&] { return logTexts().contains(backLine); }, kWaitMs),
                         qPrintable(logTexts().join(QLatin1Char('|'))));
                // A stalled link fails the first attempt, which the window shows; after a cut
                // the first attempt may succeed before a look at the window.
                QVERIFY(sawWindow || cut);
                const QStringList log = logTexts();
                QVERIFY(log.indexOf(lostLine) >= 0);
                QVERIFY(log.indexOf(lostLine) < log.indexOf(backLine));
                QVERIFY(!log.contains(QStringLiteral("自动重连失败")));
                QVERIFY2(readingGoesOn(), "waited for reading after the reconnection");
                QCOMPARE(p.getState(), int(CThread::Running));
                QCOMPARE(ReaderConnection::instance().busy(),
                         active ? int(CShowFun::ModeActive) : int(CShowFun::ModePassive));
                QVERIFY(m_link->connections() >= 2);
                break;
            }
            case Outcome::GivenUp: {
                QVERIFY2(
                    QTest::qWaitFor([&] { return logTexts().contains(cancelledLine); }, kWaitMs),
                    qPrintable(logTexts().join(QLatin1Char('|'))));
                QVERIFY(QTest::qWaitFor([&] { return p.getState() == CThread::Idle; }, kWaitMs));
                QVERIFY(sawWindow);
                const QStringList log = logTexts();
                QVERIFY(log.indexOf(lostLine) < log.indexOf(QStringLiteral("自动重连失败")));
                QVERIFY(log.indexOf(QStringLiteral("自动重连失败")) < log.indexOf(cancelledLine));
                QVERIFY(!ReaderConnection::instance().isConnected());
                QCOMPARE(ReaderConnection::instance().busy(), 0);
                QVERIFY(!findControl(&p, 1019)->isEnabled());
                QVERIFY(!findControl(&p, 1024)->isEnabled());
                QVERIFY(findControl(m_window, kOpen)->isEnabled());
                break;
            }
        }
        watcher->stop();

        if (ReaderConnection::instance().isConnected()) {
            QTest::mouseClick(findControl<QPushButton>(&p, stopButton), Qt::LeftButton);
            QCOMPARE(p.getState(), int(CThread::Idle));
            QCOMPARE(ReaderConnection::instance().busy(), 0);
            click(m_window, kClose);
            QVERIFY(!ReaderConnection::instance().isConnected());
        }
        // The handle is closed; the link powers the reader off at the session's end. Then every
        // report the reader sent has been through the link.
        m_link->setFault(Fault::None);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return m_emulator->readMode() == orvel::sim::ReadMode::Idle &&
                                m_link->reportsFromReader() == m_emulator->reportsSent();
                     },
                     kWaitMs),
                 "waited for the link to take everything the reader sent");
        const qint64 sent = qint64(m_emulator->reportsSent() - sentBefore);
        const qint64 lost = qint64(m_link->reportsLost() - lostBefore);
        const qint64 filed = tableTotal(p);
        const qint64 dropped = droppedAtClose();
        QVERIFY(sent > 0);
        QVERIFY2(filed + lost + dropped == sent,
                 qPrintable(QStringLiteral("sent %1, filed %2, lost on the link %3, dropped at "
                                           "close %4")
                                .arg(sent)
                                .arg(filed)
                                .arg(lost)
                                .arg(dropped)));
        if (!mayLose) {
            QCOMPARE(lost, qint64(0));
        }
        QVERIFY(!logTexts().contains(QStringLiteral("发送读EPC码指令操作失败")));
        // Every filed report is in the read-record file or still counted in the record table.
        QVERIFY2(QTest::qWaitFor([&] { return !p.recordWritePending(); }, kWaitMs),
                 "waited for the last record block");
        QFile file(records);
        const orvel::test::RecordFileSummary written =
            file.open(QIODevice::ReadOnly) ? orvel::test::summarizeRecordFile(file.readAll())
                                           : orvel::test::RecordFileSummary{};
        QVERIFY(written.wellFormed);
        QVERIFY(written.blocks > 0);
        QCOMPARE(written.reads + orvel::test::recordSum(p), filed);
    }
};

QTEST_MAIN(ReadingFaultLinkTest)
#include "reading_fault_link_test.moc"
