// The user-data dialog against the emulated reader.
#include <QApplication>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include "tagops/ui/YDataOpDlg.h"
#include "tagops_fixture.h"
#include "widgets/CHexTextEdit.h"

using namespace tagops_test;

class TagUserDataTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initTestProgram(); }
    // Gives each test, and each data row, its own reader, call record, prompts, clock and log, so
    // call and line counts start from nothing. The link comes first because the recording library
    // forwards to the reader behind it.
    void init() {
        m_link = std::make_unique<EmulatorLink>();
        QVERIFY(m_link->connected());
        m_lib = std::make_unique<RecordingLibrary>();
        m_prompts = std::make_unique<orvel::test::FakePrompts>();
        // The clock moves when a test advances it, which lets the elapsed times in the time label
        // be compared exactly. A test that never advances it expects 0 milliseconds.
        m_clock = std::make_unique<orvel::test::FakeClock>(1000);
        OperationLog::instance().clear();
    }
    // Runs init() backwards: the recording library has to go while the reader it forwards to still
    // exists.
    void cleanup() {
        m_clock.reset();
        m_prompts.reset();
        m_lib.reset();
        m_link.reset();
    }

    void opensWithDefaults();
    void modeSwitching();
    void lengthLimitsDataBox_data();
    void lengthLimitsDataBox();
    void checks_data();
    void checks();
    void writeLengthMismatchIsNormalLine();
    void writeAndReadBack();
    void writeConvertsPairs_data();
    void writeConvertsPairs();
    void readFailureKeepsBoxes();
    void lengthZero();
    void readNeverShowsMoreThanTheBuffer();
    void elapsedAcrossTickWrap();
    void longReadWrapsAndIsAllVisible();
    void dataBoxLimitAndCounter_data();
    void dataBoxLimitAndCounter();
    void enterPressesOkEscapeCloses();
    void translatedFormatsFillOnlyTheBuiltInValues();

private:
    // Declared in the order init() fills them, so destroying the test object would also release
    // the library before the link.
    std::unique_ptr<EmulatorLink> m_link;
    std::unique_ptr<RecordingLibrary> m_lib;
    std::unique_ptr<orvel::test::FakePrompts> m_prompts;
    std::unique_ptr<orvel::test::FakeClock> m_clock;
};

