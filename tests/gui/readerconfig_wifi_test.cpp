// The WiFi page and its scan dialog against the emulated reader and WiFi module over a
// pseudo-terminal, driven through the main window as an operator does: query all with its entry
// into command mode, the key rules, the set commands, reset, connection status, the input
// filters, the client/server layout, the model and port-type gates, the page's layout in both
// languages, and the scan dialog.
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <algorithm>
#include <vector>

#include "foundation/LanguageTable.h"
#include "gui/LayoutCheck.h"
#include "mainwin_fixture.h"
#include "protocol/Commands.h"
#include "readerconfig/ui/CWiFiDlg.h"
#include "readerconfig/ui/CWifiSurvey.h"
#include "sim/WifiModule.h"
#include "wifi_query_lines.h"

using namespace mainwin_test;

namespace {

// Drives the WiFi page of the main window with simulated mouse and keyboard input. It judges the
// result from the log lines, the state of the controls and what the emulated module received and
// stored. init gives each test a new emulator and window, and openAndQuery brings them to the
// usual starting point: connected over serial, module in command mode, log empty. From there
// choose, type, paste and press change the page, while sent counts the commands that got through.
// The page's waits go to recordPause, so the tests check them as numbers. The scan dialog blocks
// its caller, so its tests run their steps from a timer in withSurvey.
constexpr int kLanguageBox = 1232;

// Kept at file scope because recordPause is a plain function with no object to store into. init
// clears it, so a test sees only its own pauses; a test that wants to count from a later point
// clears it again.
std::vector<int> g_pauses;

// Notes the length and returns at once, so an entry into command mode costs the test no real
// waiting. The tests then check how many pauses were asked for and how long each was.
void recordPause(int ms) {
    g_pauses.push_back(ms);
}

// Appends the same reason to each line, for series in which one failure is reported for all the
// queries that follow. The reason brings its own leading comma. For example, the last four of the
// seven failure lines with ",[...]" give four full log lines.
QStringList withReason(const QStringList& lines, const QString& reason) {
    QStringList out;
    for (const QString& l : lines) {
        out << l + reason;
    }
    return out;
}

}  // namespace

class ReaderConfigWifiTest : public QObject {
    Q_OBJECT

private:
    Env m_env;
    // Declared after the environment and so destroyed before it. Tests may replace the window
    // halfway, so pointers to its controls must not be kept across startWithLanguagePacks.
    std::unique_ptr<COrvelDlg> m_window;

    COrvelDlg* w() { return m_window.get(); }
    // Looks the page up on each call, because the window behind it can be replaced during a test.
    CWiFiDlg* page() { return qobject_cast<CWiFiDlg*>(w()->page(COrvelDlg::TabWifi)); }
    // Finds a control by its object name. A missing name ends the whole run through qFatal, so
    // callers use the result without a null check. QVERIFY cannot do this job here, since it
    // leaves the function with a plain return and this one has to return a pointer.
    template <typename T>
    T* control(const char* name) {
        T* c = page()->findChild<T*>(QString::fromLatin1(name));
        if (c == nullptr) {
            qFatal("no control %s", name);
        }
        return c;
    }
    // Belongs to the current emulator, which cleanup drops, so the reference is good for one test
    // only.
    orvel::sim::WifiModule& module() { return m_env.emulator->wifi(); }
    // Counts exact names, so "SEC=" does not include the "SEC?" of a query. The count runs over
    // the whole test, including what openAndQuery sent; a test that needs a difference takes the
    // number beforehand.
    int sent(const std::string& name) {
        const auto names = module().commandsReceived();
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }

    // Clicks the middle of the tab and then serves the events the click left behind. Tests compare
    // the log right after this returns, so they rely on the page's query having ended by then. To
    // run the query again they click the reading tab and then the WiFi tab.
    void clickTab(int tab) {
        QTabBar* bar = tabBar(w());
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        QCoreApplication::processEvents();
    }
    // Checks first that the button is enabled, as a click on a disabled one would do nothing and
    // the failure would show only later. A failed check leaves this helper but not the calling
    // test. For a button that opens a modal dialog, the call returns only after the dialog has
    // closed.
    void press(const char* button) {
        auto* b = control<QAbstractButton>(button);
        QVERIFY2(b->isEnabled(), button);
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    }
    // Empties the edit and enters the text key by key, so the page's input filter sees each
    // character. The edit can therefore end up with less than was typed: "12g3Z45" in a HEX key
    // box leaves "12345". An empty text just clears the edit.
    void type(const char* edit, const QString& text) {
        auto* e = control<QLineEdit>(edit);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }
    // Replaces an edit's text by pasting text into it (Ctrl+V), as an operator does.
    void paste(const char* edit, const QString& text) {
        auto* e = control<QLineEdit>(edit);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        // Goes through the application's clipboard, whose former content is replaced.
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    }
    // Picks entry index of a list with the keyboard, as an operator does.
    void choose(const char* combo, int index) {
        auto* c = control<QComboBox>(combo);
        QVERIFY2(c->isEnabled(), combo);
        c->setFocus();
        // Home makes the walk independent of the entry selected before: index 2 is Home, Down,
        // Down.
        QTest::keyClick(c, Qt::Key_Home);
        for (int i = 0; i < index; ++i) {
            QTest::keyClick(c, Qt::Key_Down);
        }
        // Confirms that the keys arrived at the wanted entry, before a test draws conclusions from
        // a wrong one.
        QCOMPARE(c->currentIndex(), index);
    }

