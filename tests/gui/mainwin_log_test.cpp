// The operation log as the main window shows it: the coloured list, its numbering, colours and
// beeps, the clear button, the export menu, and the status bar beside it.
#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>

#include "core/FakeClock.h"
#include "foundation/TextFile.h"
#include "mainwin_fixture.h"
#include "mainwindow/ui/CColorListCtrl.h"

using namespace mainwin_test;
using Beep = orvel::test::RecordingBeeper::Beep;

// Drives the main window's log list through the OperationLog singleton and the window's own
// buttons, then reads the result back from the list's model, the fake prompts and the recording
// beeper. A log line goes from OperationLog into the model that the view shows, so text and colour
// are checked by row there, and scrolling is checked on the view. The log, prompts and beeper
// outlive a window, so init empties them around a new window for each test. The fake clock
// supplies the line times; only the last test moves it, which lets the earlier ones compare a
// fixed time text.
class MainWinLogTest : public QObject {
    Q_OBJECT

private:
    Env m_env;
    std::unique_ptr<orvel::test::FakeClock> m_clock;
    // Declared last, so it is destroyed first, while the environment and the clock it works with
    // still exist.
    std::unique_ptr<COrvelDlg> m_window;

    COrvelDlg* w() { return m_window.get(); }
    // Looked up at each call, so no pointer is kept to a list that cleanup has destroyed with its
    // window.
    CColorListCtrl* list() { return findControl<CColorListCtrl>(w(), kLog); }
    QAbstractItemModel* model() { return list()->model(); }
    QString cell(int row, int column) { return model()->index(row, column).data().toString(); }
    // Column 2 holds the line's text. An invalid variant means the row has no colour of its own.
    QVariant foreground(int row) { return model()->index(row, 2).data(Qt::ForegroundRole); }
    // Asks the window for the menu at each call, so the item's enabled state belongs to the log as
    // it stands then. The result is null if the menu has no item of that name.
    QAction* exportAction() {
        QMenu* menu = w()->buildLogMenu();
        return menu->findChild<QAction*>(QStringLiteral("exportLogAction"));
    }

private Q_SLOTS:
    // The set-up shared by the whole run. If a check fails here, Qt Test runs none of the test
    // functions.
    void initTestCase() {
        WindowMessenger::init();
        QVERIFY(m_env.start());
        m_clock = std::make_unique<orvel::test::FakeClock>();
    }

    void init() {
        m_window = std::make_unique<COrvelDlg>();
        m_window->show();
        // Cleared after the window is made, so anything its construction logged, asked or beeped
        // is dropped too.
        OperationLog::instance().clear();
        m_env.prompts.clear();
        m_env.beeper.clear();
        // The encoding name is process-wide; without this the choice made by an export test would
        // reach the next one.
        TextFile::setEncodingName(QString());
    }

    void cleanup() {
        // The window goes first, so messages still queued are handled here without it and do not
        // run into the next test.
        m_window.reset();
        WindowMessenger::processPending();
    }

    void listLook() {
        QVERIFY(list()->horizontalHeader()->isHidden());
        QVERIFY(list()->verticalHeader()->isHidden());
        QVERIFY(list()->showGrid());
        QCOMPARE(list()->selectionBehavior(), QAbstractItemView::SelectRows);
        // The number column is checked exactly, the other two only against a lower bound.
        QCOMPARE(list()->columnWidth(0), 40);
        QVERIFY(list()->columnWidth(1) >= 120);
        QVERIFY(list()->columnWidth(2) >= 415);
        // A whole time text fits its column in the list's font.
        QVERIFY(list()->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-18 14:24:28")) <
                list()->columnWidth(1));
        QCOMPARE(model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("告警信息"));
    }

