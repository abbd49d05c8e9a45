// The reading page inside the main window, against the emulator: the reconnection after a lost
// heartbeat (succeeding, and cancelled by the operator), the read-record option and the
// hand-over of the selected tag to the tag dialogs.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "connection/ui/CConnectingDlg.h"
#include "core/FakeClock.h"
#include "core/FakePrompts.h"
#include "core/RecordingBeeper.h"
#include "core/ScopedTempDir.h"
#include "foundation/AppFolders.h"
#include "foundation/OperationLog.h"
#include "foundation/Settings.h"
#include "foundation/TextFile.h"
#include "foundation/WindowMessenger.h"
#include "gui/GuiTestSupport.h"
#include "gui/ReadingTestSupport.h"
#include "mainwindow/ui/COrvelDlg.h"
#include "reading/TagListModel.h"
#include "reading/TagTables.h"
#include "reading/ui/CReadRatePlot.h"
#include "reading/ui/CShowFun.h"
#include "sim/Emulator.h"

using orvel::test::findControl;
using orvel::test::logTexts;
using orvel::test::recordSum;
using orvel::test::summarizeRecordFile;
using orvel::test::tableTotal;

namespace {

constexpr int kWaitMs = 30000;

// The heartbeat every second, so a lost link is noticed soon.
Settings::Values readingValues() {
    Settings::Values v = orvel::test::readingSettings();
    v.sendHeart = 1;
    v.heartInterval = 1000;
    return v;
}

// Runs fn on every tick while a modal dialog is open (the test's own loop is suspended then);
// gives up after a bounded number of ticks.
class ModalWatcher {
public:
    explicit ModalWatcher(std::function<bool(QWidget*)> fn) : m_fn(std::move(fn)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (++m_ticks > 2000) {
                m_timer.stop();
                return;
            }
            if (QWidget* modal = QApplication::activeModalWidget()) {
                if (m_fn(modal)) {
                    m_timer.stop();
                }
            }
        });
        m_timer.start(20);
    }

private:
    std::function<bool(QWidget*)> m_fn;
    QTimer m_timer;
    int m_ticks = 0;
};

// The real library, watching the handle's close: whether the read loop was still running or
// inside its report call then, and whether a report call came after it.
class CloseWatchLibrary : public RfidApiLibrary {
public:
    CloseWatchLibrary() { ReaderLibrary::setInstance(this); }
    ~CloseWatchLibrary() override { ReaderLibrary::setInstance(nullptr); }
    CloseWatchLibrary(const CloseWatchLibrary&) = delete;
    CloseWatchLibrary& operator=(const CloseWatchLibrary&) = delete;

    std::atomic<CShowFun*> page{nullptr};
    std::atomic<bool> closed{false};
    std::atomic<int> loopStateAtClose{-1};
    std::atomic<int> inReportCallAtClose{-1};
    std::atomic<int> reportCallsAfterClose{0};

    uint8_t close(ReaderHandle handle) override {
        if (CShowFun* p = page.load()) {
            loopStateAtClose = p->getState();
            inReportCallAtClose = m_inReportCall.load();
        }
        closed = true;
        return RfidApiLibrary::close(handle);
    }
    int yRevIDMsgDecExpand(ReaderHandle handle, u8* type, uint32_t* tagNo, u8* status, u8* a,
                           u8* b) override {
        if (closed.load()) {
            ++reportCallsAfterClose;
        }
        ++m_inReportCall;
        const int result = RfidApiLibrary::yRevIDMsgDecExpand(handle, type, tagNo, status, a, b);
        --m_inReportCall;
        return result;
    }

private:
    std::atomic<int> m_inReportCall{0};
};