void TagUserDataTest::opensWithDefaults() {
    YDataOpDlg dlg(QStringLiteral("42"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("有源读写数据"));
    QCOMPARE(child<QLineEdit>(&dlg, "tagIdEdit")->text(), QStringLiteral("42"));
    QCOMPARE(child<QLineEdit>(&dlg, "passwordEdit")->text(), QStringLiteral("7E3A5C91"));
    QCOMPARE(child<QLabel>(&dlg, "passwordLabel")->text(), QStringLiteral("访问密码"));
    QVERIFY(child<QRadioButton>(&dlg, "readRadio")->isChecked());
    auto* blocks = child<QComboBox>(&dlg, "blockCombo");
    // Entries run from 0 to 7, so an entry's index equals its block number. Later tests rely on
    // this when they pick a block with setCurrentIndex().
    QCOMPARE(blocks->count(), 8);
    QCOMPARE(blocks->itemText(7), QStringLiteral("7"));
    QCOMPARE(blocks->currentIndex(), 0);
    QCOMPARE(child<QLineEdit>(&dlg, "startEdit")->text(), QStringLiteral("0"));
    QCOMPARE(child<QLineEdit>(&dlg, "lengthEdit")->text(), QStringLiteral("64"));
    QCOMPARE(child<QLineEdit>(&dlg, "startEdit")->maxLength(), 3);
    // Two hex characters stand for one byte, so the default length of 64 allows 128 characters.
    QCOMPARE(dlg.dataLimit(), 128);
    QCOMPARE(child<QLabel>(&dlg, "counterLabel")->text(), QString());
    QCOMPARE(child<QLabel>(&dlg, "timeLabel")->text(), QString());
    QCOMPARE(child<QLabel>(&dlg, "hintLabel")->text(), QStringLiteral("地址与长度和必须小于64"));
}

// A mode switch empties the data box and the time label in both directions and changes the
// password label. Tests that write therefore have to select the mode first and fill the data box
// afterwards.
void TagUserDataTest::modeSwitching() {
    YDataOpDlg dlg(QString{});
    auto* data = child<CHexTextEdit>(&dlg, "dataEdit");
    auto* counter = child<QLabel>(&dlg, "counterLabel");
    auto* time = child<QLabel>(&dlg, "timeLabel");
    // Both are filled beforehand, otherwise the empty texts checked after the switch would prove
    // nothing.
    data->setText("abcd");
    time->setText("x");

    child<QRadioButton>(&dlg, "writeRadio")->setChecked(true);
    QCOMPARE(data->text(), QString());
    QCOMPARE(time->text(), QString());
    // The text set by the switch has no blank after the colon, while the one set by typing has.
    // They are two different strings, and the comparisons here are exact.
    QCOMPARE(counter->text(), QStringLiteral("已输入字符数:0"));
    QCOMPARE(child<QLabel>(&dlg, "passwordLabel")->text(), QStringLiteral("配置密码"));

    // Both cases of hex digit are accepted and stay as typed; nothing is folded to one case.
    QTest::keyClicks(data, "a1F");
    QCOMPARE(data->text(), QStringLiteral("a1F"));
    QCOMPARE(counter->text(), QStringLiteral("已输入字符数: 3"));

    time->setText("y");
    child<QRadioButton>(&dlg, "readRadio")->setChecked(true);
    QCOMPARE(data->text(), QString());
    QCOMPARE(time->text(), QString());
    QCOMPARE(counter->text(), QString());
    QCOMPARE(child<QLabel>(&dlg, "passwordLabel")->text(), QStringLiteral("访问密码"));
    // Switching modes by itself must not reach the library.
    QVERIFY(m_lib->calls.empty());
}

void TagUserDataTest::lengthLimitsDataBox_data() {
    QTest::addColumn<QString>("length");
    QTest::addColumn<int>("limit");
    QTest::newRow("10 gives 20") << "10" << 20;
    QTest::newRow("1 gives 2") << "1" << 2;
    // An empty length counts as 0, so the data box then takes nothing.
    QTest::newRow("empty gives 0") << "" << 0;
}

void TagUserDataTest::lengthLimitsDataBox() {
    QFETCH(QString, length);
    QFETCH(int, limit);
    YDataOpDlg dlg(QString{});
    child<QRadioButton>(&dlg, "writeRadio")->setChecked(true);
    auto* lengthEdit = child<QLineEdit>(&dlg, "lengthEdit");
    lengthEdit->clear();
    QTest::keyClicks(lengthEdit, length);
    QCOMPARE(dlg.dataLimit(), limit);
    auto* data = child<CHexTextEdit>(&dlg, "dataEdit");
    // Five keys too many are typed: with length 10 the limit is 20, 25 keys arrive and 20
    // characters remain.
    QTest::keyClicks(data, QString(limit + 5, QLatin1Char('b')));
    QCOMPARE(data->text().size(), limit);
    // The counter follows what the box kept, not the keys pressed. With an empty length it reads 0
    // in the form with the blank, unlike the text right after a mode switch.
    QCOMPARE(child<QLabel>(&dlg, "counterLabel")->text(),
             QStringLiteral("已输入字符数: %1").arg(limit));
}

void TagUserDataTest::checks_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("message");  // empty: sent
    const QString pwd = QStringLiteral("7E3A5C91");
    QTest::newRow("password 7 chars") << "7E3A5C9"
                                      << "0"
                                      << "4"
                                      << "密码长度不足4个字节";
    QTest::newRow("empty password") << ""
                                    << "0"
                                    << "4"
                                    << "密码长度不足4个字节";
    // Both checks would fail here, since 1+64 is 65. Expecting the password message alone fixes
    // the order: password first, then the sum.
    QTest::newRow("password before sum") << "1"
                                         << "1"
                                         << "64"
                                         << "密码长度不足4个字节";
    // The bound is inclusive: a sum of exactly 64 covers a whole block and is sent.
    QTest::newRow("0+64 sent") << pwd << "0"
                               << "64"
                               << "";
    QTest::newRow("1+64 refused") << pwd << "1"
                                  << "64"
                                  << "初始地址加长度的和不能大于64";
    // The last byte of a block, read alone: 63+1 is again 64 and passes.
    QTest::newRow("63+1 sent") << pwd << "63"
                               << "1"
                               << "";
    // The largest values three digits allow. Their sum of 1998 must end in the same message as 65
    // does.
    QTest::newRow("999+999 refused") << pwd << "999"
                                     << "999"
                                     << "初始地址加长度的和不能大于64";
}

