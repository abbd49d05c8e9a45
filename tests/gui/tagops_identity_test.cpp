// The write-EID, set-password and lock dialogs against the emulated reader.
#include <QtTest>

#include "tagops/ui/CWriteEID.h"
#include "tagops/ui/CYSetPWDDlg.h"
#include "tagops/ui/CYTagLockDlg.h"
#include "tagops_testcase.h"

using namespace tagops_test;

// Fills the named child widgets of three dialogs, presses their OK button and compares the outcome
// with what each data row promises. Evidence comes from the recorded library calls in m_lib, the
// operation log, the messages or status label shown, and the emulated tag behind m_link. The
// *Checks tests cover refusals and the exact arguments of a sent call, while the *RoundTrip tests
// go on to look at the tag's stored state. Each _data function must add the columns that its test
// fetches, under the same names and types.
class TagIdentityTest : public QObject, private TagDialogTestCase {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initTestProgram(); }
    // Qt Test runs init and cleanup around each data row, not once per function. A failed check
    // returns from the test, which destroys the dialog on its stack before cleanup takes the
    // reader down.
    void init() { setUpReader(); }
    void cleanup() { tearDownReader(); }

    void writeEidChecks_data();
    void writeEidChecks();
    void writeEidStatusLineClearedByNextPress();
    void writeEidRoundTrip();
    void writeEidWrongPassword();

    void setPasswordChecks_data();
    void setPasswordChecks();
    void setPasswordRoundTrip_data();
    void setPasswordRoundTrip();

    void lockChecks_data();
    void lockChecks();
    void lockSelectorRelabelsOnly();
    void lockAndUnlockRoundTrip();

    void prefillAndTagNumberRange_data();
    void prefillAndTagNumberRange();
};

// In the rows that are not sent, sentTag and sentEid are fillers that writeEidChecks does not
// compare. An empty status is expected for a silent refusal and for a sent call alike, so the sent
// column tells the two apart.
void TagIdentityTest::writeEidChecks_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("eid");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<uint>("sentTag");
    QTest::addColumn<uint>("sentEid");
    QTest::addColumn<QString>("status");
    const QString ok = QStringLiteral("7E3A5C91");
    const QString pwdMsg = QStringLiteral("*标签密码必然为4个字节");
    // The silent rows and the sent ones together fix the accepted range at 1 to 2147483646: 0 and
    // 2147483647 are turned away, and their inner neighbours go out.
    QTest::newRow("empty tag: silent") << ""
                                       << "5" << ok << false << 0u << 0u << "";
    QTest::newRow("tag 0: silent") << "0"
                                   << "5" << ok << false << 0u << 0u << "";
    QTest::newRow("tag 2147483647: silent") << "2147483647"
                                            << "5" << ok << false << 0u << 0u << "";
    QTest::newRow("negative tag: silent") << "-3"
                                          << "5" << ok << false << 0u << 0u << "";
    QTest::newRow("empty eid: silent") << "5"
                                       << "" << ok << false << 0u << 0u << "";
    QTest::newRow("eid 0: silent") << "5"
                                   << "0" << ok << false << 0u << 0u << "";
    QTest::newRow("eid 2147483647: silent") << "5"
                                            << "2147483647" << ok << false << 0u << 0u << "";
    // Both the tag and the password are wrong here. The empty status shows that the numbers are
    // checked first, since the password check would have put pwdMsg on the label.
    QTest::newRow("range before password") << "0"
                                           << "5"
                                           << "123" << false << 0u << 0u << "";
    // Six characters make only three bytes, and with valid numbers the password check is reached
    // and does speak.
    QTest::newRow("6-char password") << "5"
                                     << "6"
                                     << "7E3A5C" << false << 0u << 0u << pwdMsg;
    QTest::newRow("empty password") << "5"
                                    << "6"
                                    << "" << false << 0u << 0u << pwdMsg;
    QTest::newRow("2147483646 sent")
        << "2147483646"
        << "2147483646" << ok << true << 2147483646u << 2147483646u << "";
    QTest::newRow("1 sent") << "1"
                            << "1" << ok << true << 1u << 1u << "";
    // The leading blank is skipped and reading stops at the first letter, so " 12abc" goes out as
    // tag 12.
    QTest::newRow("digits then letters") << " 12abc"
                                         << "34" << ok << true << 12u << 34u << "";
}

