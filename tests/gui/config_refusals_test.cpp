// The set commands of the system, read-parameter and parameter-table pages and orvel-cli refuse
// the same texts with the same message: each row is typed (and, where the box takes one, pasted)
// into the page's boxes and given to the real orvel-cli, and for each front end the message is
// the same and the reader sees nothing.
#include <QCheckBox>
#include <QClipboard>
#include <QProcess>

#include "core/ScopedTempDir.h"
#include "readerconfig/ui/COpParaDlg.h"
#include "reading/ui/CFlash.h"
#include "sysconfig_fixture.h"

using namespace sysconfig_test;

namespace {

// One refused input: the boxes it goes into on the page (object name, text), the button pressed,
// the same input as orvel-cli words, and the message both must give.
struct Row {
    // Identifies the row in failure messages only; no check depends on it.
    const char* name;
    int tab;  // the page's tab, or -1 for the parameter table dialog
    // Filled in this order. An empty text empties the box, which matters because the window keeps
    // what an earlier row typed.
    std::vector<std::pair<const char*, QString>> boxes;
    const char* button;
    // Only the command itself; runCli() puts the language and the emulator's address in front.
    QStringList cli;
    // Compared exactly: it must be the page's only message and, with a newline, all that orvel-cli
    // writes to stderr.
    QString message;
};

}  // namespace

// One table of rows drives both front ends against the same emulator. onThePage() enters a row
// through the widgets and runCli() passes it to the real program; the emulator's count of answered
// requests, read before and after, shows whether anything reached the reader.
class ConfigRefusalsTest : public QObject, private WindowCase {
    Q_OBJECT

private:
    orvel::test::ScopedTempDir m_files;

    // The import and export rows name this file on the command line, and the test writes it before
    // the first row runs.
    QString file() const { return QString::fromStdString(m_files.str()) + "/table.hex"; }

    // orvel-cli in simplified Chinese, the page's language: its exit code and stderr.
    std::pair<int, QString> runCli(const QStringList& words) {
        QProcess p;
        p.start(
            QStringLiteral(ORVEL_CLI),
            QStringList{QStringLiteral("--lang"), QStringLiteral("zh_CN"), QStringLiteral("--tcp"),
                        QStringLiteral("127.0.0.1:%1").arg(env.emulator->tcpPort())} +
                words);
        // Also false when the program could not be started, so a missing executable ends in the
        // same result as a hang. The exit code -1 can't be taken for the 2 that a refusal must
        // give.
        if (!p.waitForFinished(30000)) {
            p.kill();
            // Waits for the killed process to end, since a QProcess must not be destroyed while
            // its program still runs.
            p.waitForFinished(5000);
            return {-1, QStringLiteral("orvel-cli did not finish")};
        }
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    }