void TagUserDataTest::checks() {
    QFETCH(QString, password);
    QFETCH(QString, start);
    QFETCH(QString, length);
    QFETCH(QString, message);

    // A tag the emulator really has, so that the rows which are sent can also end in the success
    // line.
    const uint32_t bid = m_link->firstBid();
    YDataOpDlg dlg(QString::number(bid));
    child<QLineEdit>(&dlg, "passwordEdit")->setText(password);
    child<QLineEdit>(&dlg, "startEdit")->setText(start);
    child<QLineEdit>(&dlg, "lengthEdit")->setText(length);
    // A block other than the default 0 shows that the chosen one is passed on.
    child<QComboBox>(&dlg, "blockCombo")->setCurrentIndex(3);
    click(&dlg, "okButton");

    // A refused press shows one message box and stops there: no library call and no log line. The
    // checks after this block hold for the rows that were sent.
    if (!message.isEmpty()) {
        QCOMPARE(m_prompts->messages(), QStringList{message});
        QVERIFY(m_lib->calls.empty());
        QVERIFY(OperationLog::instance().isEmpty());
        return;
    }
    QVERIFY(m_prompts->messages().isEmpty());
    QCOMPARE(m_lib->calls.size(), size_t(1));
    const TagCall& c = m_lib->calls[0];
    QCOMPARE(c.name, std::string("ReadUserData"));
    QCOMPARE(c.fixed, 0);
    QCOMPARE(c.idType, 1);
    QCOMPARE(c.tagId, tagIdOf(bid));
    QCOMPARE(c.pwd, kDefaultPwd);
    QCOMPARE(c.block, 3);
    QCOMPARE(c.start, start.toInt());
    QCOMPARE(c.len, length.toInt());
    QCOMPARE(c.timeout, 3200);
    QCOMPARE(lastLine(), QStringLiteral("读标签数据成功"));
}

// Length 4 needs eight characters and seven are typed. This refusal differs from those in
// checks(): it shows no message box and writes a log line, and that line is not marked as a
// failure.
void TagUserDataTest::writeLengthMismatchIsNormalLine() {
    YDataOpDlg dlg(QString::number(m_link->firstBid()));
    child<QRadioButton>(&dlg, "writeRadio")->setChecked(true);
    child<QLineEdit>(&dlg, "lengthEdit")->setText("4");
    QTest::keyClicks(child<CHexTextEdit>(&dlg, "dataEdit"), "0102030");
    click(&dlg, "okButton");
    QVERIFY(m_lib->calls.empty());
    QVERIFY(m_prompts->messages().isEmpty());
    QCOMPARE(lastLine(), QStringLiteral("标签数据区数据与写入长度不符"));
    QVERIFY(!lastLineIsFailure());
}

