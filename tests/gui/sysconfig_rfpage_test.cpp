// The RF page against the emulated reader: the query at each feature level, the power
// configuration's lists, the blocks it sends, the carrier, the attenuator list and explanation
// by family and language, and the three layouts.
#include <QFile>

#include "foundation/AppFolders.h"
#include "foundation/TextFile.h"
#include "readerconfig/ui/CPara2.h"
#include "sysconfig_fixture.h"

using namespace sysconfig_test;
using orvel::protocol::Command;
using orvel::protocol::Status;

namespace {

// The real library, with the blocks of the RF set calls kept on their way through.
class BlockRecorder : public RfidApiLibrary {
public:
    // One entry for each call, in call order. Only calls through this object are kept.
    std::vector<std::vector<uint8_t>> blocks;
    uint8_t yAntennaParmSet(ReaderHandle handle, const u8* block, u8 len) override {
        // Copies the block before passing it on, so a call that then fails is recorded as well.
        blocks.emplace_back(block, block + len);
        return RfidApiLibrary::yAntennaParmSet(handle, block, len);
    }
};

}  // namespace

// The recorder serves as the reader library for the whole run, while each test gets a new window
// at level 1 that is not yet connected. Tests pick the connection through openPage, which also
// throws away what the page's first query logged; those that need another level replace the window
// first. The emulator is shared, so init sets its model and the explanation files again.
class SysConfigRfTest : public QObject, private WindowCase {
    Q_OBJECT

private:
    BlockRecorder m_lib;

    // Looked up on each call and never stored, because several tests replace the window and its
    // pages.
    CPara2* page() { return qobject_cast<CPara2*>(window->page(COrvelDlg::TabRf)); }
    QComboBox* combo(const char* name) { return child<QComboBox>(page(), name); }
    QPushButton* button(const char* name) { return child<QPushButton>(page(), name); }
    QString shownText() { return child<QPlainTextEdit>(page(), "explanationText")->toPlainText(); }

    // The reader's RF front end set through the library, as another tool would.
    void presetReader(uint8_t gain, uint8_t power, uint8_t atten, uint8_t channel) {
        const ReaderHandle h = ReaderConnection::instance().handle();
        // Bytes 0 to 2 say whether gain, power and attenuator are to be set, 3 for yes and 0 for
        // no; their values stand four places further on, in bytes 4 to 6.
        const uint8_t block[12] = {3, 3, 3, 0, gain, power, atten, 0, 0, 0, 0, 0};
        // Goes through a library object of its own, not the recorder, so m_lib.blocks holds only
        // blocks the page sent.
        QVERIFY(RfidApiLibrary().yAntennaParmSet(h, block, 12));
        QVERIFY(RfidApiLibrary().yRFParaSet(h, 0, channel));
    }

    bool openPage(int radio) {
        if (!open(radio)) {
            return false;
        }
        // Showing the page makes it query the reader. The log and the recorded blocks are emptied
        // afterwards, so a test starts with neither.
        clickTab(COrvelDlg::TabRf);
        OperationLog::instance().clear();
        m_lib.blocks.clear();
        return window->currentTab() == COrvelDlg::TabRf;
    }

    QString docPath(const char* name) {
        // Joined without a separator, so the folder has to end with one.
        return AppFolders::get(AppFolders::Doc) + QLatin1String(name);
    }

private Q_SLOTS:
    void initTestCase() {
        // The recorder has to be in place before any window exists, so that the page's calls go
        // through it.
        ReaderLibrary::setInstance(&m_lib);
        QVERIFY(startReader());
    }
    // Takes the pointer back before m_lib is destroyed along with the test object.
    void cleanupTestCase() { ReaderLibrary::setInstance(nullptr); }

    void init() {
        // Some tests give the shared emulator another model, so it is set back to the B family
        // here.
        env.emulator->setModel("Q730BW");
        // Written anew for each test, because one test deletes an explanation file and another
        // overwrites two.
        orvel::test::seedShippedDocs(env.folder());
        makeWindow(1);
    }

    void cleanup() { closeWindow(); }