// The beeps that sounded with each row of the log: those between its arrival and the next
// row's (or now, for the last row).
class BeepsPerRow {
public:
    explicit BeepsPerRow(const orvel::test::RecordingBeeper& beeper) : m_beeper(beeper) {
        m_connection = QObject::connect(&OperationLog::instance(), &OperationLog::rowAppended,
                                        [this](int row) { m_at[row] = m_beeper.beeps().size(); });
    }
    ~BeepsPerRow() { QObject::disconnect(m_connection); }
    BeepsPerRow(const BeepsPerRow&) = delete;
    BeepsPerRow& operator=(const BeepsPerRow&) = delete;

    std::vector<orvel::test::RecordingBeeper::Beep> of(int row) const {
        const auto all = m_beeper.beeps();
        const auto from = m_at.find(row);
        if (from == m_at.end()) {
            return {};
        }
        const auto next = m_at.find(row + 1);
        const size_t to = next == m_at.end() ? all.size() : next->second;
        return {all.begin() + qsizetype(from->second), all.begin() + qsizetype(to)};
    }

private:
    const orvel::test::RecordingBeeper& m_beeper;
    std::map<int, size_t> m_at;
    QMetaObject::Connection m_connection;
};

const orvel::test::RecordingBeeper::Beep kAlertBeep{3500, 50};

}  // namespace

class ReadingMainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<orvel::test::ScopedTempDir> m_dir;
    std::unique_ptr<orvel::test::FakePrompts> m_prompts;
    std::unique_ptr<orvel::test::RecordingBeeper> m_beeper;
    std::unique_ptr<orvel::sim::Emulator> m_emulator;
    // A test's fake clock lives until its window (and the window's read loop) is gone, so a
    // failed check cannot leave the loop reading a destroyed clock.
    std::optional<orvel::test::FakeClock> m_clock;
    std::unique_ptr<COrvelDlg> m_window;

    CShowFun& page() { return *m_window->readingPage(); }

    // The main window connected to a fresh emulator through its open button.
    bool openWindow() {
        orvel::sim::EmulatorOptions o;
        o.tcpPort = 0;
        o.udpPort = -1;
        o.tags = 12;
        o.reportRate = 400;
        m_emulator = std::make_unique<orvel::sim::Emulator>(o);
        if (!m_emulator->start()) {
            return false;
        }
        m_window = std::make_unique<COrvelDlg>();
        m_window->prepareDemo(QStringLiteral("127.0.0.1"), m_emulator->tcpPort(), 0);
        QTest::mouseClick(findControl<QPushButton>(m_window.get(), 1006), Qt::LeftButton);
        if (!QTest::qWaitFor([] { return ReaderConnection::instance().isConnected(); }, kWaitMs)) {
            return false;
        }
        Settings::setValues(readingValues());
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        WindowMessenger::init();
        TextFile::setEncodingName(QStringLiteral("UTF-8"));
        m_dir = std::make_unique<orvel::test::ScopedTempDir>();
        const QString folder = QString::fromStdString(m_dir->str()) + QLatin1Char('/');
        AppFolders::setProgramFolder(folder);
        ReaderConnection::instance().setProgramFolder(folder);
        orvel::test::seedShippedDocs(folder);
    }

    void init() {
        m_prompts = std::make_unique<orvel::test::FakePrompts>();
        m_beeper = std::make_unique<orvel::test::RecordingBeeper>();
        OperationLog::instance().clear();
    }

    void cleanup() {
        if (m_emulator) {
            m_emulator->resumeAnswering();
        }
        m_prompts->answerQuestion(true);
        m_window.reset();
        m_clock.reset();  // only once the window and its read loop are gone
        m_emulator.reset();
        ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
        ReaderConnection::instance().setBusy(0);
        m_beeper.reset();
        m_prompts.reset();
    }

    void cleanupTestCase() { WindowMessenger::shutdown(); }

    // The reader stops answering: alert with beep, the reconnection window, and once the
    // reader answers again "自动重连成功", the read command re-sent and reading goes on.
    void lostHeartbeatReconnects() {
        orvel::test::FakeClock& clock = m_clock.emplace(1000);
        QVERIFY(openWindow());
        OperationLog::instance().clear();
        const BeepsPerRow beeps(*m_beeper);
        CShowFun& p = page();
        p.startPassiveReading();
        QCOMPARE(ReaderConnection::instance().busy(), int(CShowFun::ModePassive));
        QVERIFY(QTest::qWaitFor([&] { return tableTotal(p) > 5; }, kWaitMs));

        m_emulator->stopAnswering(std::chrono::milliseconds(0));
        bool sawWindow = false;
        ModalWatcher watcher([&](QWidget* modal) {
            auto* dlg = qobject_cast<CConnectingDlg*>(modal);
            if (dlg == nullptr) {
                return false;
            }
            sawWindow = true;
            if (dlg->attempts() >= 1) {
                m_emulator->resumeAnswering();
                return true;
            }
            return false;
        });
        clock.advance(5000);
        QVERIFY(QTest::qWaitFor([] { return logTexts().contains(QStringLiteral("自动重连成功")); },
                                kWaitMs));
        QVERIFY(sawWindow);
        const QStringList log = logTexts();
        QVERIFY(log.indexOf(QStringLiteral("异常断开,自动重连")) <
                log.indexOf(QStringLiteral("自动重连成功")));
        QVERIFY(!log.contains(QStringLiteral("自动重连失败")));
        QVERIFY(m_beeper->beeps().size() >= 1);
        QCOMPARE(m_beeper->beeps().front(), (orvel::test::RecordingBeeper::Beep{3500, 50}));
        // Both alerts are coloured; only the first one beeps.
        const int lost = log.indexOf(QStringLiteral("异常断开,自动重连"));
        const int back = log.indexOf(QStringLiteral("自动重连成功"));
        QCOMPARE(OperationLog::instance().rowColour(lost), int64_t(OperationLog::kAlertColour));
        QCOMPARE(OperationLog::instance().rowColour(back), int64_t(OperationLog::kAlertColour));
        QCOMPARE(beeps.of(lost), std::vector{kAlertBeep});
        QVERIFY(beeps.of(back).empty());

        // The connect procedure powered the reader off; the re-sent command started it again.
        QVERIFY(QTest::qWaitFor(
            [&] { return m_emulator->readMode() == orvel::sim::ReadMode::PassiveLoop; }, kWaitMs));
        const int64_t before = tableTotal(p);
        QVERIFY(QTest::qWaitFor([&] { return tableTotal(p) > before + 5; }, kWaitMs));
        QCOMPARE(ReaderConnection::instance().busy(), int(CShowFun::ModePassive));
        QVERIFY(p.getState() == CThread::Running);
        // The read-rate plot marks the moment the link came back, once.
        QVERIFY(
            QTest::qWaitFor([&] { return p.rateMeter().reconnections().size() == 1; }, kWaitMs));
        auto* plot = p.findChild<CReadRatePlot*>();
        QVERIFY(plot != nullptr);
        clock.advance(1000);  // a new second, so the plot has something new to draw
        QVERIFY(QTest::qWaitFor([&] { return plot->reconnectionMarks() == 1; }, kWaitMs));

        p.stopReading();
        QVERIFY(QTest::qWaitFor([&] { return p.getState() == CThread::Idle; }, kWaitMs));
    }

    // The operator gives up: "自动重连失败", "用户取消重连", disconnected, 1019 and 1024 off.
    void cancelledReconnectionDisconnects() {
        orvel::test::FakeClock& clock = m_clock.emplace(1000);
        QVERIFY(openWindow());
        OperationLog::instance().clear();
        const BeepsPerRow beeps(*m_beeper);
        CShowFun& p = page();
        p.startActiveReceiving();
        QVERIFY(QTest::qWaitFor([&] { return tableTotal(p) > 5; }, kWaitMs));

        m_emulator->stopAnswering(std::chrono::milliseconds(0));
        m_prompts->answerQuestion(true);
        ModalWatcher watcher([&](QWidget* modal) {
            auto* dlg = qobject_cast<CConnectingDlg*>(modal);
            if (dlg == nullptr || dlg->attempts() < 1) {
                return false;
            }
            dlg->close();
            return true;
        });
        clock.advance(5000);
        QVERIFY(QTest::qWaitFor([] { return logTexts().contains(QStringLiteral("用户取消重连")); },
                                kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return p.getState() == CThread::Idle; }, kWaitMs));
        const QStringList log = logTexts();
        const int alert = log.indexOf(QStringLiteral("异常断开,自动重连"));
        const int failed = log.indexOf(QStringLiteral("自动重连失败"));
        const int cancelled = log.indexOf(QStringLiteral("用户取消重连"));
        QVERIFY(alert >= 0);
        QVERIFY(failed > alert);
        QVERIFY(cancelled > failed);
        // All three coloured; the failure beeps, the cancellation does not.
        for (int row : {alert, failed, cancelled}) {
            QCOMPARE(OperationLog::instance().rowColour(row), int64_t(OperationLog::kAlertColour));
        }
        QCOMPARE(beeps.of(alert), std::vector{kAlertBeep});
        QCOMPARE(beeps.of(failed), std::vector{kAlertBeep});
        QVERIFY(beeps.of(cancelled).empty());
        QVERIFY(!ReaderConnection::instance().isConnected());
        QCOMPARE(ReaderConnection::instance().busy(), 0);
        QVERIFY(!findControl(&p, 1019)->isEnabled());
        QVERIFY(!findControl(&p, 1024)->isEnabled());
        QVERIFY(!p.timerActive(1));
        // The question was the reconnection window's own.
        QVERIFY(m_prompts->count(orvel::test::FakePrompts::Kind::Question) >= 1);
    }

    // Timer 6 runs only when "读卡记录" is ticked at the start; ticking it later changes nothing
    // until the next start.
    void recordOptionIsTakenAtStart() {
        QVERIFY(openWindow());
        CShowFun& p = page();
        auto* box = findControl<QCheckBox>(m_window.get(), 1074);
        QVERIFY(box != nullptr);
        QVERIFY(!box->isChecked());
        p.startPassiveReading();
        QVERIFY(!p.timerActive(6));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(m_window->recordOption());
        QVERIFY(!p.timerActive(6));
        p.stopReading();
        p.startPassiveReading();
        QVERIFY(p.timerActive(6));
        p.stopReading();
        QVERIFY(!p.timerActive(6));
    }

    // With "读卡记录" ticked, timer 6 appends blocks while reading goes on; after the stop the
    // reads in the file and those still counted add up to every read, none lost or twice.
    void recordTimerAppendsBlocksWhileReading() {
        QVERIFY(openWindow());
        Settings::Values v = readingValues();
        v.recordTime = 20;
        Settings::setValues(v);
        const QString path = ReaderConnection::instance().recordFilePath();
        QFile::remove(path);
        CShowFun& p = page();
        QTest::mouseClick(findControl<QCheckBox>(m_window.get(), 1074), Qt::LeftButton);
        QVERIFY(m_window->recordOption());
        p.startPassiveReading();
        QVERIFY(p.timerActive(6));
        const auto blocks = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? summarizeRecordFile(f.readAll()).blocks : 0;
        };
        QVERIFY(QTest::qWaitFor([&] { return blocks() >= 3 && tableTotal(p) >= 10; }, kWaitMs));
        p.stopReading();
        QVERIFY(!p.recordWritePending());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const orvel::test::RecordFileSummary summary = summarizeRecordFile(f.readAll());
        QVERIFY(summary.wellFormed);
        QVERIFY(summary.blocks >= 3);
        QCOMPARE(summary.reads + recordSum(p), int64_t(tableTotal(p)));
        QVERIFY(m_prompts->messages().isEmpty());
    }

    // The page timers' periods: the list every 50 ms, the clear every VELT_CLEARTIME ms unless
    // it is negative, the record file every VELT_RECORDTIME ms (0: 5000; negative: no periodic
    // write) when "读卡记录" is ticked.
    void timerPeriods_data() {
        QTest::addColumn<int>("clearTime");
        QTest::addColumn<int>("recordTime");
        QTest::addColumn<int>("clearPeriod");  // -1: not running
        QTest::addColumn<int>("recordPeriod");
        QTest::newRow("clear 123, record default") << 123 << 0 << 123 << 5000;
        QTest::newRow("never cleared, record 777") << -1 << 777 << -1 << 777;
        QTest::newRow("clear 60000, record -5") << 60000 << -5 << 60000 << -1;
        QTest::newRow("clear -7, record -1") << -7 << -1 << -1 << -1;
    }
    void timerPeriods() {
        QFETCH(int, clearTime);
        QFETCH(int, recordTime);
        QFETCH(int, clearPeriod);
        QFETCH(int, recordPeriod);
        QVERIFY(openWindow());
        Settings::Values v = readingValues();
        v.sendHeart = 0;
        v.clearTime = clearTime;
        v.recordTime = recordTime;
        Settings::setValues(v);
        CShowFun& p = page();
        QTest::mouseClick(findControl<QCheckBox>(m_window.get(), 1074), Qt::LeftButton);
        QVERIFY(m_window->recordOption());
        QTest::mouseClick(findControl<QPushButton>(&p, 1022), Qt::LeftButton);
        QCOMPARE(p.getState(), int(CThread::Running));
        QVERIFY(p.timerActive(1));
        QCOMPARE(p.timerPeriod(1), 50);
        QCOMPARE(p.timerActive(2), clearPeriod >= 0);
        if (clearPeriod >= 0) {
            QCOMPARE(p.timerPeriod(2), clearPeriod);
        }
        QCOMPARE(p.timerActive(6), recordPeriod >= 0);
        if (recordPeriod >= 0) {
            QCOMPARE(p.timerPeriod(6), recordPeriod);
        }
        QTest::mouseClick(findControl<QPushButton>(&p, 1019), Qt::LeftButton);
        QVERIFY(!p.timerActive(6));
    }

    // "关闭连接" and "退出" while reading stop the read loop before the handle is closed: at the
    // close no loop runs and no report call is under way, and none comes after it.
    void closeAndExitStopReadingFirst_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("close connection") << 1007;
        QTest::newRow("exit") << 1089;
    }
    void closeAndExitStopReadingFirst() {
        QFETCH(int, button);
        CloseWatchLibrary lib;
        QVERIFY(openWindow());
        CShowFun& p = page();
        lib.page = &p;
        QTest::mouseClick(findControl<QPushButton>(&p, 1022), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return tableTotal(p) > 5; }, kWaitMs));
        m_prompts->answerQuestion(true);  // "确定退出程序?"
        QTest::mouseClick(findControl<QPushButton>(m_window.get(), button), Qt::LeftButton);
        QVERIFY(lib.closed.load());
        QVERIFY(!ReaderConnection::instance().isConnected());
        QVERIFY2(lib.loopStateAtClose.load() != int(CThread::Running),
                 qPrintable(QString::number(lib.loopStateAtClose.load())));
        QCOMPARE(lib.inReportCallAtClose.load(), 0);
        QCOMPARE(ReaderConnection::instance().busy(), 0);
        const QStringList log = logTexts();
        QVERIFY(log.lastIndexOf(QStringLiteral("停止读卡")) >= 0);
        QVERIFY(log.lastIndexOf(QStringLiteral("停止读卡")) <
                log.lastIndexOf(QStringLiteral("关闭连接成功")));
        QVERIFY(QTest::qWaitFor([&] { return p.getState() == CThread::Idle; }, kWaitMs));
        QCOMPARE(lib.reportCallsAfterClose.load(), 0);
        QVERIFY(!p.timerActive(1));
        lib.page = nullptr;
    }

    // Each tag button opens its dialog with the selected key, or an empty one; the EAS flag
    // buttons grey their partner and 1020 while their dialog is open.
    void handOverToTagDialogs_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("dialogClass");
        QTest::addColumn<bool>("select");
        QTest::addColumn<int>("greyed");
        QTest::newRow("write EID") << 1062 << "CWriteEID" << true << 0;
        QTest::newRow("password, nothing selected") << 1014 << "CYSetPWDDlg" << false << 0;
        QTest::newRow("lock") << 1015 << "CYTagLockDlg" << true << 0;
        QTest::newRow("user data") << 1013 << "YDataOpDlg" << true << 0;
        QTest::newRow("search") << 1016 << "CTagSearch" << true << 0;
        QTest::newRow("EAS set") << 1025 << "CDlgEASFlag" << true << 1018;
        QTest::newRow("EAS query") << 1018 << "CDlgEASFlag" << false << 1025;
    }
    void handOverToTagDialogs() {
        QFETCH(int, button);
        QFETCH(QString, dialogClass);
        QFETCH(bool, select);
        QFETCH(int, greyed);
        QVERIFY(openWindow());
        CShowFun& p = page();
        TagReport r;
        r.tagNumber = 305419896;
        p.tables().fileReport(r);
        p.refreshList();
        if (select) {
            p.tagList()->selectRow(0);
        }
        QString opened;
        QString keyText;
        bool partnerGreyed = false;
        ModalWatcher watcher([&](QWidget* modal) {
            auto* dlg = qobject_cast<QDialog*>(modal);
            if (dlg == nullptr) {
                return false;
            }
            opened = QString::fromLatin1(dlg->metaObject()->className());
            if (auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("tagIdEdit"))) {
                keyText = edit->text();
            }
            if (greyed != 0) {
                partnerGreyed =
                    !findControl(&p, greyed)->isEnabled() && !findControl(&p, 1020)->isEnabled();
            }
            dlg->reject();
            return true;
        });
        auto* b = findControl<QPushButton>(&p, button);
        b->click();  // hidden at the feature level the window loaded; the handler still runs
        QCOMPARE(opened, dialogClass);
        QCOMPARE(keyText, select ? QStringLiteral("305419896") : QString());
        if (greyed != 0) {
            QVERIFY(partnerGreyed);
            QVERIFY(findControl(&p, greyed)->isEnabled());
            QVERIFY(findControl(&p, 1020)->isEnabled());
        }
    }

    // 1020: the EAS start dialog; monitoring starts only when it ends with OK.
    void easStartButton_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }
    void easStartButton() {
        QFETCH(bool, accept);
        QVERIFY(openWindow());
        CShowFun& p = page();
        QString opened;
        ModalWatcher watcher([&](QWidget* modal) {
            auto* dlg = qobject_cast<QDialog*>(modal);
            if (dlg == nullptr) {
                return false;
            }
            opened = QString::fromLatin1(dlg->metaObject()->className());
            accept ? dlg->accept() : dlg->reject();
            return true;
        });
        findControl<QPushButton>(&p, 1020)->click();
        QCOMPARE(opened, QStringLiteral("CEASStartDlg"));
        QCOMPARE(ReaderConnection::instance().busy(), accept ? int(CShowFun::ModeEas) : 0);
        QCOMPARE(p.getState() == CThread::Running, accept);
        QCOMPARE(findControl(&p, 1021)->isEnabled(), accept);
        if (accept) {
            p.endEasMonitoring();
            QCOMPARE(logTexts().last(), QStringLiteral("结束EAS监控成功"));
        }
    }
};

QTEST_MAIN(ReadingMainWindowTest)
#include "reading_mainwindow_test.moc"
