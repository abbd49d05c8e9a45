// The window thread under the watchdog while the operator presses each tag dialog's button, with
// the reader answering and with a reader that does not answer: no handler keeps the window thread
// from its event loop longer than the limit. Each press makes its one call and logs its one line
// (the failure line when nothing answers).
#include <QtTest>

#include "gui/WindowWatchdog.h"
#include "tagops_cases.h"
#include "tagops_testcase.h"

using namespace tagops_test;
using orvel::test::WindowWatchdog;

class WatchdogTagopsTest : public QObject, private TagDialogTestCase {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initTestProgram(); }
    void init() { setUpReader(); }
    void cleanup() {
        m_link->emulator().resumeAnswering();
        tearDownReader();
    }

    void dialogCall_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("answering");
        for (size_t i = 0; i < cases().size(); ++i) {
            QTest::newRow(cases()[i].name) << static_cast<int>(i) << true;
            QTest::newRow(qPrintable(
                QStringLiteral("%1, reader not answering").arg(QLatin1String(cases()[i].name))))
                << static_cast<int>(i) << false;
        }
    }

    void dialogCall() {
        QFETCH(int, index);
        QFETCH(bool, answering);
        const Case& c = cases()[static_cast<size_t>(index)];
        auto dlg = c.make();
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        if (!answering) {
            m_link->emulator().stopAnswering(std::chrono::milliseconds(0));
        }
        WindowWatchdog::Scenario scenario(QStringLiteral("tag dialog: ") +
                                          QString::fromLatin1(QTest::currentDataTag()));
        click(dlg.get(), c.button);
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
        QCOMPARE(m_lib->calls.size(), size_t(1));
        QCOMPARE(m_lib->calls[0].name, std::string(c.call));
        QCOMPARE(OperationLog::instance().rowCount(), 1);
        if (!answering) {
            // A failed call leaves the dialog open (a successful EAS start ends it).
            QVERIFY(lastLineIsFailure());
            QVERIFY2(lastLine().startsWith(Text(c.failedText)), qPrintable(lastLine()));
            QVERIFY(dlg->isVisible());
        }
    }
};

ORVEL_WATCHDOG_TEST_MAIN(WatchdogTagopsTest)
#include "watchdog_tagops_test.moc"