void TagUserDataTest::writeAndReadBack() {
    const uint32_t bid = m_link->firstBid();
    // Time passes inside the library call, so the dialog must read the clock before and after it
    // to arrive at 25. The hook stays set for the write and the read alike.
    m_lib->duringCall = [this] { m_clock->advance(25); };
    YDataOpDlg dlg(QString::number(bid));
    auto* data = child<CHexTextEdit>(&dlg, "dataEdit");
    auto* time = child<QLabel>(&dlg, "timeLabel");
    child<QComboBox>(&dlg, "blockCombo")->setCurrentIndex(2);
    child<QLineEdit>(&dlg, "startEdit")->setText("5");
    child<QLineEdit>(&dlg, "lengthEdit")->setText("3");
    child<QRadioButton>(&dlg, "writeRadio")->setChecked(true);
    // Typed after the switch to write mode, which would have emptied the box. Six characters match
    // the length of 3.
    QTest::keyClicks(data, "01abFF");
    click(&dlg, "okButton");
    QCOMPARE(lastLine(), QStringLiteral("写用户数据区成功"));
    QCOMPARE(time->text(), QStringLiteral("写3数据所用时间:25毫秒"));
    QCOMPARE(m_lib->calls.back().data, (Bytes{0x01, 0xAB, 0xFF}));
    const auto snap = m_link->tag(bid);
    // The snapshot holds the blocks one after another, 64 bytes each. Block 2 from start 5 begins
    // at 2*64+5 = 133, and the third byte lies at 135.
    QCOMPARE(snap.userData[2 * 64 + 5], uint8_t(0x01));
    QCOMPARE(snap.userData[2 * 64 + 7], uint8_t(0xFF));

    child<QRadioButton>(&dlg, "readRadio")->setChecked(true);
    click(&dlg, "okButton");
    QCOMPARE(lastLine(), QStringLiteral("读标签数据成功"));
    // A read shows each byte as two lower-case digits and a comma, the last byte included. The FF
    // typed above therefore comes back as ff, and three bytes make nine characters.
    QCOMPARE(data->text(), QStringLiteral("01,ab,ff,"));
    QCOMPARE(time->text(), QStringLiteral("读3数据所用时间:25毫秒"));

    // The read text has commas: written back unchanged it no longer matches the length.
    child<QRadioButton>(&dlg, "writeRadio")->setChecked(true);
    data->setText("01,ab,ff,");
    // The nine characters do not match the six that length 3 requires. Comparing with the count
    // taken here shows that this press adds no call to the earlier write and read.
    const size_t callsBefore = m_lib->calls.size();
    click(&dlg, "okButton");
    QCOMPARE(m_lib->calls.size(), callsBefore);
    QCOMPARE(lastLine(), QStringLiteral("标签数据区数据与写入长度不符"));
}

void TagUserDataTest::writeConvertsPairs_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Bytes>("sent");
    QTest::newRow("upper and lower case") << "0aA0fF" << Bytes{0x0A, 0xA0, 0xFF};
    // Text put in by the program is not filtered; pairs convert as the password pieces do.
    QTest::newRow("odd pieces") << " 1zzG0" << Bytes{0x01, 0x00, 0x00};
    // A pair is read as hex up to the first character that does not fit, and a leading blank is
    // skipped. Here "1,", "2x" and "3;" give 1, 2 and 3; in the row above " 1" gives 1, while "zz"
    // and "G0" start with no hex digit and give 0.
    QTest::newRow("second not hex") << "1,2x3;" << Bytes{0x01, 0x02, 0x03};
}

