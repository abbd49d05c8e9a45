// Every tag dialog against a reader that does not answer: the press waits for the library's
// time-out, and meanwhile the window thread keeps running its timers, painting and serving sent
// calls; the outcome is the one failure line, after the call.
#include <QPainter>
#include <QtTest>
#include <atomic>
#include <thread>

#include "tagops_cases.h"
#include "tagops_testcase.h"

using namespace tagops_test;

namespace {

// A widget that counts its paint events.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

}  // namespace

class TagUnansweredTest : public QObject, private TagDialogTestCase {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initTestProgram(); }
    void init() { setUpReader(); }
    void cleanup() {
        m_link->emulator().resumeAnswering();
        tearDownReader();
    }

    void pressKeepsTheWindowAlive_data() {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < cases().size(); ++i) {
            QTest::newRow(cases()[i].name) << static_cast<int>(i);
        }
    }

    void pressKeepsTheWindowAlive() {
        QFETCH(int, index);
        const Case& c = cases()[static_cast<size_t>(index)];
        auto dlg = c.make();
        dlg->show();
        PaintCounter painted;
        painted.resize(40, 40);
        painted.show();
        QVERIFY(QTest::qWaitForWindowExposed(&painted));
        const int paintsBefore = painted.paints;
        m_link->emulator().stopAnswering(std::chrono::milliseconds(0));

        // What the window thread does while the press waits in the library.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            painted.update();
        });
        ticker.start(20);
        std::atomic<bool> sentServed{false};
        bool servedInPress = false;
        std::thread sender([&] { WindowMessenger::send([&] { sentServed = true; }); });

        click(dlg.get(), c.button);
        servedInPress = sentServed.load();
        const int ticksInPress = ticks;
        const int paintsInPress = painted.paints - paintsBefore;
        ticker.stop();
        QTRY_VERIFY(sentServed.load());  // never leave the sender blocked
        sender.join();

        QVERIFY2(ticksInPress > 0, "no timer ran during the press");
        QVERIFY2(paintsInPress > 0, "nothing was painted during the press");
        QVERIFY2(servedInPress, "a sent call waited for the press");
        // The call was made once, and its failure is the one line of the log.
        QCOMPARE(m_lib->calls.size(), size_t(1));
        QCOMPARE(m_lib->calls[0].name, std::string(c.call));
        QCOMPARE(OperationLog::instance().rowCount(), 1);
        QVERIFY(lastLineIsFailure());
        QVERIFY2(lastLine().startsWith(Text(c.failedText)), qPrintable(lastLine()));
        QVERIFY(dlg->isVisible());
    }
};

QTEST_MAIN(TagUnansweredTest)
#include "tagops_unanswered_test.moc"