    // The text into a box by typing, or by a paste (Ctrl+V) into the emptied box.
    static void enter(QLineEdit* edit, const QString& text, bool pasted) {
        if (!pasted) {
            typeInto(edit, text);
            return;
        }
        typeInto(edit, QString());  // emptied as the operator does
        // The box is already empty at this point, so an empty row gives the same result typed or
        // pasted.
        if (text.isEmpty()) {
            return;  // nothing to paste
        }
        QGuiApplication::clipboard()->setText(text);
        // The key press goes through the box's own paste handling and so through its validator;
        // setText() could put in a text that the validator rejects.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }

    // Types (or pastes) the row into its page (or the dialog) and presses its button; the
    // messages shown.
    QStringList onThePage(const Row& row, uint64_t* sent, bool pasted = false) {
        QWidget* root = nullptr;
        // Declared outside the branch because root points into the dialog, which has to live until
        // the messages are returned. Being destroyed here, before its parent window, also takes it
        // off the parent's list, so it is not deleted twice.
        std::unique_ptr<COpParaDlg> dialog;
        if (row.tab < 0) {
            dialog = std::make_unique<COpParaDlg>(window.get());
            dialog->show();
            root = dialog.get();
        } else {
            clickTab(row.tab);
            root = window->page(row.tab);
            // The page's own queries on the click are over before the row is typed.
            QTest::qWait(50);
            // Delivers what those queries posted, so that none of it is counted as the work of the
            // row's button.
            WindowMessenger::processPending();
        }
        if (row.tab == COrvelDlg::TabReadParameters) {
            auto* filter = child<QCheckBox>(root, "tagFilterCheck");
            // The rows share one window, so an earlier row may have left the box checked, and a
            // click would then switch it off. The click lands near the left edge, on the
            // indicator, because the empty space right of the label does not toggle a check box.
            if (!filter->isChecked()) {
                QTest::mouseClick(filter, Qt::LeftButton, Qt::NoModifier,
                                  QPoint(4, filter->height() / 2));
            }
        }
        for (const auto& [box, text] : row.boxes) {
            enter(child<QLineEdit>(root, box), text, pasted);
            // A box may drop characters it does not accept. Such a row would test another input
            // than the one given to orvel-cli, so it stops here instead of pressing the button.
            if (child<QLineEdit>(root, box)->text() != text) {
                qWarning("%s: the box shows %s", row.name,
                         qPrintable(child<QLineEdit>(root, box)->text()));
                // For a refused row the empty list fails the comparison with its message. For the
                // accepted row an empty list is what is expected, but *sent keeps the caller's 0
                // and the check for one request fails.
                return {};
            }
        }
        // Cleared after the typing, so the result holds only what the button press brought up.
        env.prompts.clear();
        // The counter runs on through the whole test, so only the difference across the press
        // counts.
        const uint64_t before = env.emulator->requestsAnswered();
        press(child<QPushButton>(root, row.button));
        // Pending messages are handled before the counter is read again, so that work the button
        // merely posted is included.
        WindowMessenger::processPending();
        *sent = env.emulator->requestsAnswered() - before;
        return env.prompts.messages();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startReader("Q730BG")); }

    // The reader is started once for the class, while the model, the window and the connection are
    // set up anew for each test function.
    void init() {
        env.emulator->setModel("Q730BG");
        makeWindow(1);
        QVERIFY(open(kTcp));
    }

    void cleanup() { closeWindow(); }

