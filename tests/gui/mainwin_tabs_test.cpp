// Tab selection and tab clicks of the main window: the help page works unconnected, the others
// need a connection, switching while reading is refused, and the model decides the page extras.
#include <QAccessible>
#include <QLabel>
#include <QMenu>

#include "mainwin_fixture.h"
#include "readerconfig/ui/CPara1.h"
#include "readerconfig/ui/CPara2.h"
#include "readerconfig/ui/CPara3.h"
#include "readerconfig/ui/CWiFiDlg.h"
#include "reading/ui/CFlash.h"
#include "reading/ui/CShowFun.h"
#include "widgets/PlaceholderPage.h"

using namespace mainwin_test;

namespace {

// Message boxes that, like a real modal box, run the event loop while they are open.
class ModalLoopPrompts : public orvel::test::FakePrompts {
public:
    // Records the text first, then pumps the event loop five times. Events that the refused switch
    // has queued therefore run while the box still counts as open, which the plain fake, returning
    // at once, does not provoke.
    void message(QObject* owner, const QString& text, const QString& caption, Icon icon) override {
        FakePrompts::message(owner, text, caption, icon);
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }
};

}  // namespace

class MainWinTabsTest : public QObject {
    Q_OBJECT

private:
    Env m_env;
    std::unique_ptr<COrvelDlg> m_window;
    // The emulator's answer count at the end of openOverTcp(), the one place that sets it.
    // refreshed() compares against it, so the requests of opening the port are not taken for a
    // page's refresh.
    uint64_t m_requestsBefore = 0;

    COrvelDlg* w() { return m_window.get(); }

    // Sends a real mouse click to the middle of the tab, so both the selection change and the
    // click handling take part. Tests that want the selection alone use setCurrentIndex() or a key
    // instead.
    void clickTab(int tab) {
        QTabBar* bar = tabBar(w());
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        QCoreApplication::processEvents();  // the click handler runs after the selection
    }

    QWidget* shownPage() { return pageStack(w())->currentWidget(); }
    QString paneName() { return w()->findChild<QLabel*>(QStringLiteral("paneName"))->text(); }

    // Null when the tab holds a built page. Callers branch on that instead of keeping a list of
    // which tabs are built.
    PlaceholderPage* placeholder(int tab) { return qobject_cast<PlaceholderPage*>(w()->page(tab)); }
    CWiFiDlg* wifiPage() { return qobject_cast<CWiFiDlg*>(w()->page(COrvelDlg::TabWifi)); }

    // The lines a built page's refresh ends with (its query at feature level 0).
    static QStringList queryLines(int tab) {
        switch (tab) {
            case COrvelDlg::TabSystem:
                return {QStringLiteral("系统配置参数查询完成")};
            case COrvelDlg::TabRf:
                return {QStringLiteral("射频配置查询操作成功")};
            case COrvelDlg::TabWifi:  // these tests connect over TCP
                return {QStringLiteral("仅限串口通信方式才能配置WIFI")};
            case COrvelDlg::TabCommunication:  // Q730BW: no data-centre group
                return {QStringLiteral("串口速率查询成功"),  QStringLiteral("总线地址查询成功"),
                        QStringLiteral("IP配置查询成功"),    QStringLiteral("MAC地址查询成功"),
                        QStringLiteral("TCP端口号查询成功"), QStringLiteral("UDP端口号查询成功")};
            case COrvelDlg::TabReadParameters:  // Q730BW has stored-records features
                return {QStringLiteral("查询是否启用标签过滤成功"),
                        QStringLiteral("查询标签过滤时间成功"),
                        QStringLiteral("查询读写器时间成功"),
                        QStringLiteral("查询是否启用Flash缓存成功")};
            // An empty list means that no log line tells of a refresh. refreshed() then falls back
            // to the emulator's request count.
            default:
                return {};
        }
    }

    // Whether the page of tab was asked to refresh: a placeholder counts it; the system page's
    // query is running or has logged its end (its message served); the RF page's query is done
    // before the click returns.
    bool refreshed(int tab) {
        if (PlaceholderPage* p = placeholder(tab)) {
            return p->refreshCount() > 0;
        }
        if (auto* system = qobject_cast<CPara1*>(w()->page(tab))) {
            // Running is proof enough: the query has been started, even if it has logged nothing
            // yet.
            if (system->getState() == CThread::Running) {
                return true;
            }
            // The query ended on its own thread, so its closing line may still wait as a window
            // message. Without this call the log could be read too early and a finished refresh
            // missed.
            WindowMessenger::processPending();
        }
        // One matching line suffices, because the lines of a query still under way may not all be
        // there. A match is recent as long as the log was cleared beforehand, as init() and
        // openOverTcp() do.
        for (const QString& line : queryLines(tab)) {
            if (logTexts().contains(line)) {
                return true;
            }
        }
        // A page whose refresh logs nothing (the application page) shows it as reader traffic.
        return queryLines(tab).isEmpty() && m_env.emulator->requestsAnswered() > m_requestsBefore;
    }

