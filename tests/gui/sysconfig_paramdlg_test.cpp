// The parameter table dialog against the emulated reader: opened from the system page, its
// checks through the boxes, export and import through the file dialogs, refusals that write
// nothing, and a round trip through the reader's table.
#include <QFile>

#include "core/ScopedTempDir.h"
#include "readerconfig/ui/COpParaDlg.h"
#include "readerconfig/ui/CPara1.h"
#include "sysconfig_fixture.h"

using namespace sysconfig_test;
using orvel::protocol::Command;
using orvel::protocol::Status;
using Kind = orvel::test::FakePrompts::Kind;

namespace {

// The texts of the questions asked, in order; each offered with No as its default.
QStringList questionsOf(const orvel::test::FakePrompts& prompts) {
    QStringList out;
    for (const auto& a : prompts.asked()) {
        if (a.kind == Kind::Question) {
            out << a.text;
            if (a.answers != Prompts::Answers::YesNoDefaultNo) {
                // The misuse is reported as an extra entry because Qt's check macros, by default,
                // return without a value, which a function returning a list cannot do. The
                // caller's comparison then fails on the unexpected text.
                out << QStringLiteral("(asked without No as its default)");
            }
        }
    }
    return out;
}

}  // namespace

// The emulator is started once and serves every test function and data row, while the window, the
// TCP connection and the dialog are rebuilt for each. Nothing here restores the parameter table
// between functions, so a test that depends on its bytes writes them first.
class SysConfigParamDlgTest : public QObject, private WindowCase {
    Q_OBJECT

private:
    // One folder for the whole run: a file written by one test is still there for the next, so a
    // name meant to be absent, such as missing.txt, must not be written by another test.
    orvel::test::ScopedTempDir m_files;
    std::unique_ptr<COpParaDlg> m_dialog;

    QString file(const char* name) { return QString::fromStdString(m_files.str()) + '/' + name; }
    // Truncation lets several data rows reuse one name. The path comes back even if the file could
    // not be opened, in which case the import under test reports the failure.
    QString writeFile(const char* name, const QByteArray& content) {
        QFile f(file(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(content);
        }
        return f.fileName();
    }
    // The marker for a file that cannot be opened keeps a missing file distinct from an empty one,
    // and it can never equal exported hexadecimal text.
    QByteArray readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    // Takes the bytes straight from the emulator, not through the dialog or the connection, so it
    // shows what the reader really holds. The bytes are copied, so the result outlives the local
    // t. start + length must stay inside the table.
    QByteArray table(int start, int length) {
        const auto t = env.emulator->parameterTable();
        return QByteArray(reinterpret_cast<const char*>(t.data()) + start, length);
    }
    // Goes through the library over the open connection, so it needs one, and it is itself a
    // request the emulator answers: take a requestsAnswered() baseline after this call, not
    // before. A failed QVERIFY leaves only this helper, and the calling test runs on.
    void writeTable(uint8_t start, const QByteArray& bytes) {
        uint8_t len = 255;
        QVERIFY(RfidApiLibrary().parmOp(
            ReaderConnection::instance().handle(), 1, start, static_cast<uint8_t>(bytes.size()),
            reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), &len));
    }

    // Types the two boxes and presses a button of the dialog.
    void run(const QString& start, const QString& length, const char* button) {
        // The prompts raised by the button are answered during the press, so a test queues its
        // answers before calling run. The tests read the log, files and table right after it,
        // without waiting.
        typeInto(child<QLineEdit>(m_dialog.get(), "startEdit"), start);
        typeInto(child<QLineEdit>(m_dialog.get(), "lengthEdit"), length);
        press(child<QPushButton>(m_dialog.get(), button));
    }

private Q_SLOTS:
    // If this check fails, Qt Test skips all the test functions, which could do nothing without a
    // reader.
    void initTestCase() { QVERIFY(startReader()); }

    void init() {
        makeWindow(1);
        QVERIFY(open(kTcp));
        m_dialog = std::make_unique<COpParaDlg>(window.get());
        m_dialog->show();
        // press() insists on a visible button, so the dialog has to be on screen before a test
        // starts.
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
        OperationLog::instance().clear();
    }

    void cleanup() {
        // The dialog was built on the window and goes first: a Qt parent deletes its children, and
        // m_dialog would then delete the same object a second time.
        m_dialog.reset();
        closeWindow();
    }

