// The connection panel of the main window against the emulated reader: open over TCP, UDP and a
// pty, the failures of an open, close, exit and the operation lock.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "core/LanguageRecordingLibrary.h"
#include "mainwin_fixture.h"

using namespace mainwin_test;
using orvel::test::LanguageRecordingLibrary;

namespace {

// A loopback port on which nothing listens.
int closedPort() {
    // The port stays zero in addr, so bind lets the system pick a free one and getsockname reads
    // back which. The socket never listens and is closed before the return, so a connect to that
    // port is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// The real library, except that closing a handle is refused while refuseClose is set.
class CloseRefusingLibrary : public RfidApiLibrary {
public:
    // Takes the place of the library for as long as the object lives, so a test must create it
    // before the open it is meant to affect.
    CloseRefusingLibrary() { ReaderLibrary::setInstance(this); }
    ~CloseRefusingLibrary() override { ReaderLibrary::setInstance(nullptr); }
    // A 0 tells the caller that the close was refused. The base class is not called in that case,
    // so the handle stays open and a later close can still succeed.
    uint8_t close(ReaderHandle handle) override {
        return refuseClose ? 0 : RfidApiLibrary::close(handle);
    }
    bool refuseClose = true;
};

}  // namespace

// Drives the window through its own controls and checks four things after each action: the log
// rows, the stored settings, the connection handle and which controls are enabled. One environment
// serves the whole run, while init() and cleanup() give each test, and each data row, a window of
// its own.
class MainWinConnectionTest : public QObject {
    Q_OBJECT

private:
    // Shared by all the tests, so whatever one of them changes in the settings or the emulator has
    // to be set again in init().
    Env m_env;
    // Owned here so that a test can destroy the window and build another one after it has changed
    // the settings.
    std::unique_ptr<COrvelDlg> m_window;

    COrvelDlg* w() { return m_window.get(); }

    // Passing true means no connection: the open button and the port controls can be used and the
    // close button cannot. Passing false means the reverse. A failed check returns from this
    // helper only, and the calling test carries on.
    void verifyPanelEnabled(bool enabled) {
        // USB stays hidden and disabled inside its disabled frame whatever the state.
        QVERIFY(findControl(w(), kUsb)->isHidden());
        QVERIFY(!findControl(w(), kUsb)->isEnabled());
        for (int id : {kOpen, kTcp, kUdp, kCom, kIp, kComPort}) {
            QVERIFY2(findControl(w(), id)->isEnabled() == enabled,
                     qPrintable(QStringLiteral("control %1").arg(id)));
        }
        QCOMPARE(findControl(w(), kClose)->isEnabled(), !enabled);
    }

    // Only the address is typed in. The port comes from the settings, where init() has put the
    // emulator's.
    void openOverTcp() {
        selectPort(w(), kTcp);
        findControl<QLineEdit>(w(), kIp)->setText(QStringLiteral("127.0.0.1"));
        click(w(), kOpen);
        QVERIFY(ReaderConnection::instance().isConnected());
    }

    // Leaves the address field as the window filled it. A failed open must end in a coloured
    // failure line with no success line before it, an invalid handle, and a panel ready for
    // another try.
    void openOverTcpExpectingFailure() {
        selectPort(w(), kTcp);
        click(w(), kOpen);
        QCOMPARE(logTexts().last(), QStringLiteral("端口打开操作失败"));
        QVERIFY(rowColoured(OperationLog::instance().rowCount() - 1));
        QVERIFY(!logTexts().contains(QStringLiteral("端口打开成功")));
        QCOMPARE(ReaderConnection::instance().handle(), VELT_INVALID_HANDLE);
        verifyPanelEnabled(true);
    }

private Q_SLOTS:
    void initTestCase() {
        WindowMessenger::init();
        QVERIFY(m_env.start());
    }