void TagIdentityTest::writeEidChecks() {
    QFETCH(QString, tag);
    QFETCH(QString, eid);
    QFETCH(QString, password);
    QFETCH(bool, sent);
    QFETCH(uint, sentTag);
    QFETCH(uint, sentEid);
    QFETCH(QString, status);

    // The constructor puts the tag text into the dialog's own box, so only the EID and the
    // password are filled in below.
    CWriteEID dlg(tag);
    child<QLineEdit>(&dlg, "newEidEdit")->setText(eid);
    child<QLineEdit>(&dlg, "passwordEdit")->setText(password);
    click(&dlg, "okButton");

    QCOMPARE(child<QLabel>(&dlg, "statusLabel")->text(), status);
    QVERIFY(m_prompts->messages().isEmpty());  // never a box
    // The count is checked before calls[0] is used: a failed QCOMPARE leaves the function, so an
    // empty list is not indexed.
    QCOMPARE(m_lib->calls.size(), sent ? size_t(1) : size_t(0));
    // "Sent" means that the call was made, not that it succeeded. The reader still answers with a
    // failure, which is the line expected below.
    if (sent) {
        const TagCall& c = m_lib->calls[0];
        QCOMPARE(c.name, std::string("WriteEIDCode"));
        QCOMPARE(c.fixed, 0);
        QCOMPARE(c.tagId, tagIdOf(sentTag));
        QCOMPARE(c.pwd, kDefaultPwd);
        // The field second holds the new EID for this call; for the password calls in
        // setPasswordChecks it holds the new password.
        QCOMPARE(c.second, tagIdOf(sentEid));
        // These tags do not exist on the emulator.
        QCOMPARE(lastLine(), failureLine(IDS_WRITE_EID_FAILED, 0x05, "标签不存在"));
    } else {
        // A refused input must leave no trace in the log either, even when the status label
        // reports it.
        QVERIFY(OperationLog::instance().isEmpty());
    }
}

// Presses OK twice in one dialog, first with six password characters and then with eight. The
// second press has to empty the label itself, because nothing else happens between the two that
// would.
void TagIdentityTest::writeEidStatusLineClearedByNextPress() {
    CWriteEID dlg(QString::number(m_link->firstBid()));
    auto* status = child<QLabel>(&dlg, "statusLabel");
    child<QLineEdit>(&dlg, "newEidEdit")->setText("77");
    child<QLineEdit>(&dlg, "passwordEdit")->setText("7E3A5C");
    click(&dlg, "okButton");
    QCOMPARE(status->text(), QStringLiteral("*标签密码必然为4个字节"));
    // With no call after the first press, the single call counted at the end can only come from
    // the second.
    QVERIFY(m_lib->calls.empty());

    child<QLineEdit>(&dlg, "passwordEdit")->setText("7E3A5C91");
    click(&dlg, "okButton");
    QCOMPARE(status->text(), QString());
    QCOMPARE(m_lib->calls.size(), size_t(1));
}

