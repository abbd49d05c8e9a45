// The EAS flag register, EAS monitoring start and tag search dialogs against the emulated reader.
#include <QtTest>

#include "tagops/ui/CDlgEASFlag.h"
#include "tagops/ui/CEASStartDlg.h"
#include "tagops/ui/CTagSearch.h"
#include "tagops_testcase.h"

using namespace tagops_test;

namespace {

// Ticks the EAS boxes named in `boxes` ("18" = boxes "1" and "8").
void tick(QDialog& dlg, const QString& boxes) {
    // Each character is put into the object name, so "18" reaches easBit1Check and easBit8Check.
    // Boxes are only ticked here and never cleared, and an empty string changes nothing.
    for (const QChar c : boxes) {
        child<QCheckBox>(&dlg, qPrintable(QStringLiteral("easBit%1Check").arg(c)))
            ->setChecked(true);
    }
}

// The reverse of tick(): gives the digits of the ticked boxes in ascending order, so boxes 1, 3
// and 8 read as "138" in whatever order they were ticked.
QString ticked(QDialog& dlg) {
    QString out;
    for (int i = 1; i <= 8; ++i) {
        if (child<QCheckBox>(&dlg, qPrintable(QStringLiteral("easBit%1Check").arg(i)))
                ->isChecked()) {
            out += QString::number(i);
        }
    }
    return out;
}

}  // namespace

// Each test builds a dialog on the stack, fills in its fields by object name and clicks a button.
// The result is then read from up to three places: m_lib, which records the library calls with
// their arguments, m_link, which gives the emulated tags and reader, and the operation log. The
// reader is set up anew for every test, so the recorded calls start empty and calls[0] is the
// dialog's own first call.
class TagEasTest : public QObject, private TagDialogTestCase {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initTestProgram(); }
    void init() { setUpReader(); }
    void cleanup() { tearDownReader(); }

    void formsDiffer_data();
    void formsDiffer();
    void passwordChecks_data();
    void passwordChecks();
    void setSendsBoxesAndMode_data();
    void setSendsBoxesAndMode();
    void setAndQueryRoundTrip();
    void queryReturningEidSwitchesSelector();
    void queryFailureLeavesBoxes();

    void monitorStartEndsWithOkOnlyOnSuccess();
    void monitorStartCancelSendsNothing();

    void searchSignals_data();
    void searchSignals();
    void searchRoundTripAndStop();
    void searchClosesWithEscape();
};

void TagEasTest::formsDiffer_data() {
    QTest::addColumn<bool>("query");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("passwordCaption");
    QTest::addColumn<QString>("action");
    QTest::newRow("set form") << false << "EAS寄存器设置"
                              << "配置密码"
                              << "设置寄存器位";
    QTest::newRow("query form") << true << "EAS寄存器查询"
                                << "访问密码"
                                << "查询寄存器";
}

void TagEasTest::formsDiffer() {
    QFETCH(bool, query);
    QFETCH(QString, title);
    QFETCH(QString, passwordCaption);
    QFETCH(QString, action);
    CDlgEASFlag dlg(query, QStringLiteral("77"));
    // Needed for the isVisible() checks below, as every widget of a dialog that is not shown
    // counts as invisible.
    dlg.show();
    QCOMPARE(dlg.windowTitle(), title);
    QCOMPARE(child<QLabel>(&dlg, "passwordLabel")->text(), passwordCaption);
    QCOMPARE(child<QPushButton>(&dlg, "actionButton")->text(), action);
    // The mode selector belongs to setting only. The query form hides it and its label but still
    // contains both, so they can be looked up in either form.
    QCOMPARE(child<QComboBox>(&dlg, "setModeCombo")->isVisible(), !query);
    QCOMPARE(child<QLabel>(&dlg, "setModeLabel")->isVisible(), !query);
    QCOMPARE(child<QComboBox>(&dlg, "setModeCombo")->currentIndex(), 0);
    QCOMPARE(child<QComboBox>(&dlg, "setModeCombo")->itemText(0), QStringLiteral("清除"));
    QCOMPARE(child<QLabel>(&dlg, "hintLabel")->text(), QStringLiteral("初始密码：7E3A5C91"));
    QCOMPARE(child<QLineEdit>(&dlg, "tagIdEdit")->text(), QStringLiteral("77"));
    QCOMPARE(child<QLineEdit>(&dlg, "passwordEdit")->text(), QString());
    QCOMPARE(ticked(dlg), QString());
    QCOMPARE(child<QCheckBox>(&dlg, "easBit1Check")->text(), QStringLiteral("1"));
}

