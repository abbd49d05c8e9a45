// The system page against the emulated reader: the identity query on its worker (every
// transport, a failing item, the lock), the set commands with their checks, the model's code
// and ApplyModel, the carrier, factory settings, the reboot and the feature levels.
#include "readerconfig/ui/CPara1.h"
#include "readerconfig/ui/CPara2.h"
#include "sysconfig_fixture.h"

using namespace sysconfig_test;
using orvel::protocol::Command;
using orvel::protocol::Status;

// Plays an operator at the window's system page: types, clicks and presses, then compares what the
// log, the prompts and the fields show with what the emulated reader holds. The reader is started
// once for the whole program, while a fresh window is made and closed around each case and each
// data row. Most cases first connect and let the page's own query finish, then clear the log so
// that only the lines of the step under test are compared. Failures are injected into the emulator
// just before the press that should meet them.
class SysConfigSystemTest : public QObject, private WindowCase {
    Q_OBJECT

private:
    // Looked up anew on each call, because every case has its own window and featureLevels() even
    // swaps it halfway; a kept pointer would belong to a closed window.
    CPara1* page() { return qobject_cast<CPara1*>(window->page(COrvelDlg::TabSystem)); }
    CPara2* rfPage() { return qobject_cast<CPara2*>(window->page(COrvelDlg::TabRf)); }
    QLineEdit* edit(const char* name) { return child<QLineEdit>(page(), name); }
    QPushButton* button(const char* name) { return child<QPushButton>(page(), name); }

    // Clicks the tab and waits for the query's end line.
    bool query() {
        // Counted before the click, since the log may still hold the end line of an earlier query.
        // With one such line there, before is 1 and the wait ends at 2; merely looking for the
        // line would succeed at once.
        const int before = int(logTexts().count(QStringLiteral("系统配置参数查询完成")));
        clickTab(COrvelDlg::TabSystem);
        // qWaitFor keeps the event loop turning while the worker runs, and returns false if no new
        // end line has come within kWaitMs.
        return QTest::qWaitFor(
            [&] { return logTexts().count(QStringLiteral("系统配置参数查询完成")) > before; },
            kWaitMs);
    }

    // Opens over radio and shows the page (its first query done).
    bool openPage(int radio) { return open(radio) && query(); }

private Q_SLOTS:
    // Qt Test calls this once before the cases; if it fails, none of them is run.
    void initTestCase() { QVERIFY(startReader("Q730AW")); }

    void init() {
        // The model cases leave other models in the reader, and setModelRefusals() counts on
        // Q730AW, whose code is 5. This runs before every data row too, not just once per test
        // function.
        env.emulator->setModel("Q730AW");
        // Level 1 is the one at which the serial and model edits are enabled and the carrier
        // buttons are shown, and most cases need those. featureLevels() makes its own window for
        // the other levels.
        makeWindow(1);
    }

    void cleanup() { closeWindow(); }

    void queryFillsTheFields_data() {
        QTest::addColumn<int>("radio");
        QTest::newRow("tcp") << int(kTcp);
        QTest::newRow("udp") << int(kUdp);
        QTest::newRow("pty") << int(kCom);
    }

    void queryFillsTheFields() {
        QFETCH(int, radio);
        QVERIFY(open(radio));
        // Read after the connection is open and before the tab is clicked, so that the difference
        // of one below belongs to the query alone.
        const uint64_t droppedBefore = env.emulator->droppedBytes();
        QVERIFY(query());
        QCOMPARE(edit("nameEdit")->text(), QStringLiteral("READER01"));
        QCOMPARE(edit("serialEdit")->text(), QStringLiteral("SN000001"));
        QCOMPARE(edit("modelEdit")->text(), QStringLiteral("Q730AW"));
        QCOMPARE(edit("softwareEdit")->text(), QStringLiteral("V2.3.07"));
        QCOMPARE(edit("hardwareEdit")->text(), QStringLiteral("HW1.20"));
        // Items that succeed write no line of their own, so a clean query leaves the end line as
        // the whole log.
        QCOMPARE(logTexts(), QStringList({"系统配置参数查询完成"}));
        // The raw byte went out first and was skipped by the reader.
        QCOMPARE(env.emulator->droppedBytes(), droppedBefore + 1);
        QCOMPARE(page()->getState(), int32_t(CThread::Idle));
    }