// Writes a new EID through the dialog, then confirms it twice: in the emulator's own record, and
// by reading IDs through the library on the same handle.
void TagIdentityTest::writeEidRoundTrip() {
    const uint32_t bid = m_link->firstBid();
    const uint32_t newEid = 123456789;
    CWriteEID dlg(QString::number(bid));
    QCOMPARE(child<QLineEdit>(&dlg, "tagIdEdit")->text(), QString::number(bid));
    // Ten characters are enough for the largest unsigned 32-bit number, 4294967295.
    QCOMPARE(child<QLineEdit>(&dlg, "tagIdEdit")->maxLength(), 10);
    child<QLineEdit>(&dlg, "newEidEdit")->setText(QString::number(newEid));
    child<QLineEdit>(&dlg, "passwordEdit")->setText("7e3a5c91");  // lower case converts alike
    click(&dlg, "okButton");
    QCOMPARE(lastLine(), QStringLiteral("写EID码成功"));
    QVERIFY(!lastLineIsFailure());
    // The tag is still looked up by its BID, which stays the same while its EID changes.
    QCOMPARE(m_link->tag(bid).eid, newEid);

    // Read it back: a single read of EIDs reports the new number.
    const ReaderHandle h = m_link->handle();
    QVERIFY(VELT_YReadIDCode(h, 0, 2, 0));
    bool seen = false;
    bool done = false;
    // A positive result delivers a record, a negative one ends the read, and zero just uses up a
    // turn. The limit of 200 turns keeps the test from hanging if the end never comes.
    for (int i = 0; i < 200 && !done; ++i) {
        u8 type = 0, status = 0, a = 0, b = 0;
        uint32_t number = 0;
        const int r = VELT_YRevIDMsgDecExpand(h, &type, &number, &status, &a, &b);
        done = r < 0;
        // Other numbers may arrive before or after the wanted one, so a match is remembered and
        // the loop goes on until the read ends.
        seen = seen || (r > 0 && number == newEid);
    }
    // Checked before seen, so that a read that never ended is not mistaken for one that lacked the
    // number.
    QVERIFY(done);
    QVERIFY(seen);
}

// The password has eight valid digits and passes the dialog's own check, so the refusal with code
// 0x06 has to come from the reader.
void TagIdentityTest::writeEidWrongPassword() {
    const uint32_t bid = m_link->firstBid();
    const uint32_t before = m_link->tag(bid).eid;
    CWriteEID dlg(QString::number(bid));
    // Needed for the last check: a dialog that was never shown is not visible, whatever the press
    // did.
    dlg.show();
    child<QLineEdit>(&dlg, "newEidEdit")->setText("55");
    child<QLineEdit>(&dlg, "passwordEdit")->setText("00000000");
    click(&dlg, "okButton");
    QCOMPARE(lastLine(), failureLine(IDS_WRITE_EID_FAILED, 0x06, "密码错误"));
    QVERIFY(lastLineIsFailure());
    // Comparing with the EID taken before the press shows that the refused write changed nothing
    // on the tag.
    QCOMPARE(m_link->tag(bid).eid, before);
    QVERIFY(dlg.isVisible());  // stays open for another try
}