    // Selects the connection type by its radio button and opens it. The emulator's terminal path
    // is filled in whichever type is chosen. If the connection fails, the log so far becomes the
    // failure message; otherwise the log is cleared, so tests see only what follows the
    // connecting.
    void openOver(int radio) {
        selectPort(w(), radio);
        findControl<QComboBox>(w(), kComPort)
            ->setEditText(QString::fromStdString(m_env.emulator->ptyPath()));
        click(w(), kOpen);
        QVERIFY2(ReaderConnection::instance().isConnected(), qPrintable(logTexts().join('|')));
        OperationLog::instance().clear();
    }
    // Opens over the pty and runs a first query all.
    void openAndQuery() {
        // Leaves one recorded pause and one "+++" behind, along with the query commands. Tests
        // that check pauses or counts afterwards have to allow for these.
        openOver(kCom);
        clickTab(COrvelDlg::TabWifi);
        QCOMPARE(logTexts(), kQueryDone);
        OperationLog::instance().clear();
    }
    // The language box's entry for number, picked from its open list as the operator does.
    void chooseLanguage(int number) {
        auto* box = findControl<QComboBox>(w(), kLanguageBox);
        // Finds the entry by its language number rather than its text, so the lookup does not
        // depend on how the entries are worded.
        const int index = box->findData(number);
        QVERIFY(index >= 0);
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView* view = box->view();
        // The keys go to the opened list, not to the box, so the list has to be up before the
        // first one is sent.
        QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 5000);  // the list opened
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < index; ++i) {
            QTest::keyClick(view, Qt::Key_Down);
        }
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), 5000);  // and closed
    }
    // A fresh main window that finds the English and traditional Chinese packs in Lang/.
    void startWithLanguagePacks() {
        // The window goes first, so that none exists while the language table is emptied and
        // filled again. The packs have to be in the folder before the scan, and the new window is
        // built only after it, so that it finds both languages.
        m_window.reset();
        const QString lang = m_env.folder() + QStringLiteral("Lang/");
        QDir().mkpath(lang);
        for (const char* pack : {"en_US.qm", "zh_TW.qm"}) {
            // QFile::copy does not overwrite, so this also fails if a pack of that name is already
            // there.
            QVERIFY(QFile::copy(AppFolders::executableFolder() + QStringLiteral("Lang/") + pack,
                                lang + QString::fromLatin1(pack)));
        }
        LanguageTable::instance().reset();
        LanguageTable::instance().scan();
        m_window = std::make_unique<COrvelDlg>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w()));
    }

    // What keeps an operator from seeing or using a shown control of the page: less room than
    // its smallest usable size, a part outside the box it sits in, or a control on top of
    // another.
    QStringList layoutFaults() { return orvel::test::layoutFaults(page()); }
    // Saves a picture only if the environment variable names a folder. A normal run writes
    // nothing, and a picture that cannot be saved does not fail the test.
    void screenshot(const QString& name) {
        const QString shots = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            w()->grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }

    // Gives an empty string for an empty log, so that a comparison fails with a readable message.
    QString lastLine() { return logTexts().isEmpty() ? QString() : logTexts().last(); }
    // Colour marks failures and refusals; successes and plain notices such as the missing
    // connection stay uncoloured. Callers check the log's text or size first, so that there is a
    // last row to ask about.
    bool lastColoured() { return rowColoured(OperationLog::instance().rowCount() - 1); }