    // The settings are written before the window is built, because the constructor fills the panel
    // from them. The log is cleared after that, so that a test counts only the lines it causes
    // itself. A port type of 0 matches no transport and leaves every radio unchecked.
    void init() {
        m_env.write(Settings::kPortType, QStringLiteral("0"));
        m_env.write(Settings::kTestEnable, QStringLiteral("0"));
        m_env.write(Settings::kTcpPort, QString::number(m_env.emulator->tcpPort()));
        // Undoes what earlier tests did to the shared emulator, such as another model name or a
        // reader that stopped answering.
        m_env.emulator->setModel("Q730BW");
        m_env.emulator->resumeAnswering();
        m_window = std::make_unique<COrvelDlg>();
        m_window->show();
        OperationLog::instance().clear();
        m_env.prompts.clear();
        m_env.beeper.clear();
    }

    // Destroying the window must also close a connection that a test left open. The handle is
    // checked here so that a leaked one fails in the test that caused it and not in the next.
    void cleanup() {
        m_window.reset();
        QCOMPARE(ReaderConnection::instance().handle(), VELT_INVALID_HANDLE);
        WindowMessenger::processPending();
    }

    void startState() {
        // 12 is the model code with no reader connected; an unrecognised model name gives the same
        // code after an open.
        QCOMPARE(w()->modelCode(), 12);
        QCOMPARE(w()->portIndex(), -1);  // the settings name no port type
        verifyPanelEnabled(true);
        QVERIFY(findControl(w(), kUsb)->isHidden());
        QVERIFY(findControl(w(), 1168)->isHidden());
        QVERIFY(!findControl(w(), kUsb)->isEnabled());
        QCOMPARE(w()->windowTitle(), QStringLiteral("VELT-830 有源读写器系统管理软件 V2.0"));
        QCOMPARE(findControl<QLineEdit>(w(), kIp)->text(), QStringLiteral("127.0.0.1"));
    }

    void panelFillFromSettings_data() {
        QTest::addColumn<QString>("portType");
        QTest::addColumn<int>("index");
        // The index follows the order TCP 0, UDP 1, COM 2, and -1 stands for no selection. The
        // match is case sensitive, so "tcp" selects nothing.
        QTest::newRow("TCP") << "TCP" << 0;
        QTest::newRow("UDP") << "UDP" << 1;
        QTest::newRow("COM") << "COM" << 2;
        QTest::newRow("lower case is no match") << "tcp" << -1;
        QTest::newRow("USB selects nothing") << "USB" << -1;
    }

    void panelFillFromSettings() {
        QFETCH(QString, portType);
        QFETCH(int, index);
        // The window from init() has already read the old settings, so it is dropped and a new one
        // is built after the writes.
        m_window.reset();
        m_env.write(Settings::kPortType, portType);
        m_env.write(Settings::kComNumber, QStringLiteral("/dev/ttyUSB7"));
        m_window = std::make_unique<COrvelDlg>();
        QCOMPARE(m_window->portIndex(), index);
        // With an index of -1 all three comparisons are false, so those rows also prove that no
        // radio is checked.
        QCOMPARE(findControl<QRadioButton>(w(), kTcp)->isChecked(), index == 0);
        QCOMPARE(findControl<QRadioButton>(w(), kUdp)->isChecked(), index == 1);
        QCOMPARE(findControl<QRadioButton>(w(), kCom)->isChecked(), index == 2);
        QCOMPARE(findControl<QComboBox>(w(), kComPort)->currentText(),
                 QStringLiteral("/dev/ttyUSB7"));
    }