    void queryAtEachLevel_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("radio");
        QTest::addColumn<bool>("carrier");
        QTest::newRow("level 1 tcp") << 1 << int(kTcp) << true;
        QTest::newRow("level 1 udp") << 1 << int(kUdp) << true;
        QTest::newRow("level 1 pty") << 1 << int(kCom) << true;
        QTest::newRow("level 2") << 2 << int(kTcp) << true;
        QTest::newRow("level 0") << 0 << int(kTcp) << false;
    }

    void queryAtEachLevel() {
        QFETCH(int, level);
        QFETCH(int, radio);
        QFETCH(bool, carrier);
        closeWindow();
        makeWindow(level);
        // Uses open and not openPage, because the first query of the page is the one to be
        // counted.
        QVERIFY(open(radio));
        presetReader(3, 1, 13, 7);
        // Taken after presetReader, whose two set commands would otherwise be included.
        const uint64_t answeredBefore = env.emulator->requestsAnswered();
        const uint64_t droppedBefore = env.emulator->droppedBytes();
        clickTab(COrvelDlg::TabRf);
        // The reader's gain 3 is the second entry. Attenuator 13 in steps of 2 dB is -26dB, and
        // channel 7 is 2405 + 7 * 5 = 2440M.
        QCOMPARE(combo("gainCombo")->currentText(), QStringLiteral("低增益"));
        QCOMPARE(combo("sendPowerCombo")->currentText(), QStringLiteral("-12dB"));
        QCOMPARE(combo("attenuatorCombo")->currentText(), QStringLiteral("-26dB"));
        // At level 0 the carrier is not queried, so its list stays at the first entry although the
        // reader is on channel 7.
        QCOMPARE(combo("carrierCombo")->currentIndex(), carrier ? 7 : 0);
        QStringList expected = {"射频配置查询操作成功"};
        if (carrier) {
            expected << "查询载波操作成功";
            QCOMPARE(combo("carrierCombo")->currentText(), QStringLiteral("2440M"));
        }
        QCOMPARE(logTexts(), expected);
        // One request for the RF settings, and a second for the carrier where it is queried.
        QCOMPARE(env.emulator->requestsAnswered(), answeredBefore + (carrier ? 2 : 1));
        QCOMPARE(env.emulator->droppedBytes(), droppedBefore + 1);  // the raw byte
    }

    void failingAntennaQueryStillQueriesTheCarrier() {
        QVERIFY(openPage(kTcp));
        // Gives the lists a known state: gain 2, power 3 and attenuator 0 select the entries 0, 3
        // and 0. The next preset differs in every value, so a list that followed the reader in
        // spite of the failure would show.
        presetReader(2, 3, 0, 0);
        // Clicking the tab that is already current queries again; the tests here depend on that.
        clickTab(COrvelDlg::TabRf);
        OperationLog::instance().clear();
        presetReader(3, 2, 4, 9);
        env.emulator->failNextCommand(Command::AntennaParmQuery, Status::Failed);
        clickTab(COrvelDlg::TabRf);
        const QStringList lines = logTexts();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QStringLiteral("射频配置查询操作失败,[错误代码0x10")),
                 qPrintable(lines[0]));
        QVERIFY(rowIsFailure(0));
        QCOMPARE(lines[1], QStringLiteral("查询载波操作成功"));
        // The lists kept their selections; the carrier followed the reader.
        QCOMPARE(combo("gainCombo")->currentIndex(), 0);
        QCOMPARE(combo("sendPowerCombo")->currentIndex(), 3);
        QCOMPARE(combo("attenuatorCombo")->currentIndex(), 0);
        QCOMPARE(combo("carrierCombo")->currentIndex(), 9);
    }

    void valuesWithoutAnEntryKeepTheSelection() {
        QVERIFY(openPage(kTcp));
        presetReader(3, 1, 5, 7);
        clickTab(COrvelDlg::TabRf);
        // None of these has an entry: the B family's attenuator list ends at 15 and the send power
        // list at 3. Each list must keep the selection from the query before: 1, 1, 5 and 7.
        env.emulator->answerNextCommand(Command::AntennaParmQuery, {9, 4, 16});
        env.emulator->answerNextCommand(Command::RFParaQuery, {24});
        clickTab(COrvelDlg::TabRf);
        QCOMPARE(combo("gainCombo")->currentIndex(), 1);
        QCOMPARE(combo("sendPowerCombo")->currentIndex(), 1);
        QCOMPARE(combo("attenuatorCombo")->currentIndex(), 5);
        QCOMPARE(combo("carrierCombo")->currentIndex(), 7);
    }

    void notConnectedQueryLogsOnly() {
        // init makes the window without connecting, so the query ends with this single line and no
        // message for each setting.
        page()->query();
        QCOMPARE(logTexts(), QStringList({"端口未连接"}));
    }

    void powerConfigurationEnablesItsLists() {
        QVERIFY(openPage(kTcp));
        struct Row {
            int mode;
            bool gain, power, atten;
        };
        // Mode 0 stands last, so it has to enable again the lists that the single modes disabled.
        const Row rows[] = {{1, true, false, false},
                            {2, false, true, false},
                            {3, false, false, true},
                            {0, true, true, true}};
        for (const Row& r : rows) {
            choose(combo("powerConfigCombo"), r.mode);
            QCOMPARE(combo("gainCombo")->isEnabled(), r.gain);
            QCOMPARE(combo("sendPowerCombo")->isEnabled(), r.power);
            QCOMPARE(combo("attenuatorCombo")->isEnabled(), r.atten);
        }
    }

    void setSendsTheBlockOfTheMode() {
        QVERIFY(openPage(kTcp));
        presetReader(2, 3, 0, 0);
        // Mode 2, send power -6dB: only the send power.
        choose(combo("powerConfigCombo"), 2);
        choose(combo("sendPowerCombo"), 2);
        press(button("setRfButton"));
        // Mode 0, low gain, 0dB, attenuator index 5: all three.
        choose(combo("powerConfigCombo"), 0);
        choose(combo("gainCombo"), 1);
        choose(combo("sendPowerCombo"), 3);
        choose(combo("attenuatorCombo"), 5);
        press(button("setRfButton"));
        // Mode 2 marks only byte 1 and puts the send power index 2 in byte 5. In mode 0 all three
        // are marked; the low gain at index 1 is sent as 3, while power and attenuator are sent as
        // their indexes.
        const std::vector<std::vector<uint8_t>> expected = {{0, 3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0},
                                                            {3, 3, 3, 0, 3, 3, 5, 0, 0, 0, 0, 0}};
        QVERIFY(m_lib.blocks == expected);
        QCOMPARE(logTexts(), QStringList({"设置射频参数操作成功", "设置射频参数操作成功"}));
        const auto rf = env.emulator->rfSettings();
        QCOMPARE(int(rf.gain), 3);
        QCOMPARE(int(rf.power), 3);
        QCOMPARE(int(rf.atten), 5);
    }

    void hiddenListLevelsSendTheAttenuatorOnly_data() {
        QTest::addColumn<int>("level");
        QTest::newRow("ordinary") << 0;
        QTest::newRow("customer demonstration") << 2;
    }

    void hiddenListLevelsSendTheAttenuatorOnly() {
        QFETCH(int, level);
        closeWindow();
        makeWindow(level);
        QVERIFY(openPage(kTcp));
        // Set after the page's own query, so the hidden lists need not agree with the reader. Gain
        // 3 and power 1 must survive the set below.
        presetReader(3, 1, 0, 0);
        QCOMPARE(combo("powerConfigCombo")->currentIndex(), 0);  // hidden, at "all"
        choose(combo("attenuatorCombo"), 4);
        press(button("setRfButton"));
        // The hidden configuration list stands at "all", yet only byte 2 is marked: at these
        // levels the level decides, not the list.
        const std::vector<std::vector<uint8_t>> expected = {{0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0}};
        QVERIFY(m_lib.blocks == expected);
        const auto rf = env.emulator->rfSettings();
        QCOMPARE(int(rf.gain), 3);  // not sent back as last queried
        QCOMPARE(int(rf.power), 1);
        QCOMPARE(int(rf.atten), 4);
    }

    void setCarrier() {
        QVERIFY(openPage(kUdp));
        choose(combo("carrierCombo"), 2);
        // Channels are 5 MHz apart from 2405M, so index 2 is 2415M.
        QCOMPARE(combo("carrierCombo")->currentText(), QStringLiteral("2415M"));
        press(button("setCarrierButton"));
        QCOMPARE(int(env.emulator->rfSettings().channel), 2);
        QCOMPARE(logTexts(), QStringList({"设置载波参数操作成功"}));
        // Affects the next set only. The line of the first, successful set is still in the log, so
        // the failure is counted by its beginning.
        env.emulator->failNextCommand(Command::RFParaSet, Status::Busy);
        press(button("setCarrierButton"));
        QCOMPARE(linesStartingWith(QStringLiteral("设置载波参数操作失败,[错误代码0x0a")), 1);
    }

    void setsWithoutConnectionAreFailureLines() {
        QVERIFY(openPage(kTcp));
        mainwin_test::click(window.get(), mainwin_test::kClose);
        // Removes what closing logged. Both buttons still work without a connection and add one
        // failure line each, in the order pressed.
        OperationLog::instance().clear();
        press(button("setRfButton"));
        press(button("setCarrierButton"));
        QCOMPARE(logTexts().size(), 2);
        QVERIFY(logTexts()[0].startsWith(QStringLiteral("设置射频参数操作失败,[错误代码")));
        QVERIFY(logTexts()[1].startsWith(QStringLiteral("设置载波参数操作失败,[错误代码")));
    }

    void modelFamilyDecidesTheAttenuatorAndText_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("file");
        // The A family has 8 entries in steps of 1 dB, ending at -7dB. The B family has 16 in
        // steps of 2 dB, ending at -30dB, and an unknown model is treated like it.
        QTest::newRow("Q730AW") << "Q730AW"
                                << "-7dB" << 8 << "Q730A_chs.dat";
        QTest::newRow("Q730AC") << "Q730AC"
                                << "-7dB" << 8 << "Q730A_chs.dat";
        QTest::newRow("Q730BW") << "Q730BW"
                                << "-30dB" << 16 << "Q730B_chs.dat";
        QTest::newRow("unknown") << "XYZ123"
                                 << "-30dB" << 16 << "Q730B_chs.dat";
    }

    void modelFamilyDecidesTheAttenuatorAndText() {
        QFETCH(QString, model);
        QFETCH(QString, last);
        QFETCH(int, entries);
        QFETCH(QString, file);
        // Before any model the B family's list.
        QCOMPARE(combo("attenuatorCombo")->count(), 16);
        // Has to come before openPage, because the window learns the model when it connects.
        env.emulator->setModel(model.toStdString());
        QVERIFY(openPage(kTcp));
        // Moves the selection off 0, so the check below can tell that applying a model code puts
        // it back to the first entry, even within the same family.
        choose(combo("attenuatorCombo"), 3);
        page()->applyModelCode(window->modelCode());
        QComboBox* atten = combo("attenuatorCombo");
        QCOMPARE(atten->count(), entries);
        QCOMPARE(atten->itemText(0), QStringLiteral("0dB"));
        QCOMPARE(atten->itemText(entries - 1), last);
        QCOMPARE(atten->currentIndex(), 0);
        QVERIFY(page()->explanationPath().endsWith(file));
        // The first five characters of the file name, such as Q730A, also begin the text inside
        // the file.
        QVERIFY(shownText().startsWith(file.left(5) + QStringLiteral(" 系列射频参数说明")));
    }

    void languageChoosesTheFile() {
        env.emulator->setModel("Q730BG");
        QVERIFY(openPage(kTcp));
        // The gain is chosen before mode 2, which disables the gain list.
        choose(combo("gainCombo"), 1);
        choose(combo("powerConfigCombo"), 2);
        // 1033 is the Windows language id of US English and 1028 that of Traditional Chinese.
        page()->setLanguageId(1033);
        QVERIFY(page()->explanationPath().endsWith(QStringLiteral("/Doc/Q730B_eng.dat")));
        QVERIFY(shownText().startsWith(QStringLiteral("Q730B series: RF parameters")));
        page()->setLanguageId(1028);
        QVERIFY(shownText().startsWith(QStringLiteral("Q730B 系列射頻參數說明")));
        // New texts keep the translated lists' selections.
        page()->reloadTexts();
        QCOMPARE(combo("gainCombo")->currentIndex(), 1);
        QCOMPARE(combo("powerConfigCombo")->currentIndex(), 2);
        QCOMPARE(combo("powerConfigCombo")->count(), 4);
        // Reloading must leave mode 2 in force: only the send power can be changed, while the
        // disabled gain list still keeps its selection.
        QCOMPARE(combo("sendPowerCombo")->isEnabled(), true);
        QCOMPARE(combo("gainCombo")->isEnabled(), false);
        QVERIFY(logTexts().isEmpty());
    }

    void missingFileKeepsTheText() {
        QVERIFY(openPage(kTcp));
        const QString before = shownText();
        QVERIFY(!before.isEmpty());
        // Removes the A family's file while the page shows the B family's text.
        QVERIFY(QFile::remove(docPath("Q730A_chs.dat")));
        page()->applyModelCode(5);
        QCOMPARE(logTexts(), QStringList({"联机帮助文件打开出错"}));
        QCOMPARE(shownText(), before);
        // The list changes to the A family although its text could not be loaded; only the
        // explanation stays as it was.
        QCOMPARE(combo("attenuatorCombo")->count(), 8);
    }

    void filesOfEitherForm() {
        QVERIFY(openPage(kTcp));
        // UTF-16 without a last carriage return: that line is not shown.
        QFile utf16(docPath("Q730A_chs.dat"));
        QVERIFY(utf16.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QString text = QStringLiteral("第一行\r\n第二行\r\n没有结尾");
        // The byte order mark FF FE selects UTF-16, little endian. The text is then written in the
        // machine's own byte order, two bytes for each unit, so the test expects a little-endian
        // machine.
        utf16.write("\xFF\xFE", 2);
        utf16.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        utf16.close();
        page()->applyModelCode(0);
        QCOMPARE(shownText(), QStringLiteral("第一行\n第二行"));
        // Without a mark: the locale's text, every line.
        TextFile::setEncodingName(QStringLiteral("UTF-8"));
        QFile plain(docPath("Q730B_chs.dat"));
        QVERIFY(plain.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Mixes both kinds of line end and leaves the last line without one. All three lines must
        // appear, whereas the UTF-16 form drops such a last line.
        plain.write(QStringLiteral("增益\r\n衰减\n最后").toUtf8());
        plain.close();
        page()->applyModelCode(8);
        QCOMPARE(shownText(), QStringLiteral("增益\n衰减\n最后"));
        TextFile::setEncodingName({});
    }

    void layoutsByLevel_data() {
        QTest::addColumn<int>("level");
        QTest::newRow("ordinary") << 0;
        QTest::newRow("test mode") << 1;
        QTest::newRow("customer demonstration") << 2;
        // Level 7 stands for the remaining levels, which are laid out like level 1.
        QTest::newRow("other") << 7;
    }

    void layoutsByLevel() {
        QFETCH(int, level);
        closeWindow();
        makeWindow(level);
        QVERIFY(openPage(kTcp));
        // Only levels 0 and 2 hide the configuration, gain and send power lists with their labels.
        // The attenuator and its set button are there at each level.
        const bool all = level != 0 && level != 2;
        for (const char* name : {"powerConfigCombo", "gainCombo", "sendPowerCombo"}) {
            QCOMPARE(combo(name)->isVisible(), all);
        }
        for (const char* name : {"powerConfigLabel", "gainLabel", "sendPowerLabel"}) {
            QCOMPARE(child<QLabel>(page(), name)->isVisible(), all);
        }
        QVERIFY(combo("attenuatorCombo")->isVisible());
        QVERIFY(button("setRfButton")->isVisible());
        auto* carrier = child<QGroupBox>(page(), "carrierGroup");
        auto* rf = child<QGroupBox>(page(), "rfGroup");
        auto* text = child<QPlainTextEdit>(page(), "explanationText");
        QCOMPARE(carrier->isVisible(), level != 0);
        QVERIFY(text->isVisible());
        // Level 2 hides the frame but not the text. A child of a hidden widget is not visible, so
        // the text cannot be inside the frame there.
        QCOMPARE(child<QGroupBox>(page(), "explanationFrame")->isVisible(), level != 2);
        if (level == 2) {
            // The carrier group under the RF group.
            QVERIFY(carrier->geometry().top() >= rf->geometry().bottom());
        } else if (level != 0) {
            QVERIFY(carrier->geometry().left() >= rf->geometry().right());
        }
        // The text below the groups, taking the rest of the page.
        QVERIFY(text->mapTo(page(), QPoint(0, 0)).y() > rf->geometry().bottom());
    }

    void unansweredQueryKeepsTheWindowAlive() {
        QVERIFY(openPage(kTcp));
        env.emulator->stopAnswering(std::chrono::milliseconds(0));
        QString why;
        QVERIFY2(windowStaysAlive([&] { clickTab(COrvelDlg::TabRf); }, &why), qPrintable(why));
        // A silent reader costs both queries: after the RF settings fail, the page still asks for
        // the carrier, and each logs its own failure.
        QCOMPARE(logTexts().size(), 2);
        QVERIFY(logTexts()[0].startsWith(QStringLiteral("射频配置查询操作失败,[错误代码")));
        QVERIFY(logTexts()[1].startsWith(QStringLiteral("查询载波操作失败,[错误代码")));
    }
};

QTEST_MAIN(SysConfigRfTest)
#include "sysconfig_rfpage_test.moc"