void TagUserDataTest::writeConvertsPairs() {
    QFETCH(QString, text);
    QFETCH(Bytes, sent);
    YDataOpDlg dlg(QString::number(m_link->firstBid()));
    child<QRadioButton>(&dlg, "writeRadio")->setChecked(true);
    child<QLineEdit>(&dlg, "lengthEdit")->setText("3");
    // Set from code because keys would be filtered: blanks, commas and letters beyond f could not
    // be typed. Each text has six characters, so it passes the length check and reaches the
    // conversion.
    child<CHexTextEdit>(&dlg, "dataEdit")->setText(text);
    click(&dlg, "okButton");
    QCOMPARE(m_lib->calls.size(), size_t(1));
    QCOMPARE(m_lib->calls[0].name, std::string("WriteUserData"));
    QCOMPARE(m_lib->calls[0].data, sent);
    QCOMPARE(m_lib->calls[0].len, 3);
    QCOMPARE(lastLine(), QStringLiteral("写用户数据区成功"));
}

void TagUserDataTest::readFailureKeepsBoxes() {
    YDataOpDlg dlg(QString::number(m_link->firstBid()));
    auto* data = child<CHexTextEdit>(&dlg, "dataEdit");
    auto* time = child<QLabel>(&dlg, "timeLabel");
    child<QLineEdit>(&dlg, "lengthEdit")->setText("2");
    click(&dlg, "okButton");
    const QString shown = data->text();
    const QString timeText = time->text();
    // Two bytes at three characters each. The size also shows that the first read succeeded, so
    // there is something for the failed one to leave alone.
    QCOMPARE(shown.size(), 6);

    // Eight characters satisfy the dialog's own length check, so the call goes out and the refusal
    // comes from the reader.
    child<QLineEdit>(&dlg, "passwordEdit")->setText("00000000");
    click(&dlg, "okButton");
    QCOMPARE(lastLine(), failureLine(IDS_READ_TAG_DATA_FAILED, 0x06, "密码错误"));
    QVERIFY(lastLineIsFailure());
    // A failed read leaves the earlier data and time standing; the log line is the sign of the
    // failure.
    QCOMPARE(data->text(), shown);
    QCOMPARE(time->text(), timeText);

    // A write to a missing tag: the failure line with the reader's "no such tag".
    child<QLineEdit>(&dlg, "tagIdEdit")->setText("1");
    // The switch empties the time label, so the empty text checked at the end means that the
    // failed write put no time there.
    child<QRadioButton>(&dlg, "writeRadio")->setChecked(true);
    // Four characters match the length of 2. With any other count the press would stop at the
    // length check and the reader would never be asked.
    QTest::keyClicks(data, "abcd");
    // The password the first read succeeded with is put back, leaving the tag number as the reason
    // for the refusal.
    child<QLineEdit>(&dlg, "passwordEdit")->setText("7E3A5C91");
    click(&dlg, "okButton");
    QCOMPARE(lastLine(), failureLine(IDS_WRITE_USER_DATA_FAILED, 0x05, "标签不存在"));
    QCOMPARE(time->text(), QString());
}

void TagUserDataTest::lengthZero() {
    // The emulator refuses empty runs; here the library's own success is what matters.
    m_lib->readOverride = [](u8*, int32_t* len) -> std::optional<uint8_t> {
        *len = 0;
        // The dialog takes 1 as success: it replaces the shown data and writes a time, as the
        // checks below expect.
        return 1;
    };
    YDataOpDlg dlg(QStringLiteral("7"));
    auto* data = child<CHexTextEdit>(&dlg, "dataEdit");
    // Old content that a successful read of nothing has to replace with an empty text.
    data->setText("ffff");
    child<QLineEdit>(&dlg, "lengthEdit")->setText("0");
    click(&dlg, "okButton");
    QCOMPARE(m_lib->calls.back().len, 0);
    QCOMPARE(data->text(), QString());
    QCOMPARE(child<QLabel>(&dlg, "timeLabel")->text(), QStringLiteral("读0数据所用时间:0毫秒"));

    child<QRadioButton>(&dlg, "writeRadio")->setChecked(true);
    // No characters match length 0, so the press is sent. Its outcome is not compared, because the
    // override above answers reads and this is a write.
    click(&dlg, "okButton");
    QCOMPARE(m_lib->calls.size(), size_t(2));
    QCOMPARE(m_lib->calls.back().name, std::string("WriteUserData"));
    QCOMPARE(m_lib->calls.back().len, 0);
}