    void systemPageOpensItModally() {
        // The dialog from init() is dropped so that the one inspected below can only be the one
        // the page's button opens.
        m_dialog.reset();
        clickTab(COrvelDlg::TabSystem);
        QTRY_VERIFY_WITH_TIMEOUT(logTexts().contains(QStringLiteral("系统配置参数查询完成")),
                                 kWaitMs);
        QStringList seen;
        bool modal = false;
        // Set up before the press, because the press does not return while the modal dialog is
        // open. The callback returns false until that dialog is the active modal widget, then
        // records its texts and rejects it, which lets the press finish.
        mainwin_test::repeatUntil(this, [&] {
            auto* dlg = qobject_cast<COpParaDlg*>(QApplication::activeModalWidget());
            if (dlg == nullptr) {
                return false;
            }
            modal = dlg->isModal();
            seen << dlg->windowTitle() << child<QLabel>(dlg, "startLabel")->text()
                 << child<QLabel>(dlg, "startHint")->text()
                 << child<QLabel>(dlg, "lengthLabel")->text()
                 << child<QLabel>(dlg, "lengthHint")->text()
                 << child<QPushButton>(dlg, "importButton")->text()
                 << child<QPushButton>(dlg, "exportButton")->text();
            dlg->reject();
            return true;
        });
        press(child<QPushButton>(window->page(COrvelDlg::TabSystem), "importExportButton"));
        // modal starts as false, so this also fails when no dialog of the expected type appeared.
        QVERIFY(modal);
        QCOMPARE(seen, QStringList({"参数表操作", "起始地址", "(0~246)", "导出长度", "(1~247)",
                                    "导入", "导出"}));
    }

    void boxesTakeThreeDigits() {
        auto* start = child<QLineEdit>(m_dialog.get(), "startEdit");
        // Letters, the dash and the blank are dropped, leaving 1, 2, 3 and 4; the box is full
        // after three digits, so the 4 is refused and 123 remains.
        typeInto(start, QStringLiteral("1a-2 b34"));
        QCOMPARE(start->text(), QStringLiteral("123"));
        QCOMPARE(start->accessibleName(), QStringLiteral("起始地址"));
    }

    // Ctrl+A selects a box's whole text, so what is typed next replaces it.
    void ctrlASelectsAll() {
        for (const char* name : {"startEdit", "lengthEdit"}) {
            auto* box = child<QLineEdit>(m_dialog.get(), name);
            typeInto(box, QStringLiteral("123"));
            box->setFocus();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QCOMPARE(box->selectedText(), QStringLiteral("123"));
            // Without the selection the box would already hold its three digits and the 7 could
            // not replace them.
            QTest::keyClicks(box, QStringLiteral("7"));
            QCOMPARE(box->text(), QStringLiteral("7"));
        }
    }

