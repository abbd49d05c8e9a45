// The tag reading page against the emulator, through the real reader library: starts, stops,
// the read loop, the list, the read records and the exports.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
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
#include "reading/TagListModel.h"
#include "reading/TagTables.h"
#include "reading/ui/CShowFun.h"
#include "sim/Emulator.h"

using orvel::test::findControl;
using orvel::test::logTexts;
using orvel::test::recordSum;
using orvel::test::tableTotal;
using namespace std::chrono_literals;

namespace {

constexpr int kWaitMs = 10000;

// Reading settings for one test: no heartbeat unless asked, a beep the test can tell apart.
Settings::Values readingValues() {
    Settings::Values v = orvel::test::readingSettings();
    v.beepFrequency = 2222;
    v.beepDuration = 1;
    return v;
}

// An emulator on an ephemeral loopback port and the library connected to it.
struct Reader {
    orvel::sim::Emulator emulator;
    ReaderHandle handle = VELT_INVALID_HANDLE;

    explicit Reader(int tags, int rate, const std::string& model = "Q730BW")
        : emulator([&] {
              orvel::sim::EmulatorOptions o;
              o.tcpPort = 0;
              o.udpPort = -1;
              o.tags = tags;
              o.reportRate = rate;
              o.model = model;
              return o;
          }()) {}

    bool connect() {
        std::string error;
        if (!emulator.start(&error)) {
            qWarning("emulator: %s", error.c_str());
            return false;
        }
        ReaderLibrary& lib = ReaderLibrary::instance();
        if (!lib.tcpInit(&handle, "127.0.0.1", emulator.tcpPort()) || !lib.open(handle)) {
            return false;
        }
        ReaderConnection::instance().setHandle(handle);
        return true;
    }

    ~Reader() {
        ReaderConnection& conn = ReaderConnection::instance();
        if (conn.isConnected()) {
            ReaderLibrary::instance().close(conn.handle());
            conn.setHandle(VELT_INVALID_HANDLE);
        }
        conn.setBusy(0);
    }