    void portRadiosAreOneChoice() {
        // Clicked in any order, whichever frame holds them, exactly the last one stays checked.
        const int order[] = {kTcp, kCom, kUdp, kCom, kTcp, kUdp, kTcp, kCom};
        // The sequence makes all six possible changes from one radio to another, TCP to COM twice.
        // It has to end on the serial radio, because the open further down relies on that choice.
        for (int id : order) {
            click(w(), id);
            for (int other : {kTcp, kUdp, kCom}) {
                QVERIFY2(findControl<QRadioButton>(w(), other)->isChecked() == (other == id),
                         qPrintable(QStringLiteral("%1 after a click on %2").arg(other).arg(id)));
            }
        }
        // The last click was on the serial radio: the open goes over the serial port.
        m_env.emulator->setModel("Q730VC");
        auto* box = findControl<QComboBox>(w(), kComPort);
        // Selecting everything first makes the typed path replace the text in the box instead of
        // being added to it.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QString::fromStdString(m_env.emulator->ptyPath()));
        click(w(), kOpen);
        QVERIFY2(ReaderConnection::instance().isConnected(), qPrintable(logTexts().join('|')));
        QCOMPARE(w()->portIndex(), 2);
        QCOMPARE(m_env.read(Settings::kPortType), QStringLiteral("COM"));
        QCOMPARE(w()->modelCode(), 10);
        click(w(), kClose);
    }

    void serialBoxShowsADevicePath() {
        auto* box = findControl<QComboBox>(w(), kComPort);
        QLineEdit* edit = box->lineEdit();
        const QMargins margins = edit->textMargins();
        // The width left for text: the inside of the edit field less both text margins and 4 more
        // pixels.
        const int room = edit->contentsRect().width() - margins.left() - margins.right() - 4;
        for (const QString& path : {QStringLiteral("/dev/ttyUSB10"), QStringLiteral("/dev/ttyACM0"),
                                    QStringLiteral("/dev/pts/127")}) {
            // A path wider than this would be partly scrolled out of view, and the operator could
            // not tell /dev/ttyUSB1 from /dev/ttyUSB10.
            QVERIFY2(edit->fontMetrics().horizontalAdvance(path) <= room,
                     qPrintable(QStringLiteral("%1 in %2 pixels").arg(path).arg(room)));
        }
    }

    void aRefusedSettingsFileIsSaidOnceAtStart() {
        m_window.reset();
        const QString path = m_env.settingsPath();
        const QString aside = path + QStringLiteral(".aside");
        // The real settings file is moved aside and not deleted, because the later tests use the
        // same environment.
        QVERIFY(QFile::rename(path, aside));
        // Opening a FIFO for reading normally blocks until somebody opens it for writing, so a
        // window that opened this path like an ordinary file would hang in its constructor.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        m_window = std::make_unique<COrvelDlg>();  // does not wait for a writer of the FIFO
        // The log is copied first and the settings file put back next, with the comparisons last.
        // A comparison that fails returns at once, and would otherwise leave the FIFO in place for
        // the tests that follow.
        const QStringList log = logTexts();
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(aside, path));
        const QString line =
            QStringLiteral("设置文件 %1 不是普通文件,不读也不写,各项设置取默认值").arg(path);
        QCOMPARE(log, QStringList{line});
        QCOMPARE(w()->portIndex(), -1);  // the defaults
        QCOMPARE(findControl<QLineEdit>(w(), kIp)->text(), QStringLiteral("0.0.0.0"));
    }

    void openOverEachTransport_data() {
        QTest::addColumn<int>("radio");
        QTest::addColumn<QString>("model");
        // The expected model code. Case does not matter, so q730bw gives 8 just as Q730BW does,
        // but the trailing blank does: "Q730A " gives 0, while "Q730A" is unknown and gives 12.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("portType");
        QTest::newRow("tcp") << int(kTcp) << "Q730BW" << 8 << "TCP";
        QTest::newRow("tcp lower-case model") << int(kTcp) << "q730bw" << 8 << "TCP";
        QTest::newRow("udp") << int(kUdp) << "Q730A " << 0 << "UDP";
        QTest::newRow("udp model without the blank") << int(kUdp) << "Q730A" << 12 << "UDP";
        QTest::newRow("pty") << int(kCom) << "Q730VC" << 10 << "COM";
        QTest::newRow("pty unknown model") << int(kCom) << "ZZ9000" << 12 << "COM";
    }