// Both forms check the password in the same way. Four bytes are eight hex digits, so seven digits
// are refused just like one, and empty input has its own message.
void TagEasTest::passwordChecks_data() {
    QTest::addColumn<bool>("query");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("set, empty") << false << ""
                                << "标签访问密码为空";
    QTest::newRow("set, 1 char") << false << "7"
                                 << "标签访问密码应为4个字节";
    QTest::newRow("set, 7 chars") << false << "7E3A5C9"
                                  << "标签访问密码应为4个字节";
    QTest::newRow("query, empty") << true << ""
                                  << "标签访问密码为空";
    QTest::newRow("query, 7 chars") << true << "7E3A5C9"
                                    << "标签访问密码应为4个字节";
}

void TagEasTest::passwordChecks() {
    QFETCH(bool, query);
    QFETCH(QString, password);
    QFETCH(QString, message);
    // The tag exists, so the password is the only reason left for a refusal.
    CDlgEASFlag dlg(query, QString::number(m_link->firstBid()));
    child<QLineEdit>(&dlg, "passwordEdit")->setText(password);
    click(&dlg, "actionButton");
    verifyRefused(message);
}

// Box n stands for bit 8 - n: box 1 gives 0x80, box 2 gives 0x40 and box 8 gives 0x01. Ticking 1
// and 2 therefore sends 0x80 + 0x40 = 0xC0.
void TagEasTest::setSendsBoxesAndMode_data() {
    QTest::addColumn<QString>("boxes");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("flags");
    QTest::newRow("box 1 is bit 7") << "1" << 1 << 0x80;
    QTest::newRow("box 8 is bit 0") << "8" << 1 << 0x01;
    QTest::newRow("all eight") << "12345678" << 1 << 0xFF;
    // No box ticked is valid input: the call is made with flags 0.
    QTest::newRow("none") << "" << 1 << 0x00;
    // Mode 0 is the clear entry of the selector. The flags still name the ticked boxes and are not
    // inverted.
    QTest::newRow("clear 1 and 2") << "12" << 0 << 0xC0;
}

void TagEasTest::setSendsBoxesAndMode() {
    QFETCH(QString, boxes);
    QFETCH(int, mode);
    QFETCH(int, flags);
    const uint32_t bid = m_link->firstBid();
    CDlgEASFlag dlg(false, QString::number(bid));
    tick(dlg, boxes);
    child<QComboBox>(&dlg, "setModeCombo")->setCurrentIndex(mode);
    child<QLineEdit>(&dlg, "passwordEdit")->setText("7E3A5C91");
    click(&dlg, "actionButton");
    // Checked before calls[0] is touched, and it also shows that one click makes one call.
    QCOMPARE(m_lib->calls.size(), size_t(1));
    const TagCall& c = m_lib->calls[0];
    QCOMPARE(c.name, std::string("EASRegSet"));
    QCOMPARE(c.fixed, 1);
    QCOMPARE(c.idType, 1);
    QCOMPARE(c.tagId, tagIdOf(bid));
    QCOMPARE(c.pwd, kDefaultPwd);
    // The index of the mode selector is passed on unchanged.
    QCOMPARE(c.op, mode);
    QCOMPARE(c.flags, flags);
    QCOMPARE(lastLine(), QStringLiteral("EAS标志位设置操作成功"));
}

void TagEasTest::setAndQueryRoundTrip() {
    const uint32_t bid = m_link->firstBid();
    // Starts from a known register, so the 0x81 below comes from this set alone.
    m_link->emulator().setTagEasFlags(bid, 0x00);
    {
        CDlgEASFlag set(false, QString::number(bid));
        tick(set, "18");
        child<QComboBox>(&set, "setModeCombo")->setCurrentIndex(1);
        child<QLineEdit>(&set, "passwordEdit")->setText("7E3A5C91");
        click(&set, "actionButton");
        // Boxes 1 and 8: 0x80 + 0x01 = 0x81, read from the emulated tag itself.
        QCOMPARE(m_link->tag(bid).easFlags, uint8_t(0x81));
    }
    CDlgEASFlag query(true, QString::number(bid));
    tick(query, "3");  // checked before the query: stays checked though its bit is 0
    child<QLineEdit>(&query, "passwordEdit")->setText("7E3A5C91");
    click(&query, "actionButton");
    QCOMPARE(lastLine(), QStringLiteral("EAS标志位查询操作成功"));
    // The query ticks boxes for the bits that are 1 and leaves the rest alone. 0x81 adds 1 and 8
    // to the 3 ticked before, which gives "138".
    QCOMPARE(ticked(query), QStringLiteral("138"));
    QCOMPARE(child<QComboBox>(&query, "idTypeCombo")->currentIndex(), 0);
    // The last call, because the set above was recorded first.
    const TagCall& c = m_lib->calls.back();
    QCOMPARE(c.name, std::string("EASRegQuery"));
    QCOMPARE(c.fixed, 1);
    QCOMPARE(c.data, (Bytes{0, 0}));  // out-values zero before the call
    QCOMPARE(c.second, Bytes(8, 0));
}