    std::set<QString> keys() const {
        std::set<QString> out;
        for (uint32_t bid : emulator.tagNumbers()) {
            out.insert(QString::number(bid));
        }
        return out;
    }
};

std::set<QString> listKeys(const TagListModel& model) {
    std::set<QString> out;
    for (int r = 0; r < model.rowCount(); ++r) {
        out.insert(model.keyAt(r));
    }
    return out;
}

void file(CShowFun& page, uint32_t tag, uint8_t type = 0, uint8_t a = 0, uint8_t b = 0) {
    TagReport r;
    r.tagNumber = tag;
    r.reportType = type;
    r.valueA = a;
    r.valueB = b;
    page.tables().fileReport(r);
}

bool enabled(CShowFun& page, int id) {
    QWidget* w = findControl(&page, id);
    return w != nullptr && w->isEnabled();
}

void selectRow(CShowFun& page, int row) {
    page.tagList()->selectionModel()->select(
        page.listModel()->index(row, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

// The real library, installed as the page's library for its lifetime: a check that fails
// half-way returns without leaving a destroyed library installed.
class InstalledLibrary : public RfidApiLibrary {
public:
    InstalledLibrary() { ReaderLibrary::setInstance(this); }
    ~InstalledLibrary() override { ReaderLibrary::setInstance(nullptr); }
    InstalledLibrary(const InstalledLibrary&) = delete;
    InstalledLibrary& operator=(const InstalledLibrary&) = delete;
};

// The real library, with heartbeats that fail on demand.
class FlakyHeartbeatLibrary : public InstalledLibrary {
public:
    std::atomic<bool> failHeartbeats{false};
    std::atomic<int> heartbeatCalls{0};

    uint8_t heartSend(ReaderHandle handle) override {
        ++heartbeatCalls;
        if (failHeartbeats.load()) {
            return 0;
        }
        return RfidApiLibrary::heartSend(handle);
    }
};

// The real library, but the report call answers from a script: (result, tag number) pairs.
class ScriptedReportsLibrary : public InstalledLibrary {
public:
    std::vector<std::pair<int, uint32_t>> script;
    std::atomic<size_t> next{0};

    int yRevIDMsgDecExpand(ReaderHandle, u8* type, uint32_t* tagNo, u8* status, u8* a,
                           u8* b) override {
        const size_t i = next.fetch_add(1);
        if (i >= script.size()) {
            std::this_thread::sleep_for(1ms);
            return 0;
        }
        *type = 0;
        *tagNo = script[i].second;
        *status = 0;
        *a = 0;
        *b = 0;
        return script[i].first;
    }
};

// The real library, but the report call waits (at most 30 s) for a stop to be requested and
// then gives the single read's end (-1): the end of the read and the operator's stop land
// together.
class EndsWithTheStopLibrary : public InstalledLibrary {
public:
    std::atomic<CShowFun*> page{nullptr};
    std::atomic<bool> entered{false};

    std::atomic<bool> ended{false};

    int yRevIDMsgDecExpand(ReaderHandle, u8*, uint32_t*, u8*, u8*, u8*) override {
        entered = true;
        // After its end the read has nothing more: a later call finds no report at once, as
        // the library's does.
        if (ended.load()) {
            return 0;
        }
        for (int i = 0; i < 30000; ++i) {
            CShowFun* p = page.load();
            if (p != nullptr && p->getState() == CThread::StopRequested) {
                ended = true;
                return -1;
            }
            std::this_thread::sleep_for(1ms);
        }
        return 0;
    }
};

// The real library, but the report call does not return while held (at most 30 s): a loop that
// cannot end.
class StuckReportLibrary : public InstalledLibrary {
public:
    std::atomic<bool> hold{true};
    std::atomic<bool> entered{false};

    int yRevIDMsgDecExpand(ReaderHandle, u8*, uint32_t*, u8*, u8*, u8*) override {
        entered = true;
        for (int i = 0; i < 30000 && hold.load(); ++i) {
            std::this_thread::sleep_for(1ms);
        }
        return 0;
    }
};

// Prompts whose message box, while "open", lets the page's timers fire again.
class ReentrantPrompts : public orvel::test::FakePrompts {
public:
    std::function<void()> whileOpen;
    void message(QObject* owner, const QString& text, const QString& caption, Icon icon) override {
        orvel::test::FakePrompts::message(owner, text, caption, icon);
        if (whileOpen) {
            whileOpen();
        }
    }
};

}  // namespace

class ReadingPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<orvel::test::ScopedTempDir> m_dir;
    std::unique_ptr<orvel::test::FakePrompts> m_prompts;
    std::unique_ptr<orvel::test::RecordingBeeper> m_beeper;

    QString folder() const { return QString::fromStdString(m_dir->str()) + QLatin1Char('/'); }

private Q_SLOTS:
    void initTestCase() {
        WindowMessenger::init();
        TextFile::setEncodingName(QStringLiteral("UTF-8"));
        m_dir = std::make_unique<orvel::test::ScopedTempDir>();
        AppFolders::setProgramFolder(folder());
        ReaderConnection::instance().setProgramFolder(folder());
    }

    void init() {
        Settings::setValues(readingValues());
        m_prompts = std::make_unique<orvel::test::FakePrompts>();
        m_beeper = std::make_unique<orvel::test::RecordingBeeper>();
        OperationLog::instance().setBeepOption(false);
        OperationLog::instance().clear();
        ReaderConnection::instance().setProgramFolder(folder());
        QFile::remove(ReaderConnection::instance().recordFilePath());
    }

    void cleanup() {
        m_beeper.reset();
        m_prompts.reset();
    }

    void cleanupTestCase() { WindowMessenger::shutdown(); }

    // Loop reading: the list fills with the emulator's tags and the counters follow; the stop
    // button ends it.
    void passiveLoopShowsTheEmulatorsTags() {
        Reader reader(30, 3000);
        QVERIFY(reader.connect());
        CShowFun page;
        page.refreshControls();
        QVERIFY(enabled(page, 1022));
        QVERIFY(!enabled(page, 1019));

        QTest::mouseClick(findControl<QPushButton>(&page, 1022), Qt::LeftButton);
        QCOMPARE(ReaderConnection::instance().busy(), int(CShowFun::ModePassive));
        QVERIFY(enabled(page, 1019));
        QVERIFY(!enabled(page, 1022));
        QVERIFY(!enabled(page, 1020));
        QVERIFY(!enabled(page, 1021));
        QVERIFY(page.timerActive(1));
        QVERIFY(!page.timerActive(2));
        QVERIFY(logTexts().contains(QStringLiteral("开始读ID码")));

        QVERIFY(QTest::qWaitFor(
            [&] { return page.listModel()->rowCount() == 30 && tableTotal(page) > 60; }, kWaitMs));
        QCOMPARE(listKeys(*page.listModel()), reader.keys());
        QCOMPARE(findControl<QLabel>(&page, 1168)->text(), QStringLiteral("30"));

        QTest::mouseClick(findControl<QPushButton>(&page, 1019), Qt::LeftButton);
        QCOMPARE(logTexts().last(), QStringLiteral("停止读卡"));
        QCOMPARE(ReaderConnection::instance().busy(), 0);
        QVERIFY(!page.timerActive(1));
        QVERIFY(!enabled(page, 1019));
        QVERIFY(enabled(page, 1022));
        QVERIFY(enabled(page, 1020));
        QVERIFY(QTest::qWaitFor([&] { return page.getState() == CThread::Idle; }, kWaitMs));
        QCOMPARE(reader.emulator.readMode(), orvel::sim::ReadMode::Idle);
        // The stop's last refresh: the list and the counters show every report filed.
        QCOMPARE(findControl<QLabel>(&page, 1169)->text(), QString::number(tableTotal(page)));
        QCOMPARE(findControl<QLabel>(&page, 1168)->text(),
                 QString::number(page.listModel()->rowCount()));

        // A start straight after a stop is not lost on the loop's last lines.
        page.stopReading();  // idle: logs and powers off again, harmless
        QTest::mouseClick(findControl<QPushButton>(&page, 1022), Qt::LeftButton);
        page.stopReading();
        QTest::mouseClick(findControl<QPushButton>(&page, 1022), Qt::LeftButton);
        QCOMPARE(page.getState(), int(CThread::Running));
        QCOMPARE(ReaderConnection::instance().busy(), int(CShowFun::ModePassive));
        QCOMPARE(page.listModel()->rowCount(), 0);  // every start clears
        page.stopReading();
    }

    // Single read: the loop ends by itself, the page stops, and every report was filed once
    // (with the per-report beep).
    void singleReadStopsByItself() {
        Reader reader(25, 2000);
        QVERIFY(reader.connect());
        OperationLog::instance().setBeepOption(true);
        CShowFun page;
        page.refreshControls();
        findControl<QComboBox>(&page, 1077)->setCurrentIndex(0);

        QTest::mouseClick(findControl<QPushButton>(&page, 1022), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return logTexts().contains(QStringLiteral("单次读卡已完成")) &&
                       page.getState() == CThread::Idle;
            },
            kWaitMs));
        const QStringList log = logTexts();
        QVERIFY(log.indexOf(QStringLiteral("停止读卡")) >= 0);
        QVERIFY(log.indexOf(QStringLiteral("停止读卡")) <
                log.indexOf(QStringLiteral("单次读卡已完成")));
        QCOMPARE(ReaderConnection::instance().busy(), 0);
        QVERIFY(!enabled(page, 1019));
        QVERIFY(enabled(page, 1022));
        QVERIFY(!page.timerActive(1));

        QCOMPARE(uint64_t(tableTotal(page)), reader.emulator.reportsSent());
        QCOMPARE(tableTotal(page), 25);
        // Shown whole at once, whenever the refresh timer last ticked.
        QCOMPARE(findControl<QLabel>(&page, 1169)->text(), QStringLiteral("25"));
        QCOMPARE(findControl<QLabel>(&page, 1168)->text(), QStringLiteral("25"));
        QCOMPARE(page.listModel()->rowCount(), 25);
        int reportBeeps = 0;
        for (const auto& beep : m_beeper->beeps()) {
            reportBeeps += beep == orvel::test::RecordingBeeper::Beep{2222, 1} ? 1 : 0;
        }
        QCOMPARE(reportBeeps, 25);
    }

