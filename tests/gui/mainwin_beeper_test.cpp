// The real beeper: the tone it would play, and the bell it falls back to without a sound device.
#include <QFileInfo>
#include <QtTest>

#include "foundation/WindowMessenger.h"
#include "foundation/ui/QtBeeper.h"

// Checks QtBeeper in two ways: the sample buffer of toneSamples as pure data, and the output
// beep() reports through lastOutput().
class MainWinBeeperTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { WindowMessenger::init(); }

    // The count is 44100 * ms / 1000 rounded down, so 1 ms gives 44 samples, not 44.1. The
    // transitions are the sign changes inside the buffer, one fewer than its half periods: 1000 Hz
    // for 10 ms is 10 periods, 20 half periods and 19 changes.
    void toneSamples_data() {
        QTest::addColumn<int>("hz");
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("transitions");
        QTest::newRow("1000 Hz, 10 ms") << 1000 << 10 << 441 << 19;
        QTest::newRow("3500 Hz, 50 ms") << 3500 << 50 << 2205 << 349;
        QTest::newRow("1500 Hz, 1 ms") << 1500 << 1 << 44 << 2;
        QTest::newRow("zero frequency") << 0 << 50 << 0 << 0;
        QTest::newRow("zero length") << 440 << 0 << 0 << 0;
        QTest::newRow("negative") << -5 << 50 << 0 << 0;
    }

    void toneSamples() {
        QFETCH(int, hz);
        QFETCH(int, ms);
        QFETCH(int, count);
        QFETCH(int, transitions);
        const std::vector<int16_t> samples = QtBeeper::toneSamples(hz, ms, 44100);
        QCOMPARE(int(samples.size()), count);
        int changes = 0;
        // Starts at 1 because each sample is compared with the one before it. The first sample is
        // checked on its own after the loop, and must be on the positive half of the wave.
        for (size_t i = 1; i < samples.size(); ++i) {
            QVERIFY(samples[i] == 8000 || samples[i] == -8000);
            changes += samples[i] != samples[i - 1] ? 1 : 0;
        }
        QCOMPARE(changes, transitions);
        if (!samples.empty()) {
            QCOMPARE(samples.front(), int16_t(8000));
        }
    }

    // The silent calls come first, while lastOutput() can still be None. The bell part needs a
    // machine without /dev/snd.
    void silentForZeroAndBellWithoutADevice() {
        QtBeeper beeper;
        beeper.beep(0, 50);
        beeper.beep(1000, 0);
        QCOMPARE(beeper.lastOutput(), QtBeeper::Output::None);
        if (QFileInfo::exists(QStringLiteral("/dev/snd"))) {
            QSKIP("this machine has a sound device; the fallback is not reachable");
        }
        beeper.beep(1000, 50);
        QCOMPARE(beeper.lastOutput(), QtBeeper::Output::Bell);
        beeper.beep(3500, 50);
        QCOMPARE(beeper.lastOutput(), QtBeeper::Output::Bell);
        WindowMessenger::processPending();
    }
};

QTEST_MAIN(MainWinBeeperTest)
#include "mainwin_beeper_test.moc"