void TagEasTest::queryReturningEidSwitchesSelector() {
    // Answers in place of the reader, so the test can choose the returned ID type. The result 1 is
    // taken as success, which is why the form shows the values.
    m_lib->queryOverride = [](u8* idType, u8*, u8* flags) -> std::optional<uint8_t> {
        *idType = 2;
        *flags = 0x01;
        return 1;
    };
    CDlgEASFlag dlg(true, QStringLiteral("5"));
    child<QLineEdit>(&dlg, "passwordEdit")->setText("7E3A5C91");
    click(&dlg, "actionButton");
    // The selector index is the ID type less one: type 2 selects entry 1, while type 1 would
    // select entry 0.
    QCOMPARE(child<QComboBox>(&dlg, "idTypeCombo")->currentIndex(), 1);
    QCOMPARE(ticked(dlg), QStringLiteral("8"));
}

void TagEasTest::queryFailureLeavesBoxes() {
    CDlgEASFlag dlg(true, QString::number(m_link->firstBid()));
    tick(dlg, "2");
    child<QComboBox>(&dlg, "idTypeCombo")->setCurrentIndex(0);
    // Eight digits pass the dialog's own check, so the refusal comes from the reader as error
    // 0x06.
    child<QLineEdit>(&dlg, "passwordEdit")->setText("00000000");
    click(&dlg, "actionButton");
    QCOMPARE(lastLine(), failureLine(IDS_EAS_FLAG_QUERY_FAILED, 0x06, "密码错误"));
    QVERIFY(lastLineIsFailure());
    // A failed query must not change the form: the box ticked beforehand and the ID type stay as
    // they were.
    QCOMPARE(ticked(dlg), QStringLiteral("2"));
    QCOMPARE(child<QComboBox>(&dlg, "idTypeCombo")->currentIndex(), 0);

    // A missing tag in the set form: the reader's "no such tag".
    CDlgEASFlag set(false, QStringLiteral("1"));
    child<QLineEdit>(&set, "passwordEdit")->setText("7E3A5C91");
    click(&set, "actionButton");
    QCOMPARE(lastLine(), failureLine(IDS_EAS_FLAG_SET_FAILED, 0x05, "标签不存在"));
}

void TagEasTest::monitorStartEndsWithOkOnlyOnSuccess() {
    CEASStartDlg dlg(QString{});
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("EAS监控启动"));
    tick(dlg, "2");
    child<QComboBox>(&dlg, "idTypeCombo")->setCurrentIndex(1);

    // Applies to one command only, so the first click fails and the second, with the same input,
    // goes through.
    m_link->emulator().failNextCommand(orvel::protocol::Command::EASMonitorEnable,
                                       orvel::protocol::Status::Busy);
    click(&dlg, "okButton");
    QCOMPARE(lastLine(), failureLine(IDS_START_EAS_MONITOR_FAILED, 0x0A, "读写器忙"));
    QVERIFY(dlg.isVisible());
    // A dialog's result is Rejected until it is accepted, so this shows that the failed start did
    // not accept it. That it stays open is checked by isVisible().
    QCOMPARE(dlg.result(), int(QDialog::Rejected));

    click(&dlg, "okButton");
    QCOMPARE(lastLine(), QStringLiteral("开始EAS监控成功"));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(m_link->emulator().readMode(), orvel::sim::ReadMode::EasMonitor);
    const TagCall& c = m_lib->calls.back();
    QCOMPARE(c.name, std::string("EASMonitorEnable"));
    QCOMPARE(c.fixed, 1);
    // Entry 1 of the selector is sent as ID type 2, and box 2 as flag 0x40, the same mapping as in
    // the flag register dialog.
    QCOMPARE(c.idType, 2);
    QCOMPARE(c.flags, 0x40);
    // The successful start leaves the reader in monitoring mode, which is ended here before the
    // reader is taken down.
    VELT_PowerOff(m_link->handle());
}

void TagEasTest::monitorStartCancelSendsNothing() {
    CEASStartDlg dlg(QString{});
    dlg.show();
    click(&dlg, "cancelButton");
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    // Cancel makes no call at all, not even one to stop the reader, and writes no log line.
    QVERIFY(m_lib->calls.empty());
    QVERIFY(OperationLog::instance().isEmpty());
}