    void openOverEachTransport() {
        QFETCH(int, radio);
        QFETCH(QString, model);
        QFETCH(int, code);
        QFETCH(QString, portType);
        m_env.emulator->setModel(model.toStdString());
        selectPort(w(), radio);
        findControl<QLineEdit>(w(), kIp)->setText(QStringLiteral("127.0.0.1"));
        // A path typed into the box, not one of its items, is used as typed and stored.
        const QString pty = QString::fromStdString(m_env.emulator->ptyPath());
        // Set for every row, though only the serial rows use it. The TCP and UDP rows thereby also
        // show that a filled serial box does not disturb them.
        findControl<QComboBox>(w(), kComPort)->setEditText(pty);

        click(w(), kOpen);

        QVERIFY2(ReaderConnection::instance().isConnected(), qPrintable(logTexts().join('|')));
        QCOMPARE(logTexts().last(), QStringLiteral("端口打开成功"));
        // Only failures are coloured, so the success line must be plain.
        QVERIFY(!rowColoured(OperationLog::instance().rowCount() - 1));
        QCOMPARE(w()->modelCode(), code);
        verifyPanelEnabled(false);
        QCOMPARE(m_env.read(Settings::kPortType), portType);
        // Only the setting that belongs to the chosen transport is checked: the device path for
        // serial, the host name for the other two.
        if (radio == kCom) {
            QCOMPARE(m_env.read(Settings::kComNumber), pty);
        } else {
            QCOMPARE(m_env.read(Settings::kHostName), QStringLiteral("127.0.0.1"));
        }
        QVERIFY(m_env.beeper.beeps().empty());  // beep option off, normal lines only
    }

    void openSendsTheSelectedLanguage_data() {
        QTest::addColumn<int>("language");
        // The code sent to the reader, which is not the language id: 0x0409 becomes 2, 0x0404
        // becomes 1 and 0x0804 becomes 0. No selection also sends 0, the same as simplified
        // Chinese.
        QTest::addColumn<int>("code");
        QTest::newRow("none selected") << 0 << 0;
        QTest::newRow("English") << 0x0409 << 2;
        QTest::newRow("traditional Chinese") << 0x0404 << 1;
        QTest::newRow("simplified Chinese") << 0x0804 << 0;
    }

    void openSendsTheSelectedLanguage() {
        QFETCH(int, language);
        QFETCH(int, code);
        auto* box = findControl<QComboBox>(w(), 1232);
        QCOMPARE(box->count(), 3);
        box->setCurrentIndex(box->findData(language));  // -1 for none
        // Created before the open, so that it is there to record the language the open sends.
        LanguageRecordingLibrary lib;
        openOverTcp();
        // Comparing the whole list also proves that the language is sent exactly once per open.
        QCOMPARE(lib.codes, std::vector<int>{code});
        // Closed here, while the recording library still exists, and not left to cleanup(), which
        // runs after it has gone.
        click(w(), kClose);
    }

    void openWithNoRadioSelected() {
        // The settings name no port type: the window starts with no radio checked.
        for (int id : {kTcp, kUdp, kCom, kUsb}) {
            QVERIFY(!findControl<QRadioButton>(w(), id)->isChecked());
        }
        click(w(), kOpen);
        // Two lines for one click: a plain one for the parameters and a coloured one for the open
        // itself. The coloured one is what beeps.
        QCOMPARE(logTexts(), QStringList({"初始化连接参数操作失败", "端口打开操作失败"}));
        QVERIFY(!rowColoured(0));
        QVERIFY(rowColoured(1));
        // With no radio checked the open still stores a port type, and that type is USB.
        QCOMPARE(m_env.read(Settings::kPortType), QStringLiteral("USB"));
        // The alert beeps whatever the beep option.
        const std::vector<orvel::test::RecordingBeeper::Beep> beeps = {{3500, 50}};
        // One beep for two lines, so the plain line made no sound.
        QCOMPARE(m_env.beeper.beeps(), beeps);
        QCOMPARE(ReaderConnection::instance().handle(), VELT_INVALID_HANDLE);
        verifyPanelEnabled(true);
    }

