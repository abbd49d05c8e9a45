// The communication and WiFi set commands refuse the same inputs in both front ends: one table of
// rows (letters, signs, decimals, short fields, over-long text, out-of-range numbers), each typed
// and pasted into the page's box and given to orvel-cli as a process. Both say the same message,
// and for a refused row nothing reaches the reader or its WiFi module.
#include <QClipboard>
#include <QProcess>
#include <QPushButton>
#include <functional>

#include "config_fixture.h"
#include "readerconfig/ui/CWiFiDlg.h"
#include "sim/WifiModule.h"

using namespace config_test;

namespace {

// Upper bound for one tool run, passed in place of QProcess's default wait; a run that ends sooner
// costs only its own time.
constexpr int kCliTimeoutMs = 60000;

// A run that timed out keeps exitCode -1 and one that crashed gets -2. Neither equals the 2 that a
// refused row expects, so neither can pass as a refusal.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// orvel-cli in simplified Chinese, the page's language.
CliRun runCli(const QStringList& args) {
    QProcess process;
    // ORVEL_CLI has to be a string literal supplied by the build, since QStringLiteral takes
    // nothing else. The language option goes ahead of the connection options and the subcommand in
    // args.
    process.start(QStringLiteral(ORVEL_CLI),
                  QStringList{QStringLiteral("--lang"), QStringLiteral("zh_CN")} + args);
    CliRun run;
    // Also false when the program could not be started, so the text set below covers that case
    // too. After kill() the second wait reaps the process, so that QProcess is not destroyed while
    // its child still runs.
    if (!process.waitForFinished(kCliTimeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        run.err = QStringLiteral("orvel-cli did not finish");
        return run;
    }
    // exitCode() means nothing after a crash, so the exit status is looked at first.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    // The messages compared against this are Chinese, so the match depends on the tool writing
    // UTF-8 whatever the locale.
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Stands in for the WiFi dialog's pause: it ignores the requested length and returns at once.
void noPause(int) {}

// The messages, as the page and the tool show them.
const QString kPortRange = QStringLiteral("端口号必须在1~65535之间");
const QString kBusRange = QStringLiteral("总线地址范围是0-255");
// Shared by the reader's IP, the data centre's server IP and the WiFi page's IP. Mask, gateway and
// DNS have wordings of their own, so a row also shows which box was blamed.
const QString kIpInvalid =
    QStringLiteral("IP地址无效:请填写以点分隔的四段十进制数,每段0到255,例如192.168.1.100");
const QString kMaskInvalid = QStringLiteral("子网掩码无效:请填写以点分隔的四段十进制数,每段0到255");
const QString kGatewayInvalid = QStringLiteral("网关无效:请填写以点分隔的四段十进制数,每段0到255");
const QString kMacInvalid = QStringLiteral("MAC地址无效:每格须为两位十六进制数字");
// The server port has two refusals: text that is no positive whole number, such as "12ab" or "-5",
// gets this one, while "0" and "70000" get kPortRange.
const QString kPositive = QStringLiteral("请输入一个正整数。");

// One box of a page, the button that sets it, and the same input as the tool's options.
struct Field {
    // Object names, looked up with findChild on the page; renaming a widget in the page breaks the
    // lookup here.
    const char* box;
    const char* button;
    // Turns a row's text into the arguments from the subcommand on; runCliRows puts the connection
    // options in front. It may do work of its own, as the WiFi key fields write a file.
    std::function<QStringList(const QString&)> cli;
};

// Rows point at Field objects local to the test function, so those must outlive the table. The
// WiFi test also compares the pointer to tell which security settings a row needs.
struct Row {
    const char* name;
    const Field* field;
    QString text;
    // Compared whole, not searched for: any extra text or a second message fails the row.
    QString message;
    // False where the box's typing filter keeps a character out (the WiFi page's port and HEX
    // key boxes): such a text reaches the box by a paste only.
    bool typed = true;
};

}  // namespace

// Each test builds its own Harness, runs its table through the tool first, then opens the window's
// connection and runs the same table through the page. The Harness is left in h, so cleanup() can
// stop it even when a check ends the test early.
class ConfigInputTableTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Harness> h;

    QWidget* page(int tab) { return h->window->page(tab); }

    // The text into a box by typing or by a paste (Ctrl+V), as the operator does.
    static void enter(QLineEdit* edit, const QString& text, bool pasted) {
        // Emptying goes through key events as well. For an empty row the typing or paste adds
        // nothing, so this Delete is what leaves the box blank.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        if (pasted) {
            // Replaces whatever the clipboard held. A paste hands the box the whole text at once,
            // where typing offers it one character at a time, so a filter or length limit may act
            // differently on the two.
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(edit, text);
        }
    }