    void failingSerialNumberQueryClearsWhatIsUnread() {
        QVERIFY(open(kTcp));
        // A first, complete query fills all five fields, so the empty ones found later were really
        // cleared and had not simply stayed empty from the start.
        QVERIFY(query());
        OperationLog::instance().clear();
        // Item 2 is the serial number, the same index systemInfo(2) reads elsewhere. This single
        // refusal must show up as three failed items: the serial number, the software version and
        // the hardware version, while name and model still arrive.
        env.emulator->failNextCommandFor(Command::SysInfQuery, 2, Status::Failed);
        // Still true in spite of the failures, because the end line is logged for a query that
        // went wrong as well.
        QVERIFY(query());
        QCOMPARE(edit("nameEdit")->text(), QStringLiteral("READER01"));
        QCOMPARE(edit("modelEdit")->text(), QStringLiteral("Q730AW"));
        QCOMPARE(edit("serialEdit")->text(), QString());
        QCOMPARE(edit("softwareEdit")->text(), QString());
        QCOMPARE(edit("hardwareEdit")->text(), QString());
        const QStringList lines = logTexts();
        // Checked before the indexing below: QCOMPARE leaves the function on a mismatch, so
        // lines[3] is never reached with fewer lines.
        QCOMPARE(lines.size(), 4);
        // Only the beginnings are compared; whatever follows them in the line is left open. The
        // third text is worded differently from the other two.
        const char* failures[] = {"查询产品序列号操作失败", "查询处理器软件版本号操作失败",
                                  "查询基带单板硬件版本号失败"};
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(lines[i].startsWith(QString::fromUtf8(failures[i])), qPrintable(lines[i]));
            QVERIFY2(rowIsFailure(i), qPrintable(lines[i]));
        }
        QCOMPARE(lines[3], QStringLiteral("系统配置参数查询完成"));
        QVERIFY(!rowIsFailure(3));
    }

    void noSecondQueryWhileOneRuns() {
        QVERIFY(open(kTcp));
        // The lock held here keeps the first query waiting on its worker.
        QVERIFY(OperationLock::instance().tryAcquire(0));
        const uint64_t answeredBefore = env.emulator->requestsAnswered();
        clickTab(COrvelDlg::TabSystem);
        // Running is expected straight after the click, without waiting, which makes the next two
        // clicks certain to meet a query in progress.
        QCOMPARE(page()->getState(), int32_t(CThread::Running));
        edit("nameEdit")->setFocus();
        clickTab(COrvelDlg::TabSystem);
        clickTab(COrvelDlg::TabSystem);
        // Has to come before the worker's own wait for the lock runs out; otherwise the query
        // would end in the busy line that busyLockEndsTheQueryUntouched() expects.
        OperationLock::instance().release();
        QTRY_COMPARE_WITH_TIMEOUT(logTexts(), QStringList({"系统配置参数查询完成"}), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(page()->getState(), int32_t(CThread::Idle), kWaitMs);
        // A second query could deliver its end line after the first one's. Handling everything
        // still pending and comparing the log again would reveal it.
        WindowMessenger::processPending();
        QCOMPARE(logTexts(), QStringList({"系统配置参数查询完成"}));
        // One query's five items, nothing more.
        QCOMPARE(env.emulator->requestsAnswered(), answeredBefore + 5);
    }

    void busyLockEndsTheQueryUntouched() {
        QVERIFY(open(kTcp));
        // Fills the fields first, so that the end of the case can tell a kept value from a cleared
        // one.
        QVERIFY(query());
        OperationLog::instance().clear();
        QVERIFY(OperationLock::instance().tryAcquire(0));
        const uint64_t answeredBefore = env.emulator->requestsAnswered();
        clickTab(COrvelDlg::TabSystem);
        // The worker gives up after the lock's 5000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(page()->getState(), int32_t(CThread::Idle), kWaitMs);
        // Held until the worker has given up, and released here so that later cases can take the
        // lock again.
        OperationLock::instance().release();
        // Delivers what the worker left for the window thread before the log is compared.
        WindowMessenger::processPending();
        QCOMPARE(logTexts(), QStringList({"其他操作尚未完成,请稍候再试"}));
        QCOMPARE(env.emulator->requestsAnswered(), answeredBefore);
        QCOMPARE(edit("nameEdit")->text(), QStringLiteral("READER01"));  // kept
        QCOMPARE(edit("modelEdit")->text(), QString());                  // cleared at the start
    }

    // Two attempts are made, one by the tab and one by calling startQuery() directly. Each adds
    // exactly one line and leaves the page Idle, hence the two equal lines at the end.
    void notConnectedLogsOnceAndStartsNothing() {
        clickTab(COrvelDlg::TabSystem);
        QCOMPARE(page()->getState(), int32_t(CThread::Idle));
        page()->startQuery();
        QCOMPARE(page()->getState(), int32_t(CThread::Idle));
        WindowMessenger::processPending();
        QCOMPARE(logTexts(), QStringList({"端口未连接", "端口未连接"}));
    }

    // An empty message marks a row whose set must succeed; stored is what the reader holds
    // afterwards. The two refused rows come first, while the name is still READER01, because the
    // later rows overwrite it.
    void setNameChecksItsLength_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << ""
                               << "读写器名称不能为空"
                               << "READER01";
        QTest::newRow("seven") << "NEWNAME"
                               << "读写器名称长度应为8"
                               << "READER01";
        QTest::newRow("eight") << "NEWNAME8"
                               << ""
                               << "NEWNAME8";
        // The edit takes eight characters: a ninth typed one is not there to be sent.
        QTest::newRow("nine typed") << "NEWNAME89"
                                    << ""
                                    << "NEWNAME8";
        // Characters that are no single byte cannot be typed.
        QTest::newRow("not one byte") << "读写器NAME0001"
                                      << ""
                                      << "NAME0001";
    }

    void setNameChecksItsLength() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        QVERIFY(openPage(kTcp));
        OperationLog::instance().clear();
        typeInto(edit("nameEdit"), typed);
        press(button("setNameButton"));
        // The two outcomes exclude each other: an accepted name logs one line and prompts nothing,
        // a refused one prompts once and logs nothing.
        if (message.isEmpty()) {
            QVERIFY(env.prompts.messages().isEmpty());
            QCOMPARE(logTexts(), QStringList({"读写器名称设置成功"}));
        } else {
            QCOMPARE(env.prompts.messages(), QStringList({message}));
            QVERIFY(logTexts().isEmpty());
            QCOMPARE(edit("nameEdit")->text(), typed);  // the entered text stays
        }
        // Asked of the reader itself for both outcomes, so a refused name that was sent all the
        // same would be noticed.
        QCOMPARE(QString::fromStdString(env.emulator->systemInfo(0)), stored);
    }

    // What the reader holds is shown whole, however long; the length rule is the operator's, on
    // Set, and the edit's typing limit returns once the operator types.
    void aQueriedValueIsShownWholeAndNotWrittenBack() {
        // These values have 14 and 18 characters, well past the eight the edit lets an operator
        // type. They are set before the page opens because its first query reads them.
        env.emulator->setSystemInfo(0, "GATE-READER-12");
        env.emulator->setSystemInfo(2, "SERIAL-NUMBER-0001");
        QVERIFY(openPage(kTcp));
        QCOMPARE(edit("nameEdit")->text(), QStringLiteral("GATE-READER-12"));
        QCOMPARE(edit("serialEdit")->text(), QStringLiteral("SERIAL-NUMBER-0001"));
        OperationLog::instance().clear();
        // Taken after the query has finished, so an unchanged count proves that both presses were
        // turned down in the page, before anything was sent.
        const uint64_t answeredBefore = env.emulator->requestsAnswered();
        press(button("setNameButton"));
        press(button("setSerialButton"));
        QCOMPARE(env.prompts.messages(),
                 QStringList({"读写器名称长度应为8", "读写器出厂产品序列号长度应为8"}));
        QVERIFY(logTexts().isEmpty());
        QCOMPARE(env.emulator->requestsAnswered(), answeredBefore);
        QCOMPARE(env.emulator->systemInfo(0), std::string("GATE-READER-12"));
        QCOMPARE(edit("nameEdit")->text(), QStringLiteral("GATE-READER-12"));
        // Typing brings the limit back: of nine characters eight remain, and the same button that
        // refused the queried name now accepts this one.
        typeInto(edit("nameEdit"), QStringLiteral("NEWNAME89"));
        QCOMPARE(edit("nameEdit")->text(), QStringLiteral("NEWNAME8"));
        press(button("setNameButton"));
        QCOMPARE(logTexts(), QStringList({"读写器名称设置成功"}));
        QCOMPARE(env.emulator->systemInfo(0), std::string("NEWNAME8"));
        // Put back by hand, since the reader outlives this case and init() itself sets only the
        // model.
        env.emulator->setSystemInfo(0, "READER01");
        env.emulator->setSystemInfo(2, "SN000001");
    }

    void setSerialNumber() {
        QVERIFY(openPage(kTcp));
        OperationLog::instance().clear();
        typeInto(edit("serialEdit"), QStringLiteral("SN12345"));
        press(button("setSerialButton"));
        QCOMPARE(env.prompts.messages(), QStringList({"读写器出厂产品序列号长度应为8"}));
        // Without this the seven-character refusal would still be in the list when the next press
        // is checked for having raised no prompt.
        env.prompts.clear();
        typeInto(edit("serialEdit"), QStringLiteral("SN123456"));
        press(button("setSerialButton"));
        QVERIFY(env.prompts.messages().isEmpty());
        QCOMPARE(logTexts(), QStringList({"读写器出厂产品序列号设置成功"}));
        QCOMPARE(env.emulator->systemInfo(2), std::string("SN123456"));
        // A refused set is a failure line with the reader's reason.
        env.emulator->failNextCommandFor(Command::SysInfSet, 2, Status::Failed);
        // The edit still holds the valid SN123456, so the length check passes and the request
        // reaches the reader, which refuses it. Status::Failed appears in the line as 0x10.
        press(button("setSerialButton"));
        QCOMPARE(
            linesStartingWith(QStringLiteral("读写器出厂产品序列号设置操作失败,[错误代码0x10")), 1);
    }

    // A five-character model is stored padded with a space to six, as "Q730B ". Case does not
    // matter for the code but is kept in the reader: q730bw gives 8 and is stored in lower case. A
    // model that is not recognised gets code 12 and the list of 16 entries.
    void setModelDerivesTheCodeAndAppliesIt_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("attenuatorEntries");
        QTest::newRow("five characters") << "Q730B"
                                         << "Q730B " << 1 << 16;
        QTest::newRow("lower case") << "q730bw"
                                    << "q730bw" << 8 << 16;
        QTest::newRow("A family") << "Q730A"
                                  << "Q730A " << 0 << 8;
        QTest::newRow("unknown") << "ABCDEF"
                                 << "ABCDEF" << 12 << 16;
    }

    void setModelDerivesTheCodeAndAppliesIt() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(int, code);
        QFETCH(int, attenuatorEntries);
        // Starts from code 3, which no row expects (1, 8, 0 and 12), so a set that left the old
        // code in place could not pass.
        env.emulator->setModel("Q730AG");
        QVERIFY(openPage(kTcp));
        OperationLog::instance().clear();
        QCOMPARE(window->modelCode(), 3);
        auto* attenuator = child<QComboBox>(rfPage(), "attenuatorCombo");
        QCOMPARE(attenuator->count(), 8);
        // Emptied so that the comparison further down holds only if the title has been written
        // again. This matters most for the Q730A row, where the list has 8 entries both before and
        // after.
        window->setWindowTitle(QString());
        typeInto(edit("modelEdit"), typed);
        press(button("setModelButton"));
        QVERIFY(env.prompts.messages().isEmpty());
        QCOMPARE(QString::fromStdString(env.emulator->model()), stored);
        QCOMPARE(window->modelCode(), code);
        // ApplyModel ran: the title again, the RF page's list of the new family.
        QCOMPARE(window->windowTitle(), window->titleText(true));
        QCOMPARE(attenuator->count(), attenuatorEntries);
        QCOMPARE(attenuator->currentIndex(), 0);
        QCOMPARE(logTexts(), QStringList({"读写器出产型号设置成功"}));
    }

    // Four characters are refused for their length and an empty edit has its own text, although
    // five characters would be accepted and padded.
    void setModelRefusals() {
        QVERIFY(openPage(kTcp));
        OperationLog::instance().clear();
        typeInto(edit("modelEdit"), QStringLiteral("Q730"));
        press(button("setModelButton"));
        typeInto(edit("modelEdit"), QString());
        press(button("setModelButton"));
        QCOMPARE(env.prompts.messages(),
                 QStringList({"读写器产品型号长度应为6", "读写器出产型号不能为空"}));
        QCOMPARE(env.emulator->model(), std::string("Q730AW"));
        QCOMPARE(window->modelCode(), 5);
        // A refused set keeps the code.
        typeInto(edit("modelEdit"), QStringLiteral("Q730B"));
        // Q730B passes the page's checks and would give code 1. With item 1, the model, refused by
        // the reader, the code must stay at 5, so it may change only after a successful set.
        env.emulator->failNextCommandFor(Command::SysInfSet, 1, Status::Failed);
        press(button("setModelButton"));
        QCOMPARE(window->modelCode(), 5);
        QCOMPARE(linesStartingWith(QStringLiteral("读写器出产型号设置操作失败,[错误代码")), 1);
        QVERIFY(logTexts().filter(QStringLiteral("设置成功")).isEmpty());
    }

    void carrierOnAndOff() {
        QVERIFY(openPage(kUdp));
        OperationLog::instance().clear();
        // The emulator is asked right after the press with no waiting, so the command must have
        // been carried out by the time the click returns.
        press(button("carrierOnButton"));
        QVERIFY(env.emulator->carrierOn());
        press(button("carrierOffButton"));
        QVERIFY(!env.emulator->carrierOn());
        QCOMPARE(logTexts(), QStringList({"载波已开", "载波已关"}));
    }

    void carrierWithoutConnectionIsAFailureLine() {
        // The page stays in front after the connection is closed.
        QVERIFY(openPage(kTcp));
        mainwin_test::click(window.get(), mainwin_test::kClose);
        QVERIFY(!ReaderConnection::instance().isConnected());
        // Drops what opening and closing have logged, so that rows 0 and 1 are the two presses.
        OperationLog::instance().clear();
        press(button("carrierOnButton"));
        press(button("carrierOffButton"));
        QCOMPARE(logTexts().size(), 2);
        QVERIFY(logTexts()[0].startsWith(QStringLiteral("打开载波操作失败,[错误代码")));
        QVERIFY(logTexts()[1].startsWith(QStringLiteral("关闭载波操作失败,[错误代码")));
        QVERIFY(rowIsFailure(0));
        QVERIFY(rowIsFailure(1));
    }

    void restoreFactoryAsksFirst() {
        QVERIFY(openPage(kTcp));
        OperationLog::instance().clear();
        // A mark in entry 20 of the parameter table, written directly through the library. It
        // tells the outcomes apart: 0x5A is still there after a No, and 0 after a real reset.
        const uint8_t byte = 0x5A;
        uint8_t len = 255;
        QVERIFY(ReaderLibrary::instance().parmOp(ReaderConnection::instance().handle(), 1, 20, 1,
                                                 const_cast<uint8_t*>(&byte), &len));
        // The No comes first, while the mark is in place: the question was asked, yet nothing was
        // logged and the table is unchanged.
        env.prompts.answerQuestion(false);
        press(button("restoreButton"));
        QCOMPARE(env.prompts.count(orvel::test::FakePrompts::Kind::Question), 1);
        const auto asked = env.prompts.asked().front();
        // No is the default button, so confirming the question without thinking does not wipe the
        // settings.
        QCOMPARE(asked.answers, Prompts::Answers::YesNoDefaultNo);
        QVERIFY(logTexts().isEmpty());
        QCOMPARE(env.emulator->parameterTable()[20], 0x5A);

        env.prompts.answerQuestion(true);
        press(button("restoreButton"));
        QCOMPARE(logTexts(), QStringList({"恢复系统参数表为出厂设置成功"}));
        QCOMPARE(env.emulator->parameterTable()[20], 0);

        // The question comes before the command, so it must be answered with Yes again for the
        // press to reach the reader's refusal. Status::Busy appears as 0x0a.
        env.emulator->failNextCommandFor(Command::ParmOp, 0, Status::Busy);
        env.prompts.answerQuestion(true);
        press(button("restoreButton"));
        QCOMPARE(
            linesStartingWith(QStringLiteral("恢复系统参数表为出厂设置操作失败,[错误代码0x0a")), 1);
    }

    void rebootDisconnects_data() {
        QTest::addColumn<int>("radio");
        QTest::newRow("tcp") << int(kTcp);
        QTest::newRow("pty") << int(kCom);
    }

    // The order of the two lines matters: the reader confirms the reboot over the open connection,
    // and only then is the connection closed. The Open button being enabled shows that the window
    // itself is ready to connect again.
    void rebootDisconnects() {
        QFETCH(int, radio);
        QVERIFY(openPage(radio));
        OperationLog::instance().clear();
        press(button("rebootButton"));
        QCOMPARE(logTexts(), QStringList({"设备重启操作成功", "关闭连接成功"}));
        QVERIFY(!ReaderConnection::instance().isConnected());
        QVERIFY(mainwin_test::findControl<QPushButton>(window.get(), kOpen)->isEnabled());
    }

    void refusedRebootKeepsTheConnection() {
        QVERIFY(openPage(kTcp));
        OperationLog::instance().clear();
        // Contrast with rebootDisconnects(): one failure line, no closing line and a connection
        // that stays open, so closing depends on the reader having accepted the command.
        env.emulator->failNextCommand(Command::Reboot, Status::Failed);
        press(button("rebootButton"));
        QCOMPARE(logTexts().size(), 1);
        QVERIFY(logTexts()[0].startsWith(QStringLiteral("重启设备失败,[错误代码0x10")));
        QVERIFY(ReaderConnection::instance().isConnected());
    }

    // The key goes once to an edit inside the page and once to the page itself, since either could
    // be the one to act on it. The window must stay visible and no question may appear.
    void escapeNeverClosesThePage() {
        QVERIFY(openPage(kTcp));
        OperationLog::instance().clear();
        window->activateWindow();
        edit("nameEdit")->setFocus();
        QTest::keyClick(edit("nameEdit"), Qt::Key_Escape);
        QTest::keyClick(page(), Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QCOMPARE(env.prompts.count(orvel::test::FakePrompts::Kind::Question), 0);
    }

    void captionsFromTheStringTable() {
        const std::pair<const char*, const char*> captions[] = {
            {"nameLabel", "读写器名称"},
            {"serialLabel", "产品序列号"},
            {"modelLabel", "读写器型号"},
            {"softwareLabel", "处理器软件版本号"},
            {"hardwareLabel", "基带单板硬件版本号"}};
        for (const auto& [name, text] : captions) {
            QCOMPARE(child<QLabel>(page(), name)->text(), QString::fromUtf8(text));
            // The buddy is the field a label belongs to. Giving it the same text as its accessible
            // name lets a screen reader announce the field by its caption.
            QCOMPARE(child<QLabel>(page(), name)->buddy()->accessibleName(),
                     QString::fromUtf8(text));
        }
        const std::pair<const char*, const char*> buttons[] = {
            {"setNameButton", "设置"},         {"setSerialButton", "设置"},
            {"setModelButton", "设置"},        {"importExportButton", "导入导出"},
            {"restoreButton", "恢复出厂设置"}, {"carrierOnButton", "打开载波"},
            {"carrierOffButton", "关闭载波"},  {"rebootButton", "重启设备"}};
        for (const auto& [name, text] : buttons) {
            QCOMPARE(button(name)->text(), QString::fromUtf8(text));
        }
        QCOMPARE(child<QGroupBox>(page(), "paramTableGroup")->title(),
                 QStringLiteral("参数表操作"));
        QCOMPARE(child<QGroupBox>(page(), "debugGroup")->title(), QStringLiteral("系统调试测试"));
    }

    void featureLevels_data() {
        QTest::addColumn<int>("level");
        QTest::newRow("ordinary") << 0;
        QTest::newRow("test mode") << 1;
        QTest::newRow("customer demonstration") << 2;
    }

    void featureLevels() {
        QFETCH(int, level);
        // init() has already made a window at level 1, so it is closed before one with the row's
        // level takes its place; cleanup() then closes the new one.
        closeWindow();
        makeWindow(level);
        // The page has to be in front before the checks, because isVisible() is false for any
        // widget whose parent is hidden.
        QVERIFY(openPage(kTcp));
        // Levels 0 and 2 are expected to look alike here: both hide the test controls and disable
        // the model and serial edits.
        const bool test = level == 1;
        QCOMPARE(edit("modelEdit")->isEnabled(), test);
        QCOMPARE(edit("serialEdit")->isEnabled(), test);
        for (const char* name : {"setSerialButton", "setModelButton", "carrierOnButton",
                                 "carrierOffButton", "importExportButton"}) {
            QCOMPARE(button(name)->isVisible(), test);
        }
        QCOMPARE(child<QGroupBox>(page(), "debugGroup")->isVisible(), test);
        // These belong to the ordinary operator and must be usable at all three levels.
        for (const char* name : {"setNameButton", "restoreButton", "rebootButton"}) {
            QVERIFY2(button(name)->isVisible() && button(name)->isEnabled(), name);
        }
        QVERIFY(edit("nameEdit")->isVisible() && edit("nameEdit")->isEnabled());
        for (const char* name : {"softwareEdit", "hardwareEdit"}) {
            QVERIFY(edit(name)->isVisible());
            // Both versions are only reported by the reader, so their edits stay disabled even in
            // test mode.
            QVERIFY(!edit(name)->isEnabled());
        }
    }

    void unansweredSetKeepsTheWindowAlive() {
        QVERIFY(openPage(kTcp));
        OperationLog::instance().clear();
        typeInto(edit("nameEdit"), QStringLiteral("NEWNAME8"));
        // Silenced only now, because opening the page needs its query answered. The name typed is
        // a valid one, so the press gets past the length check and has to wait for a reply that
        // does not come.
        env.emulator->stopAnswering(std::chrono::milliseconds(0));
        QString why;
        // The press runs inside the helper, which judges the window while the set is unanswered
        // and puts its reason into why for the failure text.
        QVERIFY2(windowStaysAlive([&] { press(button("setNameButton")); }, &why), qPrintable(why));
        QCOMPARE(logTexts().size(), 1);
        QVERIFY(logTexts()[0].startsWith(QStringLiteral("读写器名称设置操作失败,[错误代码")));
    }
};

// Supplies main() with the application object the widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(SysConfigSystemTest)
#include "sysconfig_system_test.moc"
