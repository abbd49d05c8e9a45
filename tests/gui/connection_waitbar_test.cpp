// The running bar shared by the reconnection and the waiting window.
#include <QtTest>

#include "connection/ui/WaitBar.h"
#include "widgets/CGradientProgressCtrl.h"

// Checks the stepping rule of the bar as a pure function, first at single positions and then over
// a whole cycle, and separately the range, colours and start position of a newly created bar. No
// timer runs here: the tests feed each position back in themselves.
class ConnectionWaitBarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nextPosition_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("next");
        QTest::newRow("at creation") << 0 << 2;
        QTest::newRow("on the way") << 2 << 4;
        QTest::newRow("last step") << 98 << 100;
        // The full position is reached and shown before the wrap: 98 gives 100, and only the step
        // after that gives 2.
        QTest::newRow("full bar starts again") << 100 << 2;
    }
    void nextPosition() {
        QFETCH(int, position);
        QFETCH(int, next);
        QCOMPARE(int(waitbar::nextPosition(uint16_t(position))), next);
    }

    // Fifty ticks fill the bar once; the next tick starts it again, never showing 0.
    void ticksCycleThroughTheRange() {
        uint16_t position = 0;
        for (int tick = 1; tick <= 50; ++tick) {
            position = waitbar::nextPosition(position);
            QCOMPARE(int(position), 2 * tick);
        }
        QCOMPARE(int(waitbar::nextPosition(position)), 2);
    }

    void createdBar() {
        QWidget parent;
        CGradientProgressCtrl* bar = waitbar::create(&parent);
        // The parent owns the bar and deletes it at the end of the test.
        QCOMPARE(bar->parent(), &parent);
        QCOMPARE(bar->property("controlId").toInt(), 1363);
        QCOMPARE(bar->startColor(), QColor(255, 255, 0));
        QCOMPARE(bar->endColor(), QColor(0, 147, 0));
        QCOMPARE(bar->lower(), 0);
        QCOMPARE(bar->upper(), 100);
        QCOMPARE(bar->position(), 0);
    }
};

QTEST_MAIN(ConnectionWaitBarTest)
#include "connection_waitbar_test.moc"
