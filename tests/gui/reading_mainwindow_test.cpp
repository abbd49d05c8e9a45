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
#include <memory>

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

}  // namespace

class ReadingMainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<orvel::test::ScopedTempDir> m_dir;
    std::unique_ptr<orvel::test::FakePrompts> m_prompts;
    std::unique_ptr<orvel::test::RecordingBeeper> m_beeper;
    std::unique_ptr<orvel::sim::Emulator> m_emulator;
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
        orvel::test::FakeClock clock(1000);
        QVERIFY(openWindow());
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

        // The connect procedure powered the reader off; the re-sent command started it again.
        QVERIFY(QTest::qWaitFor(
            [&] { return m_emulator->readMode() == orvel::sim::ReadMode::PassiveLoop; }, kWaitMs));
        const int32_t before = tableTotal(p);
        QVERIFY(QTest::qWaitFor([&] { return tableTotal(p) > before + 5; }, kWaitMs));
        QCOMPARE(ReaderConnection::instance().busy(), int(CShowFun::ModePassive));
        QVERIFY(p.getState() == CThread::Running);

        p.stopReading();
        QVERIFY(QTest::qWaitFor([&] { return p.getState() == CThread::Idle; }, kWaitMs));
    }

    // The operator gives up: "自动重连失败", "用户取消重连", disconnected, 1019 and 1024 off.
    void cancelledReconnectionDisconnects() {
        orvel::test::FakeClock clock(1000);
        QVERIFY(openWindow());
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
