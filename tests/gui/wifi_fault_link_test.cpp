// The WiFi page and its scan dialog through a serial link that misbehaves (tests/support/core/
// FaultLink over a pty), as the operator uses them: the tab chosen (the entry into the module's
// command mode and the seven queries), the set commands, reset, connection status and the scan.
// A stalled or corrupted link, from the first call or from the middle of a command on, ends the
// command within a bound in exactly the lines the page writes (the library's time-out as their
// reason) and nothing on the page changes as if it had worked; once the link is sound the same
// command works and the module holds the value. A link that splits what the reader sends into
// single bytes is no failure.
#include <QTableWidget>
#include <QtTest>
#include <functional>
#include <vector>

#include "fault_action_fixture.h"
#include "readerconfig/ui/CWiFiDlg.h"
#include "readerconfig/ui/CWifiSurvey.h"
#include "sim/WifiModule.h"
#include "wifi_query_lines.h"

using namespace faultaction_test;
using Fault = FaultLink::Fault;
using Transport = FaultLink::Transport;

namespace {

void noPause(int) {}

struct Bench {
    FaultLinkWindow env;
    int rowsShown = -1;  // the scan dialog's rows when the scan was over

    CWiFiDlg* page() const { return qobject_cast<CWiFiDlg*>(env.window->page(COrvelDlg::TabWifi)); }
    orvel::sim::WifiModule& module() const { return env.emulator->wifi(); }
    // Lines straight to the module, as if typed at its own console.
    void toModule(const std::string& lines) const {
        module().feed({reinterpret_cast<const uint8_t*>(lines.data()), lines.size()});
    }
    // The operator chooses the WiFi tab again: query all.
    void requery() {
        env.clickTab(COrvelDlg::TabReading);
        env.clickTab(COrvelDlg::TabWifi);
    }
};

// One expected log line: its text, and whether it is a failure line carrying the reason.
struct Line {
    QString text;
    bool failed;
};

struct WifiCommand {
    const char* name;
    // The module as the command finds it (before the connection and the first query).
    std::function<void(Bench&)> prepare;
    // What the operator types or chooses before the press (sound link, before each press).
    std::function<void(Bench&)> enter;
    std::function<void(Bench&)> act;
    // The fault comes on when this line is logged (the middle of the command), or at once.
    const char* faultAfter;
    std::vector<Line> failure;
    QStringList success;  // lines the command logs on a sound link, in order
    // After the failure, beyond the unchanged window.
    std::function<void(Bench&)> stillAsBefore;
    // After the success: the module holds it, the page shows it.
    std::function<void(Bench&)> arrived;
    std::vector<FaultLink::Fault> faults;
    bool splitSound = false;  // also a row whose link splits everything into bytes
    // A failure leaves the whole window as it was (not so for a query series: what it read
    // before the failure is shown).
    bool windowKept = true;
};

std::vector<Line> failedLines(const QStringList& texts) {
    std::vector<Line> lines;
    for (const QString& t : texts) {
        lines.push_back({t, true});
    }
    return lines;
}

std::function<void(Bench&)> pressOnPage(const char* button) {
    return [button](Bench& b) { press(b.page(), button); };
}

void nothing(Bench&) {}

// Runs the scan dialog from the page: a click on its "扫描", then, once the scan is over, the
// rows it shows; picks row 1 with "选择" when there are rows, else "取消".
void scanAndPick(Bench& b, int* rowsShown) {
    *rowsShown = -1;
    bool scanned = false;
    QTimer* timer = mainwin_test::repeatUntil(b.env.window.get(), [&] {
        auto* dlg = qobject_cast<CWifiSurvey*>(QApplication::activeModalWidget());
        if (dlg == nullptr) {
            return false;
        }
        auto* scan = named<QPushButton>(dlg, "scanButton");
        if (!scanned) {
            scanned = true;
            QTest::mouseClick(scan, Qt::LeftButton, Qt::NoModifier, scan->rect().center());
            return false;
        }
        if (!scan->isEnabled() || dlg->getState() != CThread::Idle) {
            return false;  // still scanning
        }
        auto* list = named<QTableWidget>(dlg, "networkList");
        *rowsShown = list->rowCount();
        if (*rowsShown > 1) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualItemRect(list->item(1, 1)).center());
            press(dlg, "selectButton");
        } else {
            press(dlg, "cancelButton");
        }
        if (dlg->isVisible()) {
            dlg->done(QDialog::Rejected);  // a failed check above: never left open
        }
        return true;
    });
    press(b.page(), "scanButton");  // modal until the steps end it
    timer->stop();
    delete timer;
}

