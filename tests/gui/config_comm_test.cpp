// The communication page against the emulator: the query with its failure cascade and the
// data-centre reads, every set command with its checks, bytes, settings and connection rule.
#include <QGroupBox>
#include <QPushButton>

#include "config_fixture.h"
#include "readerconfig/ui/CPara3.h"

using namespace config_test;

// A test calls start() for a reader model, opens a link and clicks the communication tab, which
// runs the query round and leaves six log lines. Tests of set commands then clear the log, type
// into the boxes, press a button and compare the prompts, the calls recorded in h->lib, the
// emulator's state and the stored settings. h is rebuilt by start() and torn down in cleanup(), so
// no state is carried over through it.
class ConfigCommTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Harness> h;

    bool start(const std::string& model = "Q730BG", int testLevel = 0) {
        h = std::make_unique<Harness>();
        // Set before h->start so that the window comes up with this level. A start without a level
        // sets 0 again, so the level 1 of macAddressInTestMode does not reach later tests.
        Settings::setTestLevelOverride(testLevel);
        return h->start(model);
    }
    QWidget* page() { return h->window->page(COrvelDlg::TabCommunication); }
    QLineEdit* edit(const char* name) { return page()->findChild<QLineEdit*>(name); }
    QPushButton* button(const char* name) { return page()->findChild<QPushButton*>(name); }
    QComboBox* combo(const char* name) { return page()->findChild<QComboBox*>(name); }
    Bytes lastSet(const char* name, int code) {
        const auto calls = h->lib->calls(name);
        // Searched from the newest call back, so a repeated command gives its last bytes. Without
        // a matching call the result is empty, which fails a comparison with real data.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->code == code) {
                return it->data;
            }
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase() { WindowMessenger::init(); }
    void cleanup() {
        // QtTest runs this after each test, also after a failed one, so the harness is stopped
        // before the next start() replaces it.
        if (h) {
            h->stop();
            h.reset();
        }
    }

    void queryShowsTheReaderSettingsAndTheDataCentre() {
        QVERIFY(start("Q730BG"));
        QVERIFY(h->open(kTcp));
        h->clickTab(COrvelDlg::TabCommunication);
        QCOMPARE(logTexts(),
                 QStringList({"串口速率查询成功", "总线地址查询成功", "IP配置查询成功",
                              "MAC地址查询成功", "TCP端口号查询成功", "UDP端口号查询成功"}));
        QCOMPARE(h->lib->calls("rawSendData").size(), size_t(1));
        QCOMPARE(h->lib->calls("rawSendData").front().data, Bytes{0x03});
        QCOMPARE(combo("serialRateCombo")->currentText(), QStringLiteral("115200"));
        QCOMPARE(edit("busAddressEdit")->text(), QStringLiteral("0"));
        QCOMPARE(edit("readerIpEdit")->text(), QStringLiteral("192.168.1.200"));
        QCOMPARE(edit("maskEdit")->text(), QStringLiteral("255.255.255.0"));
        QCOMPARE(edit("gatewayEdit")->text(), QStringLiteral("192.168.1.1"));
        QCOMPARE(edit("macEdit2")->text(), QStringLiteral("4f"));  // lower case
        // The expected ports are asked of the emulator, since they are its own and not fixed
        // values here.
        QCOMPARE(edit("tcpPortEdit")->text(), QString::number(h->env.emulator->tcpPort()));
        QCOMPARE(edit("udpPortEdit")->text(), QString::number(h->env.emulator->udpPort()));
        // The data centre: factory 192.168.1.10, port 7089, empty APN.
        QCOMPARE(edit("serverIpEdit")->text(), QStringLiteral("192.168.1.10"));
        QCOMPARE(edit("serverPortEdit")->text(), QStringLiteral("7089"));
        QCOMPARE(edit("apnEdit")->text(), QString());
        // Five calls make up the data-centre reads; dataCentreGroupFollowsTheModel counts the same
        // five.
        QCOMPARE(h->lib->calls("parmOp").size(), size_t(5));
    }

    void portReplyOfOtherLengthFailsTcpAndUdpAndSkipsTheDataCentre_data() {
        QTest::addColumn<int>("length");
        // A port takes two bytes, so one and three are the nearest wrong lengths on either side.
        QTest::newRow("1 byte") << 1;
        QTest::newRow("3 bytes") << 3;
    }

    void portReplyOfOtherLengthFailsTcpAndUdpAndSkipsTheDataCentre() {
        QFETCH(int, length);
        // This model has the data-centre group, so the missing parmOp calls at the end come from
        // the failed port query and not from the model.
        QVERIFY(start("Q730AC"));
        QVERIFY(h->open(kTcp));
        h->lib->netQueryReply = [length](u8 code) -> std::optional<Bytes> {
            // Code 3 is the TCP port query. nullopt leaves the other queries to the normal reply,
            // which is why address and MAC still succeed.
            if (code == 3) {
                return Bytes(static_cast<size_t>(length), 0x4E);
            }
            return std::nullopt;
        };
        h->clickTab(COrvelDlg::TabCommunication);
        const QStringList log = logTexts();
        QCOMPARE(log.size(), 6);
        QCOMPARE(log.mid(0, 4), QStringList({"串口速率查询成功", "总线地址查询成功",
                                             "IP配置查询成功", "MAC地址查询成功"}));
        // The whole line is compared: a reply of the wrong length carries no error code, unlike a
        // command the reader refuses.
        QCOMPARE(log[4], QStringLiteral("TCP端口号查询操作失败"));
        QCOMPARE(log[5], QStringLiteral("UDP端口号查询操作失败"));
        QVERIFY(rowColoured(4) && rowColoured(5));
        QVERIFY(h->lib->calls("parmOp").empty());
    }

    void aFailedStepReportsEveryLaterStep() {
        QVERIFY(start("Q730B "));
        QVERIFY(h->open(kTcp));
        // One refused command is enough to fail the whole round: the later steps are logged
        // without being sent, as the call counts below show.
        h->env.emulator->failNextCommand(orvel::protocol::Command::CommunicatParaQuery,
                                         orvel::protocol::Status::Busy);
        h->clickTab(COrvelDlg::TabCommunication);
        const QStringList log = logTexts();
        QCOMPARE(log.size(), 6);
        QVERIFY(log[0].startsWith(QStringLiteral("串口速率查询操作失败,[错误代码0x0a,")));
        QVERIFY(log[5].startsWith(QStringLiteral("UDP端口号查询操作失败")));
        QCOMPARE(h->lib->calls("communicatParaQuery").size(), size_t(1));
        QVERIFY(h->lib->calls("netParaQuery").empty());
    }

    void anUnansweredQueryLeavesTheWindowRunning() {
        QVERIFY(start("Q730B "));
        QVERIFY(h->open(kTcp));
        h->env.emulator->stopAnswering(std::chrono::milliseconds(0));
        // Starts counting before the click, which returns after the six steps are logged; ticks in
        // between show that the event loop was still served.
        TickCounter ticks;
        h->clickTab(COrvelDlg::TabCommunication);
        h->env.emulator->resumeAnswering();
        QCOMPARE(logTexts().size(), 6);
        QVERIFY(logTexts()[0].startsWith(QStringLiteral("串口速率查询操作失败")));
        // The library waited about a second; the window thread kept running its timers.
        QVERIFY2(ticks.ticks() >= 10, qPrintable(QString::number(ticks.ticks())));
    }

    void dataCentreGroupFollowsTheModel_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("shown");
        // Codes ending in G or C have the group; those ending in a space or W, and an unknown
        // model, do not.
        for (const char* m : {"Q730AG", "Q730AC", "Q730BG", "Q730BC", "Q730VG", "Q730VC"}) {
            QTest::newRow(m) << QString::fromLatin1(m) << true;
        }
        for (const char* m : {"Q730A ", "Q730BW", "Q730VW", "XX0000"}) {
            QTest::newRow(m) << QString::fromLatin1(m) << false;
        }
    }

    void dataCentreGroupFollowsTheModel() {
        QFETCH(QString, model);
        QFETCH(bool, shown);
        QVERIFY(start(model.toStdString()));
        QVERIFY(h->open(kTcp));
        auto* page = qobject_cast<CPara3*>(h->window->page(COrvelDlg::TabCommunication));
        // The group is already decided once the connection is open, before the tab is clicked; the
        // click then shows that the reads follow the same choice.
        QCOMPARE(page->dataCentreShown(), shown);
        h->clickTab(COrvelDlg::TabCommunication);
        QCOMPARE(h->lib->calls("parmOp").size(), shown ? size_t(5) : size_t(0));
    }

    // A port box takes its whole text as a decimal number 1-65535: anything else is refused
    // with the range message and nothing is sent; the reader's own five-digit ports are taken.
    void portTextsAreChecked() {
        QVERIFY(start("Q730B "));
        QVERIFY(h->open(kUdp));
        h->clickTab(COrvelDlg::TabCommunication);
        h->lib->clear();
        // 65536 and 0 lie just outside the range, 12ab and 12.5 start with valid digits, and the
        // leading space in the last text shows that nothing is trimmed.
        const QStringList refused = {"12ab", "abcd", "-123", "12.5", "65536", "0", "", " 80"};
        for (const QString& text : refused) {
            typeInto(edit("tcpPortEdit"), text);
            press(button("tcpPortButton"));
        }
        QCOMPARE(h->env.prompts.messages(),
                 QStringList(refused.size(), QStringLiteral("端口号必须在1~65535之间")));
        QVERIFY(h->lib->calls("netParaSet").empty());
        QVERIFY(ReaderConnection::instance().isConnected());
        typeInto(edit("tcpPortEdit"), QStringLiteral("20058"));
        press(button("tcpPortButton"));
        // 20058 is 0x4E5A, sent high byte first.
        QCOMPARE(lastSet("netParaSet", 3), (Bytes{0x4E, 0x5A}));
        QCOMPARE(h->env.emulator->netSettings().tcpPort, uint16_t(20058));
        QCOMPARE(h->env.read(Settings::kTcpPort), QStringLiteral("20058"));
    }

    // What the reader reports is written back as it was queried.
    void queriedFiveDigitPortsRoundTrip() {
        QVERIFY(start("Q730B "));
        QVERIFY(h->open(kCom));
        // Code 4 is the UDP port; the bytes 0x4E, 0x5B make 0x4E5B, or 20059. The reply is
        // prepared before the tab click that asks for it.
        h->env.emulator->answerNextCommandFor(orvel::protocol::Command::NetParaQuery, 4,
                                              {0x4E, 0x5B});
        h->clickTab(COrvelDlg::TabCommunication);
        QCOMPARE(edit("udpPortEdit")->text(), QStringLiteral("20059"));
        OperationLog::instance().clear();
        press(button("udpPortButton"));
        // The single line also shows that a serial link is not closed by a port change, unlike the
        // network links in the next two tests.
        QCOMPARE(logTexts(), QStringList({"UDP端口设置成功"}));
        QCOMPARE(h->env.emulator->netSettings().udpPort, uint16_t(20059));
    }

    void udpPortSetOverTcpClosesTheConnection() {
        QVERIFY(start("Q730B "));
        QVERIFY(h->open(kTcp));
        h->clickTab(COrvelDlg::TabCommunication);
        OperationLog::instance().clear();
        typeInto(edit("udpPortEdit"), QStringLiteral("0808"));
        press(button("udpPortButton"));
        // 0808 is read as decimal 808, 0x0328, while the settings below keep the text with its
        // zero as typed.
        QCOMPARE(lastSet("netParaSet", 4), (Bytes{0x03, 0x28}));
        QCOMPARE(logTexts(), QStringList({"UDP端口设置成功", "关闭连接成功"}));
        QCOMPARE(h->env.read(Settings::kUdpPort), QStringLiteral("0808"));
        QVERIFY(!ReaderConnection::instance().isConnected());
    }

    void tcpPortSetOverUdpClosesTheConnection() {
        QVERIFY(start("Q730B "));
        // The changed port is not the one in use, and the link still closes: the rule goes by the
        // kind of link, not by the port.
        QVERIFY(h->open(kUdp));
        h->clickTab(COrvelDlg::TabCommunication);
        OperationLog::instance().clear();
        typeInto(edit("tcpPortEdit"), QStringLiteral("7089"));
        press(button("tcpPortButton"));
        // 7089 is 27 * 256 + 177, so the bytes are 0x1B and 0xB1.
        QCOMPARE(lastSet("netParaSet", 3), (Bytes{0x1B, 0xB1}));
        QCOMPARE(logTexts(), QStringList({"TCP端口设置成功", "关闭连接成功"}));
        QCOMPARE(h->env.read(Settings::kTcpPort), QStringLiteral("7089"));
        QVERIFY(!ReaderConnection::instance().isConnected());
    }

    void busAddressChecksAndConnectionRule() {
        QVERIFY(start("Q730B "));
        QVERIFY(h->open(kTcp));
        h->clickTab(COrvelDlg::TabCommunication);
        OperationLog::instance().clear();
        h->lib->clear();
        // A sign is refused even where the number would fit, as in +1, and 256 is the first value
        // past the range.
        const QStringList refused = {"256", "-1", "abc", "12x", "1.5", "2555", "+1"};
        for (const QString& text : refused) {
            typeInto(edit("busAddressEdit"), text);
            press(button("busAddressButton"));
        }
        typeInto(edit("busAddressEdit"), QString());
        edit("busAddressEdit")->clear();
        press(button("busAddressButton"));
        // Seven range messages come first, then a message of its own for the empty box.
        QCOMPARE(h->env.prompts.messages(),
                 QStringList(refused.size(), QStringLiteral("总线地址范围是0-255"))
                     << QStringLiteral("设备地址不能为空"));
        QVERIFY(h->lib->calls("communicatParaSet").empty());
        QCOMPARE(h->env.read(Settings::kComAddr), QStringLiteral("0"));  // nothing refused stored
        typeInto(edit("busAddressEdit"), QStringLiteral("255"));
        press(button("busAddressButton"));
        // The upper end of the range, one byte 0xFF; busAddressOverTheSerialLinkCloses takes the
        // lower end, 0.
        QCOMPARE(lastSet("communicatParaSet", 0), Bytes{0xFF});
        QCOMPARE(h->env.emulator->busAddress(), uint8_t(0xFF));
        QCOMPARE(logTexts(), QStringList({"设备地址设置成功"}));
        QCOMPARE(h->env.read(Settings::kComAddr), QStringLiteral("255"));
        QVERIFY(ReaderConnection::instance().isConnected());  // a network link stays
    }

    void busAddressOverTheSerialLinkCloses() {
        QVERIFY(start("Q730B "));
        QVERIFY(h->open(kCom));
        h->clickTab(COrvelDlg::TabCommunication);
        OperationLog::instance().clear();
        typeInto(edit("busAddressEdit"), QStringLiteral("0"));
        press(button("busAddressButton"));
        // The same command that leaves a TCP link open ends a serial one, and the close is logged
        // after the success line.
        QCOMPARE(logTexts(), QStringList({"设备地址设置成功", "关闭连接成功"}));
        QVERIFY(!ReaderConnection::instance().isConnected());
    }

    void ipConfigurationIsSentStoredAndShownInThePanel() {
        QVERIFY(start("Q730B "));
        QVERIFY(h->open(kUdp));
        h->clickTab(COrvelDlg::TabCommunication);
        OperationLog::instance().clear();
        typeInto(edit("readerIpEdit"), QString());
        edit("readerIpEdit")->clear();
        // Mask and gateway still hold the queried values, so the message is about the address
        // alone.
        press(button("readerIpButton"));
        QCOMPARE(h->env.prompts.messages(), QStringList({"IP地址为空"}));
        // Four decimal fields 0-255, as the connection panel takes an address; nothing else.
        const struct {
            const char* ip;
            const char* mask;
            const char* gateway;
            const char* message;
        } refused[] = {
            {"999.1.2.3", "255.255.255.0", "10.0.0.1",
             "IP地址无效:请填写以点分隔的四段十进制数,每段0到255,例如192.168.1.100"},
            {"192.168.1", "255.255.255.0", "10.0.0.1",
             "IP地址无效:请填写以点分隔的四段十进制数,每段0到255,例如192.168.1.100"},
            {"10.0.0.2", "255.255.0", "10.0.0.1",
             "子网掩码无效:请填写以点分隔的四段十进制数,每段0到255"},
            {"10.0.0.2", "255.255.255.0", "10.0.0.a",
             "网关无效:请填写以点分隔的四段十进制数,每段0到255"},
        };
        // Each row spoils one field and keeps the other two valid: the first two rows the address,
        // the third the mask, the fourth the gateway.
        for (const auto& r : refused) {
            h->env.prompts.clear();
            typeInto(edit("readerIpEdit"), QString::fromUtf8(r.ip));
            typeInto(edit("maskEdit"), QString::fromUtf8(r.mask));
            typeInto(edit("gatewayEdit"), QString::fromUtf8(r.gateway));
            press(button("readerIpButton"));
            QCOMPARE(h->env.prompts.messages(), QStringList({QString::fromUtf8(r.message)}));
        }
        QVERIFY(h->lib->calls("netParaSet").empty());
        typeInto(edit("readerIpEdit"), QStringLiteral("192.168.1.100"));
        typeInto(edit("maskEdit"), QStringLiteral("255.255.255.0"));
        typeInto(edit("gatewayEdit"), QStringLiteral("192.168.1.1"));
        press(button("readerIpButton"));
        QCOMPARE(lastSet("netParaSet", 2),
                 (Bytes{0xC0, 0xA8, 0x01, 0x64, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x01, 0x01}));
        QCOMPARE(logTexts(), QStringList({"IP设置成功"}));
        QCOMPARE(h->env.read(Settings::kHostName), QStringLiteral("192.168.1.100"));
        QCOMPARE(h->env.read(Settings::kSubnet), QStringLiteral("255.255.255.0"));
        QCOMPARE(h->env.read(Settings::kGate), QStringLiteral("192.168.1.1"));
        // The connection panel's box has to show the new address too, not just the settings.
        QCOMPARE(findControl<QLineEdit>(h->window.get(), kIp)->text(),
                 QStringLiteral("192.168.1.100"));
        QVERIFY(ReaderConnection::instance().isConnected());  // only TCP closes
    }

    void macAddressInTestMode() {
        QVERIFY(start("Q730B ", 1));
        QVERIFY(h->open(kTcp));
        h->clickTab(COrvelDlg::TabCommunication);
        OperationLog::instance().clear();
        // Upper and lower case are mixed, and both are accepted: 1A becomes 0x1A and 2b becomes
        // 0x2B.
        const char* boxes[] = {"00", "1A", "2b", "3C", "4d", "5E"};
        for (int i = 0; i < 6; ++i) {
            const std::string name = "macEdit" + std::to_string(i + 1);
            typeInto(edit(name.c_str()), QString::fromLatin1(boxes[i]));
        }
        // One digit short in a box: refused, never shifted into the next bytes.
        typeInto(edit("macEdit1"), QStringLiteral("5"));
        press(button("macButton"));
        // The right length, but letters that are no hex digits. The other five boxes stay valid,
        // so both messages come from the first box.
        typeInto(edit("macEdit1"), QStringLiteral("zz"));
        press(button("macButton"));
        QCOMPARE(h->env.prompts.messages(),
                 QStringList(2, QStringLiteral("MAC地址无效:每格须为两位十六进制数字")));
        QVERIFY(h->lib->calls("netParaSet").empty());
        typeInto(edit("macEdit1"), QStringLiteral("00"));
        press(button("macButton"));
        QCOMPARE(lastSet("netParaSet", 1), (Bytes{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
        QCOMPARE(logTexts(), QStringList({"设置MAC地址操作成功"}));
        h->clickTab(COrvelDlg::TabCommunication);
        // Typed as 1A and shown as 1a: the second query fills the box from the reader.
        QCOMPARE(edit("macEdit2")->text(), QStringLiteral("1a"));
    }

    void macAddressOutsideTestModeIsShownOnly() {
        QVERIFY(start("Q730B ", 0));
        // isHidden tests the button's own flag, whereas isVisible is also false for a widget on a
        // page that is not in front.
        QVERIFY(button("macButton")->isHidden());
        QVERIFY(!edit("macEdit1")->isEnabled());
    }

    void dataCentreAddressAndApnBlocks() {
        QVERIFY(start("Q730VG"));
        QVERIFY(h->open(kTcp));
        h->clickTab(COrvelDlg::TabCommunication);
        OperationLog::instance().clear();
        typeInto(edit("serverIpEdit"), QStringLiteral("10.1.2.3"));
        // Zero is a number outside the range and x is no number, and this box has a different
        // message for each; the TCP port box gives the range message for both.
        typeInto(edit("serverPortEdit"), QStringLiteral("0"));
        press(button("dataCentreButton"));
        typeInto(edit("serverPortEdit"), QStringLiteral("x"));
        press(button("dataCentreButton"));
        QCOMPARE(h->env.prompts.messages(),
                 QStringList({"端口号必须在1~65535之间", "请输入一个正整数。"}));
        typeInto(edit("serverPortEdit"), QStringLiteral("7089"));
        press(button("dataCentreButton"));
        std::vector<uint8_t> table = h->env.emulator->parameterTable();
        // Bytes 250 to 255 hold the four address bytes and the port, high byte first; the end
        // position 256 is not included.
        QCOMPARE(Bytes(table.begin() + 250, table.begin() + 256), (Bytes{10, 1, 2, 3, 0x1B, 0xB1}));

        typeInto(edit("apnEdit"), QStringLiteral(" cmnet "));
        typeInto(edit("apnUserEdit"), QStringLiteral("user"));
        typeInto(edit("apnPasswordEdit"), QStringLiteral("pw"));
        press(button("apnButton"));
        QCOMPARE(logTexts(), QStringList({"IP设置成功", "APN设置成功"}));
        // table is a copy, so it is fetched again after the second command.
        table = h->env.emulator->parameterTable();
        // The APN field is 20 bytes, filled up with zeros, and the spaces around cmnet are not
        // sent.
        Bytes apn(20, 0);
        std::copy_n("cmnet", 5, apn.begin());
        QCOMPARE(Bytes(table.begin() + 126, table.begin() + 146), apn);
        QCOMPARE(table[146], uint8_t('u'));
        // The user name fills 146 to 149, so a zero has to follow at 150.
        QCOMPARE(table[150], uint8_t(0));
        QCOMPARE(table[212], uint8_t('p'));
        QCOMPARE(edit("apnEdit")->text(), QStringLiteral(" cmnet "));  // the box keeps it

        // The failure applies to the next ParmOp alone, so the query after it works again.
        h->env.emulator->failNextCommand(orvel::protocol::Command::ParmOp,
                                         orvel::protocol::Status::Failed);
        press(button("apnButton"));
        QVERIFY(logTexts().last().startsWith(QStringLiteral("APN设置操作失败,[错误代码0x10,")));
        h->clickTab(COrvelDlg::TabCommunication);
        QCOMPARE(edit("apnEdit")->text(), QStringLiteral("cmnet"));
        QCOMPARE(edit("apnUserEdit")->text(), QStringLiteral("user"));
    }

    void serialRateOverTheNetworkKeepsTheLink() {
        QVERIFY(start("Q730B "));
        QVERIFY(h->open(kTcp));
        h->clickTab(COrvelDlg::TabCommunication);
        OperationLog::instance().clear();
        choose(combo("serialRateCombo"), 1);  // 9600
        press(button("serialRateButton"));
        // The combo index itself is sent, 1 for 9600, while the settings store the rate as text.
        QCOMPARE(lastSet("communicatParaSet", 16), Bytes{1});
        QCOMPARE(h->env.emulator->serialRateIndex(), uint8_t(1));
        QCOMPARE(logTexts(), QStringList({"设置串口速率操作成功"}));
        QVERIFY(ReaderConnection::instance().isConnected());
        // The next serial connection is made at the rate the reader now has.
        QCOMPARE(h->env.read(Settings::kComBaud), QStringLiteral("9600"));
    }

    // A reopen that fails leaves the program disconnected, and the setting at the reader's rate.
    void serialRateWithAFailedReopenStillFollowsTheReader() {
        QVERIFY(start("Q730B "));
        // The link is opened with the good port first and the setting changed afterwards, so that
        // the reopen fails and not this open.
        QVERIFY(h->open(kCom));
        h->clickTab(COrvelDlg::TabCommunication);
        OperationLog::instance().clear();
        // The port the reopen asks for is gone.
        Settings::writeSetting(QString::fromLatin1(Settings::kComNumber),
                               QStringLiteral("/nonexistent/tty"));
        choose(combo("serialRateCombo"), 3);  // 38400
        press(button("serialRateButton"));
        // The reader has taken the new rate although the reopen fails, so the stored rate has to
        // be the new one as well.
        QCOMPARE(h->env.emulator->serialRateIndex(), uint8_t(3));
        QVERIFY(!ReaderConnection::instance().isConnected());
        QCOMPARE(logTexts().size(), 2);
        QVERIFY(logTexts()[1].startsWith(QStringLiteral("重新连接串口时:")));
        QCOMPARE(h->env.read(Settings::kComBaud), QStringLiteral("38400"));
    }

    // A bus address in the settings file that is no number is not taken for 0.
    void aStoredBusAddressOfLettersIsNotGuessedAt() {
        QVERIFY(start("Q730B "));
        QVERIFY(h->open(kCom));
        h->clickTab(COrvelDlg::TabCommunication);
        OperationLog::instance().clear();
        // Written after the link is open, so the bad text is met by the reopen that follows the
        // rate change.
        Settings::writeSetting(QString::fromLatin1(Settings::kComAddr), QStringLiteral("abc"));
        choose(combo("serialRateCombo"), 5);
        h->lib->clear();
        press(button("serialRateButton"));
        QVERIFY(!ReaderConnection::instance().isConnected());
        QCOMPARE(logTexts(),
                 QStringList({"关闭连接成功", "重新连接串口时:初始串口操作失败,请手动重连"}));
    }

    void serialRateOverTheSerialLinkReconnects() {
        QVERIFY(start("Q730B "));
        QVERIFY(h->open(kCom));
        h->clickTab(COrvelDlg::TabCommunication);
        OperationLog::instance().clear();
        choose(combo("serialRateCombo"), 4);  // 57600
        press(button("serialRateButton"));
        QCOMPARE(h->env.emulator->serialRateIndex(), uint8_t(4));
        // Closing is logged before the switch is reported, since the link is reopened at the new
        // rate; the success line differs from the one over the network.
        QCOMPARE(logTexts(), QStringList({"关闭连接成功", "串口速率切换成功"}));
        QVERIFY(ReaderConnection::instance().isConnected());
        QCOMPARE(h->env.read(Settings::kComBaud), QStringLiteral("57600"));
        QVERIFY(!findControl<QPushButton>(h->window.get(), kOpen)->isEnabled());
        QVERIFY(findControl<QPushButton>(h->window.get(), kClose)->isEnabled());
        // The link works at the new rate.
        OperationLog::instance().clear();
        h->clickTab(COrvelDlg::TabCommunication);
        QCOMPARE(logTexts().first(), QStringLiteral("串口速率查询成功"));
    }

    void commandsNeedAConnection() {
        QVERIFY(start("Q730BG"));
        // No link is opened in this test, so five presses give five log lines, with no library
        // call and no prompt.
        for (const char* name : {"serialRateButton", "busAddressButton", "readerIpButton",
                                 "udpPortButton", "tcpPortButton"}) {
            press(button(name));
        }
        QCOMPARE(logTexts(), QStringList(5, QStringLiteral("端口未连接")));
        QVERIFY(h->lib->calls().empty());
        QVERIFY(h->env.prompts.messages().isEmpty());
    }
};

QTEST_MAIN(ConfigCommTest)
#include "config_comm_test.moc"