    // The operator's stop lands as the single read ends: the page stops once, with one
    // "停止读卡" line, and the stop returns without waiting out its 5000 ms for an exit event
    // that a second stop has taken.
    void stopLandingWithTheEndOfASingleRead() {
        EndsWithTheStopLibrary lib;
        Reader reader(5, 10);
        QVERIFY(reader.connect());
        CShowFun page;
        lib.page = &page;
        page.refreshControls();
        findControl<QComboBox>(&page, 1077)->setCurrentIndex(0);
        QTest::mouseClick(findControl<QPushButton>(&page, 1022), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return lib.entered.load(); }, kWaitMs));

        QElapsedTimer stop;
        stop.start();
        QTest::mouseClick(findControl<QPushButton>(&page, 1019), Qt::LeftButton);
        const qint64 stopMs = stop.elapsed();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return page.getState() == CThread::Idle &&
                       logTexts().contains(QStringLiteral("单次读卡已完成"));
            },
            kWaitMs));
        // Whatever the single-read message found when it came, nothing stopped twice.
        QTest::qWait(50);
        const QStringList log = logTexts();
        QCOMPARE(log.count(QStringLiteral("停止读卡")), 1);
        QVERIFY(log.indexOf(QStringLiteral("停止读卡")) <
                log.indexOf(QStringLiteral("单次读卡已完成")));
        QVERIFY2(stopMs < 5000, qPrintable(QString::number(stopMs)));
        QCOMPARE(ReaderConnection::instance().busy(), 0);
        QVERIFY(!enabled(page, 1019));
        QVERIFY(enabled(page, 1022));
        lib.page = nullptr;
    }

    // A start while the last loop still hangs in the library after its stop cannot begin: a
    // failure line says so at once (the stop has already waited its 5000 ms) and nothing
    // starts; once the loop has ended a start works again.
    void startWhileTheLastLoopHasNotEnded() {
        StuckReportLibrary lib;
        Reader reader(5, 10);
        QVERIFY(reader.connect());
        CShowFun page;
        // Let go before the page waits for its loop, also when a check fails half-way.
        struct Release {
            StuckReportLibrary& lib;
            ~Release() { lib.hold = false; }
        } release{lib};
        page.refreshControls();
        QTest::mouseClick(findControl<QPushButton>(&page, 1022), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return lib.entered.load(); }, kWaitMs));
        // The stop goes on after its wait.
        QTest::mouseClick(findControl<QPushButton>(&page, 1019), Qt::LeftButton);
        QCOMPARE(page.getState(), int(CThread::StopRequested));
        QVERIFY(enabled(page, 1022));
        OperationLog::instance().clear();

        QElapsedTimer start;
        start.start();
        QTest::mouseClick(findControl<QPushButton>(&page, 1022), Qt::LeftButton);
        const qint64 startMs = start.elapsed();
        QCOMPARE(logTexts(), QStringList{QStringLiteral("上次读卡尚未结束,请稍候再试")});
        QVERIFY2(startMs < 5000, qPrintable(QString::number(startMs)));
        QCOMPARE(OperationLog::instance().rowColour(0), int64_t(OperationLog::kAlertColour));
        QCOMPARE(ReaderConnection::instance().busy(), 0);
        QVERIFY(!page.timerActive(1));
        QVERIFY(enabled(page, 1022));

        lib.hold = false;
        QVERIFY(QTest::qWaitFor([&] { return page.getState() == CThread::Idle; }, kWaitMs));
        QTest::mouseClick(findControl<QPushButton>(&page, 1022), Qt::LeftButton);
        QCOMPARE(page.getState(), int(CThread::Running));
        QCOMPARE(logTexts().last(), QStringLiteral("开始读ID码"));
        page.stopReading();
    }

    // The reader refuses the start command: a failure line, no timer, no thread, no change.
    void startRefusedByTheReader_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("command");
        QTest::newRow("passive") << 1022 << int(orvel::protocol::Command::ReadIDCode);
        QTest::newRow("active") << 1023 << int(orvel::protocol::Command::MakeTagUpLoadIDCode);
    }
    void startRefusedByTheReader() {
        QFETCH(int, button);
        QFETCH(int, command);
        Reader reader(5, 100);
        QVERIFY(reader.connect());
        CShowFun page;
        page.refreshControls();
        reader.emulator.failNextCommand(orvel::protocol::Command(command),
                                        orvel::protocol::Status::Failed);

        QTest::mouseClick(findControl<QPushButton>(&page, button), Qt::LeftButton);
        const QString last = logTexts().last();
        QVERIFY2(last.startsWith(QStringLiteral("发送读EPC码指令操作失败,[错误代码0x")),
                 qPrintable(last));
        QCOMPARE(OperationLog::instance().rowColour(OperationLog::instance().rowCount() - 1),
                 int64_t(OperationLog::kAlertColour));
        QVERIFY(!logTexts().contains(QStringLiteral("开始读ID码")));
        QCOMPARE(page.getState(), int(CThread::Idle));
        QVERIFY(!page.timerActive(1));
        QCOMPARE(ReaderConnection::instance().busy(), 0);
        QVERIFY(enabled(page, 1022));
        QVERIFY(enabled(page, 1023));
        QVERIFY(!enabled(page, 1019));
        QVERIFY(!enabled(page, 1024));
    }

    // The start command carries the combos' values and the pre-read count; the re-issue after
    // a reconnection takes the combos again and the count last read.
    void startArguments_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("idType");
        QTest::addColumn<QString>("preRead");
        QTest::addColumn<int>("mode");
        QTest::newRow("passive loop, EID, 7") << false << 1 << 1 << "7" << 2;
        QTest::newRow("passive single, both, max") << false << 0 << 2 << "4294967295" << 1;
        QTest::newRow("active, BID") << true << 1 << 0 << "1" << 3;
    }
    void startArguments() {
        QFETCH(bool, active);
        QFETCH(int, method);
        QFETCH(int, idType);
        QFETCH(QString, preRead);
        QFETCH(int, mode);
        Reader reader(5, 50);
        QVERIFY(reader.connect());
        CShowFun page;
        page.refreshControls();
        findControl<QComboBox>(&page, 1077)->setCurrentIndex(method);
        findControl<QComboBox>(&page, 1078)->setCurrentIndex(idType);
        findControl<QLineEdit>(&page, 1002)->setText(preRead);
        active ? page.startActiveReceiving() : page.startPassiveReading();
        orvel::sim::ReadSettings rs = reader.emulator.readSettings();
        QCOMPARE(int(rs.mode), mode);
        QCOMPARE(int(rs.idType), idType + 1);
        if (!active) {
            QCOMPARE(rs.preRead, preRead.toUInt());
        }
        page.stopReading();

        // Re-issue: new combo values, the count as last read even if the edit changed since.
        findControl<QComboBox>(&page, 1078)->setCurrentIndex((idType + 1) % 3);
        findControl<QLineEdit>(&page, 1002)->setText(QStringLiteral("99"));
        page.onReissueRead(active ? CShowFun::ModeActive : CShowFun::ModePassive);
        rs = reader.emulator.readSettings();
        QCOMPARE(int(rs.idType), (idType + 1) % 3 + 1);
        if (!active) {
            QCOMPARE(rs.preRead, preRead.toUInt());
        }
        ReaderLibrary::instance().powerOff(reader.handle);
    }

    // Every start while not connected logs "端口未连接" and changes nothing.
    void startWhileNotConnected_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("passive") << 0;
        QTest::newRow("active") << 1;
        QTest::newRow("eas") << 2;
        QTest::newRow("eas button") << 3;
    }
    void startWhileNotConnected() {
        QFETCH(int, which);
        CShowFun page;
        page.refreshControls();
        QVERIFY(!enabled(page, 1022));
        file(page, 77);
        page.refreshList();
        switch (which) {
            case 0:
                page.startPassiveReading();
                break;
            case 1:
                page.startActiveReceiving();
                break;
            case 2:
                page.startEasMonitoring();
                break;
            default: {
                auto* b = findControl<QPushButton>(&page, 1020);
                b->setEnabled(true);
                QTest::mouseClick(b, Qt::LeftButton);
                break;
            }
        }
        QCOMPARE(logTexts(), QStringList{QStringLiteral("端口未连接")});
        QCOMPARE(page.getState(), int(CThread::Idle));
        QVERIFY(!page.timerActive(1));
        QCOMPARE(ReaderConnection::instance().busy(), 0);
        QCOMPARE(page.listModel()->rowCount(), 1);  // not cleared
        QCOMPARE(m_prompts->count(orvel::test::FakePrompts::Kind::Message), 0);
    }

    // Active receiving and EAS monitoring: their own controls and stop texts.
    void activeReceivingAndEasMonitoring() {
        Reader reader(10, 2000);
        QVERIFY(reader.connect());
        CShowFun page;
        page.refreshControls();

        QTest::mouseClick(findControl<QPushButton>(&page, 1023), Qt::LeftButton);
        QCOMPARE(ReaderConnection::instance().busy(), int(CShowFun::ModeActive));
        QVERIFY(enabled(page, 1024));
        QVERIFY(!enabled(page, 1023));
        QVERIFY(!enabled(page, 1020));
        QVERIFY(QTest::qWaitFor([&] { return page.listModel()->rowCount() == 10; }, kWaitMs));
        QTest::mouseClick(findControl<QPushButton>(&page, 1024), Qt::LeftButton);
        QCOMPARE(logTexts().last(), QStringLiteral("停止读卡"));
        QVERIFY(!enabled(page, 1024));
        QVERIFY(enabled(page, 1023));
        QVERIFY(enabled(page, 1020));

        page.startEasMonitoring();
        QCOMPARE(ReaderConnection::instance().busy(), int(CShowFun::ModeEas));
        QCOMPARE(page.listModel()->rowCount(), 0);  // every start clears
        QVERIFY(enabled(page, 1021));
        for (int id : {1022, 1019, 1020, 1023, 1062}) {
            QVERIFY2(!enabled(page, id), qPrintable(QString::number(id)));
        }
        // A re-issue during EAS monitoring sends nothing and logs nothing.
        const uint64_t answered = reader.emulator.requestsAnswered();
        const int rows = OperationLog::instance().rowCount();
        page.onReissueRead(CShowFun::ModeEas);
        QCOMPARE(reader.emulator.requestsAnswered(), answered);
        QCOMPARE(OperationLog::instance().rowCount(), rows);

        QTest::mouseClick(findControl<QPushButton>(&page, 1021), Qt::LeftButton);
        const QStringList log = logTexts();
        QCOMPARE(log.mid(log.size() - 2),
                 (QStringList{QStringLiteral("停止读卡"), QStringLiteral("结束EAS监控成功")}));
        QVERIFY(!enabled(page, 1021));
        QVERIFY(enabled(page, 1022));
        QVERIFY(enabled(page, 1020));
        QCOMPARE(ReaderConnection::instance().busy(), 0);
    }

    // Heartbeats go out only when switched on and only after more than the interval, counted
    // with an unsigned difference across the tick counter's wrap.
    void heartbeat_data() {
        QTest::addColumn<int>("sendHeart");
        QTest::addColumn<uint>("startTick");
        QTest::addColumn<uint>("firstStep");
        QTest::addColumn<int>("afterFirst");
        QTest::addColumn<uint>("secondStep");
        QTest::addColumn<int>("afterSecond");
        QTest::newRow("off") << 0 << 5000u << 20000u << 0 << 40000u << 0;
        QTest::newRow("at the interval, then past it") << 1 << 5000u << 1000u << 0 << 1u << 1;
        QTest::newRow("across the wrap") << 1 << 0xFFFFFF00u << 384u << 0 << 700u << 1;
    }
    void heartbeat() {
        QFETCH(int, sendHeart);
        QFETCH(uint, startTick);
        QFETCH(uint, firstStep);
        QFETCH(int, afterFirst);
        QFETCH(uint, secondStep);
        QFETCH(int, afterSecond);
        Settings::Values v = readingValues();
        v.sendHeart = sendHeart;
        v.heartInterval = 1000;
        Settings::setValues(v);
        orvel::test::FakeClock clock(startTick);
        FlakyHeartbeatLibrary lib;
        {
            Reader reader(20, 1000);
            QVERIFY(reader.connect());
            CShowFun page;
            page.refreshControls();
            page.startPassiveReading();
            // Passes of the loop: each filed report is one.
            auto passes = [&](int n) {
                const int32_t from = tableTotal(page);
                return QTest::qWaitFor([&] { return tableTotal(page) >= from + n; }, kWaitMs);
            };
            QVERIFY(passes(5));
            QCOMPARE(lib.heartbeatCalls.load(), 0);
            clock.advance(firstStep);
            QVERIFY(passes(5));
            QCOMPARE(lib.heartbeatCalls.load(), afterFirst);
            clock.advance(secondStep);
            QVERIFY(passes(5));
            QCOMPARE(lib.heartbeatCalls.load(), afterSecond);
            page.stopReading();
            QVERIFY(QTest::qWaitFor([&] { return page.getState() == CThread::Idle; }, kWaitMs));
        }
    }

    // A stop that comes while the loop is sending the window its alerts and a reconnection
    // still serves them: the window never freezes on the loop.
    void stopServesTheLoopsMessages() {
        Settings::Values v = readingValues();
        v.sendHeart = 1;
        v.heartInterval = 1000;
        Settings::setValues(v);
        orvel::test::FakeClock clock(1000);
        FlakyHeartbeatLibrary lib;
        {
            Reader reader(10, 1000);
            QVERIFY(reader.connect());
            CShowFun page;
            page.refreshControls();
            page.startPassiveReading();
            QVERIFY(QTest::qWaitFor([&] { return tableTotal(page) > 3; }, kWaitMs));

            lib.failHeartbeats = true;
            clock.advance(5000);
            // Without serving events: the loop is now on its way to the window.
            for (int i = 0; i < 2000 && lib.heartbeatCalls.load() == 0; ++i) {
                std::this_thread::sleep_for(1ms);
            }
            QCOMPARE(lib.heartbeatCalls.load(), 1);
            page.stopReading();
            const QStringList log = logTexts();
            const int stop = log.indexOf(QStringLiteral("停止读卡"));
            const int alert = log.indexOf(QStringLiteral("异常断开,自动重连"));
            const int failed = log.indexOf(QStringLiteral("自动重连失败"));
            QVERIFY(stop >= 0);
            QVERIFY2(alert > stop, qPrintable(log.join(QLatin1Char('|'))));
            QVERIFY(failed > alert);
            QVERIFY(QTest::qWaitFor([&] { return page.getState() == CThread::Idle; }, kWaitMs));
            QVERIFY(QTest::qWaitFor(
                [&] { return logTexts().contains(QStringLiteral("用户取消重连")); }, kWaitMs));
            QVERIFY(!enabled(page, 1019));
            QVERIFY(!enabled(page, 1024));
            QCOMPARE(ReaderConnection::instance().busy(), 0);
        }
    }

    // Keys 9 and 10 within one refresh: 10 first (sequence 1), then 9 (sequence 2).
    void keysAppendInKeyOrderWithinOneRefresh() {
        CShowFun page;
        file(page, 9);
        file(page, 10);
        page.refreshList();
        const TagListModel& m = *page.listModel();
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(m.cellText(0, TagListModel::CardNumberColumn), QStringLiteral("10"));
        QCOMPARE(m.cellText(0, TagListModel::SequenceColumn), QStringLiteral("1"));
        QCOMPARE(m.cellText(1, TagListModel::CardNumberColumn), QStringLiteral("9"));
        QCOMPARE(m.cellText(1, TagListModel::SequenceColumn), QStringLiteral("2"));
        // A later key never moves the earlier rows.
        file(page, 1);
        file(page, 9);
        page.refreshList();
        QCOMPARE(m.cellText(2, TagListModel::CardNumberColumn), QStringLiteral("1"));
        QCOMPARE(m.cellText(1, TagListModel::ReadCountColumn), QStringLiteral("2"));
        QCOMPARE(findControl<QLabel>(&page, 1168)->text(), QStringLiteral("3"));
        QCOMPARE(findControl<QLabel>(&page, 1169)->text(), QStringLiteral("4"));
    }

    // The counters and a row's read count go on past 32 bits and show the whole number: at full
    // rate 2^31 reads take minutes.
    void countsPastThirtyTwoBitsShowWhole() {
        CShowFun page;
        TagReport r;
        r.tagNumber = 7;
        page.tables().fileReports(r, Clock::instance().tickCount(), int64_t(INT32_MAX));
        file(page, 7);
        file(page, 8);
        page.refreshList();
        const TagListModel& m = *page.listModel();
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(m.cellText(0, TagListModel::CardNumberColumn), QStringLiteral("7"));
        QCOMPARE(m.cellText(0, TagListModel::ReadCountColumn), QStringLiteral("2147483648"));
        QCOMPARE(findControl<QLabel>(&page, 1168)->text(), QStringLiteral("2"));
        QCOMPARE(findControl<QLabel>(&page, 1169)->text(), QStringLiteral("2147483649"));
        page.tables().fileReports(r, Clock::instance().tickCount(),
                                  int64_t(UINT32_MAX) - 2147483648);
        file(page, 7);
        page.refreshList();
        QCOMPARE(m.cellText(0, TagListModel::ReadCountColumn), QStringLiteral("4294967296"));
        QCOMPARE(findControl<QLabel>(&page, 1169)->text(), QStringLiteral("4294967297"));
    }

    // Temperature, field strength and address columns: hidden until a row needs them, then
    // widened for good, also across a clear.
    void columnsWidenOnceAndStay() {
        CShowFun page;
        QTableView* list = page.tagList();
        QVERIFY(list->isColumnHidden(0));
        const int widths[] = {100, 180, 100, 120};
        for (int c = 1; c <= 4; ++c) {
            QCOMPARE(list->columnWidth(c), widths[c - 1]);
        }
        for (int c = 5; c <= 7; ++c) {
            QVERIFY(list->isColumnHidden(c));
        }
        file(page, 1);
        page.refreshList();
        QCOMPARE(page.listModel()->cellText(0, 5), QStringLiteral("-"));
        QVERIFY(list->isColumnHidden(5));

        file(page, 1, 1, 25, 5);
        page.refreshList();
        QCOMPARE(page.listModel()->cellText(0, 5), QStringLiteral("25.05"));
        QVERIFY(!list->isColumnHidden(5));
        QCOMPARE(list->columnWidth(5), 80);
        QVERIFY(list->isColumnHidden(6));

        file(page, 2, 2, 3, 200);
        page.refreshList();
        QCOMPARE(list->columnWidth(6), 40);
        QCOMPARE(list->columnWidth(7), 40);

        page.clearTags();
        QCOMPARE(page.listModel()->rowCount(), 0);
        QCOMPARE(findControl<QLabel>(&page, 1168)->text(), QStringLiteral("0"));
        QCOMPARE(findControl<QLabel>(&page, 1169)->text(), QStringLiteral("0"));
        for (int c = 5; c <= 7; ++c) {
            QVERIFY(!list->isColumnHidden(c));
        }
        QCOMPARE(list->columnWidth(5), 80);
        QCOMPARE(list->columnWidth(6), 40);
    }

    // Clearing while the loop runs loses no report: the record table has every one of them and
    // every report after the last clear is in the display table once.
    void clearingWhileReadingLosesNothing() {
        Reader reader(3000, 6000);
        QVERIFY(reader.connect());
        CShowFun page;
        page.refreshControls();
        findControl<QComboBox>(&page, 1077)->setCurrentIndex(0);  // single: a known total
        page.startPassiveReading();
        int clears = 0;
        for (int i = 0; i < 2000 && page.getState() != CThread::Idle; ++i) {
            QTest::qWait(5);
            page.clearTags();
            ++clears;
        }
        QVERIFY(QTest::qWaitFor([&] { return page.getState() == CThread::Idle; }, kWaitMs));
        QVERIFY(clears > 10);
        QCOMPARE(reader.emulator.reportsSent(), uint64_t(3000));
        QCOMPARE(recordSum(page), int64_t(3000));
        auto lock = page.tables().lock();
        const DisplayTable& display = page.tables().display();
        QVERIFY(display.size() < 3000);
        QCOMPARE(int32_t(display.size()), page.tables().distinctTags());
        QCOMPARE(int32_t(display.size()), page.tables().totalReads());
        for (const auto& entry : display) {
            QCOMPARE(entry.second.readCount, 1);
        }
    }

    // Record blocks: a line per key in key order with the reads since the last block.
    void recordBlocks() {
        orvel::test::FakeClock clock(1000, QDateTime(QDate(2026, 3, 4), QTime(13, 14, 15)));
        CShowFun page;
        for (int i = 0; i < 5; ++i) {
            file(page, 12);
        }
        for (int i = 0; i < 3; ++i) {
            file(page, 7);
        }
        page.writeRecordFile();
        // The write ends on the record writer's thread and comes back as a queued call.
        QVERIFY(QTest::qWaitFor([&] { return !page.recordWritePending(); }, kWaitMs));
        const QString path = ReaderConnection::instance().recordFilePath();
        const QByteArray first = QStringLiteral(
                                     "卡号：12\t读取次数：5\t最后读取时间：13:14:15\r\n"
                                     "卡号：7\t读取次数：3\t最后读取时间：13:14:15\r\n\r\n")
                                     .toUtf8();
        QCOMPARE(readFile(path), first);

        page.clearTags();  // the record table stays
        file(page, 7);
        file(page, 7);
        page.writeRecordFile();
        page.finishRecordWrite();
        const QByteArray second = QStringLiteral(
                                      "卡号：12\t读取次数：0\t最后读取时间：13:14:15\r\n"
                                      "卡号：7\t读取次数：2\t最后读取时间：13:14:15\r\n\r\n")
                                      .toUtf8();
        QCOMPARE(readFile(path), first + second);
    }

    // The record file cannot be opened: one box, however many periods pass while it is open,
    // and the counts wait for the next write that works.
    void recordFileFailureShowsOneBoxAndKeepsCounts() {
        ReentrantPrompts prompts;
        CShowFun page;
        const QString path = ReaderConnection::instance().recordFilePath();
        QVERIFY(QDir().mkpath(path));  // a folder where the file should be
        int periods = 0;
        prompts.whileOpen = [&] {
            for (; periods < 3; ++periods) {
                page.writeRecordFile();
            }
        };
        file(page, 5);
        file(page, 5);
        page.writeRecordFile();
        page.writeRecordFile();  // a period while that write is in hand waits for it
        page.finishRecordWrite();
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("打开读卡记录保存文件操作失败")});
        QCOMPARE(periods, 3);

        QVERIFY(QDir(path).removeRecursively());
        file(page, 5);
        page.writeRecordFile();
        page.finishRecordWrite();
        QVERIFY(readFile(path).startsWith(QStringLiteral("卡号：5\t读取次数：3\t").toUtf8()));
        QCOMPARE(prompts.messages().size(), 1);
    }

    // The record file keeps failing: the box once, then failure lines at most once a minute,
    // until a block is written; a failure after that shows the box again. No count is lost.
    void recordFileFailuresAfterTheBoxAreLogLines() {
        orvel::test::FakeClock clock(1000, QDateTime(QDate(2026, 3, 4), QTime(13, 14, 15)));
        CShowFun page;
        const QString path = ReaderConnection::instance().recordFilePath();
        const QString failed = QStringLiteral("打开读卡记录保存文件操作失败");
        QVERIFY(QDir().mkpath(path));  // a folder where the file should be
        auto period = [&](uint32_t ms) {
            clock.advance(ms);
            file(page, 5);
            page.writeRecordFile();
            page.finishRecordWrite();
        };
        period(5000);
        QCOMPARE(m_prompts->messages(), QStringList{failed});
        QVERIFY(logTexts().isEmpty());
        for (int i = 0; i < 11; ++i) {  // 55 s after the box
            period(5000);
        }
        QCOMPARE(m_prompts->messages().size(), 1);
        QVERIFY(logTexts().isEmpty());
        period(5000);  // a minute after the box
        QCOMPARE(logTexts(), QStringList{failed});
        QCOMPARE(OperationLog::instance().rowColour(0), int64_t(OperationLog::kAlertColour));
        period(59999);
        QCOMPARE(logTexts().size(), 1);
        period(1);
        QCOMPARE(logTexts(), (QStringList{failed, failed}));
        QCOMPARE(m_prompts->messages().size(), 1);
        QCOMPARE(recordSum(page), int64_t(15));

        QVERIFY(QDir(path).removeRecursively());
        period(5000);
        QVERIFY(readFile(path).startsWith(QStringLiteral("卡号：5\t读取次数：16\t").toUtf8()));
        QCOMPARE(recordSum(page), int64_t(0));

        // Failing again after a written block: the box again.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        period(5000);
        QCOMPARE(m_prompts->messages(), (QStringList{failed, failed}));
        QCOMPARE(logTexts().size(), 2);
        QVERIFY(QDir(path).removeRecursively());
    }

    // Failures of another kind are not the ones the box was shown for: a file that opens but
    // takes no bytes (a full device) and then one that cannot be opened each get their box
    // once; the later periods of each kind show none.
    void recordFileFailureOfAnotherKindShowsItsBox() {
        if (!QFile::exists(QStringLiteral("/dev/full"))) {
            QSKIP("no /dev/full");
        }
        orvel::test::FakeClock clock(1000);
        CShowFun page;
        const QString path = ReaderConnection::instance().recordFilePath();
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
        auto period = [&] {
            clock.advance(5000);
            file(page, 9);
            page.writeRecordFile();
            page.finishRecordWrite();
        };
        period();
        period();
        QCOMPARE(m_prompts->messages(),
                 QStringList{QStringLiteral("写入读卡记录保存文件操作失败")});
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        period();
        period();
        QCOMPARE(m_prompts->messages(),
                 (QStringList{QStringLiteral("写入读卡记录保存文件操作失败"),
                              QStringLiteral("打开读卡记录保存文件操作失败")}));
        QVERIFY(logTexts().isEmpty());
        QCOMPARE(recordSum(page), int64_t(4));
        QVERIFY(QDir(path).removeRecursively());
    }

    // A period that comes while a block is still being written waits for it: its block follows
    // in the file with every read since the first block, and nothing is counted twice.
    void recordPeriodDuringAWriteFollowsIt() {
        orvel::test::FakeClock clock(1000, QDateTime(QDate(2026, 3, 4), QTime(13, 14, 15)));
        CShowFun page;
        file(page, 12);
        file(page, 12);
        page.writeRecordFile();
        // Pending until its result is handled on this thread, however fast the write was.
        QVERIFY(page.recordWritePending());
        file(page, 7);
        page.writeRecordFile();
        file(page, 7);
        file(page, 12);
        // Both ends come back as queued calls; the second block is taken by the first's.
        QVERIFY(QTest::qWaitFor([&] { return !page.recordWritePending(); }, kWaitMs));
        const QByteArray expected = QStringLiteral(
                                        "卡号：12\t读取次数：2\t最后读取时间：13:14:15\r\n\r\n"
                                        "卡号：12\t读取次数：1\t最后读取时间：13:14:15\r\n"
                                        "卡号：7\t读取次数：2\t最后读取时间：13:14:15\r\n\r\n")
                                        .toUtf8();
        QCOMPARE(readFile(ReaderConnection::instance().recordFilePath()), expected);
        QCOMPARE(recordSum(page), int64_t(0));
        QVERIFY(m_prompts->messages().isEmpty());
    }

    // A stop, or the page going away, while a block is in hand: the block is written (or, when
    // the file cannot be opened, the box is shown once and the counts stay) before it returns.
    // The reads in the file and those still counted add up to every read.
    void recordWritePendingAtStop_data() {
        QTest::addColumn<bool>("openable");
        QTest::addColumn<bool>("destroy");
        QTest::newRow("stop, written") << true << false;
        QTest::newRow("stop, cannot open") << false << false;
        QTest::newRow("destruction, written") << true << true;
    }
    void recordWritePendingAtStop() {
        QFETCH(bool, openable);
        QFETCH(bool, destroy);
        const QString path = ReaderConnection::instance().recordFilePath();
        if (!openable) {
            QVERIFY(QDir().mkpath(path));  // a folder where the file should be
        }
        Reader reader(30, 3000);
        QVERIFY(reader.connect());
        auto page = std::make_unique<CShowFun>();
        page->refreshControls();
        page->startPassiveReading();
        QVERIFY(QTest::qWaitFor([&] { return tableTotal(*page) >= 5; }, kWaitMs));
        page->writeRecordFile();
        QVERIFY(page->recordWritePending());
        int64_t total = 0;
        int64_t counted = 0;
        if (destroy) {
            page.reset();
        } else {
            page->stopReading();
            QVERIFY(!page->recordWritePending());
            total = tableTotal(*page);
            counted = recordSum(*page);
        }
        const QByteArray content = readFile(path);
        if (!openable) {
            QCOMPARE(m_prompts->messages(),
                     QStringList{QStringLiteral("打开读卡记录保存文件操作失败")});
            QVERIFY(content.isEmpty());
            QCOMPARE(counted, total);
            QVERIFY(QDir(path).removeRecursively());
            return;
        }
        QVERIFY(m_prompts->messages().isEmpty());
        // One block: lines of the emulator's tags, then the empty line.
        QVERIFY(content.endsWith("\r\n\r\n"));
        const QList<QByteArray> lines = content.left(content.size() - 4).split('\n');
        QVERIFY(!lines.isEmpty());
        const std::set<QString> known = reader.keys();
        const QByteArray countLabel = QStringLiteral("\t读取次数：").toUtf8();
        int64_t written = 0;
        for (const QByteArray& l : lines) {
            const QByteArray text = l.endsWith('\r') ? l.chopped(1) : l;
            const QList<QByteArray> parts = text.split('\t');
            QCOMPARE(parts.size(), 3);
            QVERIFY(known.count(QString::fromUtf8(parts[0]).mid(3)) == 1);
            bool ok = false;
            written += parts[1].mid(countLabel.size() - 1).toLongLong(&ok);
            QVERIFY(ok);
        }
        QVERIFY(written >= 5);
        if (!destroy) {
            QCOMPARE(written + counted, total);
        }
    }

    // Exports through the save dialog, from the list as shown.
    void exports_data() {
        QTest::addColumn<bool>("wholeList");
        QTest::addColumn<QString>("expected");
        QTest::newRow("card numbers") << false << QStringLiteral("40\r\n5\r\n");
        QTest::newRow("list") << true
                              << QStringLiteral(
                                     "1\t40\t1\t13:14:15\t25.05\t-\t-\t\r\n"
                                     "2\t5\t1\t13:14:15\t-\t-\t-\t\r\n");
    }
    void exports() {
        QFETCH(bool, wholeList);
        QFETCH(QString, expected);
        orvel::test::FakeClock clock(1000, QDateTime(QDate(2026, 3, 4), QTime(13, 14, 15)));
        CShowFun page;
        file(page, 5);
        file(page, 40, 1, 25, 5);
        page.refreshList();
        file(page, 6);  // not refreshed yet: not in the export
        auto run = [&] { wholeList ? page.exportList() : page.exportCardNumbers(); };

        const QString path = folder() + QStringLiteral("export.txt");
        m_prompts->answerSaveFile(path);
        run();
        QCOMPARE(readFile(path), expected.toUtf8());
        QCOMPARE(logTexts().last(), QStringLiteral("导出读卡记录成功"));
        const auto asked = m_prompts->asked();
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].text, QStringLiteral("导出读卡记录"));
        QCOMPARE(asked[0].dialog.defaultExtension, QStringLiteral("txt"));
        QVERIFY(asked[0].dialog.promptOverwrite);
        QVERIFY(asked[0].dialog.promptCreate);
        QCOMPARE(asked[0].dialog.filters.size(), 2);
        QCOMPARE(asked[0].dialog.filters[0].label, QStringLiteral("txt Files(*.txt)"));

        // Cancelled: nothing at all.
        OperationLog::instance().clear();
        m_prompts->answerSaveFile(QString());
        run();
        QVERIFY(logTexts().isEmpty());
        QVERIFY(m_prompts->messages().isEmpty());

        // The file cannot be opened: the box, no log line.
        m_prompts->answerSaveFile(folder() + QStringLiteral("missing/dir/export.txt"));
        run();
        QCOMPARE(m_prompts->messages(), QStringList{QStringLiteral("文件打开操作失败")});
        QVERIFY(logTexts().isEmpty());
    }

    // Tag selection: four zero bytes and the tag number, most significant byte first.
    void tagSelection_data() {
        QTest::addColumn<uint>("tag");
        QTest::newRow("305419896") << 305419896u;
        QTest::newRow("4294967295") << 4294967295u;
    }
    void tagSelection() {
        QFETCH(uint, tag);
        Reader reader(3, 100);
        QVERIFY(reader.connect());
        CShowFun page;
        page.refreshControls();
        file(page, 1);
        file(page, tag);
        page.refreshList();
        const int row = page.listModel()->keyAt(0) == QString::number(tag) ? 0 : 1;
        selectRow(page, row);
        QCOMPARE(page.selectedKey(), QString::number(tag));
        QTest::mouseClick(findControl<QPushButton>(&page, 1017), Qt::LeftButton);
        QCOMPARE(reader.emulator.tagSelection(), uint64_t(tag));
        QCOMPARE(logTexts().last(), QStringLiteral("标签选择配置操作成功"));
    }

    void tagSelectionWithoutSelectedRow() {
        Reader reader(3, 100);
        QVERIFY(reader.connect());
        CShowFun page;
        page.refreshControls();
        file(page, 0x12345678u);
        page.refreshList();
        const uint64_t answered = reader.emulator.requestsAnswered();
        QTest::mouseClick(findControl<QPushButton>(&page, 1017), Qt::LeftButton);
        QCOMPARE(m_prompts->messages(), QStringList{QStringLiteral("您没有选中标签")});
        QCOMPARE(reader.emulator.requestsAnswered(), answered);
        QVERIFY(logTexts().isEmpty());
    }

    // The context menu: three commands, greyed on an empty list; copy puts the key on the
    // clipboard.
    void contextMenuAndCopy() {
        CShowFun page;
        std::unique_ptr<QMenu> empty(page.buildContextMenu());
        const auto actions = empty->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[0]->text(), QStringLiteral("拷贝卡号"));
        QCOMPARE(actions[1]->text(), QStringLiteral("导出卡号"));
        QCOMPARE(actions[2]->text(), QStringLiteral("导出列表"));
        for (QAction* a : actions) {
            QVERIFY(!a->isEnabled());
        }

        file(page, 4294967295u);
        file(page, 8);
        page.refreshList();
        std::unique_ptr<QMenu> full(page.buildContextMenu());
        for (QAction* a : full->actions()) {
            QVERIFY(a->isEnabled());
        }
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        full->actions()[0]->trigger();  // no selection: nothing happens
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        selectRow(page, 0);
        full->actions()[0]->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("4294967295"));

        // A click on a row selects it, hidden key column and all.
        page.resize(900, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTableView* list = page.tagList();
        const QRect cell = list->visualRect(page.listModel()->index(1, 2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(page.selectedKey(), QStringLiteral("8"));
        full->actions()[0]->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("8"));
    }

    // Feature levels: 0 hides eighteen controls, 2 the same but the tag search, 1 nothing.
    void featureLevel_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("hiddenCount");
        QTest::addColumn<bool>("searchVisible");
        QTest::newRow("ordinary") << 0 << 18 << false;
        QTest::newRow("test") << 1 << 0 << true;
        QTest::newRow("demonstration") << 2 << 17 << true;
    }
    void featureLevel() {
        QFETCH(int, level);
        QFETCH(int, hiddenCount);
        QFETCH(bool, searchVisible);
        Settings::Values v = readingValues();
        v.testLevel = level;
        Settings::setValues(v);
        QWidget host;
        auto* page = new CShowFun(&host);
        host.resize(900, 560);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const int ids[] = {1002, 1139, 1138, 1141, 1078, 1077, 1146, 1062, 1143,
                           1014, 1017, 1015, 1147, 1025, 1018, 1020, 1021, 1016};
        int hidden = 0;
        for (int id : ids) {
            QWidget* w = findControl(page, id);
            QVERIFY2(w != nullptr, qPrintable(QString::number(id)));
            hidden += w->isVisible() ? 0 : 1;
        }
        QCOMPARE(hidden, hiddenCount);
        QCOMPARE(findControl(page, 1016)->isVisible(), searchVisible);
        for (int id : {1001, 1022, 1019, 1023, 1024, 1185, 1168, 1169}) {
            QVERIFY2(findControl(page, id)->isVisible(), qPrintable(QString::number(id)));
        }
    }

    // Escape on the page does nothing: the window holding it stays open.
    void escapeIsIgnored() {
        QDialog host;
        auto* page = new CShowFun(&host);
        Q_UNUSED(page);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QWidget* edit = findControl(&host, 1001);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(host.isVisible());
        QCOMPARE(host.result(), 0);
    }

    // The report call's results: 0 and 2 add nothing, -1 ends a single read, any other value
    // is a report.
    void reportResults() {
        ScriptedReportsLibrary lib;
        lib.script = {{1, 5}, {2, 6}, {0, 9}, {3, 7}, {-5, 8}, {2, 6}, {1, 5}, {-1, 0}};
        {
            Reader reader(3, 10);
            QVERIFY(reader.connect());
            CShowFun page;
            page.refreshControls();
            page.startPassiveReading();
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return page.getState() == CThread::Idle &&
                           logTexts().contains(QStringLiteral("单次读卡已完成"));
                },
                kWaitMs));
            auto lock = page.tables().lock();
            QCOMPARE(page.tables().totalReads(), 4);
            QCOMPARE(page.tables().distinctTags(), 3);
            QVERIFY(page.tables().display().find(TagKey::fromNumber(6)) == nullptr);
            QVERIFY(page.tables().display().find(TagKey::fromNumber(9)) == nullptr);
            QCOMPARE(page.tables().display().find(TagKey::fromNumber(5))->readCount, 2);
        }
    }

    // Re-issuing after a reconnection: the mode's command with the current combos; a refusal
    // is a normal line and the table is kept.
    void reissueRead() {
        Reader reader(5, 100);
        QVERIFY(reader.connect());
        CShowFun page;
        page.refreshControls();
        file(page, 3);
        page.refreshList();
        page.onReissueRead(CShowFun::ModePassive);
        QCOMPARE(reader.emulator.readMode(), orvel::sim::ReadMode::PassiveLoop);
        QVERIFY(logTexts().isEmpty());
        ReaderLibrary::instance().powerOff(reader.handle);
        page.onReissueRead(CShowFun::ModeActive);
        QCOMPARE(reader.emulator.readMode(), orvel::sim::ReadMode::ActiveUpload);

        reader.emulator.failNextCommand(orvel::protocol::Command::ReadIDCode,
                                        orvel::protocol::Status::Failed);
        page.onReissueRead(CShowFun::ModePassive);
        QCOMPARE(logTexts(), QStringList{QStringLiteral("发送读EPC码指令操作失败")});
        QCOMPARE(OperationLog::instance().rowColour(0), int64_t(-1));
        QCOMPARE(page.listModel()->rowCount(), 1);
        ReaderLibrary::instance().powerOff(reader.handle);
    }

    // Timer 2 clears the table every VELT_CLEARTIME milliseconds, also after the stop.
    void clearTimerKeepsRunningAfterStop() {
        Settings::Values v = readingValues();
        v.clearTime = 100;
        Settings::setValues(v);
        Reader reader(5, 100);
        QVERIFY(reader.connect());
        CShowFun page;
        page.refreshControls();
        page.startPassiveReading();
        QVERIFY(page.timerActive(2));
        page.stopReading();
        QVERIFY(page.timerActive(2));
        QVERIFY(!page.timerActive(1));
        // Reports the loop filed before it stopped may be there too; the clear takes them all.
        file(page, 42);
        page.refreshList();
        QVERIFY(page.listModel()->rowCount() >= 1);
        QVERIFY2(QTest::qWaitFor([&] { return page.listModel()->rowCount() == 0; }, kWaitMs),
                 "waited for the clear timer to empty the list after the stop");
        QCOMPARE(findControl<QLabel>(&page, 1168)->text(), QStringLiteral("0"));
        QVERIFY(recordSum(page) >= 1);  // the record table is not touched
    }

    // Set-up: combos, counters and pre-read count; the bad pre-read count box.
    void setUpAndPreReadCount() {
        Reader reader(3, 100);
        QVERIFY(reader.connect());
        CShowFun page;
        auto* method = findControl<QComboBox>(&page, 1077);
        auto* idType = findControl<QComboBox>(&page, 1078);
        QCOMPARE(method->currentText(), QStringLiteral("循环"));
        QCOMPARE(idType->count(), 3);
        QCOMPARE(idType->currentText(), QStringLiteral("BID码"));
        QCOMPARE(findControl<QLineEdit>(&page, 1002)->text(), QStringLiteral("1"));
        for (int id : {1022, 1019, 1023, 1024, 1021}) {
            QVERIFY(!enabled(page, id));
        }
        page.refreshControls();
        findControl<QLineEdit>(&page, 1002)->setText(QStringLiteral("-3"));
        page.startPassiveReading();
        QCOMPARE(m_prompts->messages(), QStringList{QStringLiteral("请输入一个正整数。")});
        QCOMPARE(ReaderConnection::instance().busy(), int(CShowFun::ModePassive));  // goes on
        QCOMPARE(findControl<QLineEdit>(&page, 1002)->text(), QStringLiteral("1"));
        page.stopReading();

        page.reloadTexts();
        QCOMPARE(findControl<QPushButton>(&page, 1017)->text(), QStringLiteral("标签选择配置"));
        QCOMPARE(findControl<QPushButton>(&page, 1023)->text(), QStringLiteral("开始读卡"));
        QCOMPARE(method->currentText(), QStringLiteral("循环"));
    }
};

QTEST_MAIN(ReadingPageTest)
#include "reading_page_test.moc"