    // Asks the built page directly and takes everything else for a placeholder. The tab must
    // therefore hold a CFlash or a PlaceholderPage, since the last line uses the cast's result
    // unchecked.
    bool featuresOf(int tab) {
        if (auto* flash = qobject_cast<CFlash*>(w()->page(tab))) {
            return flash->featuresOn();
        }
        return placeholder(tab)->featuresEnabled();
    }

    // Connects first, then clears the log and takes the request baseline, so what opening the port
    // logs and sends stays out of later checks. A failed QVERIFY leaves only this helper, not the
    // calling test.
    void openOverTcp() {
        selectPort(w(), kTcp);
        click(w(), kOpen);
        QVERIFY(ReaderConnection::instance().isConnected());
        OperationLog::instance().clear();
        m_requestsBefore = m_env.emulator->requestsAnswered();
    }

private Q_SLOTS:
    void initTestCase() {
        WindowMessenger::init();
        QVERIFY(m_env.start());
    }

    // The model is set back each time because the emulator is shared and some tests change it. The
    // log is cleared after show(), so lines from building the window do not count. The fixture's
    // prompts are installed again because one test puts its own object in their place.
    void init() {
        m_env.emulator->setModel("Q730BW");
        m_window = std::make_unique<COrvelDlg>();
        m_window->show();
        OperationLog::instance().clear();
        Prompts::setInstance(&m_env.prompts);
        m_env.prompts.clear();
    }

    // Some tests end with the busy flag still set, and the connection object outlives the window,
    // so the flag is cleared first. Messages still queued are served after the window is gone and
    // do not reach the next test.
    void cleanup() {
        ReaderConnection::instance().setBusy(0);
        m_window.reset();
        WindowMessenger::processPending();
    }

    void pagesInTabOrder() {
        // The blanks belong to the captions and are compared exactly. The pane name has none: tab
        // 0 reads " 功 能 演 示" while the pane shows "功能演示".
        const QStringList captions = {" 功 能 演 示", " 系 统 配 置", " 射 频 参 数",
                                      " 通 讯 参 数", "读卡参数",     "WIFI",
                                      " 应 用 操 作", " 帮 助"};
        QTabBar* bar = tabBar(w());
        QCOMPARE(bar->count(), captions.size());
        for (int t = 0; t < bar->count(); ++t) {
            QCOMPARE(bar->tabText(t), captions.at(t));
        }
        QCOMPARE(w()->page(COrvelDlg::TabReading), w()->readingPage());
        QVERIFY(qobject_cast<CShowFun*>(shownPage()) != nullptr);
        QCOMPARE(bar->currentIndex(), 0);
        QCOMPARE(paneName(), QStringLiteral("功能演示"));
    }

    void helpWorksUnconnected() {
        clickTab(COrvelDlg::TabHelp);
        QCOMPARE(shownPage(), w()->page(COrvelDlg::TabHelp));
        QCOMPARE(paneName(), QStringLiteral("帮助"));
        // A refused click would log "端口未连接", so the empty log shows that the help page was not put
        // through the connected check.
        QVERIFY(logTexts().isEmpty());
    }

    void otherTabsNeedAConnection_data() {
        QTest::addColumn<int>("tab");
        // Tabs 1 to 6 lie between the reading page (0), which is shown from the start and has its
        // own test below, and the help page (7), which needs no connection.
        for (int t = 1; t <= 6; ++t) {
            QTest::addRow("tab %d", t) << t;
        }
    }

    void otherTabsNeedAConnection() {
        QFETCH(int, tab);
        // Starts from the help page rather than the start page, so "stayed where it was" can be
        // told from "fell back to the first tab".
        clickTab(COrvelDlg::TabHelp);
        clickTab(tab);
        // The previous page stays visible and the click logs the connected check's line.
        QCOMPARE(shownPage(), w()->page(COrvelDlg::TabHelp));
        QCOMPARE(paneName(), QStringLiteral("帮助"));
        QCOMPARE(logTexts(), QStringList({"端口未连接"}));
        // Besides staying hidden, the refused page must not have been asked to query the reader.
        QVERIFY(!refreshed(tab));
    }