// A non-empty message marks a refused row. Its two byte columns are then empty fillers, because
// setPasswordChecks returns before it compares them.
void TagIdentityTest::setPasswordChecks_data() {
    QTest::addColumn<QString>("oldPwd");
    QTest::addColumn<QString>("newPwd");
    QTest::addColumn<bool>("config");
    QTest::addColumn<int>("idTypeIndex");
    QTest::addColumn<QString>("message");  // empty: sent
    QTest::addColumn<Bytes>("oldBytes");
    QTest::addColumn<Bytes>("newBytes");
    const QString oldMsg = QStringLiteral("标签旧密码长度不足4个字节");
    const QString newMsg = QStringLiteral("标签新密码长度不足4个字节");
    // With both passwords short only the old one is reported, which fixes the order of the two
    // length checks.
    QTest::newRow("both short: old reported") << "123"
                                              << "45" << false << 0 << oldMsg << Bytes{} << Bytes{};
    QTest::newRow("old 7 chars") << "1234567"
                                 << "12345678" << false << 0 << oldMsg << Bytes{} << Bytes{};
    QTest::newRow("new short") << "12345678"
                               << "1234567" << false << 0 << newMsg << Bytes{} << Bytes{};
    // Two characters make one byte and the case of the letters does not matter: "a1B2c3D4" becomes
    // A1 B2 C3 D4.
    QTest::newRow("access, BID") << "7E3A5C91"
                                 << "a1B2c3D4" << false << 0 << "" << kDefaultPwd
                                 << Bytes{0xA1, 0xB2, 0xC3, 0xD4};
    QTest::newRow("config, EID") << "7E3A5C91"
                                 << "0F1e2D3c" << true << 1 << "" << kDefaultPwd
                                 << Bytes{0x0F, 0x1E, 0x2D, 0x3C};
    // A password is set as typed or not at all: eight characters that are not all hexadecimal
    // digits are refused, old or new, instead of a password nobody typed.
    const QString notHex = QStringLiteral("标签密码必须为8位十六进制数字");
    // Eight characters long, so the length check lets it through and the digit check has to catch
    // the G, the blank and the z.
    QTest::newRow("new not hexadecimal") << "7E3A5C91"
                                         << "G1 1zz0F" << true << 1 << notHex << Bytes{} << Bytes{};
    QTest::newRow("new with one letter beyond F")
        << "7E3A5C91"
        << "7E3A5C9Z" << false << 0 << notHex << Bytes{} << Bytes{};
    // The trailing blank counts as the eighth character. Were it trimmed first, the row would end
    // in oldMsg instead of notHex.
    QTest::newRow("old not hexadecimal")
        << "7E3A5C9 "
        << "12345678" << false << 0 << notHex << Bytes{} << Bytes{};
}

// Uses a tag number that the emulator does not have, so a sent row ends in a failure line with
// code 0x05 while the arguments of the call can still be compared.
void TagIdentityTest::setPasswordChecks() {
    QFETCH(QString, oldPwd);
    QFETCH(QString, newPwd);
    QFETCH(bool, config);
    QFETCH(int, idTypeIndex);
    QFETCH(QString, message);
    QFETCH(Bytes, oldBytes);
    QFETCH(Bytes, newBytes);

    CYSetPWDDlg dlg(QStringLiteral("305419896"));
    // Rows with config false rely on this opening state, because the test does not click the
    // access button itself.
    QVERIFY(child<QRadioButton>(&dlg, "accessRadio")->isChecked());
    QCOMPARE(child<QComboBox>(&dlg, "idTypeCombo")->currentIndex(), 0);
    if (config) {
        child<QRadioButton>(&dlg, "configRadio")->setChecked(true);
    }
    child<QComboBox>(&dlg, "idTypeCombo")->setCurrentIndex(idTypeIndex);
    child<QLineEdit>(&dlg, "oldPasswordEdit")->setText(oldPwd);
    child<QLineEdit>(&dlg, "newPasswordEdit")->setText(newPwd);
    click(&dlg, "okButton");

    if (!message.isEmpty()) {
        verifyRefused(message);
        return;
    }
    QVERIFY(m_prompts->messages().isEmpty());
    QCOMPARE(m_lib->calls.size(), size_t(1));
    const TagCall& c = m_lib->calls[0];
    QCOMPARE(c.name, std::string(config ? "CFGPWDSet" : "AccessPWDSet"));
    QCOMPARE(c.fixed, 0);
    // The call counts ID types from 1 and the combo box from 0: index 0 (BID) is sent as 1 and
    // index 1 (EID) as 2.
    QCOMPARE(c.idType, idTypeIndex + 1);
    QCOMPARE(c.tagId, tagIdOf(305419896));
    QCOMPARE(c.pwd, oldBytes);
    QCOMPARE(c.second, newBytes);
    QCOMPARE(lastLine(),
             failureLine(config ? IDS_SET_CONFIG_PASSWORD_FAILED : IDS_SET_ACCESS_PASSWORD_FAILED,
                         0x05, "标签不存在"));
}

void TagIdentityTest::setPasswordRoundTrip_data() {
    QTest::addColumn<bool>("config");
    QTest::newRow("access password") << false;
    QTest::newRow("configuration password") << true;
}