    // Every row through orvel-cli: exit 2, the row's message alone on stderr, no request.
    void runCliRows(const std::vector<Row>& rows, const QStringList& address) {
        for (const Row& row : rows) {
            // Both counters are read afresh for each row, so a request that slips through is
            // pinned on the row that caused it.
            const uint64_t before = h->env.emulator->requestsAnswered();
            const size_t moduleBefore = h->env.emulator->wifi().commandsReceived().size();
            const CliRun run = runCli(address + row.field->cli(row.text));
            const QByteArray what = QByteArray(row.name) + ": " + row.text.toUtf8();
            // Checked before the message, with stderr in the failure text, so a timeout or crash
            // is reported as such and not as a wrong message.
            QVERIFY2(run.exitCode == 2,
                     what + " exit " + QByteArray::number(run.exitCode) + " " + run.err.toUtf8());
            // Exactly one line is allowed: a warning printed next to the message fails the row
            // too.
            QVERIFY2(run.err == row.message + QLatin1Char('\n'),
                     what + " said " + run.err.toUtf8());
            QVERIFY2(h->env.emulator->requestsAnswered() == before, what);
            QVERIFY2(h->env.emulator->wifi().commandsReceived().size() == moduleBefore, what);
        }
    }

private Q_SLOTS:
    void initTestCase() {
        WindowMessenger::init();
        // Set through a static call, so one call here serves both tests; cleanupTestCase() passes
        // nullptr when they are done.
        CWiFiDlg::setPauseForTest(noPause);
    }
    void cleanupTestCase() { CWiFiDlg::setPauseForTest(nullptr); }
    // Qt Test runs this after each test function, also after a failed check. h is empty if the
    // test never got as far as creating a Harness.
    void cleanup() {
        if (h) {
            h->stop();
            h.reset();
        }
    }