    void openRefusesAnAddressThatIsNotOne_data() {
        QTest::addColumn<int>("radio");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");  // what the field took of it
        QTest::newRow("letters") << int(kTcp) << "abc.300.1.x"
                                 << ".300.1.";
        QTest::newRow("field above 255") << int(kTcp) << "127.0.0.300"
                                         << "127.0.0.300";
        QTest::newRow("empty") << int(kTcp) << ""
                               << "";
        QTest::newRow("three fields") << int(kUdp) << "10.1.2"
                                      << "10.1.2";
        QTest::newRow("five fields") << int(kUdp) << "1.2.3.4.5"
                                     << "1.2.3.4.5";
        // A blank is not taken; what remains is an address and opens.
        QTest::newRow("blank") << int(kUdp) << " 127.0.0.1"
                               << "127.0.0.1";
    }

    void openRefusesAnAddressThatIsNotOne() {
        QFETCH(int, radio);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto* ip = findControl<QLineEdit>(w(), kIp);
        click(w(), radio);
        // The keys go through the field's own input filter, which setText would not do in the same
        // way. The field is emptied first because it already holds the address from the settings.
        QTest::keyClick(ip, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(ip, Qt::Key_Delete);
        QTest::keyClicks(ip, typed);
        QCOMPARE(ip->text(), shown);

        click(w(), kOpen);
        // The row decides its own outcome: if the text left in the field is a valid address, the
        // open must succeed without a message. This is the path of the "blank" row.
        if (Settings::parseIpv4(shown)) {
            QVERIFY(m_env.prompts.messages().isEmpty());
            QVERIFY2(ReaderConnection::instance().isConnected(), qPrintable(logTexts().join('|')));
            click(w(), kClose);
            return;
        }
        // A clear message, nothing stored, nothing opened, the panel as it was.
        QCOMPARE(m_env.prompts.messages(),
                 QStringList{QStringLiteral(
                     "IP地址无效:请填写以点分隔的四段十进制数,每段0到255,例如192.168.1.100")});
        QVERIFY(logTexts().isEmpty());
        QCOMPARE(ReaderConnection::instance().handle(), VELT_INVALID_HANDLE);
        // Both settings still hold what they had before the click, so the address is checked
        // before anything is stored.
        QCOMPARE(m_env.read(Settings::kHostName), QStringLiteral("127.0.0.1"));
        QCOMPARE(m_env.read(Settings::kPortType), QStringLiteral("0"));
        verifyPanelEnabled(true);

        // The same open with an address typed in goes through (the lock was given back).
        QTest::keyClick(ip, Qt::Key_A, Qt::ControlModifier);
        // The typed keys replace the text selected by Ctrl+A, so no Delete is needed here.
        QTest::keyClicks(ip, QStringLiteral("127.0.0.1"));
        click(w(), kOpen);
        QVERIFY2(ReaderConnection::instance().isConnected(), qPrintable(logTexts().join('|')));
        QCOMPARE(m_env.read(Settings::kHostName), QStringLiteral("127.0.0.1"));
        click(w(), kClose);
    }

    void openRefusedWhenNothingListens() {
        // Written after the window was built and still used by the open, which shows that the port
        // is read from the settings at each open and not kept from the start.
        m_env.write(Settings::kTcpPort, QString::number(closedPort()));
        openOverTcpExpectingFailure();
    }

    void openRefusedWhenTheReaderDoesNotAnswer() {
        // The window stays alive meanwhile: the clock pane and sent calls are served.
        m_env.emulator->stopAnswering(std::chrono::milliseconds(0));
        // Counts timer events on the window thread. At one every 20 ms, a count of zero after the
        // open means that the thread was blocked the whole time.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);
        bool sentServed = false;
        // The send comes from a second thread and returns only when the window thread has run the
        // call, so the flag becomes true only if that thread serves calls.
        std::thread sender([&] { WindowMessenger::send([&] { sentServed = true; }); });
        openOverTcpExpectingFailure();
        // Read before QTRY_VERIFY, which runs the event loop itself and would serve a call that
        // the open had left waiting. The ticker is stopped at this point for the same reason.
        const bool servedDuringOpen = sentServed;
        ticker.stop();
        QTRY_VERIFY(sentServed);  // never leave the sender blocked
        // Joined before the two final checks, which leave the test when they fail; destroying a
        // std::thread that is still joinable ends the program.
        sender.join();
        m_env.emulator->resumeAnswering();
        // The open's wait for the reader left the window thread running its timers and calls.
        QVERIFY(ticks > 0);
        QVERIFY(servedDuringOpen);
    }

    void closeFreesThePanel() {
        // The test option is read when the window is built, so the window from init() has to be
        // replaced after the write.
        m_window.reset();
        m_env.write(Settings::kTestEnable, QStringLiteral("2"));
        m_window = std::make_unique<COrvelDlg>();
        m_window->show();
        const QString plain = QStringLiteral("VELT-830 有源读写器系统管理软件 V2.0");
        // The option value 2 adds a suffix to the title. The suffix is there from the start,
        // survives the open, and goes away with the close.
        QCOMPARE(w()->windowTitle(), plain + QStringLiteral("客户演示版本"));
        openOverTcp();
        QCOMPARE(w()->windowTitle(), plain + QStringLiteral("客户演示版本"));

        click(w(), kClose);
        QCOMPARE(logTexts().last(), QStringLiteral("关闭连接成功"));
        QCOMPARE(ReaderConnection::instance().handle(), VELT_INVALID_HANDLE);
        verifyPanelEnabled(true);
        QCOMPARE(w()->windowTitle(), plain);
    }

    void refusedCloseKeepsTheConnection() {
        // Installed before the open, so that the open and both closes go through the same library.
        CloseRefusingLibrary library;
        openOverTcp();
        const ReaderHandle handle = ReaderConnection::instance().handle();
        // The row count before the click is also the index of the next row, which is how
        // rowColoured(rows) finds the new failure line.
        const int rows = logTexts().size();

        click(w(), kClose);
        // One failure line, and the connection and its buttons as they were.
        QCOMPARE(logTexts().size(), rows + 1);
        QVERIFY(logTexts().last().startsWith(QStringLiteral("关闭连接操作失败")));
        QVERIFY(rowColoured(rows));
        // The handle must be the same one, not merely a valid one: a refused close must not drop
        // the connection and make another.
        QCOMPARE(ReaderConnection::instance().handle(), handle);
        verifyPanelEnabled(false);

        // From here the close reaches the real library. The second click shows that a refused
        // close can simply be repeated.
        library.refuseClose = false;
        click(w(), kClose);
        QCOMPARE(logTexts().last(), QStringLiteral("关闭连接成功"));
        QCOMPARE(ReaderConnection::instance().handle(), VELT_INVALID_HANDLE);
        verifyPanelEnabled(true);
    }

    void exitAsksFirst() {
        openOverTcp();
        // The answer is set before the click, because the question is asked and answered while the
        // click is being handled.
        m_env.prompts.answerQuestion(false);
        click(w(), kExit);
        QCOMPARE(m_env.prompts.count(orvel::test::FakePrompts::Kind::Question), 1);
        const auto asked = m_env.prompts.asked().back();
        QCOMPARE(asked.text, QStringLiteral("确定退出程序?"));
        QCOMPARE(asked.caption, QStringLiteral("Orvel"));
        QVERIFY(w()->isVisible());
        QVERIFY(ReaderConnection::instance().isConnected());

        m_env.prompts.answerQuestion(true);
        click(w(), kExit);
        // Agreeing to the question hides the window and also closes the open connection, with the
        // same log line as the close button.
        QVERIFY(!w()->isVisible());
        QCOMPARE(w()->result(), int(QDialog::Rejected));
        QCOMPARE(ReaderConnection::instance().handle(), VELT_INVALID_HANDLE);
        QCOMPARE(logTexts().last(), QStringLiteral("关闭连接成功"));
    }

    void windowCloseAsksFirst() {
        m_env.prompts.answerQuestion(false);
        // QWidget::close returns false when the close event is ignored, which is what a refused
        // question leads to.
        QVERIFY(!w()->close());
        QVERIFY(w()->isVisible());
        // Esc asks the same question; Enter does nothing.
        m_env.prompts.answerQuestion(false);
        QTest::keyClick(w(), Qt::Key_Escape);
        QTest::keyClick(w(), Qt::Key_Return);
        QVERIFY(w()->isVisible());
        // Two questions for three attempts: the window close and Esc each ask one, and Enter adds
        // none.
        QCOMPARE(m_env.prompts.count(orvel::test::FakePrompts::Kind::Question), 2);

        m_env.prompts.answerQuestion(true);
        QVERIFY(w()->close());
        QVERIFY(!w()->isVisible());
    }

    void destroyingTheWindowClosesTheConnection() {
        openOverTcp();
        m_window.reset();
        QCOMPARE(ReaderConnection::instance().handle(), VELT_INVALID_HANDLE);
        // The log is not part of the window, so the line written during its destruction can still
        // be read.
        QCOMPARE(logTexts().last(), QStringLiteral("关闭连接成功"));
    }

    void busyLockRefusesAndSendsNothing() {
        selectPort(w(), kTcp);
        // The test holds the lock itself, as another running operation would. The lock does not
        // let the same thread in twice, so the click is refused although it comes from the holder.
        QVERIFY(OperationLock::instance().tryAcquire(0));
        // Taken before the click; an unchanged count afterwards proves that no request reached the
        // reader.
        const uint64_t answered = m_env.emulator->requestsAnswered();
        click(w(), kOpen);  // waits the lock's 5000 ms, serving the window meanwhile
        // Given back before the checks, because a failed one returns at once and would leave the
        // lock held for the tests that follow.
        OperationLock::instance().release();
        QCOMPARE(logTexts(), QStringList({"其他操作尚未完成,请稍候再试"}));
        QCOMPARE(m_env.emulator->requestsAnswered(), answered);
        QCOMPARE(ReaderConnection::instance().handle(), VELT_INVALID_HANDLE);
        QCOMPARE(m_env.read(Settings::kPortType), QStringLiteral("0"));  // nothing written
        verifyPanelEnabled(true);
    }

    void serialChoiceIsStored() {
        auto* box = findControl<QComboBox>(w(), kComPort);
        box->addItem(QStringLiteral("/dev/ttyS3"));
        const int index = box->findText(QStringLiteral("/dev/ttyS3"));
        box->setCurrentIndex(index);
        // QComboBox emits activated only when a user picks an item, not from setCurrentIndex, so
        // the signal is sent by hand to run the handler that stores the choice.
        Q_EMIT box->activated(index);
        QCOMPARE(m_env.read(Settings::kComNumber), QStringLiteral("/dev/ttyS3"));
        // One choice is written to two settings, and they have to stay equal.
        QCOMPARE(m_env.read(Settings::kConfigPort), QStringLiteral("/dev/ttyS3"));
    }

    void optionBoxesCopyIntoTheState() {
        QVERIFY(!w()->beepOption());
        QVERIFY(!w()->recordOption());
        click(w(), kBeep);
        QVERIFY(w()->beepOption());
        // The beep option is held in two places, the window and the log, so both are checked after
        // switching it on and again after switching it off.
        QVERIFY(OperationLog::instance().beepOption());
        click(w(), kRecord);
        QVERIFY(w()->recordOption());
        click(w(), kBeep);
        QVERIFY(!w()->beepOption());
        QVERIFY(!OperationLog::instance().beepOption());
    }
};

// Supplies main() with an application object. The .moc include below it is needed because a class
// with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(MainWinConnectionTest)
#include "mainwin_connection_test.moc"
