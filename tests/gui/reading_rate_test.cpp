// The reading page's read rate: the figures of the last second and the plot of the last ten
// minutes follow what the read loop filed, at the page's own refresh, with a clock the test moves;
// a stop shows 0 and keeps the plot; a start begins afresh; a language change renames it all.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "core/FakeClock.h"
#include "core/FakePrompts.h"
#include "core/ScopedTempDir.h"
#include "foundation/AppFolders.h"
#include "foundation/OperationLog.h"
#include "foundation/Settings.h"
#include "foundation/Texts.h"
#include "foundation/WindowMessenger.h"
#include "gui/GuiTestSupport.h"
#include "gui/ReadingTestSupport.h"
#include "reading/ReadRateMeter.h"
#include "reading/TagReport.h"
#include "reading/TagTables.h"
#include "reading/ui/CReadRatePlot.h"
#include "reading/ui/CShowFun.h"
#include "sim/Emulator.h"

using orvel::test::findControl;

namespace {

// An emulator without tags: the start is taken and nothing is reported, so every report the
// page shows is one the test filed.
struct SilentReader {
    orvel::sim::Emulator emulator{[] {
        orvel::sim::EmulatorOptions o;
        o.tcpPort = 0;
        o.udpPort = -1;
        o.tags = 0;
        return o;
    }()};
    ReaderHandle handle = VELT_INVALID_HANDLE;

    bool connect() {
        std::string error;
        ReaderLibrary& lib = ReaderLibrary::instance();
        if (!emulator.start(&error) || !lib.tcpInit(&handle, "127.0.0.1", emulator.tcpPort()) ||
            !lib.open(handle)) {
            return false;
        }
        ReaderConnection::instance().setHandle(handle);
        return true;
    }
    ~SilentReader() {
        ReaderConnection& conn = ReaderConnection::instance();
        if (conn.isConnected()) {
            ReaderLibrary::instance().close(conn.handle());
            conn.setHandle(VELT_INVALID_HANDLE);
        }
        conn.setBusy(0);
    }
};

}  // namespace

class ReadingRateTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<orvel::test::ScopedTempDir> m_dir;
    std::unique_ptr<orvel::test::FakePrompts> m_prompts;

    // One refresh period: reports filed for `newTags` new tags and `repeats` known ones, the
    // clock moved on, the page refreshed.
    static void tick(CShowFun& page, orvel::test::FakeClock& clock, uint32_t& nextTag, int newTags,
                     int repeats) {
        for (int i = 0; i < newTags; ++i) {
            TagReport r;
            r.tagNumber = nextTag++;
            page.tables().fileReport(r);
        }
        for (int i = 0; i < repeats; ++i) {
            TagReport r;
            r.tagNumber = 1000 + static_cast<uint32_t>(i % 3);
            page.tables().fileReport(r);
        }
        clock.advance(50);
        page.refreshList();
    }

    static QString figure(CShowFun& page, const char* name) {
        return page.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }

private Q_SLOTS:
    void initTestCase() {
        WindowMessenger::init();
        m_dir = std::make_unique<orvel::test::ScopedTempDir>();
        const QString folder = QString::fromStdString(m_dir->str()) + QLatin1Char('/');
        AppFolders::setProgramFolder(folder);
        ReaderConnection::instance().setProgramFolder(folder);
    }
    void init() {
        Settings::setValues(orvel::test::readingSettings());
        m_prompts = std::make_unique<orvel::test::FakePrompts>();
        OperationLog::instance().clear();
        clearLanguageTable();
    }
    void cleanup() {
        m_prompts.reset();
        clearLanguageTable();
    }
    void cleanupTestCase() { WindowMessenger::shutdown(); }

    void figuresAndPlotFollowWhatWasFiled() {
        SilentReader reader;
        QVERIFY(reader.connect());
        orvel::test::FakeClock clock(10'000);
        CShowFun page;
        page.resize(900, 480);
        page.show();
        page.refreshControls();
        auto* plot = page.findChild<CReadRatePlot*>();
        QVERIFY(plot != nullptr);
        QCOMPARE(plot->pointCount(), 0);

        QTest::mouseClick(findControl<QPushButton>(&page, 1022), Qt::LeftButton);
        QCOMPARE(ReaderConnection::instance().busy(), int(CShowFun::ModePassive));
        // Three seconds: 30 reports a tick (2 of them new tags) = 600 reports/s, 40 new tags/s.
        uint32_t nextTag = 1;
        for (int i = 0; i < 60; ++i) {
            tick(page, clock, nextTag, 2, 28);
        }
        QCOMPARE(figure(page, "rateReportsValue"), QStringLiteral("600"));
        QCOMPARE(figure(page, "rateNewTagsValue"), QStringLiteral("40"));
        // The plot redraws at most twice a second of real time: after that, with the next tick.
        QTest::qWait(CReadRatePlot::kMinRedrawMs + 50);
        tick(page, clock, nextTag, 2, 28);
        QCOMPARE(plot->pointCount(), 3);  // seconds 10, 11 and 12 have ended
        QCOMPARE(plot->yMaximum(), 1000.0);
        QCOMPARE(plot->xMinimum(), -60.0);  // a young session: the last minute
        QCOMPARE(page.rateMeter().series().back().reports, 600u);
        QCOMPARE(page.rateMeter().series().back().newTags, 40u);
        // What a screen reader is told: the plot's name and its figures.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(plot);
        QVERIFY(a != nullptr);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("读卡速率"));
        QVERIFY2(a->text(QAccessible::Description).contains(QStringLiteral("每秒600条报告")),
                 qPrintable(a->text(QAccessible::Description)));

        // Half the rate for two seconds: the figure follows within the second.
        for (int i = 0; i < 40; ++i) {
            tick(page, clock, nextTag, 0, 15);
        }
        QCOMPARE(figure(page, "rateReportsValue"), QStringLiteral("300"));
        QCOMPARE(figure(page, "rateNewTagsValue"), QStringLiteral("0"));

        // Stopped: no rate, the picture stays until the next start.
        QTest::mouseClick(findControl<QPushButton>(&page, 1019), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return page.getState() == CThread::Idle; }, 10000));
        clock.advance(50);
        page.refreshList();
        QCOMPARE(figure(page, "rateReportsValue"), QStringLiteral("0"));
        QVERIFY(page.rateMeter().series().size() >= 4);

        QTest::mouseClick(findControl<QPushButton>(&page, 1022), Qt::LeftButton);
        QVERIFY(page.rateMeter().series().empty());
        QCOMPARE(plot->pointCount(), 0);
        page.stopReading();
    }

    // The time axis spans what was read, a minute at least and ten at most; the points too.
    void theTimeAxisFollowsTheSessionUpToTenMinutes() {
        const struct {
            int seconds;
            double left;
            int points;
        } rows[] = {{20, -60, 20}, {125, -180, 125}, {700, -600, 600}};
        for (const auto& row : rows) {
            ReadRateMeter meter;
            CReadRatePlot plot;
            int64_t now = 0;
            for (int i = 0; i <= row.seconds * 4; ++i, now += 250) {
                meter.sample(now, static_cast<uint64_t>(i) * 10, static_cast<uint64_t>(i));
            }
            QVERIFY(plot.showMeter(meter, now - 250, true));
            QCOMPARE(plot.xMinimum(), row.left);
            QCOMPARE(plot.pointCount(), row.points);
        }
    }

    void aLanguageChangeRenamesFiguresAndPlot() {
        CShowFun page;
        setLanguageTable({{IDS_RATE_REPORTS_PER_SECOND, QStringLiteral("Reports/s")},
                          {IDS_RATE_NEW_TAGS_PER_SECOND, QStringLiteral("New tags/s")},
                          {IDS_RATE_PLOT, QStringLiteral("Read rate")}});
        page.reloadTexts();
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("rateReportsLabel"))->text(),
                 QStringLiteral("Reports/s"));
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("rateNewTagsLabel"))->text(),
                 QStringLiteral("New tags/s"));
        QCOMPARE(page.findChild<CReadRatePlot*>()->accessibleName(), QStringLiteral("Read rate"));
    }
};

QTEST_MAIN(ReadingRateTest)
#include "reading_rate_test.moc"
