// The reader's settings checked after a reconnection, through the main window against the
// emulator: what the pages read or set, changed behind the window's back by a second client, the
// link killed while reading, the alert lines with the old and new value, and the question that
// sets the earlier values again (yes) or keeps the reader's (no); nothing checked when nothing was
// read; one failure line when the reader answers none of the read-back.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "connection/ReaderConnection.h"
#include "connection/SettingsRecheck.h"
#include "core/FakePrompts.h"
#include "core/RecordingBeeper.h"
#include "core/ScopedTempDir.h"
#include "core/SimWireClient.h"
#include "foundation/AppFolders.h"
#include "foundation/OperationLog.h"
#include "foundation/Settings.h"
#include "foundation/TextFile.h"
#include "foundation/WindowMessenger.h"
#include "gui/GuiTestSupport.h"
#include "gui/ReadingTestSupport.h"
#include "mainwindow/ui/COrvelDlg.h"
#include "protocol/Commands.h"
#include "reading/ui/CShowFun.h"
#include "sim/Emulator.h"

using orvel::protocol::Command;
using orvel::protocol::Status;
using orvel::test::findControl;
using orvel::test::logTexts;

namespace {

constexpr int kWaitMs = 30000;
const QString kReconnected = QStringLiteral("自动重连成功");
const QString kNoAnswer = QStringLiteral("重连后读写器未答复任何设置的查询,无法核对设置");
const QString kReapplied = QStringLiteral("已重新设置之前的读写器参数");
const QString kKept = QStringLiteral("保留读写器现在的设置");

// The lines of the check: those after the reconnection's success line up to the question's
// outcome (or the end).
QStringList linesAfterReconnection() {
    const QStringList log = logTexts();
    const int from = log.indexOf(kReconnected);
    return from < 0 ? QStringList() : log.mid(from + 1);
}

template <typename T>
T* named(const QObject* root, const char* name) {
    return root->findChild<T*>(QLatin1String(name));
}

void press(QAbstractButton* button) {
    QVERIFY(button != nullptr);
    QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(button->objectName()));
    // A check box takes the click on its indicator.
    const bool indicator = qobject_cast<QCheckBox*>(button) != nullptr;
    const QPoint at = indicator ? QPoint(6, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

void choose(QComboBox* combo, int index) {
    QVERIFY(combo != nullptr);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i) {
        QTest::keyClick(combo, Qt::Key_Down);
    }
    QCOMPARE(combo->currentIndex(), index);
}

void typeInto(QLineEdit* edit, const QString& text) {
    QVERIFY(edit != nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QCOMPARE(edit->text(), text);
}

}  // namespace

class ReadingRecheckTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<orvel::test::ScopedTempDir> m_dir;
    std::unique_ptr<orvel::test::FakePrompts> m_prompts;
    std::unique_ptr<orvel::test::RecordingBeeper> m_beeper;
    std::unique_ptr<orvel::sim::Emulator> m_emulator;
    std::unique_ptr<COrvelDlg> m_window;

    CShowFun& page() { return *m_window->readingPage(); }

    bool openWindow() {
        orvel::sim::EmulatorOptions o;
        o.tcpPort = 0;
        o.udpPort = -1;
        o.tags = 12;
        o.reportRate = 200;
        o.model = "Q730VG";  // a model with the clock and the flash cache
        m_emulator = std::make_unique<orvel::sim::Emulator>(o);
        if (!m_emulator->start()) {
            return false;
        }
        Settings::Values v = orvel::test::readingSettings();
        v.sendHeart = 1;
        v.heartInterval = 500;
        Settings::setValues(v);
        m_window = std::make_unique<COrvelDlg>();
        m_window->show();
        m_window->prepareDemo(QStringLiteral("127.0.0.1"), m_emulator->tcpPort(), 0);
        QTest::mouseClick(findControl<QPushButton>(m_window.get(), 1006), Qt::LeftButton);
        if (!QTest::qWaitFor([] { return ReaderConnection::instance().isConnected(); }, kWaitMs)) {
            return false;
        }
        Settings::setValues(v);
        return true;
    }