// Changes one of the two passwords on an existing tag. The config flag picks the radio button, the
// expected log texts and the emulator field together, so the three must stay in step.
void TagIdentityTest::setPasswordRoundTrip() {
    QFETCH(bool, config);
    const uint32_t bid = m_link->firstBid();
    CYSetPWDDlg dlg(QString::number(bid));
    if (config) {
        child<QRadioButton>(&dlg, "configRadio")->setChecked(true);
    }
    auto* oldEdit = child<QLineEdit>(&dlg, "oldPasswordEdit");
    auto* newEdit = child<QLineEdit>(&dlg, "newPasswordEdit");
    oldEdit->setText("7E3A5C91");
    newEdit->setText("11223344");
    click(&dlg, "okButton");
    QCOMPARE(lastLine(),
             Text(config ? IDS_SET_CONFIG_PASSWORD_DONE : IDS_SET_ACCESS_PASSWORD_DONE));
    QVERIFY(!lastLineIsFailure());
    const auto snap = m_link->tag(bid);
    const std::array<uint8_t, 4> expected{0x11, 0x22, 0x33, 0x44};
    // Only the chosen password is compared; "11223344" has to be stored as the bytes 11 22 33 44.
    QVERIFY((config ? snap.configPassword : snap.accessPassword) == expected);

    // The dialog stays open with its contents: the same press again now fails, the old password
    // being refused.
    click(&dlg, "okButton");
    QCOMPARE(lastLine(),
             failureLine(config ? IDS_SET_CONFIG_PASSWORD_FAILED : IDS_SET_ACCESS_PASSWORD_FAILED,
                         0x06, "密码错误"));
    QVERIFY(lastLineIsFailure());
    // Each press adds one line, so the failure stands below the earlier success instead of
    // replacing it.
    QCOMPARE(OperationLog::instance().rowCount(), 2);
}

// The rows fix the order of the checks: password, length, start, then the sum. In refused rows
// sentStart and sentLength are fillers.
void TagIdentityTest::lockChecks_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("length");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("message");  // empty: sent
    QTest::addColumn<int>("sentStart");
    QTest::addColumn<int>("sentLength");
    const QString pwd = QStringLiteral("7E3A5C91");
    const QString pwdMsg = QStringLiteral("标签旧密码长度不足4个字节");
    const QString lenMsg = QStringLiteral("操作长度必须大于0");
    const QString startMsg = QStringLiteral("起始地址必须大于等于0");
    const QString limitMsg = QStringLiteral("用户数据区首地址加用户数据长度不能大于512");
    // The length of 0 is wrong too, yet the password is what gets reported.
    QTest::newRow("password 7 chars") << "7E3A5C9"
                                      << "0"
                                      << "0" << 0 << pwdMsg << 0 << 0;
    QTest::newRow("empty length") << pwd << "0"
                                  << "" << 0 << lenMsg << 0 << 0;
    QTest::newRow("length 0") << pwd << "0"
                              << "0" << 0 << lenMsg << 0 << 0;
    // Start and length are both wrong and the length wins. The next row repeats the start of -1
    // with a good length to bring out the start message.
    QTest::newRow("length before start") << pwd << "-1"
                                         << "0" << 0 << lenMsg << 0 << 0;
    QTest::newRow("negative start") << pwd << "-1"
                                    << "4" << 0 << startMsg << 0 << 0;
    // The limit itself is allowed: 511 + 1 = 512 is sent, while 512 + 1 = 513 in the next row is
    // refused.
    QTest::newRow("511+1 sent") << pwd << "511"
                                << "1" << 0 << "" << 511 << 1;
    QTest::newRow("512+1 refused") << pwd << "512"
                                   << "1" << 0 << limitMsg << 0 << 0;
    // In signed 32-bit arithmetic 2147483647 + 1 would turn into -2147483648, which is below 512
    // and would pass. The sum has to be formed or compared in a way that avoids this.
    QTest::newRow("sum would wrap in 32 bits") << pwd << "2147483647"
                                               << "1" << 0 << limitMsg << 0 << 0;
    // An empty start stands for 0, whereas an empty length is refused just like a length of 0.
    QTest::newRow("empty start is 0") << pwd << ""
                                      << "8" << 1 << "" << 0 << 8;
    QTest::newRow("whole area, unlock") << pwd << "0"
                                        << "512" << 1 << "" << 0 << 512;
}