const std::vector<WifiCommand>& commands() {
    static const std::vector<WifiCommand> all = {
        {"query all, the entry fails",
         nothing,
         [](Bench& b) { b.toModule("SSID=Yard\r\n"); },
         [](Bench& b) { b.requery(); },
         nullptr,
         failedLines(QStringList({"退出透传失败"}) + kQueryFailed),
         kQueryDone,
         [](Bench& b) { QVERIFY(!b.page()->entered()); },
         [](Bench& b) {
             QCOMPARE(named<QLineEdit>(b.page(), "ssidEdit")->text(), QStringLiteral("Yard"));
             QVERIFY(b.page()->entered());
         },
         {Fault::Stall, Fault::Corrupt}},
        {"query all, the fourth query fails",
         nothing,
         [](Bench& b) { b.toModule("SSID=Yard\r\nSOCK=0,0,8088,192.168.1.10\r\n"); },
         [](Bench& b) { b.requery(); },
         "查询密钥成功",
         [] {
             std::vector<Line> lines;
             for (int i = 0; i < 3; ++i) {
                 lines.push_back({kQueryDone[i], false});
             }
             for (int i = 3; i < 7; ++i) {
                 lines.push_back({kQueryFailed[i], true});
             }
             return lines;
         }(),
         kQueryDone,
         [](Bench& b) {
             // What the queries before the failure read is shown, nothing after it.
             QCOMPARE(named<QLineEdit>(b.page(), "ssidEdit")->text(), QStringLiteral("Yard"));
             QCOMPARE(named<QLineEdit>(b.page(), "portEdit")->text(), QStringLiteral("7089"));
             QVERIFY(b.page()->entered());
         },
         [](Bench& b) {
             QCOMPARE(named<QLineEdit>(b.page(), "portEdit")->text(), QStringLiteral("8088"));
         },
         {Fault::Stall},
         false,
         false},
        {"set SSID",
         nothing,
         [](Bench& b) { type(b.page(), "ssidEdit", QStringLiteral("Warehouse")); },
         pressOnPage("setSsidButton"),
         nullptr,
         failedLines({"设置WIFI网络名称失败"}),
         {"设置WIFI网络名称成功"},
         nothing,
         [](Bench& b) { QCOMPARE(b.module().settings().ssid, std::string("Warehouse")); },
         {Fault::Corrupt},
         true},
        {"set network",
         nothing,
         [](Bench& b) { type(b.page(), "ipEdit", QStringLiteral("10.1.1.20")); },
         pressOnPage("setNetworkButton"),
         nullptr,
         failedLines({"设置WIFI网络参数失败"}),
         {"设置WIFI网络参数成功"},
         nothing,
         [](Bench& b) { QCOMPARE(b.module().settings().ip, std::string("10.1.1.20")); },
         {Fault::Stall}},
        {"set security, the type fails",
         nothing,
         [](Bench& b) {
             choose(b.page(), "securityCombo", 6);
             choose(b.page(), "keyFormatCombo", 1);
             type(b.page(), "keyEdit", QStringLiteral("orvel-office"));
         },
         pressOnPage("setSecurityButton"),
         nullptr,
         failedLines({"设置WIFI 安全类型失败"}),
         {"设置WIFI安全类型成功", "设置密钥参数成功"},
         nothing,
         [](Bench& b) {
             QCOMPARE(int(b.module().settings().security), 6);
             QCOMPARE(b.module().settings().key, std::string("orvel-office"));
         },
         {Fault::Stall}},
        {"set security, the key fails",
         nothing,
         [](Bench& b) {
             choose(b.page(), "securityCombo", 2);
             choose(b.page(), "keyFormatCombo", 1);
             type(b.page(), "keyEdit", QStringLiteral("warehouse-13x"));
         },
         pressOnPage("setSecurityButton"),
         "设置WIFI安全类型成功",
         {{"设置WIFI安全类型成功", false}, {"设置密钥参数失败", true}},
         {"设置WIFI安全类型成功", "设置密钥参数成功"},
         nothing,
         [](Bench& b) {
             QCOMPARE(int(b.module().settings().security), 2);
             QCOMPARE(b.module().settings().key, std::string("warehouse-13x"));
         },
         {Fault::Corrupt}},
        {"set work mode",
         nothing,
         [](Bench& b) {
             type(b.page(), "serverAddressEdit", QStringLiteral("10.0.0.77"));
             type(b.page(), "portEdit", QStringLiteral("8080"));
         },
         pressOnPage("setWorkModeButton"),
         nullptr,
         failedLines({"设置Socket连接信息失败"}),
         {"设置Socket连接信息成功"},
         nothing,
         [](Bench& b) {
             QCOMPARE(b.module().settings().serverAddress, std::string("10.0.0.77"));
             QCOMPARE(int(b.module().settings().port), 8080);
         },
         {Fault::Corrupt}},
        // The module may have been reset though its answer was lost: the next query all enters
        // its command mode afresh, the reset after it reaches the module.
        {"reset",
         nothing,
         [](Bench& b) {
             b.requery();
             QVERIFY2(logTexts().mid(logTexts().size() - 7) == kQueryDone,
                      qPrintable(logTexts().join(QLatin1Char('|'))));
         },
         pressOnPage("resetButton"),
         nullptr,
         failedLines({"复位失败"}),
         {"复位成功"},
         [](Bench& b) { QVERIFY(!b.page()->entered()); },
         [](Bench& b) {
             QVERIFY(!b.page()->entered());
             QVERIFY(!b.module().commandMode());
         },
         {Fault::Stall}},
        {"connection status",
         [](Bench& b) {
             // Joined to a network the module sees.
             b.toModule("+++SSID=Office\r\nSEC=6\r\nKEY=1,0,orvel-office\r\nRESET\r\n");
         },
         nothing,
         pressOnPage("statusButton"),
         nullptr,
         failedLines({"查询结果:未连接"}),
         {"查询结果:已连接:Office；00:11:22:33:44:55；192.168.1.106；-45dBm"},
         nothing,
         nothing,
         {Fault::Corrupt}},
        // A failed scan writes no line: the list stays empty and the buttons come back.
        {"scan",
         nothing,
         nothing,
         [](Bench& b) { scanAndPick(b, &b.rowsShown); },
         nullptr,
         {},
         {},
         [](Bench& b) { QCOMPARE(b.rowsShown, 0); },
         [](Bench& b) {
             QCOMPARE(b.rowsShown, 5);
             QCOMPARE(named<QLineEdit>(b.page(), "ssidEdit")->text(), QStringLiteral("Warehouse"));
             QCOMPARE(b.module().settings().ssid, std::string("Orvel"));  // not sent until "设置"
         },
         {Fault::Stall},
         true},
    };
    return all;
}

}  // namespace

class WifiFaultLinkTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Bench> m_bench;

private Q_SLOTS:
    void initTestCase() {
        WindowMessenger::init();
        CWiFiDlg::setPauseForTest(noPause);
    }
    void cleanupTestCase() {
        CWiFiDlg::setPauseForTest(nullptr);
        WindowMessenger::shutdown();
    }
    void init() { m_bench = std::make_unique<Bench>(); }
    void cleanup() {
        m_bench->env.reset();
        m_bench.reset();
    }

    void commandThroughAFaultyLink_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("fault");  // Fault
        for (size_t i = 0; i < commands().size(); ++i) {
            const WifiCommand& c = commands()[i];
            std::vector<Fault> faults = c.faults;
            if (c.splitSound) {
                faults.push_back(Fault::Split);
            }
            for (const Fault f : faults) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                    QString::fromUtf8(c.name), QString::fromLatin1(FaultLink::name(f)))))
                    << int(i) << int(f);
            }
        }
    }

    void commandThroughAFaultyLink() {
        QFETCH(int, command);
        QFETCH(int, fault);
        const WifiCommand& c = commands()[size_t(command)];
        const auto f = static_cast<Fault>(fault);
        const QByteArray what = FaultLink::name(f);
        Bench& b = *m_bench;
        orvel::sim::EmulatorOptions options;
        options.model = "Q730BW";
        QVERIFY(b.env.connect(Transport::Pty, options));
        c.prepare(b);
        b.env.clickTab(COrvelDlg::TabWifi);
        QVERIFY2(logTexts() == kQueryDone, qPrintable(logTexts().join(QLatin1Char('|'))));
        QVERIFY(b.page()->entered());

        if (f != Fault::Split) {
            c.enter(b);
            if (QTest::currentTestFailed()) {
                return;
            }
            const QStringList before = windowPicture(b.env);
            QMetaObject::Connection hook;
            if (c.faultAfter != nullptr) {
                // Logged on the window thread while the command's thread waits for it.
                hook = connect(&OperationLog::instance(), &OperationLog::rowAppended, this,
                               [&b, &c, f](int row) {
                                   if (OperationLog::instance().row(row).text ==
                                       QString::fromUtf8(c.faultAfter)) {
                                       b.env.link->setFault(f);
                                   }
                               });
            } else {
                b.env.link->setFault(f);
            }
            const int row = OperationLog::instance().rowCount();
            const QStringList failed = timedLines([&] { c.act(b); }, what);
            QObject::disconnect(hook);
            if (QTest::currentTestFailed()) {
                return;
            }
            QStringList expected;
            for (const Line& l : c.failure) {
                expected << l.text + (l.failed ? kTimeoutReason : QString());
            }
            QVERIFY2(failed == expected, qPrintable(what + ": " + failed.join(QLatin1Char('|'))));
            for (size_t i = 0; i < c.failure.size(); ++i) {
                QCOMPARE(rowColoured(row + int(i)), c.failure[i].failed);
            }
            const QStringList after = windowPicture(b.env);
            if (c.windowKept) {
                QVERIFY2(after == before, qPrintable(what + ": " + changes(before, after)));
            }
            c.stillAsBefore(b);
            if (QTest::currentTestFailed()) {
                return;
            }
            // Sound again (what a stall held arrives now, late).
            b.env.link->setFault(Fault::None);
        } else {
            b.env.link->setFault(f);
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
        QVERIFY2(again == c.success, qPrintable(what + ": " + again.join(QLatin1Char('|'))));
        QVERIFY2(allNormalFrom(row), qPrintable(what + ": " + again.join(QLatin1Char('|'))));
        c.arrived(b);
    }
};

QTEST_MAIN(WifiFaultLinkTest)
#include "wifi_fault_link_test.moc"