void TagUserDataTest::readNeverShowsMoreThanTheBuffer() {
    // A library claiming more bytes than the buffer holds must not make the dialog read past it.
    m_lib->readOverride = [](u8* out, int32_t* len) -> std::optional<uint8_t> {
        // Fills the buffer to its end and not beyond, so the shown text can be checked in full
        // while the reported length of 5000 is false.
        std::fill(out, out + YDataOpDlg::kReadBufferSize, 0xAB);
        *len = 5000;
        return 1;
    };
    YDataOpDlg dlg(QStringLiteral("7"));
    click(&dlg, "okButton");
    const QString text = child<CHexTextEdit>(&dlg, "dataEdit")->text();
    // Three characters for each byte the buffer holds. The text goes far past the 128 characters
    // that could be typed at the default length: that limit does not apply to what a read puts in.
    QCOMPARE(text.size(), 3 * YDataOpDlg::kReadBufferSize);
    QVERIFY(text.startsWith("ab,ab,"));
    // The label gives the capped count, neither the 5000 claimed nor the 64 asked for.
    QCOMPARE(child<QLabel>(&dlg, "timeLabel")->text(), QStringLiteral("读1020数据所用时间:0毫秒"));
}

void TagUserDataTest::elapsedAcrossTickWrap() {
    // The tick is 16 short of wrapping and the call advances it by 48, so it ends at 0x20, below
    // its starting value. Unsigned 32-bit subtraction still gives 0x30, the 48 milliseconds
    // expected; a wider signed difference would be negative.
    m_clock->setTick(0xFFFFFFF0u);
    m_lib->duringCall = [this] { m_clock->advance(0x30); };
    YDataOpDlg dlg(QString::number(m_link->firstBid()));
    child<QLineEdit>(&dlg, "lengthEdit")->setText("1");
    click(&dlg, "okButton");
    QCOMPARE(child<QLabel>(&dlg, "timeLabel")->text(), QStringLiteral("读1数据所用时间:48毫秒"));
}

namespace {

// Sends the key straight to the widget, so the result does not depend on which window has the
// focus. The text travels with the event as it does from a keyboard, which matters for Return: an
// edit box could insert it. Both events are handled before the function returns.
void press(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &up);
}

}  // namespace