// Works on an existing tag, so unlike the other two check tests a sent row ends in a success line.
void TagIdentityTest::lockChecks() {
    QFETCH(QString, password);
    QFETCH(QString, start);
    QFETCH(QString, length);
    QFETCH(int, op);
    QFETCH(QString, message);
    QFETCH(int, sentStart);
    QFETCH(int, sentLength);

    const uint32_t bid = m_link->firstBid();
    CYTagLockDlg dlg(QString::number(bid));
    child<QComboBox>(&dlg, "operationCombo")->setCurrentIndex(op);
    child<QLineEdit>(&dlg, "passwordEdit")->setText(password);
    child<QLineEdit>(&dlg, "startEdit")->setText(start);
    child<QLineEdit>(&dlg, "lengthEdit")->setText(length);
    click(&dlg, "okButton");

    if (!message.isEmpty()) {
        verifyRefused(message);
        QCOMPARE(child<QLineEdit>(&dlg, "startEdit")->text(), start);  // boxes unchanged
        // In the "empty length" row this also shows that the box stays empty and is not filled
        // with a 0.
        QCOMPARE(child<QLineEdit>(&dlg, "lengthEdit")->text(), length);
        return;
    }
    QCOMPARE(m_lib->calls.size(), size_t(1));
    const TagCall& c = m_lib->calls[0];
    QCOMPARE(c.name, std::string("TagOp"));
    QCOMPARE(c.fixed, 0);
    QCOMPARE(c.idType, 1);
    QCOMPARE(c.tagId, tagIdOf(bid));
    QCOMPARE(c.pwd, kDefaultPwd);
    // The combo index goes out unchanged, 0 to lock and 1 to unlock, without the shift by one that
    // ID types get.
    QCOMPARE(c.op, op);
    QCOMPARE(c.start, sentStart);
    QCOMPARE(c.len, sentLength);
    QCOMPARE(lastLine(), Text(op == 1 ? IDS_TAG_UNLOCK_DONE : IDS_TAG_LOCK_DONE));
}

// The selector changes which password is asked for, access to lock and configuration to unlock.
// What was already typed must survive the switch in both directions.
void TagIdentityTest::lockSelectorRelabelsOnly() {
    CYTagLockDlg dlg(QStringLiteral("9"));
    auto* label = child<QLabel>(&dlg, "passwordLabel");
    auto* combo = child<QComboBox>(&dlg, "operationCombo");
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(combo->itemText(0), QStringLiteral("锁定"));
    QCOMPARE(combo->itemText(1), QStringLiteral("解锁"));
    QCOMPARE(label->text(), QStringLiteral("访问密码"));
    child<QLineEdit>(&dlg, "passwordEdit")->setText("abc");
    child<QLineEdit>(&dlg, "startEdit")->setText("3");
    combo->setCurrentIndex(1);
    QCOMPARE(label->text(), QStringLiteral("配置密码"));
    combo->setCurrentIndex(0);
    QCOMPARE(label->text(), QStringLiteral("访问密码"));
    QCOMPARE(child<QLineEdit>(&dlg, "passwordEdit")->text(), QStringLiteral("abc"));
    QCOMPARE(child<QLineEdit>(&dlg, "startEdit")->text(), QStringLiteral("3"));
    QVERIFY(m_lib->calls.empty());
}

