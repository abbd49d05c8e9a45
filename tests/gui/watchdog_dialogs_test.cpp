// The window thread under the watchdog during the configuration dialogs' and the stored-records
// calls: the parameter table's export, the stored-records count and the clearing of the flash
// store with its waiting window, and the WiFi scan dialog's scan, with the reader answering and
// with a reader that does not answer. Each case also checks its outcome.
#include <QApplication>
#include <QFile>
#include <QTableWidget>

#include "gui/WindowWatchdog.h"
#include "protocol/Commands.h"
#include "readerconfig/ui/COpParaDlg.h"
#include "readerconfig/ui/CWifiSurvey.h"
#include "reading/ui/CExFlashDlg.h"
#include "reading/ui/CFlash.h"
#include "sysconfig_fixture.h"

using namespace sysconfig_test;
using orvel::protocol::Command;
using orvel::test::WindowWatchdog;

namespace {

constexpr int kCountQuery = 1111;
constexpr int kClear = 1091;
constexpr int kExportRecords = 1361;
constexpr int kExportStart = 1;

QString scenarioName(const char* what) {
    return QString::fromLatin1(what) + QStringLiteral(": ") +
           QString::fromLatin1(QTest::currentDataTag());
}

bool logStartsWith(const QString& text) {
    return linesStartingWith(text) > 0;
}

}  // namespace

class WatchdogDialogsTest : public QObject {
    Q_OBJECT

private:
    WindowCase m_case;

    orvel::sim::Emulator& reader() { return *m_case.env.emulator; }
    CFlash* flashPage() {
        return qobject_cast<CFlash*>(m_case.window->page(COrvelDlg::TabReadParameters));
    }

    // The read-parameter page with the reader's flash cache reading as on, which frees the
    // stored-records buttons.
    void openFlashPage() {
        QVERIFY(m_case.open(kTcp));
        reader().answerNextCommand(Command::ParmOp, {1});
        m_case.clickTab(COrvelDlg::TabReadParameters);
        OperationLog::instance().clear();
        QVERIFY(mainwin_test::findControl<QPushButton>(flashPage(), kCountQuery)->isEnabled());
    }

