// The read-parameter page and the stored-records export dialog against the emulator: the clock
// both ways with its checks, tag filter and flash cache, count and clear on their workers, the
// page refresh with its failure tail, and exports with their batches, cancel and close question.
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <set>

#include "config_fixture.h"
#include "connection/ui/CWaitingDlg.h"
#include "reading/StoredRecordList.h"
#include "reading/StoredRecordsExport.h"
#include "reading/ui/CExFlashDlg.h"
#include "reading/ui/CFlash.h"

using namespace config_test;
using orvel::protocol::Command;
using orvel::protocol::Status;
using orvel::sim::StoredRead;

namespace {

// One clock reading as the reader sends it, in BCD: second, minute, hour, day of the week, day,
// month and two-digit year. These bytes are 2012-04-26 08:02:56. The 0x05 is Thursday, counting
// Sunday as 1.
constexpr std::array<uint8_t, 7> kClock = {0x56, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12};

// Gives each read its own second, counted up from 0 in list order, so a test can tell which of
// several reads of one tag was kept. The counter goes in as plain binary where the clock is BCD,
// so it reads correctly for up to ten reads; the eleventh would store 0x0A, which is no BCD digit.
std::vector<StoredRead> reads(std::initializer_list<uint32_t> tags) {
    std::vector<StoredRead> out;
    uint8_t second = 0;
    for (uint32_t tag : tags) {
        out.push_back({tag, {second++, 0x02, 0x08, 0x05, 0x26, 0x04, 0x12}});
    }
    return out;
}

// The tags run upwards from first without gaps, so the export lists one row per record and the
// expected last tag is first + count - 1. The reads share one clock value, so their times can't be
// used to tell them apart.
std::vector<StoredRead> distinctReads(uint32_t first, int count) {
    std::vector<StoredRead> out;
    for (int i = 0; i < count; ++i) {
        out.push_back({first + uint32_t(i), kClock});
    }
    return out;
}

// Types a date into the picker section by section, as the operator does.
void typeDate(QDateEdit* edit, const QString& digits) {
    // A failed check in a helper like this returns from the helper alone; the calling test runs on
    // and is reported as failed.
    QVERIFY(edit != nullptr);
    // Keyboard focus needs an active window, so the window is activated and waited for before the
    // picker takes the focus. Without that the digits could go nowhere.
    QApplication::setActiveWindow(edit->window());
    QVERIFY(QTest::qWaitForWindowActive(edit->window(), 2000));
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    QTest::keyClicks(edit, digits);  // each full section moves on to the next
}

// The export dialog while it is open, or nullptr.
CExFlashDlg* exportDialog() {
    // The dialog runs modally inside the page's button click, so the test has no pointer to it and
    // finds it through the application. The cast gives nullptr both when nothing is modal and when
    // some other modal widget is on top.
    return qobject_cast<CExFlashDlg*>(QApplication::activeModalWidget());
}

}  // namespace

// Each test builds a fresh harness with start(), then either uses openPage() for a quiet page with
// the flash cache on, or opens the connection and clicks the tab itself when the refresh is what
// it checks. Export tests hand a script to runExportDialog(), collect values while the dialog
// lives and compare them after it has closed, when its widgets can no longer be read.
class ConfigFlashTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Harness> h;

    // The old harness is replaced before the new one starts, so a test that starts twice must call
    // h->stop() first. That takes the window down before the library it uses; plain destruction
    // would destroy the library first.
    bool start(const std::string& model = "Q730BG") {
        h = std::make_unique<Harness>();
        return h->start(model);
    }
    CFlash* page() { return qobject_cast<CFlash*>(h->window->page(COrvelDlg::TabReadParameters)); }
    // Looks below the page and not below the main window. The export dialog uses some of the same
    // numbers for other controls: 1363 is a button here and the progress bar there, 1365 a button
    // here and the cancel button there. Dialog controls must therefore be looked up with the
    // dialog as parent.
    template <typename T = QWidget>
    T* control(int id) {
        return findControl<T>(page(), id);
    }
    QLineEdit* edit(int id) { return control<QLineEdit>(id); }
    QAbstractButton* button(int id) { return control<QAbstractButton>(id); }
    // Connects and shows the page with its features as a tab click does; the reader's flash
    // cache reads as on, which frees the stored-records buttons.
    void openPage(int radio = kTcp) {
        QVERIFY(h->open(radio));
        // Queued before the tab click, because that click starts the refresh that asks for the
        // value. The log and the recorded calls are emptied afterwards, so a test that uses this
        // counts what its own actions caused.
        h->env.emulator->answerNextCommand(Command::ParmOp, Bytes{1});
        h->clickTab(COrvelDlg::TabReadParameters);
        OperationLog::instance().clear();
        h->lib->clear();
    }

    // Opens the export dialog with the page's button; step runs inside its modal loop every
    // 20 ms until it returns true (the dialog is then expected closed), at most maxTicks times.
    void runExportDialog(std::function<bool(CExFlashDlg*)> step, int maxTicks = 3000) {
        // A script is called again and again with no memory of its own, so it keeps its state in
        // variables of the test or reads it off the dialog. After it returns true it isn't called
        // again, but the ticks go on counting until the dialog is really gone, which covers a
        // close that has to wait for a worker.
        bool done = false;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, [&] {
            CExFlashDlg* dlg = exportDialog();
            if (dlg == nullptr) {
                return;
            }
            // Ticks count only while the dialog is open. At 20 ms each, the default of 3000 gives
            // a script at least 60 seconds.
            if (++ticks > maxTicks) {
                // Out of time: the dialog is closed so that the test ends and reports.
                h->env.prompts.answerQuestion(true);
                // done stays false when the script ran out of time, so the check at the end fails
                // even though the dialog closed properly.
                dlg->close();
                return;
            }
            if (!done) {
                done = step(dlg);
            }
        });
        // The timer has to run before the press: the click doesn't return until the modal dialog
        // has ended, and the ticks are what drives the dialog meanwhile. If the button is
        // disabled, press() fails without clicking, no dialog opens and the script counts as
        // unfinished.
        timer.start();
        press(button(1361));
        timer.stop();
        QVERIFY2(done, "the export dialog's script did not finish");
    }