    void sameRefusalsOnThePageAndOnTheCommandLine() {
        const QString hex = file();
        QFile f(hex);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Two hexadecimal digits for each of 247 parameters, 494 characters in all. With a
        // complete file in place, the import rows can only be refused for their start or length.
        f.write(QByteArray(2 * 247, 'a'));
        // Closing flushes the text to disk before orvel-cli, a separate process, may open the
        // file.
        f.close();
        const int sys = COrvelDlg::TabSystem;
        const int flash = COrvelDlg::TabReadParameters;
        const QStringList set = {"info", "set"};
        // The page has three boxes where orvel-cli takes one date and time, so the parts are
        // joined unpadded after a fixed date: clock("24", "0", "0") ends in "2030-01-01 24:0:0".
        const auto clock = [](const char* h, const char* m, const char* s) {
            return QStringList{"clock", "set", QStringLiteral("2030-01-01 %1:%2:%3").arg(h, m, s)};
        };
        // Each row breaks one rule and keeps its other boxes valid, so the message can only come
        // from that rule. The numbers sit just outside the limits where they can: hour 24, minute
        // 60, filter times 0 and 256, and an export of 1 + 247 = 248 against 247. Start 300 with
        // length 1 also passes the end, so its message shows that the start is checked before the
        // sum.
        const std::vector<Row> rows = {
            {"empty name",
             sys,
             {{"nameEdit", ""}},
             "setNameButton",
             set + QStringList{"--name", ""},
             "读写器名称不能为空"},
            {"short name",
             sys,
             {{"nameEdit", "GATE-1"}},
             "setNameButton",
             set + QStringList{"--name", "GATE-1"},
             "读写器名称长度应为8"},
            {"short serial number",
             sys,
             {{"serialEdit", "SN1"}},
             "setSerialButton",
             set + QStringList{"--serial-number", "SN1"},
             "读写器出厂产品序列号长度应为8"},
            {"empty model",
             sys,
             {{"modelEdit", ""}},
             "setModelButton",
             set + QStringList{"--model", ""},
             "读写器出产型号不能为空"},
            {"short model",
             sys,
             {{"modelEdit", "Q73"}},
             "setModelButton",
             set + QStringList{"--model", "Q73"},
             "读写器产品型号长度应为6"},
            {"hour of letters",
             flash,
             {{"hoursEdit", "ab"}, {"minutesEdit", "0"}, {"secondsEdit", "0"}},
             "clockSetButton",
             clock("ab", "0", "0"),
             "小时必须为0~23"},
            {"hour 24",
             flash,
             {{"hoursEdit", "24"}, {"minutesEdit", "0"}, {"secondsEdit", "0"}},
             "clockSetButton",
             clock("24", "0", "0"),
             "小时必须为0~23"},
            {"hour with a letter",
             flash,
             {{"hoursEdit", "1x"}, {"minutesEdit", "0"}, {"secondsEdit", "0"}},
             "clockSetButton",
             clock("1x", "0", "0"),
             "小时必须为0~23"},
            {"minute with a sign",
             flash,
             {{"hoursEdit", "1"}, {"minutesEdit", "-1"}, {"secondsEdit", "0"}},
             "clockSetButton",
             clock("1", "-1", "0"),
             "分钟必须为0~59"},
            {"minute 60",
             flash,
             {{"hoursEdit", "1"}, {"minutesEdit", "60"}, {"secondsEdit", "0"}},
             "clockSetButton",
             clock("1", "60", "0"),
             "分钟必须为0~59"},
            {"second with a plus",
             flash,
             {{"hoursEdit", "1"}, {"minutesEdit", "1"}, {"secondsEdit", "+5"}},
             "clockSetButton",
             clock("1", "1", "+5"),
             "秒数必须为0~59"},
            {"second with a point",
             flash,
             {{"hoursEdit", "1"}, {"minutesEdit", "1"}, {"secondsEdit", "5."}},
             "clockSetButton",
             clock("1", "1", "5."),
             "秒数必须为0~59"},
            {"second 60",
             flash,
             {{"hoursEdit", "1"}, {"minutesEdit", "1"}, {"secondsEdit", "60"}},
             "clockSetButton",
             clock("1", "1", "60"),
             "秒数必须为0~59"},
            {"filter time of letters",
             flash,
             {{"filterTimeEdit", "abc"}},
             "filterTimeSetButton",
             {"filter", "set", "--time", "abc"},
             "请输入一个整数。"},
            {"filter time with a sign",
             flash,
             {{"filterTimeEdit", "+5"}},
             "filterTimeSetButton",
             {"filter", "set", "--time", "+5"},
             "请输入一个整数。"},
            {"filter time with a point",
             flash,
             {{"filterTimeEdit", "1.5"}},
             "filterTimeSetButton",
             {"filter", "set", "--time", "1.5"},
             "请输入一个整数。"},
            {"filter time 0",
             flash,
             {{"filterTimeEdit", "0"}},
             "filterTimeSetButton",
             {"filter", "set", "--time", "0"},
             "标签过滤时间范围为1~255"},
            {"filter time 256",
             flash,
             {{"filterTimeEdit", "256"}},
             "filterTimeSetButton",
             {"filter", "set", "--time", "256"},
             "标签过滤时间范围为1~255"},
            {"export without a start",
             -1,
             {{"startEdit", ""}, {"lengthEdit", "5"}},
             "exportButton",
             {"params", "export", hex, "--start", "", "--length", "5"},
             "起始地址不能为空"},
            {"export of length 0",
             -1,
             {{"startEdit", "0"}, {"lengthEdit", "0"}},
             "exportButton",
             {"params", "export", hex, "--start", "0", "--length", "0"},
             "导出长度不能为空"},
            {"export from 300",
             -1,
             {{"startEdit", "300"}, {"lengthEdit", "1"}},
             "exportButton",
             {"params", "export", hex, "--start", "300", "--length", "1"},
             "起始地址不能大于246"},
            {"export past the end",
             -1,
             {{"startEdit", "1"}, {"lengthEdit", "247"}},
             "exportButton",
             {"params", "export", hex, "--start", "1", "--length", "247"},
             "起始地址加导出长度不能大于247"},
            {"import of length 0",
             -1,
             {{"startEdit", "0"}, {"lengthEdit", "0"}},
             "importButton",
             {"params", "import", hex, "--start", "0", "--length", "0"},
             "导入长度不能为空"},
            {"import of 300",
             -1,
             {{"startEdit", "0"}, {"lengthEdit", "300"}},
             "importButton",
             {"params", "import", hex, "--start", "0", "--length", "300"},
             "长度不能大于247"},
            {"import past the end",
             -1,
             {{"startEdit", "10"}, {"lengthEdit", "240"}},
             "importButton",
             {"params", "import", hex, "--start", "10", "--length", "240"},
             "起始地址加导入长度不能大于247"},
        };
        for (const Row& row : rows) {
            // The parameter table dialog's hexadecimal boxes take no paste at all.
            const std::vector<bool> ways =
                row.tab < 0 ? std::vector<bool>{false} : std::vector<bool>{false, true};
            for (const bool pasted : ways) {
                // Starts at 0 because onThePage() leaves it untouched when it gives up before the
                // press.
                uint64_t sent = 0;
                const QStringList shown = onThePage(row, &sent, pasted);
                // Compared as a whole list, so a second message after the right one fails as well.
                QVERIFY2(shown == QStringList{row.message},
                         qPrintable(QStringLiteral("%1%2: the page showed [%3]")
                                        .arg(QLatin1String(row.name),
                                             pasted ? QStringLiteral(" pasted") : QString(),
                                             shown.join('|'))));
                QVERIFY2(sent == 0, row.name);
            }
            // Read anew for orvel-cli, which opens its own connection to the same emulator.
            const uint64_t before = env.emulator->requestsAnswered();
            const auto [code, err] = runCli(row.cli);
            QVERIFY2(code == 2, qPrintable(QStringLiteral("%1: exit %2, %3")
                                               .arg(QLatin1String(row.name))
                                               .arg(code)
                                               .arg(err)));
            // The whole of stderr must be the message and one newline, so an extra warning or
            // usage text fails the row.
            QVERIFY2(
                err == row.message + QLatin1Char('\n'),
                qPrintable(
                    QStringLiteral("%1: orvel-cli said %2").arg(QLatin1String(row.name), err)));
            // Unchanged means that orvel-cli refused the words without putting a single request to
            // the reader, not even a query ahead of the command.
            QVERIFY2(env.emulator->requestsAnswered() == before, row.name);
        }
        // The harness sees a send: the same boxes with a text both take reach the reader.
        Row accepted{"a name of eight", sys, {{"nameEdit", "GATE0001"}}, "setNameButton", {}, {}};
        uint64_t sent = 0;
        QVERIFY(onThePage(accepted, &sent).isEmpty());
        // Exactly one: setting a name must not bring further requests with it.
        QCOMPARE(sent, uint64_t(1));
        // Entry 0 is where the name command stores its text, so this shows that the right item was
        // written and not just that something was sent.
        QCOMPARE(env.emulator->systemInfo(0), std::string("GATE0001"));
        // The emulator outlives this test function, so the name set above is replaced again.
        env.emulator->setSystemInfo(0, "READER01");
    }
};

QTEST_MAIN(ConfigRefusalsTest)
#include "config_refusals_test.moc"