    void communicationPageAndCommSet() {
        h = std::make_unique<Harness>();
        Settings::setTestLevelOverride(1);  // the MAC boxes take input
        QVERIFY(h->start("Q730BG"));
        const auto set = [](std::vector<const char*> options) {
            return [options](const QString& text) {
                QStringList args = {QStringLiteral("comm"), QStringLiteral("set")};
                for (const char* o : options) {
                    // "--option=VALUE": a value that starts with "-" stays a value.
                    args << QString::fromUtf8(o).replace(QStringLiteral("{}"), text);
                }
                return args;
            };
        };
        const Field bus{"busAddressEdit", "busAddressButton", set({"--bus={}"})};
        const Field tcp{"tcpPortEdit", "tcpPortButton", set({"--tcp-port={}"})};
        const Field udp{"udpPortEdit", "udpPortButton", set({"--udp-port={}"})};
        // IP, mask and gateway are set by one button and given in one command. The two not under
        // test carry valid values, so the message can only be about the third.
        const Field ip{"readerIpEdit", "readerIpButton",
                       set({"--ip={}", "--mask=255.255.255.0", "--gateway=192.168.1.1"})};
        const Field mask{"maskEdit", "readerIpButton",
                         set({"--ip=192.168.1.200", "--mask={}", "--gateway=192.168.1.1"})};
        const Field gateway{"gatewayEdit", "readerIpButton",
                            set({"--ip=192.168.1.200", "--mask=255.255.255.0", "--gateway={}"})};
        // Only the first of the six groups is tested: "123" becomes 123:4f:52:56:00:01 for the
        // tool and goes into macEdit1 on the page.
        const Field mac{"macEdit1", "macButton", set({"--mac={}:4f:52:56:00:01"})};
        const Field serverIp{"serverIpEdit", "dataCentreButton",
                             set({"--server-ip={}", "--server-port=7089"})};
        const Field serverPort{"serverPortEdit", "dataCentreButton",
                               set({"--server-ip=10.0.0.1", "--server-port={}"})};
        const Field apn{"apnEdit", "apnButton", set({"--apn={}"})};
        // Numeric limits are probed one step outside: 256 for a bus address up to 255, 0 and 65536
        // for a port of 1 to 65535, and 20 letters for an APN of at most 19. Empty text has
        // messages of its own.
        const std::vector<Row> rows = {
            {"bus letters", &bus, "abc", kBusRange},
            {"bus digits then letters", &bus, "12x", kBusRange},
            {"bus sign", &bus, "-1", kBusRange},
            {"bus decimal", &bus, "1.5", kBusRange},
            {"bus out of range", &bus, "256", kBusRange},
            {"bus over-long", &bus, "2555", kBusRange},
            {"bus empty", &bus, "", QStringLiteral("设备地址不能为空")},
            {"TCP port letters", &tcp, "abcd", kPortRange},
            {"TCP port digits then letters", &tcp, "12ab", kPortRange},
            {"TCP port sign", &tcp, "-123", kPortRange},
            {"TCP port out of range", &tcp, "65536", kPortRange},
            {"TCP port zero", &tcp, "0", kPortRange},
            {"TCP port over-long", &tcp, "123456", kPortRange},
            {"UDP port decimal", &udp, "12.5", kPortRange},
            {"UDP port blank inside", &udp, "40 02", kPortRange},
            {"IP short fields", &ip, "192.168.1", kIpInvalid},
            {"IP one field", &ip, "10", kIpInvalid},
            {"IP out of range", &ip, "999.1.2.3", kIpInvalid},
            {"IP over-long", &ip, "192.168.1.100.5", kIpInvalid},
            {"IP letters", &ip, "a.b.c.d", kIpInvalid},
            {"IP empty", &ip, "", QStringLiteral("IP地址为空")},
            {"mask sign", &mask, "255.255.-1.0", kMaskInvalid},
            {"gateway decimal", &gateway, "192.168.1.1.5", kGatewayInvalid},
            {"MAC one digit", &mac, "5", kMacInvalid},
            {"MAC letters", &mac, "zz", kMacInvalid},
            {"MAC over-long", &mac, "123", kMacInvalid},
            {"server IP out of range", &serverIp, "999.1.2.3", kIpInvalid},
            {"server IP short fields", &serverIp, "10.1", kIpInvalid},
            {"server port letters", &serverPort, "12ab", kPositive},
            {"server port sign", &serverPort, "-5", kPositive},
            {"server port out of range", &serverPort, "70000", kPortRange},
            {"server port zero", &serverPort, "0", kPortRange},
            {"APN over-long", &apn, QString(20, QLatin1Char('a')),
             QStringLiteral("APN长度不能超过19")},
        };

        // The tool first, while the window holds no connection: nothing else talks to the reader.
        runCliRows(rows, {QStringLiteral("--tcp"),
                          QStringLiteral("127.0.0.1:%1").arg(h->env.emulator->tcpPort())});

        QVERIFY(h->open(kTcp));
        h->clickTab(COrvelDlg::TabCommunication);
        QWidget* p = page(COrvelDlg::TabCommunication);
        const auto edit = [p](const char* name) { return p->findChild<QLineEdit*>(name); };
        // Every other box of a command holds a valid value.
        const struct {
            const char* box;
            const char* text;
        } valid[] = {{"readerIpEdit", "192.168.1.200"}, {"maskEdit", "255.255.255.0"},
                     {"gatewayEdit", "192.168.1.1"},    {"macEdit1", "02"},
                     {"serverIpEdit", "10.0.0.1"},      {"serverPortEdit", "7089"}};
        for (const Row& row : rows) {
            // The typed flag is not consulted here, as no row of this table clears it. A
            // paste-only row would need the skip that the WiFi loop has.
            for (const bool pasted : {false, true}) {
                // Refilled on every pass, since the previous row's bad text is still in its box: a
                // leftover "a.b.c.d" in the IP box would be refused before the mask row's own
                // text.
                for (const auto& v : valid) {
                    edit(v.box)->setText(QString::fromLatin1(v.text));
                }
                // Cleared after the refill and before the entry, so what is recorded belongs to
                // this row alone, including a prompt raised while typing.
                h->lib->clear();
                h->env.prompts.clear();
                QLineEdit* box = edit(row.field->box);
                QVERIFY(box != nullptr);
                enter(box, row.text, pasted);
                const QByteArray what = QByteArray(row.name) + (pasted ? " pasted" : " typed");
                // Shows that the refusal is for the full text. A box that cut "123456" to "12345"
                // would hold a valid port and test something else.
                QVERIFY2(box->text() == row.text, what + ": the box holds " + box->text().toUtf8());
                press(p->findChild<QPushButton*>(row.field->button));
                // One prompt exactly: a second one, or none, fails the row.
                QVERIFY2(h->env.prompts.messages() == QStringList{row.message},
                         what + ": " + h->env.prompts.messages().join('|').toUtf8());
                QVERIFY2(h->lib->calls().empty(), what + ": a call reached the reader");
            }
        }
        // The link must have survived all the refusals; otherwise the absence of calls could come
        // from a lost connection.
        QVERIFY(ReaderConnection::instance().isConnected());
    }