    static void answeredAndNot() {
        QTest::addColumn<bool>("answering");
        QTest::newRow("answered") << true;
        QTest::newRow("reader not answering") << false;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_case.startReader("Q730BW")); }
    void init() { m_case.makeWindow(1); }
    void cleanup() {
        reader().resumeAnswering();
        // A worker still waiting for a silent reader ends before the window goes.
        if (QTest::qWaitFor([] { return OperationLock::instance().tryAcquire(0); }, 6 * kWaitMs)) {
            OperationLock::instance().release();
        }
        m_case.closeWindow();
        ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
    }

    // The parameter table's export: read from the reader, then written to the chosen file.
    void parameterTableExport_data() { answeredAndNot(); }
    void parameterTableExport() {
        QFETCH(bool, answering);
        QVERIFY(m_case.open(kTcp));
        COpParaDlg dialog(m_case.window.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QString path = m_case.env.folder() + QStringLiteral("table.txt");
        m_case.env.prompts.answerSaveFile(path);
        typeInto(child<QLineEdit>(&dialog, "startEdit"), QStringLiteral("0"));
        typeInto(child<QLineEdit>(&dialog, "lengthEdit"), QStringLiteral("16"));
        if (!answering) {
            reader().stopAnswering(std::chrono::milliseconds(0));
        }
        WindowWatchdog::Scenario scenario(scenarioName("parameter table export"));
        press(child<QPushButton>(&dialog, "exportButton"));
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
        QCOMPARE(QFile::exists(path), answering);
        QCOMPARE(logStartsWith(Text(IDS_PT_EXPORT_FAILED)), !answering);
        QFile::remove(path);
    }

    // The stored-records count runs on its worker; its line ends it.
    void storedRecordsCount_data() { answeredAndNot(); }
    void storedRecordsCount() {
        QFETCH(bool, answering);
        openFlashPage();
        if (!answering) {
            reader().stopAnswering(std::chrono::milliseconds(0));
        }
        WindowWatchdog::Scenario scenario(scenarioName("stored-records count"));
        press(mainwin_test::findControl<QPushButton>(flashPage(), kCountQuery));
        const QString line =
            Text(answering ? IDS_QUERY_TAG_TOTAL_DONE : IDS_QUERY_TAG_TOTAL_FAILED);
        QVERIFY2(QTest::qWaitFor([&] { return logStartsWith(line); }, 6 * kWaitMs),
                 qPrintable(logTexts().join('|')));
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
    }

    // Clearing the flash store: the question, the waiting window while the worker's call runs,
    // the outcome line.
    void clearFlash_data() { answeredAndNot(); }
    void clearFlash() {
        QFETCH(bool, answering);
        openFlashPage();
        m_case.env.prompts.answerQuestion(true);
        if (!answering) {
            reader().stopAnswering(std::chrono::milliseconds(0));
        }
        bool sawWindow = false;
        QTimer* watcher = mainwin_test::repeatUntil(this, [&] {
            sawWindow = sawWindow || flashPage()->waitingWindow() != nullptr;
            return sawWindow;
        });
        WindowWatchdog::Scenario scenario(scenarioName("clear the flash store"));
        press(mainwin_test::findControl<QPushButton>(flashPage(), kClear));
        const QString line = Text(answering ? IDS_CLEAR_DONE : IDS_CLEAR_FAILED);
        QVERIFY2(QTest::qWaitFor([&] { return logStartsWith(line); }, 6 * kWaitMs),
                 qPrintable(logTexts().join('|')));
        QVERIFY(QTest::qWaitFor([&] { return flashPage()->waitingWindow() == nullptr; }, kWaitMs));
        watcher->stop();
        // Against a silent reader the call runs out its time with the window open; an answered
        // one may be over between two looks.
        QVERIFY(sawWindow || answering);
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
    }

    // The stored-records export dialog closed while its read worker runs: the close waits for
    // the worker's end, then the dialog goes and waits for its threads. The reader answers, falls
    // silent after the first batches, or does not answer from the start (the count query runs
    // out).
    void storedRecordsExportClosedWhileReading_data() {
        QTest::addColumn<int>("silentAfter");  // records exported before it falls silent; -1 never
        QTest::newRow("answered") << -1;
        QTest::newRow("reader falls silent mid-export") << 40;
        QTest::newRow("reader not answering") << 0;
    }
    void storedRecordsExportClosedWhileReading() {
        QFETCH(int, silentAfter);
        std::vector<orvel::sim::StoredRead> stored;
        for (uint32_t tag = 1; tag <= 100000; ++tag) {
            stored.push_back({tag, {0x56, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12}});
        }
        reader().storeRecords(stored);
        openFlashPage();
        m_case.env.prompts.answerQuestion(true);
        if (silentAfter == 0) {
            reader().stopAnswering(std::chrono::milliseconds(0));
        }
        int stage = 0;
        const uint32_t closeAt = silentAfter > 0 ? uint32_t(silentAfter) : 100u;
        QTimer* steps = mainwin_test::repeatUntil(this, [&] {
            auto* dlg = qobject_cast<CExFlashDlg*>(QApplication::activeModalWidget());
            if (dlg == nullptr) {
                return false;
            }
            if (stage == 0) {
                press(mainwin_test::findControl<QPushButton>(dlg, kExportStart));
                stage = 1;
                return false;
            }
            if (!dlg->exporting() || (silentAfter != 0 && dlg->exported() < closeAt)) {
                return false;
            }
            if (silentAfter > 0) {
                reader().stopAnswering(std::chrono::milliseconds(0));
            }
            dlg->close();  // the title bar's close, confirmed
            stage = 2;
            return true;
        });
        bool gaveUp = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [&] {
            if (auto* dlg = qobject_cast<CExFlashDlg*>(QApplication::activeModalWidget())) {
                gaveUp = true;
                reader().resumeAnswering();
                dlg->done(QDialog::Rejected);
            }
        });
        guard.start(6 * kWaitMs);
        WindowWatchdog::Scenario scenario(scenarioName("stored-records export closed"));
        press(mainwin_test::findControl<QPushButton>(flashPage(), kExportRecords));
        steps->stop();
        QVERIFY(!gaveUp);
        QCOMPARE(stage, 2);
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
        QCOMPARE(m_case.env.prompts.count(orvel::test::FakePrompts::Kind::Question), 1);
        QVERIFY(!logTexts().contains(Text(IDS_EXPORT_COMPLETE)));
        QCOMPARE(logStartsWith(Text(IDS_QUERY_TAG_TOTAL_FAILED)), silentAfter == 0);
    }

    // The WiFi page's scan dialog: its scan button starts the scan thread, whose results fill the
    // list; against a silent reader the list stays empty and the buttons come back.
    void wifiScan_data() { answeredAndNot(); }
    void wifiScan() {
        QFETCH(bool, answering);
        QVERIFY(m_case.open(kCom));
        m_case.clickTab(COrvelDlg::TabWifi);
        OperationLog::instance().clear();
        int stage = 0;
        int rows = -1;
        bool gaveUp = false;
        QTimer* steps = mainwin_test::repeatUntil(this, [&] {
            auto* dlg = qobject_cast<CWifiSurvey*>(QApplication::activeModalWidget());
            if (dlg == nullptr) {
                return false;
            }
            auto* scan = child<QPushButton>(dlg, "scanButton");
            if (stage == 0) {
                if (!answering) {
                    reader().stopAnswering(std::chrono::milliseconds(0));
                }
                press(scan);
                stage = 1;
                return false;
            }
            if (!scan->isEnabled() || dlg->getState() != CThread::Idle) {
                return false;  // the scan thread still runs
            }
            rows = child<QTableWidget>(dlg, "networkList")->rowCount();
            press(child<QPushButton>(dlg, "cancelButton"));
            return true;
        });
        // Never leave the dialog open when the steps give up.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [&] {
            if (auto* dlg = qobject_cast<CWifiSurvey*>(QApplication::activeModalWidget())) {
                gaveUp = true;
                dlg->done(QDialog::Rejected);
            }
        });
        guard.start(6 * kWaitMs);
        WindowWatchdog::Scenario scenario(scenarioName("WiFi scan"));
        press(child<QPushButton>(m_case.window.get(), "scanButton"));  // modal until cancelled
        steps->stop();
        QVERIFY(!gaveUp);
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
        if (answering) {
            QVERIFY2(rows > 0, qPrintable(QString::number(rows)));
        } else {
            QCOMPARE(rows, 0);
        }
    }
};

ORVEL_WATCHDOG_TEST_MAIN(WatchdogDialogsTest)
#include "watchdog_dialogs_test.moc"