private Q_SLOTS:
    // Runs once, before the first test builds a window.
    void initTestCase() { WindowMessenger::init(); }
    // Qt Test calls this after each test function, also when a failed check made it return early,
    // so the window and library of one test are gone before the next begins. h is still empty if a
    // test failed before start().
    void cleanup() {
        if (h) {
            h->stop();
            h.reset();
        }
    }

    // Entering 2012-04-26 and 08:02:56 must produce exactly the bytes of kClock. The operator
    // never enters the day of the week; the page works it out from the date, here 5 for Thursday.
    void clockSetSendsBcdWithTheDayOfWeek() {
        QVERIFY(start());
        openPage();
        typeDate(control<QDateEdit>(1087), QStringLiteral("20120426"));
        QCOMPARE(control<QDateEdit>(1087)->date(), QDate(2012, 4, 26));
        typeInto(edit(1357), QStringLiteral("08"));
        typeInto(edit(1358), QStringLiteral("02"));
        typeInto(edit(1359), QStringLiteral("56"));
        press(button(1356));
        const auto calls = h->lib->calls("setReaderTime");
        QCOMPARE(calls.size(), size_t(1));
        QCOMPARE(calls[0].data, Bytes(kClock.begin(), kClock.end()));
        QCOMPARE(logTexts(), QStringList({"设置读写器时间成功"}));
    }

    // An empty message marks input that must reach the reader; any other text is the one prompt
    // expected in its place. The rows sit on both sides of each limit: 23 and 24 hours, 59 and 60
    // minutes or seconds, the years 2050 and 2100.
    void clockChecks_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::newRow("hour 24") << "20120426"
                                 << "24"
                                 << "0"
                                 << "0"
                                 << "小时必须为0~23";
        QTest::newRow("59 and 59") << "20120426"
                                   << "23"
                                   << "59"
                                   << "59"
                                   << "";
        // The reader's clock has no 60th minute or second and would refuse one.
        QTest::newRow("minute 60") << "20120426"
                                   << "0"
                                   << "60"
                                   << "0"
                                   << "分钟必须为0~59";
        QTest::newRow("second 60") << "20120426"
                                   << "0"
                                   << "0"
                                   << "60"
                                   << "秒数必须为0~59";
        QTest::newRow("minute 61") << "20120426"
                                   << "0"
                                   << "61"
                                   << "0"
                                   << "分钟必须为0~59";
        QTest::newRow("second 99") << "20120426"
                                   << "0"
                                   << "0"
                                   << "99"
                                   << "秒数必须为0~59";
        // Each box's whole text is its number: letters are no hour, minute or second.
        QTest::newRow("hour ab") << "20120426"
                                 << "ab"
                                 << "0"
                                 << "0"
                                 << "小时必须为0~23";
        QTest::newRow("minute 1x") << "20120426"
                                   << "0"
                                   << "1x"
                                   << "0"
                                   << "分钟必须为0~59";
        QTest::newRow("second +5") << "20120426"
                                   << "0"
                                   << "0"
                                   << "+5"
                                   << "秒数必须为0~59";
        QTest::newRow("2050") << "20500101"
                              << "1"
                              << "1"
                              << "1"
                              << "";
        // The clock carries the year as two BCD digits, so 2100 would be sent as 00 and couldn't
        // be told from 2000.
        QTest::newRow("2100") << "21000101"
                              << "1"
                              << "1"
                              << "1"
                              << "年必须设置为2000~2099之间";
        QTest::newRow("negative") << "20120426"
                                  << "-1"
                                  << "0"
                                  << "0"
                                  << "小时必须为0~23";
    }

    // typeInto() checks that the box really holds the typed text, so values such as "ab" or "-1"
    // do get into the box. What refuses them is the check made when the set button is pressed.
    void clockChecks() {
        QFETCH(QString, date);
        QFETCH(QString, hours);
        QFETCH(QString, minutes);
        QFETCH(QString, seconds);
        QFETCH(QString, message);
        QVERIFY(start());
        openPage();
        typeDate(control<QDateEdit>(1087), date);
        typeInto(edit(1357), hours);
        typeInto(edit(1358), minutes);
        typeInto(edit(1359), seconds);
        press(button(1356));
        if (message.isEmpty()) {
            QVERIFY(h->env.prompts.messages().isEmpty());
            const auto calls = h->lib->calls("setReaderTime");
            QCOMPARE(calls.size(), size_t(1));
            // Picks out the row with 23:59:59 and checks the byte order as well: seconds first,
            // then minutes, then hours, as 0x59, 0x59, 0x23. For the other accepted row the single
            // call and the log line are enough.
            if (minutes == QLatin1String("59")) {
                QCOMPARE(calls[0].data[0], uint8_t(0x59));
                QCOMPARE(calls[0].data[1], uint8_t(0x59));
                QCOMPARE(calls[0].data[2], uint8_t(0x23));
            }
            QCOMPARE(logTexts(), QStringList({QStringLiteral("设置读写器时间成功")}));
        } else {
            // Exactly one prompt, even though further boxes follow the wrong one, and nothing is
            // sent to the reader.
            QCOMPARE(h->env.prompts.messages(), QStringList({message}));
            QVERIFY(h->lib->calls("setReaderTime").empty());
        }
    }

    // The reverse of setting the clock: the bytes of kClock must come back as 2012-04-26 in the
    // picker and 08, 02 and 56 in the boxes, with their leading zeros.
    void clockQueryShowsTheReaderTime() {
        QVERIFY(start());
        openPage();
        h->env.emulator->answerNextCommand(Command::ReaderTimeQuery,
                                           Bytes(kClock.begin(), kClock.end()));
        press(button(1355));
        QCOMPARE(control<QDateEdit>(1087)->date(), QDate(2012, 4, 26));
        QCOMPARE(edit(1357)->text(), QStringLiteral("08"));
        QCOMPARE(edit(1358)->text(), QStringLiteral("02"));
        QCOMPARE(edit(1359)->text(), QStringLiteral("56"));
        QVERIFY(logTexts().isEmpty());  // no success line
        // A time that is no calendar date keeps the picker's date.
        h->env.emulator->answerNextCommand(Command::ReaderTimeQuery,
                                           Bytes{0x01, 0x02, 0x03, 0x01, 0x32, 0x13, 0x12});
        press(button(1355));
        // The second reply names day 32 of month 13. The date stays as it was, but the time boxes
        // still follow the reply, so the hour changes from 08 to 03.
        QCOMPARE(control<QDateEdit>(1087)->date(), QDate(2012, 4, 26));
        QCOMPARE(edit(1357)->text(), QStringLiteral("03"));
    }

    // Opens the tab without openPage(), which would queue a flash cache reply of 1 and wipe the
    // log and calls that are checked here.
    void refreshWithStoredRecordFeatures() {
        QVERIFY(start("Q730BG"));
        QVERIFY(h->open(kTcp));
        h->clickTab(COrvelDlg::TabReadParameters);
        QCOMPARE(logTexts(), QStringList({"查询是否启用标签过滤成功", "查询标签过滤时间成功",
                                          "查询读写器时间成功", "查询是否启用Flash缓存成功"}));
        QVERIFY(page()->featuresOn());
        QVERIFY(control<QLabel>(1372)->isVisible());
        // The emulator starts with the filter and the flash cache off.
        QVERIFY(!control<QCheckBox>(1375)->isChecked());
        // The filter time and its set button follow the filter's check box, and the three
        // stored-records buttons follow the flash cache, so with both off they are disabled.
        QVERIFY(!edit(1364)->isEnabled());
        QVERIFY(!button(1365)->isEnabled());
        QVERIFY(!button(1111)->isEnabled());
        QVERIFY(!button(1361)->isEnabled());
        // open() has emptied the recorded calls, so the front one is the first call made by the
        // refresh itself.
        QCOMPARE(h->lib->calls().front().name, std::string("rawSendData"));
    }

    // A model without the features gets the two tag filter queries and no more: two log lines, a
    // disabled clock button and no clock query at all.
    void refreshWithoutFeaturesAndTheFailureTail() {
        QVERIFY(start("Q730B "));
        QVERIFY(h->open(kTcp));
        h->clickTab(COrvelDlg::TabReadParameters);
        QCOMPARE(logTexts(), QStringList({"查询是否启用标签过滤成功", "查询标签过滤时间成功"}));
        QVERIFY(!page()->featuresOn());
        QVERIFY(!button(1355)->isEnabled());
        QVERIFY(control<QLabel>(1372)->isHidden());
        QVERIFY(h->lib->calls("readerTimeQuery").empty());

        // With features, a failed tag-filter query reports the filter time, clock and cache.
        h->stop();
        // The feature model needs a new window, hence the second start after the stop.
        QVERIFY(start("Q730AG"));
        QVERIFY(h->open(kTcp));
        // One failure is injected, on the first query of the refresh, yet four failure lines are
        // expected. The later three are reported without asking the reader, which the missing
        // readerTimeQuery call confirms.
        h->env.emulator->failNextCommand(Command::TagOpParaQuery, Status::Failed);
        h->clickTab(COrvelDlg::TabReadParameters);
        const QStringList log = logTexts();
        // Checked first, since the loop below reads four entries by index.
        QCOMPARE(log.size(), 4);
        const char* expected[] = {"查询是否启用标签过滤失败", "查询标签过滤时间失败",
                                  "查询读写器时间失败", "查询是否启用Flash缓存失败"};
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(log[i].startsWith(QString::fromUtf8(expected[i])), qPrintable(log[i]));
            QVERIFY(rowColoured(i));
        }
        QVERIFY(h->lib->calls("readerTimeQuery").empty());
    }

    // Uses the real refresh and not openPage(): press() toggles a check box, so both boxes must
    // start unticked as the emulator reports them. With the cache read as on, the press on 1376
    // would switch it off.
    void tagFilterAndFlashCacheSettings() {
        QVERIFY(start("Q730VG"));
        QVERIFY(h->open(kTcp));
        h->clickTab(COrvelDlg::TabReadParameters);
        OperationLog::instance().clear();
        h->lib->clear();
        press(button(1375));  // tick the tag filter
        QVERIFY(edit(1364)->isEnabled());
        press(button(1363));
        // Three values are tried in the filter time: "x" is no number and puts the old 1 back, 256
        // is above the range of 1 to 255, and 25 is sent. The two refused ones must leave a prompt
        // but no call and no log line.
        typeInto(edit(1364), QStringLiteral("x"));
        press(button(1365));
        QCOMPARE(edit(1364)->text(), QStringLiteral("1"));  // the previous value
        typeInto(edit(1364), QStringLiteral("256"));
        press(button(1365));
        typeInto(edit(1364), QStringLiteral("25"));
        press(button(1365));
        QCOMPARE(h->env.prompts.messages(),
                 QStringList({"请输入一个整数。", "标签过滤时间范围为1~255"}));
        press(button(1376));  // tick the flash cache
        press(button(1371));
        QCOMPARE(logTexts(), QStringList({"设置标签过滤成功", "设置标签过滤时间成功",
                                          "设置启用Flash缓存成功"}));
        const auto sets = h->lib->calls("tagOpParaSet");
        // One call for the switch and one for the time, although the time's button was pressed
        // three times.
        QCOMPARE(sets.size(), size_t(2));
        QCOMPARE(sets[0].code, 2);
        QCOMPARE(sets[0].data, Bytes{1});
        QCOMPARE(sets[1].code, 3);
        // The filter time travels as a plain binary number, 25 being byte 0x19, unlike the BCD of
        // the clock.
        QCOMPARE(sets[1].data, Bytes{25});
        const auto parm = h->lib->calls("parmOp");
        QCOMPARE(parm.size(), size_t(1));
        QCOMPARE(parm[0].start, 0xF9);
        // The recording library keeps the data of a parmOp call only when its op is 1, so finding
        // the byte here also shows that the call had that op.
        QCOMPARE(parm[0].data, Bytes{1});
        // The emulator has stored the value, so the refresh below reads it back from the reader
        // and not from what the page remembers.
        QCOMPARE(h->env.emulator->parameterTable()[0xF9], uint8_t(1));
        // The refresh now shows both on and frees the stored-records buttons.
        h->clickTab(COrvelDlg::TabReadParameters);
        QVERIFY(control<QCheckBox>(1375)->isChecked());
        QCOMPARE(edit(1364)->text(), QStringLiteral("25"));
        QVERIFY(control<QCheckBox>(1376)->isChecked());
        QVERIFY(button(1111)->isEnabled() && button(1091)->isEnabled() &&
                button(1361)->isEnabled());
    }

    // The reply comes from a worker and reaches the page through the event loop, so the results
    // are polled for up to 5 seconds. Comparing straight after the press could look too early.
    void countQueryRunsOnItsWorker() {
        QVERIFY(start("Q730BC"));
        h->env.emulator->storeRecords(distinctReads(1, 37));
        openPage();
        press(button(1111));
        QTRY_COMPARE_WITH_TIMEOUT(edit(1362)->text(), QStringLiteral("37"), 5000);
        // Compared without waiting, so the success line must be in the log by the time the total
        // shows in the box.
        QCOMPARE(logTexts(), QStringList({"查询标签总数成功"}));
        h->env.emulator->failNextCommand(Command::FlashTotalCountQuery, Status::Failed);
        press(button(1111));
        QTRY_COMPARE_WITH_TIMEOUT(logTexts().size(), 2, 5000);
        QVERIFY(logTexts()[1].startsWith(QStringLiteral("查询标签总数失败,[错误代码0x10,")));
        // A failed query leaves the last known total of 37 in place.
        QCOMPARE(edit(1362)->text(), QStringLiteral("37"));
    }

    void clearAsksThenShowsTheWaitingWindow() {
        QVERIFY(start("Q730BC"));
        h->env.emulator->storeRecords(distinctReads(1, 5));
        openPage();
        // The answer is set before the press because the question comes up inside the click. A
        // "no" must stop everything: one question, no call to the reader, and the 5 records still
        // stored.
        h->env.prompts.answerQuestion(false);
        press(button(1091));
        QCOMPARE(h->env.prompts.count(orvel::test::FakePrompts::Kind::Question), 1);
        QVERIFY(h->lib->calls("clearFlash").empty());
        QCOMPARE(h->env.emulator->storedRecordCount(), 5u);

        bool sawWindow = false;
        // Watches from before the press, since the waiting window opens and closes by itself and a
        // look after the clear would find it gone.
        repeatUntil(this, [&] {
            if (page()->waitingWindow() != nullptr) {
                sawWindow = true;
            }
            return sawWindow;
        });
        h->env.prompts.answerQuestion(true);
        // Holds the worker back for 400 ms before the command goes out, so that the window stays
        // open long enough for the watcher to see it.
        h->lib->clearDelayMs = 400;  // a reader that takes its time
        press(button(1091));
        // The window opens on the worker's first message and closes on its second.
        QTRY_VERIFY_WITH_TIMEOUT(logTexts().contains(QStringLiteral("清除成功")), 5000);
        // Both halves are needed: the window being gone proves nothing unless it was seen before.
        QTRY_VERIFY_WITH_TIMEOUT(page()->waitingWindow() == nullptr && sawWindow, 5000);
        QCOMPARE(h->env.emulator->storedRecordCount(), 0u);
    }

    // The total shown before a clear is gone once the clear succeeded; a failed clear keeps it.
    void clearResetsTheShownTotal() {
        QVERIFY(start("Q730BC"));
        h->env.emulator->storeRecords(distinctReads(1, 500));
        openPage();
        press(button(1111));
        QTRY_COMPARE_WITH_TIMEOUT(edit(1362)->text(), QStringLiteral("500"), 5000);
        h->env.prompts.answerQuestion(true);
        // The first clear is refused and the second works. Each asks its own question, so an
        // answer is set before each press.
        h->env.emulator->failNextCommand(Command::ClearFlash, Status::Failed);
        press(button(1091));
        // Waits for the end of the failed clear, with its window gone and one failure line logged.
        // Otherwise the check for 500 could pass simply because nothing had happened yet.
        QTRY_VERIFY_WITH_TIMEOUT(page()->waitingWindow() == nullptr &&
                                     logTexts().filter(QStringLiteral("清除失败")).size() == 1,
                                 5000);
        QCOMPARE(edit(1362)->text(), QStringLiteral("500"));
        h->env.prompts.answerQuestion(true);
        press(button(1091));
        QTRY_VERIFY_WITH_TIMEOUT(logTexts().contains(QStringLiteral("清除成功")), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(edit(1362)->text(), QStringLiteral("0"), 5000);
        QCOMPARE(h->env.emulator->storedRecordCount(), 0u);
    }

    // The window is started but no port is opened, so each command must stop at the page with a
    // log line and make no library call.
    void commandsNeedAConnection() {
        QVERIFY(start("Q730BC"));
        // Frees the buttons by hand, as no refresh has run; press() insists on an enabled button.
        page()->setFeaturesEnabled(true);
        for (int id : {1355, 1356, 1111, 1091}) {
            press(button(id));
        }
        press(button(1375));
        press(button(1363));
        // Five lines for six presses: the four buttons of the loop and 1363 each log one, while
        // 1375 merely ticks its box.
        QCOMPARE(logTexts(), QStringList(5, QStringLiteral("端口未连接")));
        QVERIFY(h->lib->calls().empty());
    }

    // Runs one small export from start to end. The script has no phase variable; it tells where it
    // is from the start button, the row count and the log.
    void exportListsTwentyThreeRecords() {
        QVERIFY(start("Q730BG"));
        h->env.emulator->storeRecords(distinctReads(1000, 23));
        openPage();
        QStringList rows;
        // These begin with the values that would fail, so a script that never got as far as
        // setting them can't let the test pass.
        bool cancelEnabledBefore = true;
        bool cancelEnabledAfter = true;
        bool barHiddenAfter = false;
        uint32_t exported = 0;
        runExportDialog([&](CExFlashDlg* dlg) -> bool {
            auto* startButton = findControl<QPushButton>(dlg, 1);
            if (startButton->isEnabled() && dlg->list()->rowCount() == 0 &&
                !logTexts().contains(QStringLiteral("导出完成"))) {
                cancelEnabledBefore = findControl<QPushButton>(dlg, 1365)->isEnabled();
                press(startButton);
                return false;
            }
            // The start button is disabled while an export runs, so its coming back is the sign
            // that the export has ended.
            if (!startButton->isEnabled()) {
                return false;  // still exporting
            }
            for (int r = 0; r < dlg->list()->rowCount(); ++r) {
                rows << dlg->list()->cellText(r, StoredRecordList::CardNumberColumn);
            }
            exported = dlg->exported();
            barHiddenAfter = findControl<QProgressBar>(dlg, 1363)->isHidden();
            cancelEnabledAfter = findControl<QPushButton>(dlg, 1365)->isEnabled();
            h->env.prompts.answerQuestion(true);
            dlg->close();
            return true;
        });
        QVERIFY(!cancelEnabledBefore);
        QVERIFY(!cancelEnabledAfter);
        QVERIFY(barHiddenAfter);
        QCOMPARE(exported, 23u);
        QCOMPARE(rows.size(), 23);
        QCOMPARE(rows.first(), QStringLiteral("1000"));
        QCOMPARE(rows.last(), QStringLiteral("1022"));
        QVERIFY(logTexts().contains(QStringLiteral("导出完成")));
        const auto batches = h->lib->calls("flashDataQuery");
        // The 23 records take a full batch of 20 and a batch of 3, and the empty batch ends the
        // export. The recorded code is 0 for a batch from the beginning and 1 for each one that
        // continues.
        QCOMPARE(batches.size(), size_t(3));  // 20, 3, then the empty one
        QCOMPARE(batches[0].code, 0);
        QCOMPARE(batches[1].code, 1);
        QCOMPARE(batches[2].code, 1);
    }

    // Tag 123 is read at seconds 0 and 2. It keeps its first place in the list and shows a count
    // of 2 with the later time, 08:02:02. The four reads therefore become three rows.
    void repeatedTagsCountReadsAndTheListExports() {
        QVERIFY(start("Q730BG"));
        h->env.emulator->storeRecords(reads({123, 12, 123, 7}));
        openPage();
        const QString path = QString::fromStdString(h->env.home.str()) + "/export.txt";
        runExportDialog([&](CExFlashDlg* dlg) -> bool {
            auto* startButton = findControl<QPushButton>(dlg, 1);
            if (dlg->list()->rowCount() == 0 && startButton->isEnabled()) {
                press(startButton);
                return false;
            }
            if (!startButton->isEnabled()) {
                return false;
            }
            // The file name is set before the press, because the save prompt is answered while the
            // click is being handled.
            h->env.prompts.answerSaveFile(path);
            press(findControl<QPushButton>(dlg, 4));
            h->env.prompts.answerQuestion(true);
            dlg->close();
            return true;
        });
        QFile file(path);
        // Opened without text mode, so the \r\n line ends are compared as they were written. Each
        // line also has a tab after its last column.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("1\t123\t2012-04-26 08:02:02\t2\t\r\n"
                                "2\t12\t2012-04-26 08:02:01\t1\t\r\n"
                                "3\t7\t2012-04-26 08:02:03\t1\t\r\n"));
        QVERIFY(logTexts().contains(QStringLiteral("导出读卡记录成功")));
    }

    // No records are stored, so the count query returns 0 and the export ends before any batch is
    // asked for.
    void nothingStoredShowsNoBar() {
        QVERIFY(start("Q730BG"));
        openPage();
        bool barSeen = false;
        runExportDialog([&](CExFlashDlg* dlg) -> bool {
            auto* startButton = findControl<QPushButton>(dlg, 1);
            // Sampled at the top of every tick, before any return, so that the bar is looked for
            // during the whole life of the dialog.
            barSeen = barSeen || findControl<QProgressBar>(dlg, 1363)->isVisible();
            if (!logTexts().contains(QStringLiteral("当前标签总数为0,不需要导出"))) {
                if (startButton->isEnabled()) {
                    press(startButton);
                }
                return false;
            }
            if (!startButton->isEnabled()) {
                return false;
            }
            h->env.prompts.answerQuestion(true);
            dlg->close();
            return true;
        });
        QVERIFY(!barSeen);
        QVERIFY(h->lib->calls("flashDataQuery").empty());
    }

    void malformedBatchIsAskedForAgainWithFlagZero() {
        QVERIFY(start("Q730BG"));
        h->env.emulator->storeRecords(distinctReads(1, 23));
        openPage();
        // A reply that claims 21 records, one more than the 20 of a full batch. Its length agrees
        // with the claim: one count byte and 21 records of 11 bytes, 4 for the tag and 7 for the
        // clock, 232 in all.
        Bytes bad(1 + 11 * 21, 0);
        bad[0] = 21;
        h->env.emulator->answerNextCommand(Command::FlashDataQuery, bad);
        int rows = 0;
        runExportDialog([&](CExFlashDlg* dlg) -> bool {
            auto* startButton = findControl<QPushButton>(dlg, 1);
            if (!logTexts().contains(QStringLiteral("导出完成"))) {
                if (startButton->isEnabled() && dlg->list()->rowCount() == 0) {
                    press(startButton);
                }
                return false;
            }
            if (!startButton->isEnabled()) {
                return false;
            }
            rows = dlg->list()->rowCount();
            h->env.prompts.answerQuestion(true);
            dlg->close();
            return true;
        });
        // None of the 21 zeroed records from the malformed reply may show up in the list.
        QCOMPARE(rows, 23);
        const auto batches = h->lib->calls("flashDataQuery");
        QCOMPARE(batches.size(), size_t(4));  // the malformed one, 20, 3, the end
        QCOMPARE(batches[0].code, 0);
        // Nothing had been listed when the malformed reply came, so the next request starts from
        // the beginning again with 0. Once the 20 are in, the requests continue with 1.
        QCOMPARE(batches[1].code, 0);
        QCOMPARE(batches[2].code, 1);
    }

    // Batches that fail after others were listed (one refused, then a moment's silence in the
    // middle): the export completes with each stored record listed once, read count 1, and the
    // dialog's count is the number of records, not what was asked for again.
    void failedBatchesListEachRecordOnce() {
        QVERIFY(start("Q730BG"));
        // At 20 records a batch this is 150 batches, enough for the silence to fall in the middle.
        constexpr int kTotal = 3000;
        h->env.emulator->storeRecords(distinctReads(1, kTotal));
        openPage();
        h->env.emulator->failNextCommandFor(Command::FlashDataQuery, 1, Status::Busy);
        int phase = 0;
        QStringList counts;
        QStringList tags;
        QString shown;
        uint32_t exported = 0;
        runExportDialog([&](CExFlashDlg* dlg) -> bool {
            auto* startButton = findControl<QPushButton>(dlg, 1);
            switch (phase) {
                case 0:
                    press(startButton);
                    phase = 1;
                    return false;
                case 1:
                    // Also moves on if the start button is back early, so an export that ended too
                    // soon goes to the last phase and fails on its results, not on running out of
                    // time.
                    if (startButton->isEnabled() || dlg->exported() >= 1000) {
                        h->env.emulator->stopAnswering(std::chrono::milliseconds(300));
                        phase = 2;
                    }
                    return false;
                default:
                    if (!startButton->isEnabled()) {
                        return false;
                    }
                    for (int r = 0; r < dlg->list()->rowCount(); ++r) {
                        tags << dlg->list()->cellText(r, StoredRecordList::CardNumberColumn);
                        counts << dlg->list()->cellText(r, StoredRecordList::ReadCountColumn);
                    }
                    exported = dlg->exported();
                    shown = findControl<QLabel>(dlg, 1354)->text();
                    h->env.prompts.answerQuestion(true);
                    dlg->close();
                    return true;
            }
        });
        const QStringList log = logTexts();
        QVERIFY2(log.contains(QStringLiteral("导出完成")), qPrintable(log.join(QLatin1Char('\n'))));
        QCOMPARE(tags.size(), kTotal);
        QCOMPARE(tags.front(), QStringLiteral("1"));
        QCOMPARE(tags.back(), QString::number(kTotal));
        // The pattern covers the whole cell, so 10 or 21 wouldn't match. A record listed again
        // after a failed batch would show as a count above 1.
        QCOMPARE(counts.filter(QRegularExpression(QStringLiteral("^1$"))).size(), kTotal);
        QCOMPARE(exported, uint32_t(kTotal));
        // The one argument fills both places, giving "3000/3000".
        QCOMPARE(shown, QStringLiteral("%1/%1").arg(kTotal));
        // The refused batch came after the first one was listed: the count was asked again.
        QVERIFY(h->lib->calls("flashTotalCountQuery").size() >= 2);
    }

    // The reader stops answering mid-export: after a few failed batches the export ends, the
    // log's failure line and the dialog both say how many of how many records were read, and
    // the dialog is ready for another start.
    void exportGivenUpOnASilentReader() {
        QVERIFY(start("Q730BG"));
        h->env.emulator->storeRecords(distinctReads(1, 5000));
        openPage();
        int phase = 0;
        QString shown;
        uint32_t exported = 0;
        bool listKept = false;
        int callsAtCount = 0;
        runExportDialog([&](CExFlashDlg* dlg) -> bool {
            auto* startButton = findControl<QPushButton>(dlg, 1);
            auto* state = findControl<QLabel>(dlg, 1354);
            switch (phase) {
                case 0:
                    press(startButton);
                    phase = 1;
                    return false;
                case 1:
                    // Lets at least 200 records arrive first, so that the reader falls silent with
                    // part of the list already shown.
                    if (dlg->exported() < 200) {
                        return false;
                    }
                    // This silence has to last until resumeAnswering() below, unlike the 300 ms
                    // pause of the test before. The number of calls made so far is noted right
                    // after it, to tell the later attempts from the normal batches.
                    h->env.emulator->stopAnswering(std::chrono::milliseconds(0));
                    callsAtCount = int(h->lib->calls().size());
                    phase = 2;
                    return false;
                default:
                    if (!startButton->isEnabled()) {
                        return false;
                    }
                    // Reads the text only if the label is visible: after giving up, the operator
                    // must still see it, while a cancelled export hides it.
                    shown = state->isVisible() ? state->text() : QString();
                    exported = dlg->exported();
                    // The tags are distinct, so the rows must equal the number of records read;
                    // the partial list is kept.
                    listKept = dlg->list()->rowCount() == int(exported);
                    h->env.emulator->resumeAnswering();
                    h->env.prompts.answerQuestion(true);
                    dlg->close();
                    return true;
            }
        });
        QVERIFY(exported >= 200 && exported < 5000);
        const QString text = QStringLiteral("导出未完成:共5000条记录,已读取%1条").arg(exported);
        QCOMPARE(shown, text);
        QVERIFY(listKept);
        const QStringList log = logTexts();
        QVERIFY(!log.contains(QStringLiteral("导出完成")));
        QCOMPARE(log.filter(text).size(), 1);
        // The log line is the dialog's text followed by the error code, so the two can't disagree
        // about the number of records read.
        QVERIFY2(log.filter(text).front().startsWith(text + QStringLiteral(",[错误代码")),
                 qPrintable(log.join(QLatin1Char('\n'))));
        // Asked again a few times after the reader fell silent (one batch may have been on its
        // way then): with records listed, by the count query that starts the batches again from
        // the first, and then no more.
        const auto calls = h->lib->calls();
        int after = 0;
        for (size_t i = size_t(callsAtCount); i < calls.size(); ++i) {
            // Each matching call adds 1, as true counts as 1 in the sum.
            after += calls[i].name == "flashDataQuery" || calls[i].name == "flashTotalCountQuery";
        }
        // Allows one more or one less than the limit, because a batch may have been under way at
        // the moment the reader fell silent.
        QVERIFY2(after >= stored::kMaxFailedBatches - 1 && after <= stored::kMaxFailedBatches + 1,
                 qPrintable(QString::number(after)));
        QCOMPARE(calls.back().name, std::string("flashTotalCountQuery"));
        // Waits a while and counts again, to show that no worker goes on asking the reader in the
        // background after giving up.
        QTest::qWait(1500);
        QCOMPARE(h->lib->calls().size(), calls.size());
    }

    // The script makes two exports in one dialog: the first survives a refused close and is then
    // cancelled, the second is closed while running. The large number of records keeps both
    // running across many ticks.
    void cancelAndTheCloseQuestion() {
        QVERIFY(start("Q730BG"));
        h->env.emulator->storeRecords(distinctReads(1, 100000));
        openPage();
        QString cancelling;
        int phase = 0;
        uint32_t exportedAtCancel = 0;
        bool keptOpen = false;
        bool idleAfterCancel = false;
        runExportDialog([&](CExFlashDlg* dlg) -> bool {
            auto* startButton = findControl<QPushButton>(dlg, 1);
            auto* cancelButton = findControl<QPushButton>(dlg, 1365);
            auto* state = findControl<QLabel>(dlg, 1354);
            switch (phase) {
                case 0:
                    press(startButton);
                    phase = 1;
                    return false;
                case 1:
                    if (dlg->exported() < 200) {
                        return false;
                    }
                    // Asked to close while it runs, the operator thinks again.
                    h->env.prompts.answerQuestion(false);
                    dlg->close();
                    // Read straight after close(), which asks its question and takes the answer
                    // before it returns. With "no" the dialog must still be visible and the export
                    // still running.
                    keptOpen = dlg->isVisible() && dlg->exporting();
                    press(cancelButton);
                    phase = 2;
                    return false;
                case 2:
                    // Cancelling isn't immediate: the start button comes back only when the
                    // running export has really stopped.
                    if (!startButton->isEnabled()) {
                        return false;
                    }
                    exportedAtCancel = dlg->exported();
                    cancelling = state->text();  // the last state shown before it hid
                    // After a cancel the dialog is idle again, with its cancel button disabled and
                    // the state label hidden. The label's text can still be read while it is
                    // hidden.
                    idleAfterCancel = !cancelButton->isEnabled() && state->isHidden();
                    // Again, and closed mid-export: it closes once the read worker ended.
                    press(startButton);
                    phase = 3;
                    return false;
                case 3:
                    if (dlg->exported() < 100) {
                        return false;
                    }
                    h->env.prompts.answerQuestion(true);
                    dlg->close();  // the dialog ends once its read worker has ended
                    phase = 4;
                    // Reports the script as done although the dialog may still be waiting for its
                    // worker. runExportDialog() returns when the modal loop has ended, so a dialog
                    // that never closed by itself would be caught by its tick limit.
                    return true;
                default:
                    return true;
            }
        });
        QCOMPARE(phase, 4);
        QVERIFY(keptOpen);
        QVERIFY(idleAfterCancel);
        QCOMPARE(cancelling, QStringLiteral("canceling"));
        // The lower bound shows that the records listed before the cancel were kept, the upper one
        // that the export really stopped early.
        QVERIFY(exportedAtCancel >= 200 && exportedAtCancel < 100000);
        QVERIFY(!logTexts().contains(QStringLiteral("导出完成")));
    }

    // 100 000 stored reads: the bar moves, the window keeps running its timers, and the time it
    // took is printed (measured, not asserted).
    void exportOfAHundredThousandRecords() {
        QVERIFY(start("Q730BG"));
        h->env.emulator->storeRecords(distinctReads(1, 100000));
        openPage();
        // Its timer lives on the window's thread, so it advances only while that thread's event
        // loop runs. If the export blocked the window, the ticks would stand still.
        TickCounter ticks;
        std::set<int> barValues;
        QElapsedTimer elapsed;
        int rows = 0;
        // With 15000 ticks of 20 ms the script gets at least 300 seconds, five times the default.
        runExportDialog(
            [&](CExFlashDlg* dlg) -> bool {
                auto* startButton = findControl<QPushButton>(dlg, 1);
                auto* bar = findControl<QProgressBar>(dlg, 1363);
                // A new QElapsedTimer is invalid until started, so it serves both as the mark for
                // the first tick and as the start of the measurement.
                if (!elapsed.isValid()) {
                    elapsed.start();
                    press(startButton);
                    return false;
                }
                if (bar->isVisible()) {
                    // The set drops repeated values, so its size is the number of different
                    // positions seen, however many ticks the bar stood still.
                    barValues.insert(bar->value());
                }
                if (!startButton->isEnabled()) {
                    return false;
                }
                rows = dlg->list()->rowCount();
                h->env.prompts.answerQuestion(true);
                dlg->close();
                return true;
            },
            15000);
        // Taken after the dialog has ended, so the printed time includes closing it.
        const qint64 ms = elapsed.elapsed();
        qInfo("export of 100000 stored records: %lld ms, %d bar positions seen, %d ticks", ms,
              int(barValues.size()), ticks.ticks());
        QCOMPARE(rows, 100000);
        QVERIFY(logTexts().contains(QStringLiteral("导出完成")));
        QVERIFY2(barValues.size() >= 5, "the bar moved through several positions");
        // A low bar on purpose: 5 ticks are about 100 ms of running event loop, so a slow machine
        // doesn't fail here.
        QVERIFY(ticks.ticks() >= 5);
    }
};

// Supplies main() with the application object that the widgets need. The moc file is included
// below it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ConfigFlashTest)
#include "config_flash_test.moc"