private Q_SLOTS:
    void initTestCase() {
        WindowMessenger::init();
        // Set once for all tests, and taken back in cleanupTestCase.
        CWiFiDlg::setPauseForTest(recordPause);
    }

    void init() {
        // The emulator is started anew for each test, because tests change the module's settings,
        // its mode and its answers. Each one can then count on the initial values, such as the
        // network name "Orvel" and port 7089.
        QVERIFY(m_env.start());
        m_window = std::make_unique<COrvelDlg>();
        m_window->show();
        Prompts::setInstance(&m_env.prompts);
        OperationLog::instance().clear();
        g_pauses.clear();
    }

    void cleanup() {
        // The window goes while the emulator it may still be connected to is running. The language
        // table is reset and the waiting messages are served once no window is left, and the
        // emulator is dropped last.
        m_window.reset();
        LanguageTable::instance().reset();
        WindowMessenger::processPending();
        m_env.emulator.reset();
    }

    void cleanupTestCase() { CWiFiDlg::setPauseForTest(nullptr); }

    // Follows command mode through three queries. The first enters it with one pause of 2500 ms
    // and one "+++", the second finds it entered and needs neither, and the third, after a reset,
    // needs both again. The pauses and the "+++" count add up over the test, hence the totals 1, 1
    // and 2.
    void queryAllShowsTheModuleAndEntersOnlyOnce() {
        openOver(kCom);
        QVERIFY(!page()->entered());
        clickTab(COrvelDlg::TabWifi);
        QCOMPARE(logTexts(), kQueryDone);
        for (int row = 0; row < 7; ++row) {
            QVERIFY(!rowColoured(row));
        }
        QCOMPARE(g_pauses, std::vector<int>({2500}));
        QCOMPARE(sent("+++"), 1);
        QVERIFY(page()->entered());
        QVERIFY(m_env.emulator->passThrough());  // the module stays reachable afterwards

        QVERIFY(control<QCheckBox>("autoIpCheck")->isChecked());
        QVERIFY(!control<QCheckBox>("autoIpCheck")->isEnabled());
        QCOMPARE(control<QLineEdit>("ipEdit")->text(), QStringLiteral("192.168.1.200"));
        QCOMPARE(control<QLineEdit>("maskEdit")->text(), QStringLiteral("255.255.255.0"));
        QCOMPARE(control<QLineEdit>("gatewayEdit")->text(), QStringLiteral("192.168.1.1"));
        QCOMPARE(control<QLineEdit>("dnsEdit")->text(), QStringLiteral("192.168.1.1"));
        QCOMPARE(control<QLineEdit>("macEdit")->text(), QStringLiteral("02:4F:52:00:00:01"));
        QCOMPARE(control<QLineEdit>("ssidEdit")->text(), QStringLiteral("Orvel"));
        QCOMPARE(control<QComboBox>("securityCombo")->currentText(), QStringLiteral("OPEN"));
        QCOMPARE(control<QComboBox>("keyFormatCombo")->currentText(), QStringLiteral("ASCII"));
        // OPEN: no key.
        QVERIFY(!control<QLineEdit>("keyEdit")->isEnabled());
        QVERIFY(!control<QComboBox>("keyFormatCombo")->isEnabled());
        QVERIFY(!control<QRadioButton>("keyIndex1Radio")->isEnabled());
        QVERIFY(!control<QRadioButton>("keyIndex1Radio")->isChecked());
        QCOMPARE(control<QComboBox>("protocolCombo")->currentText(), QStringLiteral("TCP"));
        QCOMPARE(control<QComboBox>("csModeCombo")->currentText(), QStringLiteral("Client"));
        QVERIFY(!control<QComboBox>("csModeCombo")->isEnabled());
        QCOMPARE(control<QLineEdit>("serverAddressEdit")->text(), QStringLiteral("192.168.1.10"));
        QCOMPARE(control<QLineEdit>("portEdit")->text(), QStringLiteral("7089"));
        QVERIFY(control<QCheckBox>("autoWorkModeCheck")->isChecked());
        QVERIFY(!control<QCheckBox>("autoWorkModeCheck")->isEnabled());
        // isHidden asks about the edit itself; isVisible would also be false if merely a parent
        // were hidden.
        QVERIFY(control<QLineEdit>("timeoutEdit")->isHidden());  // client mode

        // Again: no pause, no escape.
        OperationLog::instance().clear();
        clickTab(COrvelDlg::TabReading);
        clickTab(COrvelDlg::TabWifi);
        QCOMPARE(logTexts(), kQueryDone);
        QCOMPARE(g_pauses.size(), size_t(1));
        QCOMPARE(sent("+++"), 1);

        // After a reset both again.
        OperationLog::instance().clear();
        press("resetButton");
        QCOMPARE(logTexts(), QStringList({"复位成功"}));
        QVERIFY(!page()->entered());
        QVERIFY(!module().commandMode());
        clickTab(COrvelDlg::TabReading);
        clickTab(COrvelDlg::TabWifi);
        // The log was not cleared after the reset, so its line is row 0 and the seven query lines
        // start at row 1.
        QCOMPARE(logTexts().mid(1), kQueryDone);
        QCOMPARE(g_pauses, std::vector<int>({2500, 2500}));
        QCOMPARE(sent("+++"), 2);
    }

    // Two ways for the entry to fail: the module never answers, or the reader refuses to open the
    // pass-through. The reason each gives is expected on the entry's own line and on the seven
    // query lines alike.
    void aFailedEntryFailsAllSevenQueries_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("module silent") << 0 << ",[错误代码0x01,读写器应答超时]";
        QTest::newRow("pass-through refused") << 1 << ",[错误代码0x0a,读写器忙]";
    }

    void aFailedEntryFailsAllSevenQueries() {
        QFETCH(int, fault);
        QFETCH(QString, reason);
        openOver(kCom);
        if (fault == 0) {
            module().setSilent(true);
        } else {
            // Only the next such command is refused, so this fault is gone by the second round;
            // the silent module has to be switched back by hand.
            m_env.emulator->failNextCommand(orvel::protocol::Command::EnterTrans,
                                            orvel::protocol::Status::Busy);
        }
        clickTab(COrvelDlg::TabWifi);
        QCOMPARE(logTexts(),
                 QStringList({"退出透传失败" + reason}) + withReason(kQueryFailed, reason));
        // Eight rows: the entry's failure and the seven queries that could not run.
        for (int row = 0; row < 8; ++row) {
            QVERIFY(rowColoured(row));
        }
        QVERIFY(!page()->entered());
        QVERIFY(!m_env.emulator->passThrough());  // left again after the failure
        // With a silent module the pass-through opens and the entry gets as far as its pause. A
        // refused pass-through ends it before that, so no pause is recorded.
        QCOMPARE(g_pauses.size(), size_t(fault == 0 ? 1 : 0));

        module().setSilent(false);
        OperationLog::instance().clear();
        clickTab(COrvelDlg::TabReading);
        clickTab(COrvelDlg::TabWifi);
        QCOMPARE(logTexts(), kQueryDone);
        // The failed entry was not remembered as done, so the second round adds one pause in both
        // cases: 1 becomes 2, and 0 becomes 1.
        QCOMPARE(g_pauses.size(), size_t(fault == 0 ? 2 : 1));  // a first entry again
    }

    // "SEC?" is the fourth query. The first three lines report success, and the other four fail
    // with the reason of the fourth, though only that one was sent. Command mode stays entered,
    // since the module did answer.
    void theFirstFailedQueryEndsTheSeries() {
        openOver(kCom);
        module().failNextCommand("SEC?");
        clickTab(COrvelDlg::TabWifi);
        const QString reason = QStringLiteral(",[错误代码0x10,WIFI模块拒绝执行命令(3)]");
        QCOMPARE(logTexts(), kQueryDone.mid(0, 3) + withReason(kQueryFailed.mid(3), reason));
        QCOMPARE(sent("MAC?"), 0);  // nothing after the failure was asked
        QVERIFY(page()->entered());
    }

    // The first two rows are turned away because of the connection type, the last two because of
    // the model. The former is a notice and stays uncoloured, the latter counts as a failure. The
    // model codes are six characters long, so the short one carries a trailing space.
    void gates_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("radio");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("failure");
        QTest::newRow("TCP") << "Q730BW" << int(kTcp) << "仅限串口通信方式才能配置WIFI" << false;
        QTest::newRow("UDP") << "Q730AW" << int(kUdp) << "仅限串口通信方式才能配置WIFI" << false;
        QTest::newRow("no WiFi") << "Q730B " << int(kCom) << "设备不支持WIFI功能" << true;
        QTest::newRow("stored records, no WiFi")
            << "Q730VG" << int(kCom) << "设备不支持WIFI功能" << true;
    }

    void gates() {
        QFETCH(QString, model);
        QFETCH(int, radio);
        QFETCH(QString, line);
        QFETCH(bool, failure);
        // Set before connecting, so that the connection already finds this model.
        m_env.emulator->setModel(model.toStdString());
        openOver(radio);
        clickTab(COrvelDlg::TabWifi);
        QCOMPARE(logTexts(), QStringList({line}));
        QCOMPARE(lastColoured(), failure);
        // The gate has to hold before anything goes out: no command, no pass-through and no pause.
        QVERIFY(module().commandsReceived().empty());
        QVERIFY(!m_env.emulator->passThrough());
        QVERIFY(!page()->featuresEnabled());
        QVERIFY(!control<QPushButton>("setSsidButton")->isEnabled());
        QVERIFY(g_pauses.empty());
    }

    // Security and format are both list positions and the numbers the module stores; format 0 is
    // HEX and 1 is ASCII. A HEX key has two digits for each byte: WEP64 takes 10 digits or 5
    // characters, WEP128 26 or 13. WPA takes 64 digits or 8 to 63 characters. The refused rows are
    // all too short, since the box does not let a longer key be typed. "ab,de" shows that a comma,
    // which separates fields in the module's commands, is kept within a key.
    void keyRules_data() {
        QTest::addColumn<int>("security");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("refusal");  // empty: sent
        const QString a13 = QStringLiteral("abcdefghijklm");
        QTest::newRow("WEP64 HEX 10") << 1 << 0 << "12345ABCDE"
                                      << "";
        QTest::newRow("WEP64 HEX 9") << 1 << 0 << "12345ABCD"
                                     << "密钥长度必须是10";
        QTest::newRow("WEP64 ASCII 5") << 1 << 1 << "ab,de"
                                       << "";
        QTest::newRow("WEP64 ASCII 4") << 1 << 1 << "abcd"
                                       << "密钥长度必须是5";
        QTest::newRow("WEP128 HEX 26") << 2 << 0 << QString(26, 'f') << "";
        QTest::newRow("WEP128 HEX 25") << 2 << 0 << QString(25, 'f') << "密钥长度必须是26";
        QTest::newRow("WEP128 ASCII 13") << 2 << 1 << a13 << "";
        QTest::newRow("WEP128 ASCII 12") << 2 << 1 << a13.left(12) << "密钥长度必须是13";
        QTest::newRow("WPA-PSK(TKIP) HEX 64") << 3 << 0 << QString(64, '0') << "";
        QTest::newRow("WPA-PSK(TKIP) HEX 63") << 3 << 0 << QString(63, '0') << "密钥长度必须是64";
        QTest::newRow("WPA2-PSK(CCMP/AES) ASCII 8") << 6 << 1 << "12345678"
                                                    << "";
        QTest::newRow("WPA2-PSK(CCMP/AES) ASCII 63") << 6 << 1 << QString(63, 'k') << "";
        QTest::newRow("WPA2-PSK(CCMP/AES) ASCII 7") << 6 << 1 << "1234567"
                                                    << "密钥长度必须在8~63之间";
        QTest::newRow("WPA-PSK(CCMP/AES) ASCII 0") << 4 << 1 << ""
                                                   << "密钥长度必须在8~63之间";
    }

    void keyRules() {
        QFETCH(int, security);
        QFETCH(int, format);
        QFETCH(QString, key);
        QFETCH(QString, refusal);
        openAndQuery();
        choose("securityCombo", security);
        QVERIFY(control<QLineEdit>("keyEdit")->isEnabled());
        // Only WEP64 (1) and WEP128 (2) use a key index, and choosing either preselects index 1.
        // For the WPA types the radios are off and none is checked, and the module ends up with
        // index 0.
        QCOMPARE(control<QRadioButton>("keyIndex1Radio")->isEnabled(), security <= 2);
        QCOMPARE(control<QRadioButton>("keyIndex1Radio")->isChecked(), security <= 2);
        choose("keyFormatCombo", format);
        type("keyEdit", key);
        // Makes sure that neither the filter nor the length limit changed the key, so a refusal
        // below is about the length in the table row.
        QCOMPARE(control<QLineEdit>("keyEdit")->text(), key);
        // The query has already sent commands, so "nothing sent" means that this number does not
        // grow.
        const size_t before = module().commandsReceived().size();
        press("setSecurityButton");
        if (!refusal.isEmpty()) {
            QCOMPARE(logTexts(), QStringList({refusal}));
            QVERIFY(lastColoured());
            QCOMPARE(module().commandsReceived().size(), before);  // nothing sent
            return;
        }
        QCOMPARE(logTexts(), QStringList({"设置WIFI安全类型成功", "设置密钥参数成功"}));
        const auto s = module().settings();
        QCOMPARE(int(s.security), security);
        QCOMPARE(int(s.keyFormat), format);
        QCOMPARE(int(s.keyIndex), security <= 2 ? 1 : 0);
        QCOMPARE(QString::fromStdString(s.key), key);
        // The key must not show up in the log. Each string contains the empty one, so for an empty
        // key the search looks for a control character instead.
        QVERIFY(!logTexts().join(' ').contains(key.isEmpty() ? QStringLiteral("\x01") : key));
    }

    void anotherKeyIndexIsPickedAndSent() {
        openAndQuery();
        choose("securityCombo", 2);  // WEP128
        auto* group = control<QGroupBox>("keyIndexGroup");
        auto* third = control<QRadioButton>("keyIndex3Radio");
        // Checked before the click, which goes by position: the group has the height its content
        // asks for, and the third radio lies inside it and is not covered up. Otherwise the click
        // could succeed in the test where an operator sees no radio.
        QVERIFY(group->height() >= group->minimumSizeHint().height());
        QVERIFY(third->height() >= third->minimumSizeHint().height());
        QVERIFY(group->rect().contains(third->geometry()));
        QVERIFY(!third->visibleRegion().isEmpty());
        QVERIFY(control<QRadioButton>("keyIndex1Radio")->isChecked());
        // Where the operator sees the circle of "3".
        QTest::mouseClick(third, Qt::LeftButton, Qt::NoModifier,
                          QPoint(third->height() / 2, third->height() / 2));
        QVERIFY(third->isChecked());
        QVERIFY(!control<QRadioButton>("keyIndex1Radio")->isChecked());
        choose("keyFormatCombo", 1);  // ASCII
        // Thirteen characters, exactly what WEP128 takes in ASCII.
        type("keyEdit", QStringLiteral("warehouse-13x"));
        press("setSecurityButton");
        QCOMPARE(logTexts(), QStringList({"设置WIFI安全类型成功", "设置密钥参数成功"}));
        QCOMPARE(int(module().settings().keyIndex), 3);
        QCOMPARE(module().settings().key, std::string("warehouse-13x"));

        // The next query shows the module's index.
        OperationLog::instance().clear();
        clickTab(COrvelDlg::TabReading);
        clickTab(COrvelDlg::TabWifi);
        QCOMPARE(logTexts(), kQueryDone);
        QVERIFY(control<QRadioButton>("keyIndex3Radio")->isChecked());
    }

    // At the window's normal size every shown control has its room, in each language, for WEP
    // in client mode and for WPA in server mode (the time-out row shown).
    void everyControlHasItsRoomInEachLanguage() {
        // The module is in command mode after a query.
        const auto toModule = [this](const std::string& line) {
            // Hands a command straight to the module, past the page and the serial line, and
            // returns its answer as text. The page learns of the change only at its next query.
            const auto answer =
                module().feed({reinterpret_cast<const uint8_t*>(line.data()), line.size()});
            return std::string(answer.begin(), answer.end());
        };
        const auto queryAgain = [this] {
            OperationLog::instance().clear();
            clickTab(COrvelDlg::TabReading);
            clickTab(COrvelDlg::TabWifi);
            // The texts are not compared, as they change with the language. The number of lines
            // and the last row's colour are enough, because a failed query makes those after it
            // fail too.
            return logTexts().size() == kQueryDone.size() && !lastColoured();
        };
        // Comes before the connecting because it replaces the window. openAndQuery in turn comes
        // before a language is chosen, since it compares the log with the Chinese lines.
        startWithLanguagePacks();
        QCOMPARE(w()->size(), QSize(960, 680));
        openAndQuery();
        const struct {
            int language;
            const char* keyIndex;
            QString tag;
        } languages[] = {{LanguageTable::kSimplifiedChinese, "密钥索引", "zh_CN"},
                         {LanguageTable::kEnglish, "Key index", "en_US"},
                         {LanguageTable::kTraditionalChinese, "金鑰索引", "zh_TW"}};
        for (const auto& l : languages) {
            // The window starts in simplified Chinese, so the first entry of the table needs no
            // choice.
            if (l.language != LanguageTable::kSimplifiedChinese) {
                chooseLanguage(l.language);
            }
            QCOMPARE(control<QGroupBox>("keyIndexGroup")->title(), QString::fromUtf8(l.keyIndex));
            const QString& tag = l.tag;
            QVERIFY(queryAgain());
            QVERIFY(control<QLineEdit>("timeoutEdit")->isHidden());
            choose("securityCombo", 1);  // WEP64: the key index radios on
            QCoreApplication::processEvents();
            screenshot(QStringLiteral("wifi_%1_wep").arg(tag));
            QStringList faults = layoutFaults();
            QVERIFY2(faults.isEmpty(), qPrintable(tag + ": " + faults.join(QStringLiteral("; "))));

            // Server mode shows the time-out box, its hint and its unit.
            QCOMPARE(toModule("SOCK=0,1,5000,192.168.9.9\r\n"), std::string("+OK\r\n"));
            QVERIFY(queryAgain());
            // The second field of SOCK is 1 for server and 0 for client, and the third is the
            // port. Only server mode shows this edit.
            QVERIFY(control<QLineEdit>("timeoutEdit")->isVisible());
            // A WPA type, so this layout is checked with the key index radios off, unlike the WEP
            // one above.
            choose("securityCombo", 6);
            QCoreApplication::processEvents();
            screenshot(QStringLiteral("wifi_%1_server").arg(tag));
            faults = layoutFaults();
            QVERIFY2(faults.isEmpty(), qPrintable(tag + ": " + faults.join(QStringLiteral("; "))));
            // Puts the module back into client mode with its first address and port, since the
            // round for the next language begins by expecting the time-out edit hidden.
            QCOMPARE(toModule("SOCK=0,0,7089,192.168.1.10\r\n"), std::string("+OK\r\n"));
        }
    }

    // The module starts as OPEN, so choosing entry 0 alone would change nothing. The way over
    // entry 6 turns the key box on first and shows that it goes off again. OPEN has no key, so one
    // "SEC=" and no "KEY=" may be sent.
    void openSendsOnlyTheSecurityType() {
        openAndQuery();
        choose("securityCombo", 6);
        choose("securityCombo", 0);
        QVERIFY(!control<QLineEdit>("keyEdit")->isEnabled());
        press("setSecurityButton");
        QCOMPARE(logTexts(), QStringList({"设置WIFI安全类型成功"}));
        QCOMPARE(sent("SEC="), 1);
        QCOMPARE(sent("KEY="), 0);
    }

    void keyBoxIsMaskedLimitedAndFiltered() {
        openAndQuery();
        auto* key = control<QLineEdit>("keyEdit");
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        choose("securityCombo", 1);   // WEP64
        choose("keyFormatCombo", 0);  // HEX
        QCOMPARE(key->maxLength(), 10);
        // The filter drops "g" and "Z" as they are typed. The cursor has to stay at the end,
        // position 5; if the filter moved it, the following digits would land in the wrong place.
        type("keyEdit", QStringLiteral("12g3Z45"));
        QCOMPARE(key->text(), QStringLiteral("12345"));
        QCOMPARE(key->cursorPosition(), 5);
        // A new format clears the key; ASCII takes any character.
        choose("keyFormatCombo", 1);
        QCOMPARE(key->text(), QString());
        QCOMPARE(key->maxLength(), 5);
        QTest::keyClicks(key, QStringLiteral("g!zZ"));
        QCOMPARE(key->text(), QStringLiteral("g!zZ"));
        // A new security type applies its rules and clears the key.
        choose("securityCombo", 2);
        QCOMPARE(key->text(), QString());
        // The format is still ASCII, so the limit is now 13 characters, and 63 for the WPA type
        // chosen next.
        QCOMPARE(key->maxLength(), 13);
        choose("securityCombo", 5);
        QCOMPARE(key->maxLength(), 63);
        QVERIFY(!control<QRadioButton>("keyIndex1Radio")->isEnabled());
        QVERIFY(!control<QRadioButton>("keyIndex1Radio")->isChecked());
    }

    void portBoxTakesDigitsOnly() {
        openAndQuery();
        auto* port = control<QLineEdit>("portEdit");
        // Only clears the edit; the keys below are sent one by one.
        type("portEdit", QString());
        QTest::keyClick(port, Qt::Key_1);
        QTest::keyClick(port, Qt::Key_2);
        QTest::keyClick(port, Qt::Key_A);
        QCOMPARE(port->text(), QStringLiteral("12"));
        QCOMPARE(port->cursorPosition(), 2);
    }

    void setSsidAndNetwork() {
        openAndQuery();
        type("ssidEdit", QString());
        press("setSsidButton");
        QCOMPARE(lastLine(), QStringLiteral("网络名称长度必须在1~32之间"));
        QVERIFY(lastColoured());
        // The empty name was refused by the page itself, without asking the module.
        QCOMPARE(sent("SSID="), 0);
        type("ssidEdit", QStringLiteral("Warehouse"));
        press("setSsidButton");
        QCOMPARE(lastLine(), QStringLiteral("设置WIFI网络名称成功"));
        QCOMPARE(module().settings().ssid, std::string("Warehouse"));
        // The module refuses a separator of its scan list.
        type("ssidEdit", QStringLiteral("a;b"));
        press("setSsidButton");
        // This refusal comes from the module, unlike the one for the empty name. Just the
        // beginning of the line is compared, up to the error code.
        QVERIFY(lastLine().startsWith(QStringLiteral("设置WIFI网络名称失败,[错误代码0x04,")));

        const struct {
            const char* edit;
            const char* refusal;
        } blanks[] = {{"ipEdit", "IP地址不能为空"},
                      {"maskEdit", "子网掩码不能为空"},
                      {"gatewayEdit", "网关不能为空"},
                      {"dnsEdit", "DNS不能为空"}};
        // Empties one field at a time while the other three keep their valid text, so each refusal
        // can only be about that field. The old text is put back before the next round.
        for (const auto& b : blanks) {
            const QString kept = control<QLineEdit>(b.edit)->text();
            type(b.edit, QString());
            press("setNetworkButton");
            QCOMPARE(lastLine(), QString::fromUtf8(b.refusal));
            QVERIFY(lastColoured());
            type(b.edit, kept);
        }
        QCOMPARE(sent("NET="), 0);
        type("ipEdit", QStringLiteral("10.1.1.20"));
        type("dnsEdit", QStringLiteral("8.8.4.4"));
        press("setNetworkButton");
        QCOMPARE(lastLine(), QStringLiteral("设置WIFI网络参数成功"));
        const auto s = module().settings();
        QCOMPARE(int(s.dhcp), 0);  // the automatic box is checked
        QCOMPARE(s.ip, std::string("10.1.1.20"));
        QCOMPARE(s.dns, std::string("8.8.4.4"));
        // An address of three fields is refused before anything is sent.
        const int netSent = sent("NET=");
        type("ipEdit", QStringLiteral("10.1.1"));
        press("setNetworkButton");
        QCOMPARE(
            lastLine(),
            QStringLiteral("IP地址无效:请填写以点分隔的四段十进制数,每段0到255,例如192.168.1.100"));
        QVERIFY(lastColoured());
        // The address is made valid again so that the check reaches the DNS field, whose last
        // number, 444, is above 255.
        type("ipEdit", QStringLiteral("10.1.1.20"));
        type("dnsEdit", QStringLiteral("8.8.4.444"));
        press("setNetworkButton");
        QCOMPARE(lastLine(), QStringLiteral("DNS无效:请填写以点分隔的四段十进制数,每段0到255"));
        QCOMPARE(sent("NET="), netSent);
    }

    // What a paste brings in passes the last-character filter; the set command checks the whole
    // text and sends nothing it refuses.
    void pastedTextIsCheckedWhole() {
        openAndQuery();
        auto* port = control<QLineEdit>("portEdit");
        // The pasted text ends in a digit, so a filter that looks at the last character lets it
        // through with the "a" inside.
        paste("portEdit", QStringLiteral("8a80"));
        QCOMPARE(port->text(), QStringLiteral("8a80"));
        press("setWorkModeButton");
        QCOMPARE(lastLine(), QStringLiteral("端口号必须在1~65535之间"));
        QCOMPARE(sent("SOCK="), 0);
        // The reader's own five-digit ports fit the box and are sent whole.
        type("portEdit", QStringLiteral("20058"));
        QCOMPARE(port->text(), QStringLiteral("20058"));
        press("setWorkModeButton");
        QCOMPARE(lastLine(), QStringLiteral("设置Socket连接信息成功"));
        QCOMPARE(int(module().settings().port), 20058);

        // A HEX key with a letter that is no digit: refused before the type is sent, so the
        // module keeps its type and its key.
        const auto before = module().settings();
        choose("securityCombo", 1);   // WEP64
        choose("keyFormatCombo", 0);  // HEX
        // Ten characters and a digit at the end: both the length rule for WEP64 and the
        // last-character filter are met, so only a check of the whole text finds the "g".
        paste("keyEdit", QStringLiteral("12345g7890"));
        QCOMPARE(control<QLineEdit>("keyEdit")->text(), QStringLiteral("12345g7890"));
        press("setSecurityButton");
        QCOMPARE(lastLine(), QStringLiteral("HEX格式的密钥只能包含十六进制数字"));
        QVERIFY(lastColoured());
        // The type and the key go out as two commands. Checking the key before the first one keeps
        // the module from ending up with a new type and an old key.
        QCOMPARE(sent("SEC="), 0);
        QCOMPARE(sent("KEY="), 0);
        QCOMPARE(module().settings().security, before.security);
    }

    // With no key format chosen nothing is taken for HEX: the set is refused.
    void noKeyFormatIsRefused() {
        openAndQuery();
        choose("securityCombo", 2);  // WEP128
        auto* format = control<QComboBox>("keyFormatCombo");
        format->setCurrentIndex(-1);  // as before the first query: no entry chosen
        // Thirteen characters are right for WEP128 in ASCII, so the missing format is the only
        // thing left to refuse.
        type("keyEdit", QStringLiteral("abcdefghijklm"));
        press("setSecurityButton");
        QCOMPARE(lastLine(), QStringLiteral("请选择密钥格式"));
        QCOMPARE(sent("SEC="), 0);
    }

    // A new connection starts outside the module's command mode, and after a reset the next
    // command enters it again instead of timing out.
    void anEntryLastsForItsConnectionAndUntilAReset() {
        openAndQuery();
        QVERIFY(page()->entered());
        click(w(), kClose);
        // The module restarted meanwhile: it is back in data mode.
        module().feed({reinterpret_cast<const uint8_t*>("RESET\r\n"), 7});
        // The module left command mode without the page's doing. If the page carried its entry
        // over to the next connection, it would send commands the module no longer takes as such.
        QVERIFY(!module().commandMode());
        openOver(kCom);
        QVERIFY(!page()->entered());
        // Drops the pause of the first query, so the numbers below count from the new connection.
        g_pauses.clear();
        type("ssidEdit", QStringLiteral("Depot"));
        // No query has run on this connection. The set command enters command mode by itself,
        // hence the single pause below.
        press("setSsidButton");
        QCOMPARE(logTexts(), QStringList({"设置WIFI网络名称成功"}));
        QCOMPARE(g_pauses, std::vector<int>({2500}));
        QCOMPARE(module().settings().ssid, std::string("Depot"));

        OperationLog::instance().clear();
        press("resetButton");
        QCOMPARE(logTexts(), QStringList({"复位成功"}));
        QVERIFY(!module().commandMode());
        press("statusButton");
        // Entered again first: the module answers (not joined), no time-out.
        QCOMPARE(lastLine(), QStringLiteral("查询结果:未连接,[错误代码0x10,WIFI模块未连接网络]"));
        QCOMPARE(g_pauses, std::vector<int>({2500, 2500}));
        QVERIFY(module().commandMode());
    }

    void setWorkMode() {
        openAndQuery();
        type("serverAddressEdit", QStringLiteral("1.2.3.4"));
        press("setWorkModeButton");
        QCOMPARE(lastLine(), QStringLiteral("服务器地址错误"));
        QVERIFY(lastColoured());
        // The address is replaced by one the page accepts, so that the empty port is the next
        // thing it stumbles on. Neither attempt may send a "SOCK=".
        type("serverAddressEdit", QStringLiteral("10.0.0.77"));
        type("portEdit", QString());
        press("setWorkModeButton");
        QCOMPARE(lastLine(), QStringLiteral("服务器端口号错误"));
        QCOMPARE(sent("SOCK="), 0);
        type("portEdit", QStringLiteral("8080"));
        choose("protocolCombo", 1);
        press("setWorkModeButton");
        QCOMPARE(lastLine(), QStringLiteral("设置Socket连接信息成功"));
        const auto s = module().settings();
        QCOMPARE(int(s.protocol), 1);
        QCOMPARE(int(s.clientServer), 0);
        QCOMPARE(s.serverAddress, std::string("10.0.0.77"));
        QCOMPARE(int(s.port), 8080);
    }

    void serverModeLayout() {
        // The escape and the command come in one piece, so the module is set up before the window
        // connects. The RESET after it returns the module to data mode but keeps its settings, and
        // openAndQuery then makes its usual entry.
        const std::string lines = "+++SOCK=0,1,5000,192.168.9.9\r\n";
        module().feed({reinterpret_cast<const uint8_t*>(lines.data()), lines.size()});
        module().feed({reinterpret_cast<const uint8_t*>("RESET\r\n"), 7});
        openAndQuery();
        QCOMPARE(control<QComboBox>("csModeCombo")->currentText(), QStringLiteral("Server"));
        QCOMPARE(control<QLineEdit>("serverAddressEdit")->text(), QString());
        QVERIFY(!control<QLineEdit>("serverAddressEdit")->isEnabled());
        QVERIFY(control<QLineEdit>("timeoutEdit")->isVisible());
        QVERIFY(control<QLineEdit>("timeoutEdit")->isEnabled());
        QCOMPARE(control<QLabel>("timeoutHintLabel")->text(),
                 QStringLiteral("(0-9999999,0 means forever)"));
        QVERIFY(control<QLabel>("timeoutHintLabel")->isVisible());
        QCOMPARE(control<QLineEdit>("portEdit")->text(), QStringLiteral("5000"));
    }

    // Asks twice. At first the module has joined no network, which is logged as a failure. Then
    // the name, the security type and the key of a network from its scan list are set, and the
    // answer names that network, its MAC, the module's address and the signal.
    void connectionStatus() {
        openAndQuery();
        press("statusButton");
        QCOMPARE(lastLine(), QStringLiteral("查询结果:未连接,[错误代码0x10,WIFI模块未连接网络]"));
        QVERIFY(lastColoured());
        type("ssidEdit", QStringLiteral("Office"));
        press("setSsidButton");
        choose("securityCombo", 6);
        choose("keyFormatCombo", 1);
        type("keyEdit", QStringLiteral("orvel-office"));
        press("setSecurityButton");
        press("statusButton");
        QCOMPARE(lastLine(), QStringLiteral("查询结果:已连接:Office；00:11:22:33:44:55；192.168."
                                            "1.106；-45dBm"));
        QVERIFY(!lastColoured());
        QVERIFY(!logTexts().join(' ').contains(QStringLiteral("orvel-office")));
    }

    void resetAndStatusNeedNoConnectedCheck() {
        // Not connected: the module calls fail on the closed handle, not the connected check.
        m_window->page(COrvelDlg::TabWifi);
        // The tab cannot be opened without a connection, so the page's controls are switched on by
        // hand.
        page()->setFeaturesEnabled(true);
        press("resetButton");
        QCOMPARE(logTexts(), QStringList({"复位失败,[错误代码0x0b,句柄未打开]"}));
        // For contrast: a set command does make the connected check, which logs its uncoloured
        // line and goes no further.
        press("setSsidButton");
        QCOMPARE(lastLine(), QStringLiteral("端口未连接"));
        QVERIFY(!lastColoured());
    }

    // ---- the scan dialog ----------------------------------------------------------------

    // Runs the scan dialog from the page; step runs every 20 ms on the open dialog until it
    // returns true (bounded by repeatUntil's tick limit).
    void withSurvey(std::function<bool(CWifiSurvey*)> step) {
        bool sawDialog = false;
        bool gaveUp = false;
        int ticks = 0;
        // The scan button blocks until the dialog closes, so the steps cannot simply follow the
        // click. The dialog's own event loop keeps serving this timer, which does the work
        // meanwhile. Its handler refers to local variables here, so it must be stopped before this
        // function returns.
        auto* timer = new QTimer(this);
        timer->setInterval(20);
        bool stepDone = false;
        connect(timer, &QTimer::timeout, this, [&, timer] {
            auto* dlg = qobject_cast<CWifiSurvey*>(QApplication::activeModalWidget());
            if (dlg == nullptr) {
                return;  // not open yet
            }
            sawDialog = true;
            // Still open a tick after its last step, or 20 s of steps: the test has failed.
            if (stepDone || (!(stepDone = step(dlg)) && ++ticks > 1000)) {
                // A step that returns true promises that the dialog is closing; if it is still
                // open on the next tick, the promise was not kept. Steps that return false are
                // counted, and after 1000 of them, at 20 ms each, the dialog is closed by force.
                // Without that the press below would never return.
                gaveUp = true;
                timer->stop();
                dlg->done(QDialog::Rejected);
            }
        });
        timer->start();
        press("scanButton");  // modal until step ends it
        timer->stop();
        timer->deleteLater();
        // Catches a dialog that never opened, in which case no step ran and the test's own checks
        // would mean nothing.
        QVERIFY(sawDialog);
        QVERIFY2(!gaveUp, "the scan dialog did not reach the expected state");
    }

    static QTableWidget* listOf(CWifiSurvey* dlg) {
        return dlg->findChild<QTableWidget*>(QStringLiteral("networkList"));
    }
    static QPushButton* buttonOf(CWifiSurvey* dlg, const char* name) {
        return dlg->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Unlike press, does not ask whether the button is enabled; the steps check that themselves
    // where it matters.
    static void clickOn(QAbstractButton* b) {
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    }

    void scanListsTheNetworksAndSelectHandsBackTheSsid() {
        openAndQuery();
        QStringList headers;
        QList<int> widths;
        QStringList firstRow;
        int rows = 0;
        bool selectWithoutRowStayed = false;
        // Carries the progress from one timer tick to the next: stage 0 looks at the empty dialog
        // and starts the scan, stage 1 waits for the result and selects a row.
        int stage = 0;
        withSurvey([&](CWifiSurvey* dlg) {
            QTableWidget* list = listOf(dlg);
            switch (stage) {
                case 0:
                    for (int c = 0; c < list->columnCount(); ++c) {
                        headers << list->horizontalHeaderItem(c)->text();
                        widths << list->columnWidth(c);
                    }
                    clickOn(buttonOf(dlg, "selectButton"));  // nothing selected: stays open
                    selectWithoutRowStayed = dlg->isVisible();
                    clickOn(buttonOf(dlg, "scanButton"));
                    stage = 1;
                    return false;
                case 1:
                    // Both are waited for, because the list may fill before the scan has finished
                    // and given the buttons back.
                    if (list->rowCount() < 5 || !buttonOf(dlg, "scanButton")->isEnabled()) {
                        return false;
                    }
                    rows = list->rowCount();
                    for (int c = 0; c < 6; ++c) {
                        firstRow << list->item(0, c)->text();
                    }
                    // Row 1 is the second network, "Warehouse", so the name handed back cannot
                    // come from simply taking the first row.
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                      list->visualItemRect(list->item(1, 1)).center());
                    clickOn(buttonOf(dlg, "selectButton"));
                    return true;
            }
            return true;
        });
        QCOMPARE(headers, QStringList({"网络类型", "SSID", "MAC", "信号", "频道", "是否加密"}));
        QCOMPARE(widths, QList<int>({80, 140, 120, 40, 60, 100}));
        QVERIFY(selectWithoutRowStayed);
        QCOMPARE(rows, 5);
        QCOMPARE(firstRow,
                 QStringList({"基础网", "Office", "00:11:22:33:44:55", "-45db", "6", "是"}));
        QCOMPARE(control<QLineEdit>("ssidEdit")->text(), QStringLiteral("Warehouse"));
        QCOMPARE(module().settings().ssid, std::string("Orvel"));  // not sent until "设置"
    }

    void scanDoubleClickCancelAndShortRecords() {
        openAndQuery();
        // A module whose scan answers one short record, the example record and an ad hoc one.
        m_env.emulator->setPassThroughHandler([](std::span<const uint8_t>) {
            // Three records, each ended by a semicolon. "a,b,c" has too few fields, gets no row
            // and is counted in the log line checked below. The fields are MAC, type, channel,
            // encryption, name and signal, while the columns have another order: the last record
            // becomes ad hoc, "Mesh", its MAC, "-80db", channel 3, not encrypted. The handler is
            // installed after the query because it gives this answer to whatever is sent.
            const std::string a =
                "+OK=a,b,c;00:11:22:33:44:55,0,6,1,Office,45;02:00:00:00:00:01,1,3,0,Mesh,80;\r\n";
            return std::vector<uint8_t>(a.begin(), a.end());
        });
        QStringList second;
        withSurvey([&](CWifiSurvey* dlg) {
            QTableWidget* list = listOf(dlg);
            // With an empty list the step starts the scan if the button is on, and otherwise waits
            // for the running one.
            if (list->rowCount() == 0) {
                if (buttonOf(dlg, "scanButton")->isEnabled()) {
                    clickOn(buttonOf(dlg, "scanButton"));
                }
                return false;
            }
            if (!buttonOf(dlg, "scanButton")->isEnabled()) {
                return false;
            }
            // Row 1 is "Mesh": the short record took no row, so "Office" is row 0.
            for (int c = 0; c < 6; ++c) {
                second << list->item(1, c)->text();
            }
            // A double click is a click and then the double-click event.
            const QPoint at = list->visualItemRect(list->item(1, 1)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            return true;
        });
        QCOMPARE(second, QStringList({"自组网", "Mesh", "02:00:00:00:00:01", "-80db", "3", "否"}));
        QCOMPARE(control<QLineEdit>("ssidEdit")->text(), QStringLiteral("Mesh"));
        QCOMPARE(logTexts(), QStringList({"扫描结果中有1条记录格式不符,已跳过"}));

        // Cancel hands nothing back.
        withSurvey([&](CWifiSurvey* dlg) {
            clickOn(buttonOf(dlg, "cancelButton"));
            return true;
        });
        // The edit still holds the name from the double click, so the cancelled dialog changed
        // nothing.
        QCOMPARE(control<QLineEdit>("ssidEdit")->text(), QStringLiteral("Mesh"));
    }

    void aFailedScanLeavesTheListEmptyAndTheButtonsOn() {
        openAndQuery();
        // Silenced only after the query, so that the entry into command mode has succeeded and the
        // scan itself is what fails.
        module().setSilent(true);
        bool sawDisabled = false;
        // Starts at -1 so that a step that never got this far is not mistaken for an empty list.
        int rowsAfter = -1;
        int stage = 0;
        withSurvey([&](CWifiSurvey* dlg) {
            QPushButton* scan = buttonOf(dlg, "scanButton");
            if (stage == 0) {
                clickOn(scan);
                stage = 1;
                return false;
            }
            // While the scan waits for the silent module, the scan button is off. The other two
            // have to be off as well, so that the dialog cannot be left with the scan still
            // running.
            if (!scan->isEnabled()) {
                sawDisabled = !buttonOf(dlg, "selectButton")->isEnabled() &&
                              !buttonOf(dlg, "cancelButton")->isEnabled();
                return false;
            }
            // The button can come back a little before the thread is idle, so the dialog is
            // cancelled only when both are done.
            if (dlg->getState() != CThread::Idle) {
                return false;
            }
            rowsAfter = listOf(dlg)->rowCount();
            clickOn(buttonOf(dlg, "cancelButton"));
            return true;
        });
        QVERIFY(sawDisabled);
        QCOMPARE(rowsAfter, 0);
        // A failed scan writes nothing to the log; the empty list is all it leaves.
        QVERIFY(logTexts().isEmpty());
    }
};

// Creates the application and runs the private slots as tests, in the order they are declared;
// those ending in _data only supply the rows for their namesake. The moc file is included below
// because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(ReaderConfigWifiTest)
#include "readerconfig_wifi_test.moc"