    // The rows also fix the order of the checks: 300 + 1 and 0 + 300 break the limit on the sum
    // too, yet the message names the single box at fault. A length of 0 is reported as an empty
    // one.
    void checksInBothDirections_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("exportMessage");
        QTest::addColumn<QString>("importMessage");
        QTest::newRow("no start") << ""
                                  << "5"
                                  << "起始地址不能为空"
                                  << "起始地址不能为空";
        QTest::newRow("length 0") << "0"
                                  << "0"
                                  << "导出长度不能为空"
                                  << "导入长度不能为空";
        QTest::newRow("start 300") << "300"
                                   << "1"
                                   << "起始地址不能大于246"
                                   << "起始地址不能大于246";
        QTest::newRow("length 300") << "0"
                                    << "300"
                                    << "导出长度不能大于247"
                                    << "长度不能大于247";
        // Each value is within its own range here, and only the sum, 248, exceeds 247.
        QTest::newRow("1 + 247") << "1"
                                 << "247"
                                 << "起始地址加导出长度不能大于247"
                                 << "起始地址加导入长度不能大于247";
    }

    void checksInBothDirections() {
        QFETCH(QString, start);
        QFETCH(QString, length);
        QFETCH(QString, exportMessage);
        QFETCH(QString, importMessage);
        // Both directions must stop at the boxes: no file dialog is shown, no request reaches the
        // reader and nothing is logged, only one message for each press.
        const uint64_t answeredBefore = env.emulator->requestsAnswered();
        run(start, length, "exportButton");
        run(start, length, "importButton");
        QCOMPARE(env.prompts.messages(), QStringList({exportMessage, importMessage}));
        QCOMPARE(env.prompts.count(Kind::SaveFile) + env.prompts.count(Kind::OpenFile), 0);
        QCOMPARE(env.emulator->requestsAnswered(), answeredBefore);
        QVERIFY(logTexts().isEmpty());
    }

    void exportWritesLowerCaseHex() {
        // Addresses 10 to 12 receive 0A, 1B and FF. The file must hold two lower case digits for
        // each byte, with no separator and no line end.
        writeTable(10, QByteArray("\x0A\x1B\xFF", 3));
        const QString path = file("export.txt");
        env.prompts.answerSaveFile(path);
        run(QStringLiteral("10"), QStringLiteral("3"), "exportButton");
        QCOMPARE(readFile(path), QByteArray("0a1bff"));
        QCOMPARE(logTexts(), QStringList({"导出数据操作成功"}));
        const auto asked = env.prompts.asked().back();
        QCOMPARE(asked.kind, Kind::SaveFile);
        QVERIFY(asked.dialog.promptOverwrite);
        QVERIFY(asked.dialog.promptCreate);
        QVERIFY(asked.dialog.filters.isEmpty());
        // A second export over the same file replaces it.
        env.prompts.answerSaveFile(path);
        // Address 11 holds 1B, so the file must shrink to two characters; overwriting in place
        // without truncation would leave 1b1bff.
        run(QStringLiteral("11"), QStringLiteral("1"), "exportButton");
        QCOMPARE(readFile(path), QByteArray("1b"));
        // The whole addressable stretch.
        env.prompts.answerSaveFile(path);
        run(QStringLiteral("0"), QStringLiteral("247"), "exportButton");
        // Addresses 0 to 246 are 247 bytes, at two digits each 494 characters.
        QCOMPARE(readFile(path).size(), 494);
    }

    void exportCancelledOrUnwritable() {
        run(QStringLiteral("0"), QStringLiteral("4"), "exportButton");  // unscripted: cancelled
        QCOMPARE(env.prompts.count(Kind::SaveFile), 1);
        QVERIFY(env.prompts.messages().isEmpty());
        QVERIFY(logTexts().isEmpty());
        // The parent folders do not exist, so the file cannot be created. That is told in a
        // message box, and the log gets neither a success nor a failure line.
        env.prompts.answerSaveFile(file("no/such/folder/x.txt"));
        run(QStringLiteral("0"), QStringLiteral("4"), "exportButton");
        QCOMPARE(env.prompts.messages(), QStringList({"文件打开操作失败"}));
        QVERIFY(logTexts().isEmpty());
    }

    void refusedReadIsAFailureLineAndNoDialog() {
        // Mode 2 is the operation the export sends to read the table; writeTable and the import's
        // write use mode 1.
        env.emulator->failNextCommandFor(Command::ParmOp, 2, Status::Failed);
        run(QStringLiteral("0"), QStringLiteral("4"), "exportButton");
        QCOMPARE(logTexts().size(), 1);
        QVERIFY(logTexts()[0].startsWith(QStringLiteral("导出数据操作失败,[错误代码0x10")));
        QVERIFY(rowIsFailure(0));
        // The table is read before a file name is asked for, so a refused read never gets as far
        // as the save dialog.
        QCOMPARE(env.prompts.count(Kind::SaveFile), 0);
    }

    void importWritesTheFirstPairs_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("written");
        // The explicit size is needed because the last byte is zero: built from the bare literal,
        // the array would end after FF.
        const QByteArray bytes("\x0A\x1B\xFF\x00", 4);
        QTest::newRow("lower case") << QByteArray("0a1bff00") << bytes;
        QTest::newRow("upper case") << QByteArray("0A1BFF00") << bytes;
        // Four bytes need eight characters; the ninth, half a pair, is ignored, as are the further
        // pairs and the line end in the next row.
        QTest::newRow("nine characters") << QByteArray("0a1bff00f") << bytes;
        QTest::newRow("longer, with a line end") << QByteArray("0a1bff007e7e\r\n") << bytes;
    }

    void importWritesTheFirstPairs() {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, written);
        // Five bytes are set though four are imported: the one at address 104 must still be 55
        // afterwards, which shows the write did not run past the requested length.
        writeTable(100, QByteArray("\x55\x55\x55\x55\x55", 5));
        env.prompts.answerOpenFile(writeFile("import.txt", content));
        env.prompts.answerQuestion(true);
        run(QStringLiteral("100"), QStringLiteral("4"), "importButton");
        QVERIFY(env.prompts.messages().isEmpty());
        // Asked first, with what changes: every byte here (55 now).
        QCOMPARE(questionsOf(env.prompts),
                 QStringList({"导入将改变读写器参数表的4个字节(地址: 现在 → 文件):\n"
                              "地址 100: 55 → 0a\n地址 101: 55 → 1b\n地址 102: 55 → ff\n"
                              "地址 103: 55 → 00\n是否写入?"}));
        QCOMPARE(logTexts(), QStringList({"导入数据操作成功"}));
        QCOMPARE(table(100, 4), written);
        QCOMPARE(table(104, 1), QByteArray("\x55", 1));
        QVERIFY(env.prompts.asked().back().dialog.filters.isEmpty());
    }

    void importRefusalsWriteNothing_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // One character short of the eight that four bytes need; the length in the message is
        // counted in bytes.
        QTest::newRow("seven characters") << QByteArray("0a1bff0") << "导入的文件长度不足4";
        QTest::newRow("empty") << QByteArray() << "导入的文件长度不足4";
        QTest::newRow("not hexadecimal")
            << QByteArray("0a1bzz00") << "导入的文件含有非十六进制字符,未写入任何数据";
        // Nine characters pass the length check, so it is the blank that is refused; blanks are
        // not skipped as separators.
        QTest::newRow("blank inside")
            << QByteArray("0a 1bff00") << "导入的文件含有非十六进制字符,未写入任何数据";
    }

    void importRefusalsWriteNothing() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        writeTable(100, QByteArray("\x55\x55\x55\x55", 4));
        // Counted after writeTable, which is a request too. An unchanged count shows that the file
        // is rejected before the reader is even read for the comparison.
        const uint64_t answeredBefore = env.emulator->requestsAnswered();
        env.prompts.answerOpenFile(writeFile("import.txt", content));
        run(QStringLiteral("100"), QStringLiteral("4"), "importButton");
        QCOMPARE(env.prompts.messages(), QStringList({message}));
        QCOMPARE(env.emulator->requestsAnswered(), answeredBefore);
        QCOMPARE(table(100, 4), QByteArray("\x55\x55\x55\x55", 4));
        QVERIFY(logTexts().isEmpty());
    }

    void importCancelledMissingOrRefused() {
        run(QStringLiteral("0"), QStringLiteral("1"), "importButton");  // cancelled
        QVERIFY(env.prompts.messages().isEmpty());
        env.prompts.answerOpenFile(file("missing.txt"));
        run(QStringLiteral("0"), QStringLiteral("1"), "importButton");
        QCOMPARE(env.prompts.messages(), QStringList({"文件打开操作失败"}));
        QVERIFY(logTexts().isEmpty());
        // Only mode 1 is made to fail, so the comparing read succeeds and the refusal hits the
        // write. To get that far the question must be answered yes, and the byte at address 0 must
        // not already be ff, since an identical file writes nothing.
        env.emulator->failNextCommandFor(Command::ParmOp, 1, Status::Busy);
        env.prompts.answerOpenFile(writeFile("ok.txt", "ff"));
        env.prompts.answerQuestion(true);
        run(QStringLiteral("0"), QStringLiteral("1"), "importButton");
        QCOMPARE(logTexts().size(), 1);
        QVERIFY(logTexts()[0].startsWith(QStringLiteral("导入数据操作失败,[错误代码0x0a")));
    }

    // The reader's stretch is compared first: a file that changes nothing writes nothing; a
    // "no" to the question writes nothing; a long list is cut with a count of the rest.
    void importComparesWithTheReaderFirst() {
        writeTable(10, QByteArray("\x01\x02\x03", 3));
        uint64_t before = env.emulator->requestsAnswered();
        env.prompts.answerOpenFile(writeFile("same.txt", "010203"));
        run(QStringLiteral("10"), QStringLiteral("3"), "importButton");
        QCOMPARE(logTexts(), QStringList({"文件与读写器的参数表相同,未写入任何数据"}));
        QVERIFY(questionsOf(env.prompts).isEmpty());
        QCOMPARE(env.emulator->requestsAnswered(), before + 1);  // the read, no write

        OperationLog::instance().clear();
        env.prompts.answerOpenFile(writeFile("other.txt", "0102ff"));
        // Addresses 10 to 12 hold 01 02 03 and the file 01 02 ff, so the question lists only
        // address 12; the no must leave all three bytes as they were.
        env.prompts.answerQuestion(false);
        run(QStringLiteral("10"), QStringLiteral("3"), "importButton");
        QCOMPARE(questionsOf(env.prompts),
                 QStringList({"导入将改变读写器参数表的1个字节(地址: 现在 → 文件):\n"
                              "地址 12: 03 → ff\n是否写入?"}));
        QCOMPARE(logTexts(), QStringList({"未导入:参数表未改变"}));
        QCOMPARE(table(10, 3), QByteArray("\x01\x02\x03", 3));

        OperationLog::instance().clear();
        writeTable(0, QByteArray(40, '\0'));
        // The letter f is byte 0x66, so toHex() yields forty pairs of 66, and each of the forty
        // zero bytes would change.
        env.prompts.answerOpenFile(writeFile("many.txt", QByteArray(40, 'f').toHex()));
        run(QStringLiteral("0"), QStringLiteral("40"), "importButton");  // unanswered: no
        const QString asked = questionsOf(env.prompts).back();
        QVERIFY(asked.startsWith(QStringLiteral("导入将改变读写器参数表的40个字节")));
        // Sixteen changes are listed, addresses 0 to 15, and the remaining 40 - 16 = 24 are given
        // as a count.
        QCOMPARE(asked.count(QStringLiteral(": 00 → 66")), 16);
        QVERIFY2(asked.contains(QStringLiteral("地址 15: 00 → 66\n……另有24个字节\n是否写入?")),
                 qPrintable(asked));
        QCOMPARE(table(0, 40), QByteArray(40, '\0'));
    }

    void roundTripToAnotherAddress_data() {
        QTest::addColumn<int>("radio");
        QTest::newRow("tcp") << int(kTcp);
        QTest::newRow("udp") << int(kUdp);
        QTest::newRow("pty") << int(kCom);
    }

    void roundTripToAnotherAddress() {
        QFETCH(int, radio);
        // init() has already connected over TCP, so the other transports close that connection and
        // open their own before anything is written.
        if (radio != kTcp) {
            mainwin_test::click(window.get(), mainwin_test::kClose);
            QVERIFY(open(radio));
        }
        const QByteArray bytes("\x01\x80\xFE\x00\x7F", 5);
        writeTable(20, bytes);
        // The rows share one emulator, so the previous row's bytes are still at 200. Without this
        // reset the import would find nothing to change, write nothing and log a different line.
        writeTable(200, QByteArray(5, '\0'));
        const QString path = file("roundtrip.txt");
        env.prompts.answerSaveFile(path);
        run(QStringLiteral("20"), QStringLiteral("5"), "exportButton");
        env.prompts.answerOpenFile(path);
        env.prompts.answerQuestion(true);
        run(QStringLiteral("200"), QStringLiteral("5"), "importButton");
        QCOMPARE(table(200, 5), bytes);
        QCOMPARE(logTexts(), QStringList({"导出数据操作成功", "导入数据操作成功"}));
    }

    void withoutConnectionTheLibrarySaysWhy() {
        mainwin_test::click(window.get(), mainwin_test::kClose);
        // Cleared after the close, so that only the lines of the two presses are counted.
        OperationLog::instance().clear();
        run(QStringLiteral("0"), QStringLiteral("4"), "exportButton");
        env.prompts.answerOpenFile(writeFile("ok.txt", "00112233"));
        // No answer to a question is queued: without a connection the comparing read fails first,
        // and the import ends with its failure line.
        run(QStringLiteral("0"), QStringLiteral("4"), "importButton");
        QCOMPARE(logTexts().size(), 2);
        QVERIFY(logTexts()[0].startsWith(QStringLiteral("导出数据操作失败,[错误代码")));
        QVERIFY(logTexts()[1].startsWith(QStringLiteral("导入数据操作失败,[错误代码")));
    }

    void unansweredExportKeepsTheWindowAlive() {
        // closeWindow(), called from cleanup(), makes the emulator answer again, so the silence
        // does not carry over into a later test.
        env.emulator->stopAnswering(std::chrono::milliseconds(0));
        QString why;
        // The press is passed as a function because the timer, the paint counter and the sending
        // thread must be running before it starts, and their counts are taken as soon as it
        // returns.
        QVERIFY2(windowStaysAlive(
                     [&] { run(QStringLiteral("0"), QStringLiteral("4"), "exportButton"); }, &why),
                 qPrintable(why));
        QCOMPARE(logTexts().size(), 1);
        QVERIFY(logTexts()[0].startsWith(QStringLiteral("导出数据操作失败,[错误代码")));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SysConfigParamDlgTest)
#include "sysconfig_paramdlg_test.moc"
