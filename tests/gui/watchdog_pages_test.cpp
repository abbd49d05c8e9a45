// The window thread under the watchdog while the operator opens each configuration page (its
// query) and presses the pages' query buttons, with the reader answering and with a reader that
// does not answer: no handler keeps the window thread from its event loop longer than the limit.
// Each case also checks its outcome: the page's lines, failure lines when nothing answers.
#include <QApplication>

#include "gui/WindowWatchdog.h"
#include "sysconfig_fixture.h"

using namespace sysconfig_test;
using orvel::test::WindowWatchdog;

namespace {

// A page of the main window and its name in the report.
struct Page {
    int tab;
    const char* name;
};

const Page kPages[] = {
    {COrvelDlg::TabSystem, "system"},
    {COrvelDlg::TabRf, "RF"},
    {COrvelDlg::TabCommunication, "communication"},
    {COrvelDlg::TabReadParameters, "read parameters"},
    {COrvelDlg::TabWifi, "WiFi"},
    {COrvelDlg::TabApplication, "application"},
};

int failureLines() {
    int n = 0;
    for (int row = 0; row < OperationLog::instance().rowCount(); ++row) {
        n += rowIsFailure(row) ? 1 : 0;
    }
    return n;
}

QString logDump() {
    return logTexts().join(QLatin1Char('|'));
}

// The system page queries on its own thread; its end is this line.
bool systemQueryFinished() {
    return logTexts().contains(Text(IDS_SYSTEM_QUERY_FINISHED));
}

}  // namespace

class WatchdogPagesTest : public QObject {
    Q_OBJECT

private:
    WindowCase m_case;

    orvel::sim::Emulator& reader() { return *m_case.env.emulator; }

    QPushButton* button(const char* name) {
        auto* b = child<QPushButton>(m_case.window.get(), name);
        if (b == nullptr) {
            qWarning("no button %s", name);
        }
        return b;
    }

    // Waits for what the page's query leaves behind once it is over.
    void waitForQueryEnd(int tab) {
        if (tab == COrvelDlg::TabSystem) {
            QVERIFY2(QTest::qWaitFor(systemQueryFinished, 6 * kWaitMs), qPrintable(logDump()));
        }
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_case.startReader("Q730BW")); }
    void init() { m_case.makeWindow(1); }
    void cleanup() {
        // A query still running against a silent reader ends before the window goes.
        reader().resumeAnswering();
        if (QTest::qWaitFor([] { return OperationLock::instance().tryAcquire(0); }, 6 * kWaitMs)) {
            OperationLock::instance().release();
        }
        m_case.closeWindow();
        ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
    }

    // The query each page runs when its tab is clicked. The WiFi module is reached over the
    // serial port only, so the whole table runs over the pty.
    void pageQuery_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("answering");
        for (const Page& p : kPages) {
            QTest::newRow(p.name) << p.tab << true;
            QTest::newRow(
                qPrintable(QStringLiteral("%1, reader not answering").arg(QLatin1String(p.name))))
                << p.tab << false;
        }
    }
    void pageQuery() {
        QFETCH(int, tab);
        QFETCH(bool, answering);
        QVERIFY(m_case.open(kCom));
        auto* buzzer = child<QComboBox>(m_case.window.get(), "buzzerCombo");
        QVERIFY(buzzer != nullptr);
        const int buzzerBefore = buzzer->currentIndex();
        if (!answering) {
            reader().stopAnswering(std::chrono::milliseconds(0));
        }
        WindowWatchdog::Scenario scenario(QStringLiteral("page query: ") +
                                          QString::fromLatin1(QTest::currentDataTag()));
        m_case.clickTab(tab);
        waitForQueryEnd(tab);
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
        if (tab == COrvelDlg::TabApplication) {
            // This query logs nothing either way: it shows the buzzer, or leaves it as it was.
            QVERIFY2(logTexts().isEmpty(), qPrintable(logDump()));
            QCOMPARE(buzzer->currentIndex(), answering ? int(reader().buzzerOn()) : buzzerBefore);
        } else if (answering) {
            QVERIFY2(!logTexts().isEmpty() && failureLines() == 0, qPrintable(logDump()));
        } else {
            QVERIFY2(failureLines() > 0, qPrintable(logDump()));
        }
    }

    // Every page in turn without waiting for the one before: the communication page's query
    // meets the operation lock still held by the system page's thread, which waits for a reader
    // that does not answer.
    void everyPageInTurnAgainstASilentReader() {
        QVERIFY(m_case.open(kCom));
        reader().stopAnswering(std::chrono::milliseconds(0));
        WindowWatchdog::Scenario scenario(
            QStringLiteral("every page in turn, reader not answering"));
        for (int tab :
             {COrvelDlg::TabSystem, COrvelDlg::TabCommunication, COrvelDlg::TabReadParameters,
              COrvelDlg::TabWifi, COrvelDlg::TabRf, COrvelDlg::TabApplication}) {
            m_case.clickTab(tab);
        }
        waitForQueryEnd(COrvelDlg::TabSystem);
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
        QVERIFY2(failureLines() > 0, qPrintable(logDump()));
    }

    // The query buttons of the pages, on their pages: what an answered press logs (nothing for
    // the clock, which it shows), and a failure line when nothing answers.
    void queryButton_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("answering");
        QTest::addColumn<QString>("answered");
        const struct {
            int tab;
            const char* button;
            QString answered;
        } buttons[] = {
            {COrvelDlg::TabReadParameters, "clockQueryButton", QString()},
            {COrvelDlg::TabApplication, "inputQueryButton", Text(IDS_QUERY_DONE)},
            // The emulated module is joined to no network: the status is a failure line.
            {COrvelDlg::TabWifi, "statusButton", QStringLiteral("查询结果:未连接,[错误代码0x10,")},
        };
        for (const auto& b : buttons) {
            QTest::newRow(b.button) << b.tab << QString::fromLatin1(b.button) << true << b.answered;
            QTest::newRow(
                qPrintable(QStringLiteral("%1, reader not answering").arg(QLatin1String(b.button))))
                << b.tab << QString::fromLatin1(b.button) << false << QString();
        }
    }
    void queryButton() {
        QFETCH(int, tab);
        QFETCH(QString, name);
        QFETCH(bool, answering);
        QFETCH(QString, answered);
        QVERIFY(m_case.open(kCom));
        m_case.clickTab(tab);
        waitForQueryEnd(tab);
        OperationLog::instance().clear();
        if (!answering) {
            reader().stopAnswering(std::chrono::milliseconds(0));
        }
        WindowWatchdog::Scenario scenario(QStringLiteral("query button: ") +
                                          QString::fromLatin1(QTest::currentDataTag()));
        QPushButton* b = button(qPrintable(name));
        QVERIFY(b != nullptr);
        press(b);
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
        if (!answering) {
            QVERIFY2(failureLines() > 0, qPrintable(logDump()));
        } else if (answered.isEmpty()) {
            QVERIFY2(logTexts().isEmpty(), qPrintable(logDump()));
        } else {
            QCOMPARE(logTexts().size(), 1);
            QVERIFY2(logTexts().front().startsWith(answered), qPrintable(logDump()));
        }
    }
};

ORVEL_WATCHDOG_TEST_MAIN(WatchdogPagesTest)
#include "watchdog_pages_test.moc"