    void clickTab(int tab) {
        QTabBar* bar = m_window->findChild<QTabBar*>();
        QVERIFY(bar != nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        QCoreApplication::processEvents();
        QCOMPARE(m_window->currentTab(), tab);
    }

    // RF page: all three parts, high gain, 0 dB send power, attenuator -10 dB.
    void setRfOnPage() {
        clickTab(COrvelDlg::TabRf);
        QWidget* rf = m_window->page(COrvelDlg::TabRf);
        choose(named<QComboBox>(rf, "powerConfigCombo"), 0);
        choose(named<QComboBox>(rf, "gainCombo"), 0);
        choose(named<QComboBox>(rf, "sendPowerCombo"), 3);
        choose(named<QComboBox>(rf, "attenuatorCombo"), 5);
        press(named<QPushButton>(rf, "setRfButton"));
        QVERIFY(QTest::qWaitFor([&] { return m_emulator->rfSettings().atten == 5; }, kWaitMs));
    }

    // Read-parameter page: its refresh reads filter, filter time, clock and cache; then the tag
    // filter on, filter time 25, the flash cache on.
    void setReadParamsOnPage() {
        clickTab(COrvelDlg::TabReadParameters);
        QVERIFY(QTest::qWaitFor(
            [] { return logTexts().contains(QStringLiteral("查询是否启用Flash缓存成功")); },
            kWaitMs));
        QTest::qWait(300);  // the refresh's values reach the controls after its last line
        QWidget* p = m_window->page(COrvelDlg::TabReadParameters);
        press(findControl<QAbstractButton>(p, 1375));
        QVERIFY(findControl<QAbstractButton>(p, 1375)->isChecked());
        press(findControl<QAbstractButton>(p, 1363));
        typeInto(findControl<QLineEdit>(p, 1364), QStringLiteral("25"));
        press(findControl<QAbstractButton>(p, 1365));
        press(findControl<QAbstractButton>(p, 1376));
        press(findControl<QAbstractButton>(p, 1371));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return m_emulator->tagFilter().on && m_emulator->tagFilter().time == 25 &&
                       m_emulator->parameterTable()[0xF9] == 1;
            },
            kWaitMs));
    }

    // Reading started with the page's button, then the link killed; waits for the reconnection.
    void readAndKillLink() {
        clickTab(COrvelDlg::TabReading);
        OperationLog::instance().clear();
        press(named<QPushButton>(&page(), "startReadingButton"));
        QVERIFY(QTest::qWaitFor([&] { return orvel::test::tableTotal(page()) > 3; }, kWaitMs));
        m_emulator->dropConnections();
        QVERIFY(QTest::qWaitFor([] { return logTexts().contains(kReconnected); }, kWaitMs));
    }

    // Factory settings restored by a second client, as another tool would: the parameter table
    // (flash cache off), the attenuator 0 dB, the filter off at its 100 ms, the clock in 2020.
    void restoreFactoryBehindTheWindow() {
        auto other = orvel::testing::SimWireClient::connectTcp(m_emulator->tcpPort());
        QVERIFY(other != nullptr);
        const auto ok = [&](Command c, std::vector<uint8_t> payload) {
            const auto reply = other->call(c, std::move(payload));
            return reply && reply->status == 0;
        };
        QVERIFY(ok(Command::ParmOp, {0, 0, 0}));
        QVERIFY(ok(Command::AntennaParmSet, {3, 3, 3, 0, 2, 3, 0, 0, 0, 0, 0, 0}));
        QVERIFY(ok(Command::TagOpParaSet, {2, 0}));
        QVERIFY(ok(Command::TagOpParaSet, {3, 1}));
        QVERIFY(ok(Command::SetReaderTime, {0x00, 0x00, 0x12, 0x03, 0x01, 0x01, 0x20}));
    }

    // The reader's clock as seconds ahead of the computer's.
    int64_t emulatorClockOffset() {
        const auto bcd = [](uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); };
        const auto c = m_emulator->clock();
        const QDateTime reader(QDate(2000 + bcd(c[6]), bcd(c[5]), bcd(c[4])),
                               QTime(bcd(c[2]), bcd(c[1]), bcd(c[0])));
        return QDateTime::currentDateTime().secsTo(reader);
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
        orvel::SettingsMemory::instance().clear();
        OperationLog::instance().clear();
    }

    void cleanup() {
        if (m_window && page().getState() != CThread::Idle) {
            page().stopReading();
            (void)QTest::qWaitFor([&] { return page().getState() == CThread::Idle; }, kWaitMs);
        }
        m_window.reset();
        m_emulator.reset();
        ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
        ReaderConnection::instance().setBusy(0);
        m_prompts.reset();
        m_beeper.reset();
    }

    void cleanupTestCase() { WindowMessenger::shutdown(); }

    void changedSettingsAreAlertedAndOffered_data() {
        QTest::addColumn<bool>("again");
        QTest::newRow("yes: the earlier values again") << true;
        QTest::newRow("no: the reader's values kept") << false;
    }

    void changedSettingsAreAlertedAndOffered() {
        QFETCH(bool, again);
        QVERIFY(openWindow());
        setRfOnPage();
        setReadParamsOnPage();
        QVERIFY(std::llabs(emulatorClockOffset()) <= 2);
        restoreFactoryBehindTheWindow();
        m_prompts->answerQuestion(again);
        readAndKillLink();
        const QString outcome = again ? kReapplied : kKept;
        QVERIFY(QTest::qWaitFor([&] { return logTexts().contains(outcome); }, kWaitMs));

        const QStringList after = linesAfterReconnection();
        const int end = after.indexOf(outcome);
        QVERIFY(end >= 0);
        QStringList check = after.mid(0, end);
        // The re-apply's own success lines come between the question and the outcome.
        check.erase(
            std::remove_if(check.begin(), check.end(),
                           [](const QString& l) { return l.startsWith(QStringLiteral("设置")); }),
            check.end());
        QCOMPARE(check.size(), 5);
        QCOMPARE(check[0], QStringLiteral("射频衰减: -10 dB → 0 dB"));
        QCOMPARE(check[1], QStringLiteral("标签过滤: 开 → 关"));
        QCOMPARE(check[2], QStringLiteral("过滤时间: 25 → 1"));
        QCOMPARE(check[3], QStringLiteral("Flash缓存: 开 → 关"));
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^读写器时钟与电脑时间之差: [+-][0-2] 秒 → -\\d+ 秒$"))
                     .match(check[4])
                     .hasMatch(),
                 qPrintable(check[4]));
        // Each difference is an alert line.
        const QStringList log = logTexts();
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(OperationLog::instance().rowColour(int(log.indexOf(check[i]))),
                     int64_t(OperationLog::kAlertColour));
        }

        // One question, No as its default.
        QCOMPARE(m_prompts->count(orvel::test::FakePrompts::Kind::Question), 1);
        const auto asked = m_prompts->asked().back();
        QCOMPARE(asked.answers, Prompts::Answers::YesNoDefaultNo);
        QCOMPARE(asked.text,
                 QStringLiteral("重连后读写器有5项设置与之前不同。是否重新设置为之前的值?"));

        const auto rf = m_emulator->rfSettings();
        if (again) {
            QCOMPARE(int(rf.atten), 5);
            QVERIFY(m_emulator->tagFilter().on);
            QCOMPARE(int(m_emulator->tagFilter().time), 25);
            QCOMPARE(int(m_emulator->parameterTable()[0xF9]), 1);
            QVERIFY(std::llabs(emulatorClockOffset()) <= 2);
        } else {
            QCOMPARE(int(rf.atten), 0);
            QVERIFY(!m_emulator->tagFilter().on);
            QCOMPARE(int(m_emulator->tagFilter().time), 1);
            QCOMPARE(int(m_emulator->parameterTable()[0xF9]), 0);
            QVERIFY(emulatorClockOffset() < -3600);
        }
        QCOMPARE(int(rf.gain), 2);
        QCOMPARE(int(rf.power), 3);
        // Reading goes on after the check.
        QVERIFY(QTest::qWaitFor(
            [&] { return m_emulator->readMode() == orvel::sim::ReadMode::PassiveLoop; }, kWaitMs));
        const int64_t before = orvel::test::tableTotal(page());
        QVERIFY(QTest::qWaitFor([&] { return orvel::test::tableTotal(page()) > before; }, kWaitMs));
    }

    // Nothing read or set in this run: the reconnection adds no line of its own, asks nothing.
    void nothingReadNothingChecked() {
        QVERIFY(openWindow());
        restoreFactoryBehindTheWindow();
        readAndKillLink();
        QVERIFY(QTest::qWaitFor(
            [&] { return m_emulator->readMode() == orvel::sim::ReadMode::PassiveLoop; }, kWaitMs));
        QTest::qWait(300);
        for (const QString& line : linesAfterReconnection()) {
            QVERIFY2(
                !line.contains(QStringLiteral("重连后")) && !line.contains(QStringLiteral(" → ")),
                qPrintable(line));
        }
        QCOMPARE(m_prompts->count(orvel::test::FakePrompts::Kind::Question), 0);
    }

    // The reader answers none of the read-back: one failure line, no question.
    void readerAnsweringNoneGivesOneLine() {
        QVERIFY(openWindow());
        setRfOnPage();  // the page's query read the front end and the carrier, then set
        m_emulator->failNextCommand(Command::AntennaParmQuery, Status::Failed);
        m_emulator->failNextCommand(Command::RFParaQuery, Status::Failed);
        readAndKillLink();
        QVERIFY(QTest::qWaitFor([] { return logTexts().contains(kNoAnswer); }, kWaitMs));
        QTest::qWait(300);
        const QStringList after = linesAfterReconnection();
        int checkLines = 0;
        for (const QString& line : after) {
            checkLines +=
                line.startsWith(QStringLiteral("重连后")) || line.contains(QStringLiteral(" → "));
        }
        QCOMPARE(checkLines, 1);
        QCOMPARE(OperationLog::instance().rowColour(int(logTexts().indexOf(kNoAnswer))),
                 int64_t(OperationLog::kAlertColour));
        QCOMPARE(m_prompts->count(orvel::test::FakePrompts::Kind::Question), 0);
    }
};

QTEST_MAIN(ReadingRecheckTest)
#include "reading_recheck_test.moc"
