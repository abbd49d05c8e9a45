// The application page against the emulator: input states, the two outputs, the buzzer and the
// silent buzzer refresh.
#include <QPushButton>

#include <QAbstractItemView>
#include <QDir>
#include <QFile>

#include "config_fixture.h"
#include "foundation/AppFolders.h"
#include "foundation/LanguageTable.h"
#include "widgets/PageBase.h"

using namespace config_test;

namespace {
constexpr int kLanguageBox = 1232;
}  // namespace

// Each test function runs on a Harness of its own: init() starts an emulated Q730BW and cleanup()
// discards it. A test works the page's widgets like an operator, then checks the widget texts, the
// log lines, the calls recorded by h->lib or the state of the emulator.
class ConfigIoTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Harness> h;

    // Looked up through h->window at each call, so the helpers below still work after a test has
    // replaced the window; a widget pointer kept from before would dangle.
    QWidget* page() { return h->window->page(COrvelDlg::TabApplication); }
    QPushButton* button(const char* name) { return page()->findChild<QPushButton*>(name); }
    QComboBox* combo(const char* name) { return page()->findChild<QComboBox*>(name); }
    QLineEdit* edit(const char* name) { return page()->findChild<QLineEdit*>(name); }

private Q_SLOTS:
    void initTestCase() { WindowMessenger::init(); }
    void init() {
        h = std::make_unique<Harness>();
        QVERIFY(h->start("Q730BW"));
    }
    // The language test has already destroyed its window when this runs, so stop() has to cope
    // with a null h->window.
    void cleanup() {
        h->stop();
        h.reset();
    }

    void inputStates_data() {
        // The row name is the mask of the high inputs, port 0 in bit 0 and port 1 in bit 1: 0x02
        // means in0 = 0 and in1 = 1.
        QTest::addColumn<int>("in0");
        QTest::addColumn<int>("in1");
        QTest::addColumn<QString>("port0");
        QTest::addColumn<QString>("port1");
        QTest::newRow("0x01") << 1 << 0 << "高电平"
                              << "低电平";
        QTest::newRow("0x02") << 0 << 1 << "低电平"
                              << "高电平";
        QTest::newRow("0x03") << 1 << 1 << "高电平"
                              << "高电平";
    }

    void inputStates() {
        QFETCH(int, in0);
        QFETCH(int, in1);
        QFETCH(QString, port0);
        QFETCH(QString, port1);
        QVERIFY(h->open(kTcp));
        h->env.emulator->setInputs(uint8_t(in0), uint8_t(in1));
        press(button("inputQueryButton"));
        // The whole log is compared, so a second line from the query would fail the test too.
        QCOMPARE(logTexts(), QStringList({"查询操作成功"}));
        QCOMPARE(edit("inputPort0Edit")->text(), port0);
        QCOMPARE(edit("inputPort1Edit")->text(), port1);
    }

    // The states shown follow a language change at once, without another query.
    void inputStatesFollowALanguageChange() {
        const QString lang = h->env.folder() + QStringLiteral("Lang/");
        QDir().mkpath(lang);
        // QFile::copy does not overwrite and returns false when the target exists, so a copy left
        // there has to go first.
        QFile::remove(lang + QStringLiteral("en_US.qm"));
        QVERIFY(QFile::copy(AppFolders::executableFolder() + QStringLiteral("Lang/en_US.qm"),
                            lang + QStringLiteral("en_US.qm")));
        // The scan has to follow the copy to find the file, and to precede the new window, whose
        // language box must offer English for findData() below.
        LanguageTable::instance().reset();
        LanguageTable::instance().scan();
        // The new window is built before the assignment destroys the old one, so for a moment both
        // exist.
        h->window = std::make_unique<COrvelDlg>();
        h->window->show();
        QVERIFY(h->open(kTcp));
        h->env.emulator->setInputs(0, 1);
        press(button("inputQueryButton"));
        QCOMPARE(edit("inputPort0Edit")->text(), QStringLiteral("低电平"));
        QCOMPARE(edit("inputPort1Edit")->text(), QStringLiteral("高电平"));
        auto* box = findControl<QComboBox>(h->window.get(), kLanguageBox);
        QVERIFY(box != nullptr);
        // findData() gives -1 when the entry is absent. The row is also the number of Down presses
        // needed after Home, so row 1 takes one press.
        const int row = box->findData(LanguageTable::kEnglish);
        QVERIFY(row >= 0);
        box->setFocus();
        QTest::mouseClick(box, Qt::LeftButton);
        // While the list is open its keys go to the popup's view, not to the box, so the test
        // waits until the view is visible before typing.
        QAbstractItemView* view = box->view();
        QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 5000);
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < row; ++i) {
            QTest::keyClick(view, Qt::Key_Down);
        }
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(LanguageTable::instance().current(), LanguageTable::kEnglish,
                                  5000);
        // No waiting here: once current() reports English both boxes must already be translated.
        // Input 0 was low and input 1 high, so the words also show that the states were not
        // swapped or lost.
        QCOMPARE(edit("inputPort0Edit")->text(), QStringLiteral("Low"));
        QCOMPARE(edit("inputPort1Edit")->text(), QStringLiteral("High"));
        // The window goes before the table it uses is reset. The table is a singleton that
        // outlives the harness, so the choice of English would otherwise reach later tests.
        h->window.reset();
        LanguageTable::instance().reset();
        LanguageTable::instance().scan();
    }

    void aFailedInputQueryKeepsTheStates() {
        QVERIFY(h->open(kUdp));
        h->env.emulator->setInputs(1, 0);
        press(button("inputQueryButton"));
        // The inputs are swapped before the failing query. If the failure still updated the page,
        // port 0 would turn from high to low and the last check would catch it.
        h->env.emulator->setInputs(0, 1);
        h->env.emulator->failNextCommand(orvel::protocol::Command::IOStateQuery,
                                         orvel::protocol::Status::Failed);
        press(button("inputQueryButton"));
        QCOMPARE(logTexts().size(), 2);
        QVERIFY(logTexts()[1].startsWith(QStringLiteral("查询操作失败,[错误代码0x10,")));
        QVERIFY(rowColoured(1));
        QCOMPARE(edit("inputPort0Edit")->text(), QStringLiteral("高电平"));
    }

    void outputsPassPortAndAction() {
        QVERIFY(h->open(kCom));
        h->clickTab(COrvelDlg::TabApplication);
        // Opening the tab makes library calls of its own, so the log and the recorded calls are
        // emptied before the outputs are operated.
        OperationLog::instance().clear();
        h->lib->clear();
        choose(combo("outputPort2Combo"), 3);  // "输出负脉冲"
        QCOMPARE(combo("outputPort2Combo")->currentText(), QStringLiteral("输出负脉冲"));
        press(button("outputPort2Button"));
        choose(combo("outputPort1Combo"), 1);
        press(button("outputPort1Button"));
        const auto calls = h->lib->calls("ioOperate");
        QCOMPARE(calls.size(), size_t(2));
        // The call carries the port, counted from 1, in code and the list index as a single data
        // byte: entry 3 on port 2 gives code 2 and data {3}. Port 2 comes first because its button
        // was pressed first.
        QCOMPARE(calls[0].code, 2);
        QCOMPARE(calls[0].data, Bytes{3});
        QCOMPARE(calls[1].code, 1);
        QCOMPARE(calls[1].data, Bytes{1});
        QCOMPARE(logTexts(), QStringList({"设置操作成功", "设置操作成功"}));
        QCOMPARE(h->env.emulator->outputs() & 0x01, 0x01);  // output 1 high
    }

    void refreshShowsTheBuzzerSilently() {
        QVERIFY(h->open(kTcp));
        // The emulator's buzzer starts on.
        h->clickTab(COrvelDlg::TabApplication);
        QCOMPARE(combo("buzzerCombo")->currentText(), QStringLiteral("打开蜂鸣器"));
        QVERIFY(logTexts().isEmpty());
        const auto calls = h->lib->calls();
        // The count is exact: one tab click makes the raw send and then the buzzer query, and
        // nothing else.
        QCOMPARE(calls.size(), size_t(2));
        QCOMPARE(calls[0].name, std::string("rawSendData"));
        QCOMPARE(calls[0].data, Bytes{0x03});
        QCOMPARE(calls[1].name, std::string("yBuzzerQuery"));
        // A failed query leaves the list and says nothing.
        choose(combo("buzzerCombo"), 0);
        h->env.emulator->failNextCommand(orvel::protocol::Command::BuzzerQuery,
                                         orvel::protocol::Status::Failed);
        // The tab is already the current one, and clicking it again still refreshes. The
        // emulator's buzzer is on, so a query that succeeded would move the list away from entry
        // 0.
        h->clickTab(COrvelDlg::TabApplication);
        QCOMPARE(combo("buzzerCombo")->currentIndex(), 0);
        QVERIFY(logTexts().isEmpty());
    }

    void buzzerSet() {
        QVERIFY(h->open(kTcp));
        choose(combo("buzzerCombo"), 0);
        press(button("buzzerSetButton"));
        // The buzzer starts on, so finding it off proves that entry 0 reached the emulator.
        QVERIFY(!h->env.emulator->buzzerOn());
        QCOMPARE(logTexts(), QStringList({"设置蜂鸣器操作成功"}));
    }

    void unconnected() {
        h->clickTab(COrvelDlg::TabApplication);  // refused by the window: the line, no call
        QCOMPARE(logTexts(), QStringList({"端口未连接"}));
        // The window refused the tab click, so the page's own refresh is called directly to test
        // its connection check as well.
        h->window->page(COrvelDlg::TabApplication)->refreshPage();
        press(button("inputQueryButton"));
        press(button("outputPort1Button"));
        // Four lines: the tab click, the direct refresh, the input query and the output command.
        QCOMPARE(logTexts(), QStringList(4, QStringLiteral("端口未连接")));
        QVERIFY(h->lib->calls().empty());
        // The buzzer has no connected check: the library refuses and that is a failure line.
        press(button("buzzerSetButton"));
        QCOMPARE(h->lib->calls("yBuzzerSet").size(), size_t(1));
        QVERIFY(logTexts().last().startsWith(QStringLiteral("设置蜂鸣器操作失败")));
        // Row 4 is the fifth line, right after the four refusals.
        QVERIFY(rowColoured(4));
    }
};

QTEST_MAIN(ConfigIoTest)
#include "config_io_test.moc"