// The signal is the sum of the boxes: the buzzer adds 1 and the LED adds 2, so both give 3. The
// short ID is the number as four bytes with the highest first: 305419896 is 0x12345678 and becomes
// 12 34 56 78. Refused rows leave the last two columns unused.
void TagEasTest::searchSignals_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("led");
    QTest::addColumn<bool>("buzzer");
    QTest::addColumn<QString>("message");  // empty: sent
    QTest::addColumn<int>("signal");
    QTest::addColumn<Bytes>("shortId");
    const Bytes id = {0x12, 0x34, 0x56, 0x78};
    QTest::newRow("empty refused") << "" << true << true << "标签ID不能为空" << 0 << Bytes{};
    QTest::newRow("neither box: 0") << "305419896" << false << false << "" << 0 << id;
    QTest::newRow("buzzer: 1") << "305419896" << false << true << "" << 1 << id;
    QTest::newRow("LED: 2") << "305419896" << true << false << "" << 2 << id;
    QTest::newRow("both: 3") << "305419896" << true << true << "" << 3 << id;
    // Only a truly empty field is refused. Blanks pass the check and are read as the number 0.
    QTest::newRow("blanks are tag 0") << "   " << true << false << "" << 2 << Bytes(4, 0);
    // 4294967295 is 0xFFFFFFFF, the largest 32-bit ID. It has to be read as an unsigned number,
    // since a signed one ends at 2147483647.
    QTest::newRow("above the signed range")
        << "4294967295" << true << false << "" << 2 << Bytes(4, 0xFF);
    // One more than the largest ID. It must be refused and not wrapped round to tag 0.
    QTest::newRow("beyond 32 bits refused")
        << "4294967296" << true << false << "标签号超出范围(0~4294967295)" << 0 << Bytes{};
}

void TagEasTest::searchSignals() {
    QFETCH(QString, text);
    QFETCH(bool, led);
    QFETCH(bool, buzzer);
    QFETCH(QString, message);
    QFETCH(int, signal);
    QFETCH(Bytes, shortId);
    CTagSearch dlg(text);
    // The text from the constructor is shown as given, blanks included.
    QCOMPARE(child<QLineEdit>(&dlg, "tagIdEdit")->text(), text);
    QVERIFY(!child<QCheckBox>(&dlg, "ledCheck")->isChecked());
    QVERIFY(!child<QCheckBox>(&dlg, "buzzerCheck")->isChecked());
    child<QCheckBox>(&dlg, "ledCheck")->setChecked(led);
    child<QCheckBox>(&dlg, "buzzerCheck")->setChecked(buzzer);
    click(&dlg, "searchButton");
    // The refused rows end here, as there is no call whose arguments could be compared.
    if (!message.isEmpty()) {
        verifyRefused(message);
        return;
    }
    QCOMPARE(m_lib->calls.size(), size_t(1));
    const TagCall& c = m_lib->calls[0];
    QCOMPARE(c.name, std::string("TagSelect"));
    QCOMPARE(c.op, signal);
    QCOMPARE(c.fixed, 1);
    QCOMPARE(c.second, shortId);
    QCOMPARE(c.len, 4);
}

void TagEasTest::searchRoundTripAndStop() {
    const uint32_t bid = m_link->firstBid();
    CTagSearch dlg(QString::number(bid));
    dlg.show();
    child<QCheckBox>(&dlg, "ledCheck")->setChecked(true);
    click(&dlg, "searchButton");
    QCOMPARE(lastLine(), QStringLiteral("查找标签设置成功"));
    // The LED alone is signal 2, and the emulated tag has received it.
    QCOMPARE(m_link->tag(bid).signal, uint8_t(2));

    click(&dlg, "stopButton");
    // Stopping needs no tag ID: it is a PowerOff call.
    QCOMPARE(m_lib->calls.back().name, std::string("PowerOff"));
    QCOMPARE(lastLine(), QStringLiteral("停止查找成功"));
    QVERIFY(dlg.isVisible());  // both buttons leave it open

    child<QLineEdit>(&dlg, "tagIdEdit")->setText("1");  // no such tag
    click(&dlg, "searchButton");
    QCOMPARE(lastLine(), failureLine(IDS_TAG_SEARCH_SET_FAILED, 0x05, "标签不存在"));
}

void TagEasTest::searchClosesWithEscape() {
    CTagSearch dlg(QString{});
    dlg.show();
    // Escape works as in any Qt dialog here. It only closes the dialog: no PowerOff is sent, so a
    // running search is not stopped by it.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QVERIFY(m_lib->calls.empty());
}

// Supplies main() with the application object that widgets need. The moc output follows because
// the test class is defined in this source file.
QTEST_MAIN(TagEasTest)
#include "tagops_eas_test.moc"