    void wifiPageAndWifiSet() {
        h = std::make_unique<Harness>();
        QVERIFY(h->start("Q730BW"));
        const QString dir = QString::fromStdString(h->env.home.str());
        // The tool takes the key from a file; the page from its box.
        const auto keyed = [dir](const char* security, const char* format) {
            // The file is written when runCliRows asks for the arguments, just before the tool
            // starts, and QFile closes it on return. Truncating lets the key rows share one path.
            // The 12-letter WEP128 key makes 13 bytes with the newline, so its row also checks
            // that the newline is not counted.
            return [=](const QString& key) {
                const QString path = dir + QStringLiteral("/row.key");
                QFile f(path);
                f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                f.write(key.toUtf8() + "\n");
                return QStringList{"wifi",         "set",  "--security", security,
                                   "--key-format", format, "--key-file", path};
            };
        };
        // Unlike the communication fields, a WiFi field passes only the option under test, with no
        // valid neighbours beside it.
        const auto set = [](const char* option) {
            return [option](const QString& text) {
                return QStringList{QStringLiteral("wifi"), QStringLiteral("set"),
                                   QString::fromLatin1(option) + QLatin1Char('=') + text};
            };
        };
        const Field port{"portEdit", "setWorkModeButton", set("--port")};
        const Field server{"serverAddressEdit", "setWorkModeButton", set("--server-address")};
        const Field ip{"ipEdit", "setNetworkButton", set("--ip")};
        const Field mask{"maskEdit", "setNetworkButton", set("--mask")};
        const Field dns{"dnsEdit", "setNetworkButton", set("--dns")};
        const Field ssid{"ssidEdit", "setSsidButton", set("--ssid")};
        // Both key fields use the same box and button but stay separate objects, because the page
        // loop picks the security settings by the Field's address.
        const Field wepHex{"keyEdit", "setSecurityButton", keyed("WEP64", "HEX")};
        const Field wep128Ascii{"keyEdit", "setSecurityButton", keyed("WEP128", "ASCII")};
        // The HEX key has 10 characters, the full length for WEP64, so its "g" is the only thing
        // wrong with it. The SSID is 33 letters, one over the limit.
        const std::vector<Row> rows = {
            {"port with a letter inside", &port, "8a80", kPortRange, false},
            {"port out of range", &port, "65536", kPortRange},
            {"port zero", &port, "0", kPortRange},
            {"port over-long", &port, "123456", kPortRange},
            {"server address short", &server, "1.2.3.4", QStringLiteral("服务器地址错误")},
            {"IP short fields", &ip, "10.1.1", kIpInvalid},
            {"IP out of range", &ip, "999.2.3.4", kIpInvalid},
            {"IP over-long", &ip, "192.168.100.1001", kIpInvalid},
            {"mask sign", &mask, "255.-1.0.0", kMaskInvalid},
            {"DNS out of range", &dns, "8.8.8.999",
             QStringLiteral("DNS无效:请填写以点分隔的四段十进制数,每段0到255")},
            {"IP empty", &ip, "", QStringLiteral("IP地址不能为空")},
            {"SSID over-long", &ssid, QString(33, QLatin1Char('n')),
             QStringLiteral("网络名称长度必须在1~32之间")},
            {"HEX key with a letter that is no digit", &wepHex, "12345g7890",
             QStringLiteral("HEX格式的密钥只能包含十六进制数字"), false},
            {"WEP128 ASCII key short", &wep128Ascii, "abcdefghijkl",
             QStringLiteral("密钥长度必须是13")},
        };
        // The tool uses the emulator's serial side here, and runs before the window opens the same
        // kind of connection below.
        runCliRows(
            rows, {QStringLiteral("--serial"),
                   QString::fromStdString(h->env.emulator->ptyPath()) + QStringLiteral("@115200")});

        QVERIFY(h->open(kCom));
        h->clickTab(COrvelDlg::TabWifi);
        QWidget* p = page(COrvelDlg::TabWifi);
        const auto edit = [p](const char* name) { return p->findChild<QLineEdit*>(name); };
        // The config_test:: prefix is required: inside its own initializer, plain choose would
        // name this lambda.
        const auto choose = [p](const char* name, int index) {
            config_test::choose(p->findChild<QComboBox*>(name), index);
        };
        const auto sent = [this] { return h->env.emulator->wifi().commandsReceived().size(); };
        for (const Row& row : rows) {
            for (const bool pasted : {false, true}) {
                // Typed key by key, "8a80" would lose its "a", and the check of the box's text
                // would fail before the button is pressed.
                if (!pasted && !row.typed) {
                    continue;
                }
                // The queried values stand in every other box.
                edit("ipEdit")->setText(QStringLiteral("192.168.1.200"));
                edit("maskEdit")->setText(QStringLiteral("255.255.255.0"));
                edit("dnsEdit")->setText(QStringLiteral("192.168.1.1"));
                edit("serverAddressEdit")->setText(QStringLiteral("192.168.1.10"));
                edit("portEdit")->setText(QStringLiteral("7089"));
                // Puts the page in the state the tool gets from its options: 1 and 0 go with WEP64
                // and HEX, 2 and 1 with WEP128 and ASCII. This comes before the key is entered and
                // before the log is cleared.
                if (row.field == &wepHex) {
                    choose("securityCombo", 1);
                    choose("keyFormatCombo", 0);
                } else if (row.field == &wep128Ascii) {
                    choose("securityCombo", 2);
                    choose("keyFormatCombo", 1);
                }
                // The log and the command count are both taken after the setup above, so only the
                // entry and the button press are measured.
                OperationLog::instance().clear();
                const size_t before = sent();
                QLineEdit* box = edit(row.field->box);
                enter(box, row.text, pasted);
                const QByteArray what = QByteArray(row.name) + (pasted ? " pasted" : " typed");
                QVERIFY2(box->text() == row.text, what + ": the box holds " + box->text().toUtf8());
                press(p->findChild<QPushButton*>(row.field->button));
                // On this page the message is read from the operation log, not from the prompts,
                // and it must be the only entry.
                QVERIFY2(logTexts() == QStringList{row.message},
                         what + ": " + logTexts().join('|').toUtf8());
                QVERIFY2(sent() == before, what + ": a command reached the module");
            }
        }
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ConfigInputTableTest)
#include "config_input_table_test.moc"