// One dialog serves three presses: a lock, an unlock with a wrong password, and an unlock with the
// right one. Each step builds on the state the previous one left on the tag.
void TagIdentityTest::lockAndUnlockRoundTrip() {
    const uint32_t bid = m_link->firstBid();
    CYTagLockDlg dlg(QString::number(bid));
    child<QLineEdit>(&dlg, "passwordEdit")->setText("7E3A5C91");
    child<QLineEdit>(&dlg, "startEdit")->setText("10");
    child<QLineEdit>(&dlg, "lengthEdit")->setText("4");
    click(&dlg, "okButton");
    QCOMPARE(lastLine(), QStringLiteral("标签锁定操作成功"));
    auto locked = m_link->tag(bid).locked;
    // Start 10 and length 4 cover bytes 10 to 13, so 9 and 14 are the neighbours that must stay
    // open.
    QVERIFY(!locked[9] && locked[10] && locked[13] && !locked[14]);

    // Unlocking proves the configuration password: a wrong one is refused by the reader.
    child<QComboBox>(&dlg, "operationCombo")->setCurrentIndex(1);
    child<QLineEdit>(&dlg, "passwordEdit")->setText("00000000");
    click(&dlg, "okButton");
    QCOMPARE(lastLine(), failureLine(IDS_TAG_OPERATION_FAILED, 0x06, "密码错误"));
    QVERIFY(m_link->tag(bid).locked[10]);

    // Start and length still hold 10 and 4 from the first press, so this unlocks the same bytes.
    child<QLineEdit>(&dlg, "passwordEdit")->setText("7E3A5C91");
    click(&dlg, "okButton");
    QCOMPARE(lastLine(), QStringLiteral("标签解锁操作成功"));
    locked = m_link->tag(bid).locked;
    QVERIFY(!locked[10] && !locked[13]);
}

void TagIdentityTest::prefillAndTagNumberRange_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<uint>("number");
    // This dialog sends an empty number as tag 0, where the write-EID dialog stays silent.
    QTest::newRow("no row selected: tag 0") << "" << true << 0u;
    QTest::newRow("305419896") << "305419896" << true << 305419896u;
    // As an unsigned 32-bit value -1 is 4294967295, the same tag as in the next row.
    QTest::newRow("-1 is all ones") << "-1" << true << 4294967295u;
    QTest::newRow("4294967295 accepted") << "4294967295" << true << 4294967295u;
    QTest::newRow("4294967296 refused") << "4294967296" << false << 0u;
}

void TagIdentityTest::prefillAndTagNumberRange() {
    QFETCH(QString, key);
    QFETCH(bool, sent);
    QFETCH(uint, number);

    CYSetPWDDlg dlg(key);
    // The box shows the key as it was given, so "-1" is not rewritten to the number that is sent.
    QCOMPARE(child<QLineEdit>(&dlg, "tagIdEdit")->text(), key);
    QCOMPARE(child<QLineEdit>(&dlg, "tagIdEdit")->maxLength(), 16);
    QCOMPARE(child<QLineEdit>(&dlg, "oldPasswordEdit")->maxLength(), 8);
    // Both passwords are valid, which leaves the tag number as the only possible reason for a
    // refusal.
    child<QLineEdit>(&dlg, "oldPasswordEdit")->setText("7E3A5C91");
    child<QLineEdit>(&dlg, "newPasswordEdit")->setText("7E3A5C91");
    click(&dlg, "okButton");
    if (!sent) {
        verifyRefused(QStringLiteral("标签号超出范围(0~4294967295)"));
        return;
    }
    QVERIFY(m_prompts->messages().isEmpty());
    QCOMPARE(m_lib->calls.size(), size_t(1));
    QCOMPARE(m_lib->calls[0].tagId, tagIdOf(number));
}

// Supplies main with the application object that widgets need. The .moc include has to follow
// because a Q_OBJECT class declared in a .cpp file needs its generated code compiled in here.
QTEST_MAIN(TagIdentityTest)
#include "tagops_identity_test.moc"
