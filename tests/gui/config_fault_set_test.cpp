// The configuration pages' set commands and the parameter table dialog through a link that
// misbehaves (tests/support/core/FaultLink), as the operator gives them: the value typed or
// chosen, the button pressed. A stalled, dropped, corrupted, too slow or cut link ends the
// command within a bound in the one failure line the page writes (with the library's time-out, or
// its link error), and nothing in the window, the connection or the settings changes as if it had
// been set; once the link is sound (after a cut, connected again) the same command succeeds and
// the reader holds the value. A link that only splits or delays what the reader sends within the
// time-out is no failure: the command succeeds at once.
#include <QFile>
#include <QtTest>
#include <functional>
#include <vector>

#include "fault_action_fixture.h"
#include "readerconfig/ui/COpParaDlg.h"
#include "readerconfig/ui/CPara3.h"

using namespace faultaction_test;
using Fault = FaultLink::Fault;
using Transport = FaultLink::Transport;

namespace {

struct Bench {
    FaultLinkWindow env;
    orvel::test::FakePrompts prompts;

    QWidget* page(int tab) const { return env.window->page(tab); }
    orvel::sim::Emulator& reader() const { return *env.emulator; }
    QString file(const char* name) const { return env.folder() + QLatin1String(name); }
};

struct FaultRun {
    Fault fault;
    int delayMs = 0;
    // The link is slow, not broken: the command is expected to succeed through it.
    bool sound = false;
    // The link's session is cut before the press (the fault stays None); the operator then
    // closes and opens the connection again.
    bool cut = false;
    // The failure's reason, when it is not the library's time-out.
    const char* reason = nullptr;
};

// Each press through a broken link costs the library's whole time-out: every command gets one
// broken link or two (a stall, whose answer arrives late once the link is sound again, or
// corruption), so that each page and each transport sees both; some get a dropping link, a
// delay beyond the time-out, a cut, or a slow link that must still work.
const FaultRun kStall{Fault::Stall};
const FaultRun kCorrupt{Fault::Corrupt};
const FaultRun kDrop{Fault::Drop};
const FaultRun kSplitSound{Fault::Split, 0, true};
const FaultRun kDelaySound{Fault::Delay, 300, true};
// Over UDP and the pty a cut link is silence, the time-out; over TCP the library sees the
// connection end.
const FaultRun kCut{Fault::None, 0, false, true};
const FaultRun kCutTcp{Fault::None, 0, false, true, ",[错误代码0x0e,通信链路错误]"};

// The data centre and the stored records: every group of the pages is there.
constexpr const char* kModel = "Q730BG";

struct SetCommand {
    const char* name;
    int tab;
    Transport transport;
    // What the operator types or chooses before the press (on a sound link, before each press).
    std::function<void(Bench&)> enter;
    // The press.
    std::function<void(Bench&)> act;
    const char* failure;  // the page's failure line, without the library's reason
    const char* success;  // its success line
    // After the success: the reader holds the value, the program did what a success does.
    std::function<void(Bench&)> arrived;
    std::vector<FaultRun> faults;
    bool failureIsNormalLine = false;  // the page writes the failure as a normal line
    // After the failure, beyond the unchanged window.
    std::function<void(Bench&)> notDone = [](Bench&) {};
};

std::function<void(Bench&)> pressOn(int tab, const char* button) {
    return [tab, button](Bench& b) { press(b.page(tab), button); };
}

QString setting(const char* key) {
    return Settings::readSetting(QString::fromLatin1(key));
}

// Writes bytes into the reader's parameter table through the connection (the reader's state
// a command starts from, not the page's).
void writeTable(uint8_t start, const QByteArray& bytes) {
    QByteArray data = bytes;
    uint8_t length = 255;
    QVERIFY(ReaderLibrary::instance().parmOp(ReaderConnection::instance().handle(), 1, start,
                                             static_cast<uint8_t>(data.size()),
                                             reinterpret_cast<uint8_t*>(data.data()), &length));
}

QByteArray tableBytes(const Bench& b, int start, int length) {
    const std::vector<uint8_t> t = b.reader().parameterTable();
    return QByteArray(reinterpret_cast<const char*>(t.data()) + start, length);
}

// Opens the parameter table dialog from the system page with its button and runs step in it,
// then closes it.
void inTableDialog(Bench& b, const std::function<void(COpParaDlg*)>& step) {
    bool seen = false;
    QTimer* timer = mainwin_test::repeatUntil(b.env.window.get(), [&] {
        auto* dlg = qobject_cast<COpParaDlg*>(QApplication::activeModalWidget());
        if (dlg == nullptr) {
            return false;
        }
        seen = true;
        step(dlg);
        dlg->reject();
        return true;
    });
    press(b.page(COrvelDlg::TabSystem), "importExportButton");
    timer->stop();
    delete timer;
    QVERIFY2(seen, "the parameter table dialog did not open");
}

std::function<void(Bench&)> tableCommand(const char* button) {
    return [button](Bench& b) {
        inTableDialog(b, [button](COpParaDlg* dlg) {
            type(dlg, "startEdit", QStringLiteral("20"));
            type(dlg, "lengthEdit", QStringLiteral("4"));
            press(dlg, button);
        });
    };
}

const std::vector<SetCommand>& commands() {
    using T = Transport;
    constexpr int kComm = COrvelDlg::TabCommunication;
    constexpr int kRf = COrvelDlg::TabRf;
    constexpr int kSystem = COrvelDlg::TabSystem;
    constexpr int kFlash = COrvelDlg::TabReadParameters;
    constexpr int kApp = COrvelDlg::TabApplication;
    static const std::vector<SetCommand> all = {
        // ---- communication page ----
        {"serial rate",
         kComm,
         T::Pty,
         [](Bench& b) { choose(b.page(kComm), "serialRateCombo", 4); },
         pressOn(kComm, "serialRateButton"),
         "设置串口速率操作失败",
         "串口速率切换成功",
         [](Bench& b) {
             // Reopened at the new rate, which the next start uses too.
             QCOMPARE(int(b.reader().serialRateIndex()), 4);
             QVERIFY(ReaderConnection::instance().isConnected());
             QCOMPARE(setting(Settings::kComBaud), QStringLiteral("57600"));
         },
         {kStall, kCorrupt}},
        {"bus address",
         kComm,
         T::Tcp,
         [](Bench& b) { type(b.page(kComm), "busAddressEdit", QStringLiteral("7")); },
         pressOn(kComm, "busAddressButton"),
         "设备地址设置操作失败",
         "设备地址设置成功",
         [](Bench& b) {
             QCOMPARE(int(b.reader().busAddress()), 7);
             QCOMPARE(setting(Settings::kComAddr), QStringLiteral("7"));
             QVERIFY(ReaderConnection::instance().isConnected());  // not a serial link
         },
         {kCorrupt, kDrop, kSplitSound, kCutTcp}},
        {"IP configuration",
         kComm,
         T::Tcp,
         [](Bench& b) { type(b.page(kComm), "readerIpEdit", QStringLiteral("192.168.7.50")); },
         pressOn(kComm, "readerIpButton"),
         "IP地址设置操作失败",
         "IP设置成功",
         [](Bench& b) {
             const auto ip = b.reader().netSettings().ipConfig;
             QCOMPARE(QList<int>({ip[0], ip[1], ip[2], ip[3]}), QList<int>({192, 168, 7, 50}));
             QCOMPARE(setting(Settings::kHostName), QStringLiteral("192.168.7.50"));
             QCOMPARE(findControl<QLineEdit>(b.env.window.get(), mainwin_test::kIp)->text(),
                      QStringLiteral("192.168.7.50"));
             QVERIFY(!ReaderConnection::instance().isConnected());  // reached at the new address
         },
         {kStall}},
        {"MAC address",
         kComm,
         T::Udp,
         [](Bench& b) {
             const char* boxes[] = {"macEdit1", "macEdit2", "macEdit3",
                                    "macEdit4", "macEdit5", "macEdit6"};
             const char* digits[] = {"02", "4f", "52", "aa", "bb", "cc"};
             for (int i = 0; i < 6; ++i) {
                 type(b.page(kComm), boxes[i], QString::fromLatin1(digits[i]));
             }
         },
         pressOn(kComm, "macButton"),
         "设置MAC地址操作失败",
         "设置MAC地址操作成功",
         [](Bench& b) {
             const auto mac = b.reader().netSettings().mac;
             QCOMPARE(QByteArray(reinterpret_cast<const char*>(mac.data()), 6).toHex(),
                      QByteArray("024f52aabbcc"));
         },
         {kCorrupt}},
        {"UDP port",
         kComm,
         T::Udp,
         [](Bench& b) { type(b.page(kComm), "udpPortEdit", QStringLiteral("4321")); },
         pressOn(kComm, "udpPortButton"),
         "UDP端口设置操作失败",
         "UDP端口设置成功",
         [](Bench& b) {
             QCOMPARE(int(b.reader().netSettings().udpPort), 4321);
             QCOMPARE(setting(Settings::kUdpPort), QStringLiteral("4321"));
             QVERIFY(!ReaderConnection::instance().isConnected());  // reached at the new port
         },
         // Over UDP a reply split into one datagram a byte is no reply at all.
         {kStall, {Fault::Split}}},
        {"TCP port",
         kComm,
         T::Tcp,
         [](Bench& b) { type(b.page(kComm), "tcpPortEdit", QStringLiteral("4322")); },
         pressOn(kComm, "tcpPortButton"),
         "TCP端口设置操作失败",
         "TCP端口设置成功",
         [](Bench& b) {
             QCOMPARE(int(b.reader().netSettings().tcpPort), 4322);
             QCOMPARE(setting(Settings::kTcpPort), QStringLiteral("4322"));
             QVERIFY(!ReaderConnection::instance().isConnected());
         },
         {kStall}},
        {"data centre",
         kComm,
         T::Tcp,
         [](Bench& b) {
             type(b.page(kComm), "serverIpEdit", QStringLiteral("10.20.30.40"));
             type(b.page(kComm), "serverPortEdit", QStringLiteral("8081"));
         },
         pressOn(kComm, "dataCentreButton"),
         "数据中心地址设置操作失败",
         "IP设置成功",
         [](Bench& b) {
             QCOMPARE(tableBytes(b, 250, 6).toHex(), QByteArray("0a141e281f91"));
             QCOMPARE(setting(Settings::kHostName), QStringLiteral("127.0.0.1"));  // not ours
         },
         {kCorrupt, kDelaySound}},
        {"APN",
         kComm,
         T::Udp,
         [](Bench& b) {
             type(b.page(kComm), "apnEdit", QStringLiteral("cmnet"));
             type(b.page(kComm), "apnUserEdit", QStringLiteral("fleet"));
             type(b.page(kComm), "apnPasswordEdit", QStringLiteral("pw42"));
         },
         pressOn(kComm, "apnButton"),
         "APN设置操作失败",
         "APN设置成功",
         [](Bench& b) {
             QCOMPARE(tableBytes(b, 126, 6), QByteArray("cmnet\0", 6));
             QCOMPARE(tableBytes(b, 146, 6), QByteArray("fleet\0", 6));
             QCOMPARE(tableBytes(b, 212, 5), QByteArray("pw42\0", 5));
         },
         {kStall}},
        // ---- RF page (test mode: the set changes the attenuator) ----
        {"RF parameters",
         kRf,
         T::Tcp,
         [](Bench& b) { choose(b.page(kRf), "attenuatorCombo", 5); },
         pressOn(kRf, "setRfButton"),
         "设置射频参数操作失败",
         "设置射频参数操作成功",
         [](Bench& b) { QCOMPARE(int(b.reader().rfSettings().atten), 5); },
         {kStall, kDelaySound, kSplitSound}},
        {"carrier channel",
         kRf,
         T::Udp,
         [](Bench& b) { choose(b.page(kRf), "carrierCombo", 7); },
         pressOn(kRf, "setCarrierButton"),
         "设置载波参数操作失败",
         "设置载波参数操作成功",
         [](Bench& b) { QCOMPARE(int(b.reader().rfSettings().channel), 7); },
         // Slower than the time-out: its late answer must not pass for the next command's.
         {kCorrupt, {Fault::Delay, 1500}}},
        // ---- system page (test mode) ----
        {"reader name",
         kSystem,
         T::Tcp,
         [](Bench& b) { type(b.page(kSystem), "nameEdit", QStringLiteral("GATE0042")); },
         pressOn(kSystem, "setNameButton"),
         "读写器名称设置操作失败",
         "读写器名称设置成功",
         [](Bench& b) { QCOMPARE(b.reader().systemInfo(0), std::string("GATE0042")); },
         {kStall, kDrop}},
        {"serial number",
         kSystem,
         T::Udp,
         [](Bench& b) { type(b.page(kSystem), "serialEdit", QStringLiteral("SN000777")); },
         pressOn(kSystem, "setSerialButton"),
         "读写器出厂产品序列号设置操作失败",
         "读写器出厂产品序列号设置成功",
         [](Bench& b) { QCOMPARE(b.reader().systemInfo(2), std::string("SN000777")); },
         {kCorrupt}},
        {"model",
         kSystem,
         T::Tcp,
         [](Bench& b) { type(b.page(kSystem), "modelEdit", QStringLiteral("Q730AW")); },
         pressOn(kSystem, "setModelButton"),
         "读写器出产型号设置操作失败",
         "读写器出产型号设置成功",
         [](Bench& b) {
             QCOMPARE(b.reader().model(), std::string("Q730AW"));
             // The window follows the new model: the A family's attenuator, no data centre.
             QCOMPARE(named<QComboBox>(b.page(kRf), "attenuatorCombo")->count(), 8);
             QVERIFY(!qobject_cast<CPara3*>(b.page(kComm))->dataCentreShown());
         },
         {kStall, kCorrupt}},
        {"carrier on",
         kSystem,
         T::Tcp,
         [](Bench&) {},
         pressOn(kSystem, "carrierOnButton"),
         "打开载波操作失败",
         "载波已开",
         [](Bench& b) { QVERIFY(b.reader().carrierOn()); },
         {kCorrupt}},
        {"carrier off",
         kSystem,
         T::Udp,
         [](Bench& b) {
             press(b.page(kSystem), "carrierOnButton");
             QVERIFY(b.reader().carrierOn());
         },
         pressOn(kSystem, "carrierOffButton"),
         "关闭载波操作失败",
         "载波已关",
         [](Bench& b) { QVERIFY(!b.reader().carrierOn()); },
         {kStall}},
        {"restore factory settings",
         kSystem,
         T::Tcp,
         [](Bench& b) {
             writeTable(126, QByteArray("cmnet"));
             b.prompts.answerQuestion(true);
         },
         pressOn(kSystem, "restoreButton"),
         "恢复系统参数表为出厂设置操作失败",
         "恢复系统参数表为出厂设置成功",
         [](Bench& b) { QCOMPARE(tableBytes(b, 126, 5), QByteArray(5, '\0')); },
         {kStall}},
        {"reboot",
         kSystem,
         T::Pty,
         [](Bench&) {},
         pressOn(kSystem, "rebootButton"),
         "重启设备失败",
         "设备重启操作成功",
         [](Bench&) { QVERIFY(!ReaderConnection::instance().isConnected()); },
         {kStall, kCorrupt}},
        // ---- parameter table dialog (from the system page, test mode) ----
        {"table export",
         kSystem,
         T::Tcp,
         [](Bench& b) {
             writeTable(20, QByteArray::fromHex("0a1bff07"));
             b.prompts.answerSaveFile(b.file("table.txt"));
         },
         tableCommand("exportButton"),
         "导出数据操作失败",
         "导出数据操作成功",
         [](Bench& b) {
             QFile f(b.file("table.txt"));
             QVERIFY(f.open(QIODevice::ReadOnly));
             QCOMPARE(f.readAll(), QByteArray("0a1bff07"));
         },
         {kCorrupt, kSplitSound},
         false,
         [](Bench& b) {
             // Nothing read, nothing to save.
             QCOMPARE(b.prompts.count(orvel::test::FakePrompts::Kind::SaveFile), 0);
             QVERIFY(!QFile::exists(b.file("table.txt")));
         }},
        {"table import",
         kSystem,
         T::Udp,
         [](Bench& b) {
             QFile f(b.file("import.txt"));
             QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write("C0FFEE42");
             f.close();
             b.prompts.answerOpenFile(b.file("import.txt"));
             b.prompts.answerQuestion(true);  // the changes shown are written
         },
         tableCommand("importButton"),
         "导入数据操作失败",
         "导入数据操作成功",
         [](Bench& b) { QCOMPARE(tableBytes(b, 20, 4).toHex(), QByteArray("c0ffee42")); },
         {kStall}},
        // ---- read-parameter page (a model with stored records) ----
        {"reader time",
         kFlash,
         T::Tcp,
         [](Bench& b) {
             type(b.page(kFlash), "hoursEdit", QStringLiteral("10"));
             type(b.page(kFlash), "minutesEdit", QStringLiteral("20"));
             type(b.page(kFlash), "secondsEdit", QStringLiteral("05"));
         },
         pressOn(kFlash, "clockSetButton"),
         "设置读写器时间失败",
         "设置读写器时间成功",
         [](Bench& b) {
             const auto clock = b.reader().clock();  // BCD
             QCOMPARE(int(clock[2]), 0x10);
             QCOMPARE(int(clock[1]), 0x20);
         },
         {kStall},
         true},
        {"tag filter",
         kFlash,
         T::Udp,
         [](Bench& b) { tick(b.page(kFlash), "tagFilterCheck", true); },
         pressOn(kFlash, "tagFilterSetButton"),
         "设置标签过滤失败",
         "设置标签过滤成功",
         [](Bench& b) { QVERIFY(b.reader().tagFilter().on); },
         {kCorrupt, kDrop}},
        {"filter time",
         kFlash,
         T::Tcp,
         [](Bench& b) {
             tick(b.page(kFlash), "tagFilterCheck", true);
             type(b.page(kFlash), "filterTimeEdit", QStringLiteral("25"));
         },
         pressOn(kFlash, "filterTimeSetButton"),
         "设置标签过滤时间失败",
         "设置标签过滤时间成功",
         [](Bench& b) { QCOMPARE(int(b.reader().tagFilter().time), 25); },
         {kStall}},
        {"flash cache",
         kFlash,
         T::Udp,
         [](Bench& b) { tick(b.page(kFlash), "flashCacheCheck", true); },
         pressOn(kFlash, "flashCacheSetButton"),
         "设置启用Flash缓存失败",
         "设置启用Flash缓存成功",
         [](Bench& b) { QCOMPARE(int(b.reader().parameterTable()[0xF9]), 1); },
         {kCorrupt}},
        // ---- application page ----
        {"output port 1",
         kApp,
         T::Tcp,
         [](Bench& b) { choose(b.page(kApp), "outputPort1Combo", 1); },
         pressOn(kApp, "outputPort1Button"),
         "设置操作失败",
         "设置操作成功",
         [](Bench& b) { QCOMPARE(b.reader().outputs() & 1, 1); },
         {kStall}},
        {"output port 2",
         kApp,
         T::Udp,
         [](Bench& b) { choose(b.page(kApp), "outputPort2Combo", 1); },
         pressOn(kApp, "outputPort2Button"),
         "设置操作失败",
         "设置操作成功",
         [](Bench& b) { QCOMPARE(b.reader().outputs() & 2, 2); },
         {kCorrupt, kCut}},
        {"buzzer",
         kApp,
         T::Pty,
         [](Bench& b) { choose(b.page(kApp), "buzzerCombo", 0); },
         pressOn(kApp, "buzzerSetButton"),
         "设置蜂鸣器操作失败",
         "设置蜂鸣器操作成功",
         [](Bench& b) { QVERIFY(!b.reader().buzzerOn()); },
         {kStall, kSplitSound, kCut}},
    };
    return all;
}

QString faultName(const FaultRun& f) {
    if (f.cut) {
        return QStringLiteral("cut");
    }
    QString name = QString::fromLatin1(FaultLink::name(f.fault));
    if (f.fault == Fault::Delay) {
        name += QStringLiteral(" %1 ms").arg(f.delayMs);
    }
    return name;
}

}  // namespace

class ConfigFaultSetTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Bench> m_bench;

private Q_SLOTS:
    void initTestCase() {
        WindowMessenger::init();
        // Test mode: every set button of the pages is shown.
        Settings::setTestLevelOverride(1);
    }
    void cleanupTestCase() {
        Settings::setTestLevelOverride(std::nullopt);
        WindowMessenger::shutdown();
    }
    void init() { m_bench = std::make_unique<Bench>(); }
    void cleanup() {
        m_bench->env.reset();
        m_bench.reset();
    }

    void setThroughAFaultyLink_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("run");
        for (size_t i = 0; i < commands().size(); ++i) {
            const SetCommand& c = commands()[i];
            for (size_t k = 0; k < c.faults.size(); ++k) {
                QTest::newRow(qPrintable(QStringLiteral("%1 over %2, %3")
                                             .arg(QString::fromUtf8(c.name),
                                                  QString::fromLatin1(FaultLink::name(c.transport)),
                                                  faultName(c.faults[k]))))
                    << int(i) << int(k);
            }
        }
    }

    void setThroughAFaultyLink() {
        QFETCH(int, command);
        QFETCH(int, run);
        const SetCommand& c = commands()[size_t(command)];
        const FaultRun& f = c.faults[size_t(run)];
        Bench& b = *m_bench;
        orvel::sim::EmulatorOptions options;
        options.model = kModel;
        QVERIFY(b.env.connect(c.transport, options));
        // The page as the operator finds it: its own query on a sound link.
        b.env.clickTab(c.tab);
        if (c.tab == COrvelDlg::TabSystem) {
            QTRY_VERIFY_WITH_TIMEOUT(logTexts().contains(QStringLiteral("系统配置参数查询完成")),
                                     int(kActionBoundMs));
        }
        QVERIFY2(allNormalFrom(0), qPrintable(logTexts().join(QLatin1Char('|'))));
        const QByteArray what = FaultLink::name(f.fault);

        if (!f.sound) {
            c.enter(b);
            if (QTest::currentTestFailed()) {
                return;
            }
            const QStringList before = windowPicture(b.env);
            if (f.cut) {
                b.env.link->closeLink();
            } else {
                b.env.link->setFault(f.fault, f.delayMs);
            }
            const int row = OperationLog::instance().rowCount();
            const QStringList failed = timedLines([&] { c.act(b); }, what);
            if (QTest::currentTestFailed()) {
                return;
            }
            const QString reason =
                f.reason != nullptr ? QString::fromUtf8(f.reason) : kTimeoutReason;
            const QString line =
                QString::fromUtf8(c.failure) + (c.failureIsNormalLine ? QString() : reason);
            QVERIFY2(failed == QStringList({line}),
                     qPrintable(what + ": " + failed.join(QLatin1Char('|'))));
            QCOMPARE(rowColoured(row), !c.failureIsNormalLine);
            const QStringList after = windowPicture(b.env);
            QVERIFY2(after == before, qPrintable(what + ": " + changes(before, after)));
            c.notDone(b);
            if (QTest::currentTestFailed()) {
                return;
            }
            // Sound again (what a stall or a delay held arrives now, late).
            b.env.link->setFault(Fault::None);
            if (f.cut) {
                mainwin_test::click(b.env.window.get(), mainwin_test::kClose);
                mainwin_test::click(b.env.window.get(), mainwin_test::kOpen);
                QVERIFY2(ReaderConnection::instance().isConnected(),
                         qPrintable(logTexts().join(QLatin1Char('|'))));
            }
        } else {
            b.env.link->setFault(f.fault, f.delayMs);
        }
        c.enter(b);
        if (QTest::currentTestFailed()) {
            return;
        }
        const int row = OperationLog::instance().rowCount();
        const QStringList again = timedLines([&] { c.act(b); }, what);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY2(again.contains(QString::fromUtf8(c.success)),
                 qPrintable(what + ": " + again.join(QLatin1Char('|'))));
        QVERIFY2(allNormalFrom(row), qPrintable(what + ": " + again.join(QLatin1Char('|'))));
        c.arrived(b);
    }
};

QTEST_MAIN(ConfigFaultSetTest)
#include "config_fault_set_test.moc"