    void numberingStartsAgainAfterClear() {
        OperationLog& log = OperationLog::instance();
        log.appendLog(QStringLiteral("a"));
        log.alert(QStringLiteral("b"), false);
        log.appendLog(QStringLiteral("c"));
        QCOMPARE(model()->rowCount(), 3);
        for (int row = 0; row < 3; ++row) {
            // Numbers start at 0 and equal the model's row index, whichever call added the line.
            QCOMPARE(cell(row, 0), QString::number(row));
            QCOMPARE(cell(row, 1), QStringLiteral("2026-01-02 03:04:05"));
        }
        QCOMPARE(cell(1, 2), QStringLiteral("b"));

        // Clears through the button rather than the log's own clear, so the button's connection to
        // the log is tested too.
        click(w(), kClearLog);
        QCOMPARE(model()->rowCount(), 0);
        log.appendLog(QStringLiteral("d"));
        QCOMPARE(model()->rowCount(), 1);
        QCOMPARE(cell(0, 0), QStringLiteral("0"));
        QCOMPARE(cell(0, 2), QStringLiteral("d"));
        QVERIFY(!foreground(0).isValid());  // row 1's old colour went with the clear
    }

    // A failure line and both forms of alert share one colour. The alert's flag decides the beep,
    // not the colour.
    void coloursOnlyOnFailureAndAlertRows() {
        OperationLog& log = OperationLog::instance();
        log.appendLog(QStringLiteral("normal"));
        log.appendLog(QStringLiteral("failure"), true);
        log.alert(QStringLiteral("alert with beep"), true);
        log.alert(QStringLiteral("alert"), false);
        QVERIFY(!foreground(0).isValid());
        for (int row = 1; row <= 3; ++row) {
            QCOMPARE(foreground(row).value<QBrush>().color(), QColor(80, 4, 0));
        }
        // The failure line carries the library's error after the text.
        QVERIFY(cell(1, 2).startsWith(QStringLiteral("failure")));
        QCOMPARE(cell(2, 2), QStringLiteral("alert with beep"));
    }

    // Crosses the option with the four kinds of line. An alert with its flag set beeps even with
    // the option off, and one without it stays silent even with the option on; normal and failure
    // lines beep only with the option on, each with its own values.
    void beeps_data() {
        QTest::addColumn<bool>("option");
        QTest::addColumn<int>("kind");  // 0 normal, 1 failure, 2 alert with beep, 3 alert
        QTest::addColumn<std::vector<Beep>>("expected");
        const std::vector<Beep> none;
        QTest::newRow("off normal") << false << 0 << none;
        QTest::newRow("off failure") << false << 1 << none;
        QTest::newRow("off alert 1") << false << 2 << std::vector<Beep>{{3500, 50}};
        QTest::newRow("off alert 0") << false << 3 << none;
        QTest::newRow("on normal") << true << 0 << std::vector<Beep>{{1000, 50}};
        QTest::newRow("on failure") << true << 1 << std::vector<Beep>{{3500, 50}};
        QTest::newRow("on alert 1") << true << 2 << std::vector<Beep>{{3500, 50}};
        QTest::newRow("on alert 0") << true << 3 << none;
    }

    void beeps() {
        QFETCH(bool, option);
        QFETCH(int, kind);
        QFETCH(std::vector<Beep>, expected);
        if (option) {
            click(w(), kBeep);  // the box sets the log's beep option
        }
        // Also proves the starting state: a click toggles the box, so the "on" rows need a new
        // window to begin with the option off.
        QCOMPARE(OperationLog::instance().beepOption(), option);
        // Drops any beep the click itself caused, so that only the line logged below is counted.
        m_env.beeper.clear();
        OperationLog& log = OperationLog::instance();
        const QString text = QStringLiteral("line");
        switch (kind) {
            case 0:
                log.appendLog(text);
                break;
            case 1:
                log.appendLog(text, true);
                break;
            // Kinds 2 and 3 both land here; the comparison turns them into the alert's flag.
            default:
                log.alert(text, kind == 2);
                break;
        }
        QCOMPARE(m_env.beeper.beeps(), expected);
    }