void TagUserDataTest::longReadWrapsAndIsAllVisible() {
    // A whole block reads back as 192 characters: the box wraps them and shows every one.
    const uint32_t bid = m_link->firstBid();
    YDataOpDlg dlg(QString::number(bid));
    dlg.show();
    // Line wrapping depends on the real width of the box, which is settled once the window is
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    click(&dlg, "okButton");
    QCOMPARE(lastLine(), QStringLiteral("读标签数据成功"));
    auto* data = child<CHexTextEdit>(&dlg, "dataEdit");
    QCOMPARE(data->text().size(), 3 * 64);
    QCOMPARE(data->text().count(QLatin1Char(',')), 64);
    // Lets posted layout and scroll bar updates run before the geometry is measured.
    QCoreApplication::processEvents();

    // The text has no line break of its own, so it is a single block and the lines counted here
    // come from wrapping.
    const QTextLayout* layout = data->document()->firstBlock().layout();
    // Sixteen whole bytes a line, so no byte is split over two lines.
    QCOMPARE(layout->lineCount(), 4);
    // Sixteen bytes at three characters make 48, and four such lines make the 192. The starts must
    // be 0, 48, 96 and 144, each the first digit of a byte.
    for (int i = 0; i < layout->lineCount(); ++i) {
        QCOMPARE(layout->lineAt(i).textStart(), 48 * i);
        QCOMPARE(layout->lineAt(i).textLength(), 48);
    }
    // A maximum of 0 means there is nothing to scroll to in that direction.
    QCOMPARE(data->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(data->verticalScrollBar()->maximum(), 0);
    // textCursor() returns a copy, so moving it leaves the box's own cursor and scroll position
    // alone. With both ends of the text inside the viewport, nothing is cut off.
    QTextCursor end = data->textCursor();
    end.movePosition(QTextCursor::End);
    QVERIFY(data->viewport()->rect().contains(data->cursorRect(end)));
    QTextCursor start = data->textCursor();
    start.movePosition(QTextCursor::Start);
    QVERIFY(data->viewport()->rect().contains(data->cursorRect(start)));
}

void TagUserDataTest::dataBoxLimitAndCounter_data() {
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("typed");     // typed key by key; '<' is backspace, '~' Return
    QTest::addColumn<QString>("composed");  // then committed by an input method
    QTest::addColumn<QString>("expected");
    QTest::newRow("typing stops at twice the length") << true << "2"
                                                      << "abcdef"
                                                      << ""
                                                      << "abcd";
    // Length 1 allows two characters: c is refused, the backspace removes b, and 9 takes the free
    // place.
    QTest::newRow("backspace frees room again") << true << "1"
                                                << "abc<9"
                                                << ""
                                                << "a9";
    QTest::newRow("return breaks no line") << true << "4"
                                           << "ab~cd~"
                                           << ""
                                           << "abcd";
    // The blank, g, the comma and z are dropped, leaving two characters, and the counter has to
    // say 2.
    QTest::newRow("refused keys do not count") << true << "4"
                                               << "a g,z1"
                                               << ""
                                               << "a1";
    // Committed text is filtered as keys are: x is dropped, and 12 joins the a within the limit of
    // six.
    QTest::newRow("composed text within the limit") << true << "3"
                                                    << "a"
                                                    << "1x2"
                                                    << "a12";
    // The limit is four and three are taken. The commit would make five, so it is refused as a
    // whole; it is not cut to the one character that would fit.
    QTest::newRow("composed text beyond the limit is refused") << true << "2"
                                                               << "abc"
                                                               << "12"
                                                               << "abc";
    QTest::newRow("length 0 takes nothing") << true << "0"
                                            << "ab"
                                            << "c"
                                            << "";
    // The limit holds while reading too, but the counter label stays empty in that mode.
    QTest::newRow("read mode has the same limit") << false << "1"
                                                  << "abc<d"
                                                  << ""
                                                  << "ad";
}

void TagUserDataTest::dataBoxLimitAndCounter() {
    QFETCH(bool, write);
    QFETCH(QString, length);
    QFETCH(QString, typed);
    QFETCH(QString, composed);
    QFETCH(QString, expected);
    YDataOpDlg dlg(QString{});
    // The mode is set before anything is typed, because changing it empties the data box.
    child<QRadioButton>(&dlg, write ? "writeRadio" : "readRadio")->setChecked(true);
    child<QLineEdit>(&dlg, "lengthEdit")->setText(length);
    auto* data = child<CHexTextEdit>(&dlg, "dataEdit");
    for (const QChar c : typed) {
        if (c == QLatin1Char('<')) {
            press(data, Qt::Key_Backspace, QStringLiteral("\b"));
        } else if (c == QLatin1Char('~')) {
            press(data, Qt::Key_Return, QStringLiteral("\r"));
        } else {
            QTest::keyClick(data, c.toLatin1());
        }
    }
    if (!composed.isEmpty()) {
        // An input method delivers its text in an event of its own, not as key presses, so a
        // filter on keys alone would let it through.
        QInputMethodEvent compose;
        compose.setCommitString(composed);
        QApplication::sendEvent(data, &compose);
    }
    QCOMPARE(data->text(), expected);
    QCOMPARE(child<QLabel>(&dlg, "counterLabel")->text(),
             write ? QStringLiteral("已输入字符数: %1").arg(expected.size()) : QString());
}

// The data box must pass both keys on to the dialog, although an edit box could treat Return as
// text.
void TagUserDataTest::enterPressesOkEscapeCloses() {
    // In the data box, Return still presses "确定" and Escape still cancels the dialog.
    const uint32_t bid = m_link->firstBid();
    YDataOpDlg dlg(QString::number(bid));
    child<QLineEdit>(&dlg, "lengthEdit")->setText("2");
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* data = child<CHexTextEdit>(&dlg, "dataEdit");
    data->setFocus();
    press(data, Qt::Key_Return, QStringLiteral("\r"));
    QCOMPARE(m_lib->calls.size(), size_t(1));
    QCOMPARE(m_lib->calls[0].name, std::string("ReadUserData"));
    const auto snap = m_link->tag(bid);
    // Block 0 and start 0 are the defaults, so the two bytes are the first of the tag's data.
    // Padding to two digits matters for values below 16: 5 is shown as 05.
    QCOMPARE(data->text(), QStringLiteral("%1,%2,")
                               .arg(snap.userData[0], 2, 16, QLatin1Char('0'))
                               .arg(snap.userData[1], 2, 16, QLatin1Char('0')));
    // Unlike the usual accept of a dialog, pressing OK leaves it open for the next operation.
    QVERIFY(dlg.isVisible());

    QSignalSpy rejected(&dlg, &QDialog::rejected);
    press(data, Qt::Key_Escape, QStringLiteral("\x1b"));
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!dlg.isVisible());
    // Still the single read from before: Escape closes the dialog without sending anything.
    QCOMPARE(m_lib->calls.size(), size_t(1));
}

