/*
 * Tests the operation log as a list of rows, as a source of beeps, as a target for worker threads
 * and as an exported text file. The clock, beeper, prompts and reader library are replaced by
 * fakes, so times, sounds, dialog answers and error texts are fixed. A failure line asks the
 * library for its last error and appends it to the text, while an alert does not. Rows are added
 * on the window thread, so a test that logs from a worker has to process events before it joins
 * the worker.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstring>
#include <thread>

#include "connection/ReaderConnection.h"
#include "core/FakeClock.h"
#include "core/FakePrompts.h"
#include "core/MockReaderLibrary.h"
#include "core/RecordingBeeper.h"
#include "core/ScopedTempDir.h"
#include "foundation/OperationLog.h"
#include "foundation/TextFile.h"
#include "foundation/WindowMessenger.h"

using orvel::test::FakePrompts;
using orvel::test::RecordingBeeper;
using ::testing::_;

namespace {

using Beep = RecordingBeeper::Beep;

// Each test gets its own log, so numbering starts at 0. The log is declared last and so destroyed
// first, while the fakes are still there.
class CoreOperationLog : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "core_operation_log_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    void SetUp() override {
        WindowMessenger::init();
        TextFile::setEncodingName("UTF-8");
        // No reader is opened; the 9 only has to match the handle in the mock's expectations.
        ReaderConnection::instance().setHandle(9);
    }
    void TearDown() override {
        ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
        TextFile::setEncodingName(QString());
        WindowMessenger::shutdown();
    }
    // The library reports code 0x21 "无应答" for handle 9.
    void expectLibraryError() {
        // Good for one failure line: WillOnce allows a single call, and the strict mock fails the
        // test on a library call that was not expected.
        EXPECT_CALL(lib, getErrorMessage(9, _, _)).WillOnce([](ReaderHandle, char* b, int n) {
            std::strncpy(b, "无应答", n);
            return 1;
        });
        EXPECT_CALL(lib, getErrorCode(9, _)).WillOnce([](ReaderHandle, uint32_t* c) {
            *c = 0x21;
            return 1;
        });
    }
    // Processing events here is what lets lines from a worker reach the log. Gives up after 10000
    // rounds of 1 ms and returns the condition's last value.
    static bool pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 10000 && !done(); ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    orvel::test::FakeClock clock{0, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))};
    RecordingBeeper beeper;
    ::testing::StrictMock<orvel::test::MockReaderLibrary> lib;
    OperationLog log;
};

TEST_F(CoreOperationLog, RowsCarrySequenceTimeTextAndColour) {
    log.appendLog("端口打开成功", false);
    clock.advance(61000);
    expectLibraryError();
    log.appendLog("关闭连接操作失败", true);
    // The single expected error query was used up by the line before, so an alert that asked the
    // library would fail the test.
    log.alert("端口打开操作失败", false);

    ASSERT_EQ(log.rowCount(), 3);
    EXPECT_EQ(log.row(0).sequence, 0);
    EXPECT_EQ(log.row(0).time, "2026-03-04 05:06:07");
    EXPECT_EQ(log.row(0).text, "端口打开成功");
    EXPECT_EQ(log.rowColour(0), -1);
    EXPECT_EQ(log.row(1).sequence, 1);
    // 61000 ms after 05:06:07 is 05:07:08; the row keeps the time at which it was logged.
    EXPECT_EQ(log.row(1).time, "2026-03-04 05:07:08");
    EXPECT_EQ(log.row(1).text, QString::fromUtf8("关闭连接操作失败,[错误代码0x21,无应答]"));
    EXPECT_EQ(log.rowColour(1), 0x500400);
    EXPECT_EQ(log.row(2).text, "端口打开操作失败");  // an alert adds no failure text
    EXPECT_EQ(log.rowColour(2), 0x500400);
    // Only the failure and the alert have a stored colour; the -1 of row 0 stands for having none.
    EXPECT_EQ(log.rowColours().size(), 2u);
}

// The option governs normal and failure lines, while an alert follows its own argument. Hence kind
// 2 is silent with the option on, and kind 3 beeps with it off.
TEST_F(CoreOperationLog, Beeps) {
    struct Case {
        bool option;
        int kind;  // 0 normal, 1 failure, 2 alert without beep, 3 alert with beep
        std::vector<Beep> beeps;
    } cases[] = {
        {false, 0, {}}, {true, 0, {{1000, 50}}},  {false, 1, {}},          {true, 1, {{3500, 50}}},
        {true, 2, {}},  {false, 3, {{3500, 50}}}, {true, 3, {{3500, 50}}},
    };
    for (const Case& c : cases) {
        // The beeper is shared by the cases, so the sounds of the previous one must go before the
        // lists are compared.
        beeper.clear();
        log.setBeepOption(c.option);
        // Set up for failures only: an expectation that is never met would fail the test as well.
        if (c.kind == 1) {
            expectLibraryError();
        }
        switch (c.kind) {
            case 0:
                log.appendLog("n", false);
                break;
            case 1:
                log.appendLog("f", true);
                break;
            default:
                log.alert("a", c.kind == 3);
        }
        EXPECT_EQ(beeper.beeps(), c.beeps) << "option " << c.option << " kind " << c.kind;
    }
}

TEST_F(CoreOperationLog, ClearStartsNumberingAgainWithoutColours) {
    int clearedSignals = 0;
    QObject::connect(&log, &OperationLog::cleared, [&] { ++clearedSignals; });
    log.alert("a", false);
    log.appendLog("b");
    log.clear();
    EXPECT_EQ(clearedSignals, 1);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(log.rowColours().empty());
    log.appendLog("c");
    ASSERT_EQ(log.rowCount(), 1);
    EXPECT_EQ(log.row(0).sequence, 0);
    // Row 0 was a coloured alert before the clear; the new row 0 must not inherit that colour.
    EXPECT_EQ(log.rowColour(0), -1);
}

TEST_F(CoreOperationLog, SetRowColourTouchesThatRowOnly) {
    log.appendLog("a");
    log.appendLog("b");
    std::vector<int> changed;
    QObject::connect(&log, &OperationLog::rowColourChanged,
                     [&](int row) { changed.push_back(row); });
    log.setRowColour(1, 0x123456);
    // One signal for one change, carrying the index of the row.
    EXPECT_EQ(changed, std::vector<int>{1});
    EXPECT_EQ(log.rowColour(0), -1);
    EXPECT_EQ(log.rowColour(1), 0x123456);
}

// The failure text is built on the worker right after its failed call; the row itself is added
// on the window thread.
TEST_F(CoreOperationLog, WorkerLinesAreAddedOnTheWindowThread) {
    QThread* window = QThread::currentThread();
    // Written on the worker and read here after the join, so it needs no lock.
    std::thread::id errorAskedOn;
    EXPECT_CALL(lib, getErrorMessage(9, _, _)).WillOnce([&](ReaderHandle, char* b, int n) {
        errorAskedOn = std::this_thread::get_id();
        std::strncpy(b, "x", n);
        return 1;
    });
    EXPECT_CALL(lib, getErrorCode(9, _)).WillOnce([](ReaderHandle, uint32_t* c) {
        *c = 1;
        return 1;
    });
    std::vector<QThread*> appendedOn;
    QObject::connect(&log, &OperationLog::rowAppended,
                     [&](int) { appendedOn.push_back(QThread::currentThread()); });
    std::thread::id workerId;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        log.appendLog("one", false);
        log.appendLog("two", true);
        log.alert("three", false);  // sent: the row exists when it returns
    });
    // Has to come before the join: the worker's alert waits for this thread, so joining first
    // would block both.
    const bool rows = pumpUntil([&] { return log.rowCount() == 3; });
    if (!rows) {
        WindowMessenger::shutdown();  // releases a worker still waiting in its send
    }
    worker.join();
    ASSERT_TRUE(rows) << "waited 10 s for the worker's three rows";
    ASSERT_EQ(log.rowCount(), 3);
    EXPECT_EQ(log.row(0).text, "one");
    // The code is printed with at least two hex digits, so 1 becomes 0x01.
    EXPECT_EQ(log.row(1).text, QString::fromUtf8("two,[错误代码0x01,x]"));
    EXPECT_EQ(log.row(2).text, "three");
    // The query must run on the thread whose call failed; put off until the row is added, it could
    // report the error of a later call.
    EXPECT_EQ(errorAskedOn, workerId);
    EXPECT_EQ(appendedOn, (std::vector<QThread*>{window, window, window}));
}

TEST_F(CoreOperationLog, ExportTextHasThreeTabbedCellsAndCrLf) {
    EXPECT_EQ(log.exportText(), QString());
    log.appendLog("甲");
    log.alert("乙", false);
    // A tab also follows the third cell, before the CR LF.
    EXPECT_EQ(log.exportText(), QString::fromUtf8("0\t2026-03-04 05:06:07\t甲\t\r\n"
                                                  "1\t2026-03-04 05:06:07\t乙\t\r\n"));
}

TEST_F(CoreOperationLog, ExportCommand) {
    FakePrompts prompts;
    orvel::test::ScopedTempDir dir;
    const QString good = QString::fromStdString(dir.str()) + "/log.txt";
    // The folder "missing" is never created, so opening this path for writing fails.
    const QString bad = QString::fromStdString(dir.str()) + "/missing/log.txt";
    log.appendLog("甲");

    // Cancelled: nothing written, nothing logged.
    log.exportLog(nullptr);
    // No answer was prepared, which the fake treats as a cancelled dialog.
    EXPECT_EQ(log.rowCount(), 1);
    ASSERT_EQ(prompts.count(FakePrompts::Kind::SaveFile), 1);
    const Prompts::FileDialog d = prompts.asked().at(0).dialog;
    EXPECT_EQ(d.title, "导出操作记录");
    ASSERT_EQ(d.filters.size(), 2);
    EXPECT_EQ(d.filters[0].label, "txt Files(*.txt)");
    EXPECT_EQ(d.filters[0].pattern, "*.txt");
    EXPECT_EQ(d.filters[1].label, "All Files(*.*)");
    EXPECT_EQ(d.filters[1].pattern, "*.*");
    EXPECT_EQ(d.defaultExtension, "txt");
    EXPECT_TRUE(d.promptOverwrite);
    EXPECT_TRUE(d.promptCreate);

    // Not creatable: the message box, the log unchanged.
    prompts.answerSaveFile(bad);
    log.exportLog(nullptr);
    EXPECT_EQ(prompts.messages(), QStringList{"文件打开操作失败"});
    EXPECT_EQ(log.rowCount(), 1);

    // Written (an existing file is emptied first), then the success line.
    {
        QFile old(good);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // 500 bytes are far more than the 28 of the exported line, so any part of the old content
        // left behind would show in the comparison below.
        old.write(QByteArray(500, 'z'));
    }
    prompts.answerSaveFile(good);
    log.exportLog(nullptr);
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The success line is missing from the file because it is logged only after the text has been
    // taken; it appears as row 1 of the log.
    EXPECT_EQ(f.readAll(), QString::fromUtf8("0\t2026-03-04 05:06:07\t甲\t\r\n").toUtf8());
    ASSERT_EQ(log.rowCount(), 2);
    EXPECT_EQ(log.row(1).text, "导出操作记录成功");
    EXPECT_EQ(log.rowColour(1), -1);
}

}  // namespace