    // The reading tab is already selected, so this click changes no selection. The line can only
    // come from handling the click itself.
    void clickingTheReadingTabUnconnectedLogs() {
        clickTab(COrvelDlg::TabReading);
        QCOMPARE(logTexts(), QStringList({"端口未连接"}));
    }

    void connectedClickShowsAndRefreshes_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        QTest::newRow("system") << 1 << "系统配置";
        QTest::newRow("rf") << 2 << "射频参数";
        QTest::newRow("communication") << 3 << "通讯参数";
        QTest::newRow("read parameters") << 4 << "读卡参数";
        QTest::newRow("wifi") << 5 << "WIFI";
        QTest::newRow("application") << 6 << "应用操作";
    }

    void connectedClickShowsAndRefreshes() {
        QFETCH(int, tab);
        QFETCH(QString, name);
        // Leaves the log empty, so the exact comparisons below see only what the tab click caused.
        openOverTcp();
        clickTab(tab);
        QCOMPARE(shownPage(), w()->page(tab));
        QCOMPARE(paneName(), name);
        // A click both changes the selection and reaches the click handling, yet the count must be
        // 1, not 2. For a built page without query lines, such as the application page, the
        // expected list is empty and the log has to be empty as well.
        if (PlaceholderPage* p = placeholder(tab)) {
            QCOMPARE(p->refreshCount(), 1);
            QVERIFY(logTexts().isEmpty());
        } else {
            // A built page's query: its lines and nothing else (bounded by the lock's wait).
            QTRY_COMPARE_WITH_TIMEOUT(logTexts(), queryLines(tab), 10000);
        }
    }

    // A screen reader's press on a tab (the tab's accessibility action) reaches the page as a
    // click does: shown, named in the status bar, and refreshed.
    void accessibleActionShowsAndRefreshes_data() { connectedClickShowsAndRefreshes_data(); }

    void accessibleActionShowsAndRefreshes() {
        QFETCH(int, tab);
        QFETCH(QString, name);
        openOverTcp();
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabBar(w()));
        QVERIFY(bar != nullptr);
        QAccessibleInterface* button = bar->child(tab);
        QVERIFY(button != nullptr && button->actionInterface() != nullptr);
        QCOMPARE(button->text(QAccessible::Name), tabBar(w())->tabText(tab));
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
        QCOMPARE(shownPage(), w()->page(tab));
        QCOMPARE(paneName(), name);
        if (PlaceholderPage* p = placeholder(tab)) {
            QCOMPARE(p->refreshCount(), 1);
        } else {
            // The application page logs nothing: its query shows as reader traffic.
            QTRY_VERIFY_WITH_TIMEOUT(refreshed(tab), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(logTexts(), queryLines(tab), 10000);
        }
    }

    // The keyboard too: the arrow key onto the system tab runs its query once.
    void keyboardSwitchRefreshes() {
        openOverTcp();
        QTabBar* bar = tabBar(w());
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_Right);
        QCoreApplication::processEvents();
        QCOMPARE(bar->currentIndex(), int(COrvelDlg::TabSystem));
        QCOMPARE(shownPage(), w()->page(COrvelDlg::TabSystem));
        QTRY_COMPARE_WITH_TIMEOUT(logTexts(), queryLines(COrvelDlg::TabSystem), 10000);
    }

    void switchingWhileReadingIsRefused() {
        openOverTcp();
        // Sets the busy flag directly and starts no reading. The refusal is thus tested by itself,
        // without tag traffic in the log.
        ReaderConnection::instance().setBusy(CShowFun::ModePassive);
        clickTab(COrvelDlg::TabRf);
        QCOMPARE(m_env.prompts.messages(), QStringList({"读卡中，请勿切换到其他属性页"}));
        QCOMPARE(tabBar(w())->currentIndex(), 0);
        QCOMPARE(shownPage(), w()->page(COrvelDlg::TabReading));
        QVERIFY(!refreshed(COrvelDlg::TabRf));
        // The help page is refused too, though it needs no connection.
        clickTab(COrvelDlg::TabHelp);
        // Two refused clicks make two boxes in all, one for each.
        QCOMPARE(m_env.prompts.messages().size(), 2);
        QCOMPARE(shownPage(), w()->page(COrvelDlg::TabReading));
    }

    // A modal box runs the event loop, so a page change queued by the click could slip through
    // while the box is open. The local prompts provoke that, and the further processEvents() call
    // gives anything left over its chance before the page is checked.
    void refusedSwitchStaysRefusedWhileTheBoxIsOpen() {
        openOverTcp();
        ModalLoopPrompts prompts;  // installed over the fixture's for this test
        ReaderConnection::instance().setBusy(CShowFun::ModeActive);
        clickTab(COrvelDlg::TabSystem);
        QCOMPARE(prompts.messages(), QStringList({"读卡中，请勿切换到其他属性页"}));
        QCoreApplication::processEvents();
        QCOMPARE(shownPage(), w()->page(COrvelDlg::TabReading));
        QCOMPARE(paneName(), QStringLiteral("功能演示"));
        QVERIFY(!refreshed(COrvelDlg::TabSystem));
        ReaderConnection::instance().setBusy(0);
    }

    void tabBarFollowsThePageShown_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("tab");
        // Pages 0 and 7 are the two that can be on show without a connection. With seven targets
        // each this gives 14 rows, among them "0 to 0", where the clicked tab is already selected.
        for (int from : {0, 7}) {
            for (int t = 0; t <= 6; ++t) {
                QTest::addRow("%d to %d", from, t) << from << t;
            }
        }
    }

    void tabBarFollowsThePageShown() {
        QFETCH(int, from);
        QFETCH(int, tab);
        clickTab(from);
        clickTab(tab);  // unconnected: refused
        QCOMPARE(shownPage(), w()->page(from));
        // The bar must fall back to the page on show. If it stayed on the refused tab, the next
        // click there would change no selection.
        QCOMPARE(tabBar(w())->currentIndex(), from);
        // Once connected the same click goes through, as a switch should.
        openOverTcp();
        // The same tab as in the refused click, now with a connection: the page has to change and
        // the bar has to follow.
        clickTab(tab);
        QCOMPARE(shownPage(), w()->page(tab));
        QCOMPARE(tabBar(w())->currentIndex(), tab);
        // The reading page is left out, because queryLines() names no refresh lines for it.
        if (tab != 0) {
            QVERIFY(refreshed(tab));
        }
    }

    void clickOnTheSelectedTabWhileReadingIsRefused() {
        // Unconnected, the system tab is clicked; connected and reading, it is clicked again.
        clickTab(COrvelDlg::TabSystem);
        // The refusal for the missing connection logs a line, whereas the later one for reading
        // opens a box. The two checks can so be told apart.
        QCOMPARE(logTexts(), QStringList({"端口未连接"}));
        openOverTcp();
        ReaderConnection::instance().setBusy(CShowFun::ModePassive);
        clickTab(COrvelDlg::TabSystem);
        QCOMPARE(m_env.prompts.messages(), QStringList({"读卡中，请勿切换到其他属性页"}));
        QCOMPARE(shownPage(), w()->page(COrvelDlg::TabReading));
        QCOMPARE(tabBar(w())->currentIndex(), 0);
        QCOMPARE(paneName(), QStringLiteral("功能演示"));
        QVERIFY(!refreshed(COrvelDlg::TabSystem));
        // One box per click, also for a click that changes the selection.
        clickTab(COrvelDlg::TabRf);
        // The second click brings the total to 2. Were the selection change and the click both to
        // report, it would be higher.
        QCOMPARE(m_env.prompts.messages().size(), 2);
        QVERIFY(!refreshed(COrvelDlg::TabRf));
    }

    void keyboardSwitchWhileReadingIsRefused() {
        openOverTcp();
        ReaderConnection::instance().setBusy(CShowFun::ModeActive);
        QTabBar* bar = tabBar(w());
        bar->setFocus();
        // The arrow key moves the selection without any mouse click, so the refusal has to work
        // from the selection change alone.
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(m_env.prompts.messages(), QStringList({"读卡中，请勿切换到其他属性页"}));
        QCOMPARE(bar->currentIndex(), 0);
        QCOMPARE(shownPage(), w()->page(COrvelDlg::TabReading));
        ReaderConnection::instance().setBusy(0);
        // The same key from the same place, now not busy: going from 0 to 1 shows that the refused
        // press left no offset behind.
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(bar->currentIndex(), 1);
        QCOMPARE(shownPage(), w()->page(COrvelDlg::TabSystem));
    }

    void modelDecidesThePageExtras_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("storedRecords");
        QTest::addColumn<bool>("wifi");
        // Each code in the table is six characters long, and the blank at the end of "Q730A " is
        // part of it. Q730AG differs in the two columns, so one feature cannot stand in for the
        // other.
        QTest::newRow("Q730A ") << "Q730A " << false << false;
        QTest::newRow("Q730AG") << "Q730AG" << true << false;
        QTest::newRow("Q730BW") << "Q730BW" << true << true;
        QTest::newRow("Q730VW") << "Q730VW" << true << true;
        QTest::newRow("unknown") << "XX0000" << false << false;
    }

    void modelDecidesThePageExtras() {
        QFETCH(QString, model);
        QFETCH(bool, storedRecords);
        QFETCH(bool, wifi);
        // Set before the port is opened, so that the connection already meets this model.
        m_env.emulator->setModel(model.toStdString());
        openOverTcp();
        // Selection without a click (the keyboard): the model alone decides.
        tabBar(w())->setCurrentIndex(COrvelDlg::TabReadParameters);
        QCOMPARE(featuresOf(COrvelDlg::TabReadParameters), storedRecords);
        tabBar(w())->setCurrentIndex(COrvelDlg::TabWifi);
        QCOMPARE(shownPage(), w()->page(COrvelDlg::TabWifi));
        QCOMPARE(wifiPage()->featuresEnabled(), wifi);
        // A click also wants the stored port type "COM"; this connection is TCP.
        clickTab(COrvelDlg::TabReading);
        clickTab(COrvelDlg::TabWifi);
        // For Q730BW and Q730VW the click turns the value just seen as true into false. In the
        // other rows it was false before.
        QCOMPARE(wifiPage()->featuresEnabled(), false);
    }

    // The counterpart to the TCP case above: with init()'s Q730BW and a serial port, the click
    // leaves the extras on.
    void wifiClickOverSerial() {
        selectPort(w(), kCom);
        // The path of the pseudo-terminal is typed into the editable box, so it need not be among
        // the listed ports.
        findControl<QComboBox>(w(), kComPort)
            ->setEditText(QString::fromStdString(m_env.emulator->ptyPath()));
        click(w(), kOpen);
        QVERIFY2(ReaderConnection::instance().isConnected(), qPrintable(logTexts().join('|')));
        clickTab(COrvelDlg::TabWifi);
        QCOMPARE(wifiPage()->featuresEnabled(), true);
    }

    void aboutEntryOpensTheAboutBox() {
        QMenu* menu = w()->buildSystemMenu();
        auto* about = menu->findChild<QAction*>(QStringLiteral("aboutAction"));
        QVERIFY(about != nullptr);
        QCOMPARE(about->text(), QStringLiteral("关于 Orvel(&A)..."));
        QString title;
        QString name;
        // Has to be armed before trigger(), which does not return while the box is open. Each call
        // looks for the active modal window and asks for another try until it is the about box.
        // The texts are read before accept(), while the box is surely still there, and the
        // captured locals outlive the modal call.
        repeatUntil(this, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (box == nullptr || box->objectName() != QLatin1String("CAboutDlg")) {
                return false;
            }
            title = box->windowTitle();
            name = box->findChild<QLabel*>(QStringLiteral("nameLabel"))->text();
            box->accept();
            return true;
        });
        about->trigger();  // modal until the timer above accepts it
        QCOMPARE(title, QStringLiteral("关于Q730读写器系统管理软件"));
        QCOMPARE(name, QStringLiteral("RFID 管理软件"));
    }

    // No tab is clicked here. The pages are fetched directly after opening, so what they know of
    // the model came from connecting and not from a tab's refresh.
    void applyModelHandsTheCodeOn() {
        m_env.emulator->setModel("Q730VC");
        openOverTcp();
        auto* rf = qobject_cast<CPara2*>(w()->page(COrvelDlg::TabRf));
        QVERIFY(rf != nullptr);
        QCOMPARE(rf->family(), orvel::RfFamily::B);
        // Q730VC has the data-centre group.
        auto* communication = qobject_cast<CPara3*>(w()->page(COrvelDlg::TabCommunication));
        QVERIFY(communication != nullptr);
        QVERIFY(communication->dataCentreShown());
    }
};

QTEST_MAIN(MainWinTabsTest)
#include "mainwin_tabs_test.moc"