// A language file is data: a translated time or limit text with other conversions than the
// built-in one is not used (it would read values that are not there); one with the same
// conversions is.
void TagUserDataTest::translatedFormatsFillOnlyTheBuiltInValues() {
    // A failed QCOMPARE leaves the function at once, so the table is cleared in a destructor.
    // Otherwise the translated texts would stay in force for the tests that follow.
    struct Cleared {
        ~Cleared() { clearLanguageTable(); }
    } cleared;
    // The read and limit texts ask for values the dialog does not supply, so the built-in ones
    // must appear. The write text takes two numbers as the built-in one does, and is used.
    setLanguageTable({
        {IDS_READ_DATA_TIME, QStringLiteral("read %s bytes in %s ms %s%s%s%n")},
        {IDS_WRITE_DATA_TIME, QStringLiteral("wrote %d bytes in %d ms")},
        {IDS_ADDRESS_LENGTH_LIMIT, QStringLiteral("%s%s%s%s%s%s%s%s")},
    });
    m_lib->duringCall = [this] { m_clock->advance(7); };
    YDataOpDlg dlg(QString::number(m_link->firstBid()));
    auto* time = child<QLabel>(&dlg, "timeLabel");
    child<QLineEdit>(&dlg, "lengthEdit")->setText("2");
    click(&dlg, "okButton");
    QCOMPARE(time->text(), QStringLiteral("读2数据所用时间:7毫秒"));

    child<QRadioButton>(&dlg, "writeRadio")->setChecked(true);
    QTest::keyClicks(child<CHexTextEdit>(&dlg, "dataEdit"), "a1b2");
    click(&dlg, "okButton");
    // Four typed characters are 2 bytes, and the hook adds 7 milliseconds to this call as well.
    // Both values land in the translated text in the built-in order.
    QCOMPARE(time->text(), QStringLiteral("wrote 2 bytes in 7 ms"));

    child<QLineEdit>(&dlg, "startEdit")->setText("63");
    click(&dlg, "okButton");
    // 63+2 is 65, one too many. The list holds this message alone, so the two presses before it
    // showed no box.
    QCOMPARE(m_prompts->messages(), QStringList{QStringLiteral("初始地址加长度的和不能大于64")});
}

QTEST_MAIN(TagUserDataTest)
#include "tagops_userdata_test.moc"