    void colouringOneRowRepaintsThatRow() {
        OperationLog& log = OperationLog::instance();
        for (int i = 0; i < 3; ++i) {
            log.appendLog(QStringLiteral("row %1").arg(i));
        }
        // Attached after the rows are added, so it counts only signals from the colouring.
        QSignalSpy spy(model(), &QAbstractItemModel::dataChanged);
        // The lowest byte is blue: 0x0000ff is read back below as QColor(0, 0, 255).
        log.setRowColour(1, 0x0000ff);
        QCOMPARE(spy.count(), 1);
        const auto topLeft = spy.at(0).at(0).value<QModelIndex>();
        const auto bottomRight = spy.at(0).at(1).value<QModelIndex>();
        QCOMPARE(topLeft.row(), 1);
        QCOMPARE(bottomRight.row(), 1);
        QCOMPARE(foreground(1).value<QBrush>().color(), QColor(0, 0, 255));
        QVERIFY(!foreground(0).isValid());
        QVERIFY(!foreground(2).isValid());
    }

    void newRowsAreScrolledIntoView() {
        OperationLog& log = OperationLog::instance();
        for (int i = 0; i < 80; ++i) {
            log.appendLog(QStringLiteral("row %1").arg(i));
        }
        // Lets pending scrolling and layout work finish before positions are measured.
        QCoreApplication::processEvents();
        const QRect last = list()->visualRect(model()->index(79, 0));
        QVERIFY2(list()->viewport()->rect().contains(last),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5")
                                .arg(last.x())
                                .arg(last.y())
                                .arg(last.width())
                                .arg(last.height())
                                .arg(list()->viewport()->height())));
        // Row 0 must have left the view. Otherwise a list tall enough for all 80 rows would pass
        // without having scrolled.
        QVERIFY(!list()->viewport()->rect().intersects(list()->visualRect(model()->index(0, 0))));
    }

    void rowsFromEveryOperationAreScrolledIntoView() {
        OperationLog& log = OperationLog::instance();
        for (int i = 0; i < 30; ++i) {
            log.appendLog(QStringLiteral("row %1").arg(i));
        }
        selectPort(w(), kTcp);
        // Two rounds, so that following the last row is also checked after a close and a second
        // open.
        for (int round = 0; round < 2; ++round) {
            click(w(), kOpen);
            QVERIFY(ReaderConnection::instance().isConnected());
            QCoreApplication::processEvents();
            // Counted again after the click, because the number of lines an operation logs is not
            // assumed.
            const int last = model()->rowCount() - 1;
            QCOMPARE(cell(last, 2), QStringLiteral("端口打开成功"));
            QVERIFY2(
                list()->viewport()->rect().contains(list()->visualRect(model()->index(last, 0))),
                "open");
            click(w(), kClose);
            QCoreApplication::processEvents();
            QVERIFY2(list()->viewport()->rect().contains(
                         list()->visualRect(model()->index(model()->rowCount() - 1, 0))),
                     "close");
        }
    }

    void exportItemGreyedOnAnEmptyLog() {
        QAction* action = exportAction();
        QVERIFY(action != nullptr);
        QCOMPARE(action->text(), QStringLiteral("导出操作记录"));
        QVERIFY(!action->isEnabled());
        OperationLog::instance().appendLog(QStringLiteral("x"));
        // Fetches the action again instead of testing the earlier pointer, whose state was read on
        // an empty log.
        QVERIFY(exportAction()->isEnabled());
    }

    // The expected bytes are written out by hand, so the test does not lean on the conversion it
    // checks: six bytes for the two characters in UTF-8, four in GBK.
    void exportWritesEveryRow_data() {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("text");  // "端口" in that encoding
        QTest::newRow("UTF-8") << "UTF-8" << QByteArray("\xE7\xAB\xAF\xE5\x8F\xA3");
        QTest::newRow("GBK") << "GBK" << QByteArray("\xB6\xCB\xBF\xDA");
    }

    void exportWritesEveryRow() {
        QFETCH(QString, encoding);
        QFETCH(QByteArray, text);
        TextFile::setEncodingName(encoding);
        OperationLog& log = OperationLog::instance();
        log.appendLog(QStringLiteral("端口"));
        log.alert(QStringLiteral("alarm"), false);
        const QString path = m_env.folder() + QStringLiteral("log-%1.txt").arg(encoding);
        // The answer must be queued before the trigger, since the save prompt is asked while the
        // action runs.
        m_env.prompts.answerSaveFile(path);
        exportAction()->trigger();

        const auto asked = m_env.prompts.asked();
        // Exactly one prompt: success is reported by a log line, not by a message box.
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].kind, orvel::test::FakePrompts::Kind::SaveFile);
        QCOMPARE(asked[0].dialog.title, QStringLiteral("导出操作记录"));
        QCOMPARE(asked[0].dialog.filters.size(), 2);
        QCOMPARE(asked[0].dialog.filters[0].label, QStringLiteral("txt Files(*.txt)"));
        QCOMPARE(asked[0].dialog.filters[1].label, QStringLiteral("All Files(*.*)"));
        QCOMPARE(asked[0].dialog.defaultExtension, QStringLiteral("txt"));
        QVERIFY(asked[0].dialog.promptOverwrite);
        QVERIFY(asked[0].dialog.promptCreate);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Each field, the last one included, is followed by a tab, and each row ends in CR LF. The
        // file is opened without text translation and compared whole, so a byte order mark or an
        // extra line would fail.
        const QByteArray expected = "0\t2026-01-02 03:04:05\t" + text +
                                    "\t\r\n"
                                    "1\t2026-01-02 03:04:05\talarm\t\r\n";
        QCOMPARE(file.readAll(), expected);
        QCOMPARE(logTexts().last(), QStringLiteral("导出操作记录成功"));
        // The two exported rows plus the success line, which is logged too late to be in the file.
        QCOMPARE(model()->rowCount(), 3);
    }

    void exportToAnUncreatableFile() {
        OperationLog::instance().appendLog(QStringLiteral("x"));
        // The folder "missing" is not created, so the file cannot be opened. The failure is shown
        // as a message and leaves the log as it was.
        m_env.prompts.answerSaveFile(m_env.folder() + QStringLiteral("missing/log.txt"));
        exportAction()->trigger();
        QCOMPARE(m_env.prompts.messages(), QStringList({"文件打开操作失败"}));
        QCOMPARE(logTexts(), QStringList({"x"}));
    }

    void statusBarPanesAndClock() {
        auto* name = w()->findChild<QLabel*>(QStringLiteral("paneName"));
        auto* middle = w()->findChild<QLabel*>(QStringLiteral("paneMiddle"));
        auto* clock = w()->findChild<QLabel*>(QStringLiteral("paneClock"));
        QCOMPARE(name->text(), QStringLiteral("功能演示"));
        QVERIFY(middle->text().isEmpty());
        // The placeholder is read before the event loop is given time to run, as the pane later
        // shows the time.
        QCOMPARE(clock->text(), QStringLiteral("time"));
        w()->resize(1200, w()->height());
        // Taken from the width the window really has. At 1200 a third is 400, giving panes of 273,
        // 680 and 220.
        const int third = w()->width() / 3;
        QCOMPARE(name->width(), third - 127);
        QCOMPARE(middle->width(), third + 280);
        QCOMPARE(clock->width(), third - 180);
        // This changes the clock for the rest of the run. Qt Test runs the slots in the order
        // declared, so a test that compares line times belongs above this one.
        m_clock->setTime(QDateTime(QDate(2026, 5, 6), QTime(21, 8, 9)));
        // Waits for the pane to pick up the new time by itself; 8 and 9 must appear with leading
        // zeros.
        QTRY_COMPARE_WITH_TIMEOUT(clock->text(), QStringLiteral("21:08:09"), 10000);
    }
};

QTEST_MAIN(MainWinLogTest)
#include "mainwin_log_test.moc"
