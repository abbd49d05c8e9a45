// The main window's size: it shrinks back after being made large (as a maximise does), and at
// its default size every column of the tag list is in view with its header in full; at the
// default and at the smallest size the window takes, every page and the window's own panel
// give each of their controls its room, in each language and at each feature level; the about
// box is wide enough for its title.
#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QTableView>

#include "foundation/LanguageTable.h"
#include "gui/LayoutCheck.h"
#include "mainwin_fixture.h"
#include "mainwindow/ui/CAboutDlg.h"
#include "mainwindow/ui/CLanguageBox.h"
#include "reading/TagListModel.h"
#include "reading/TagReport.h"
#include "reading/TagTables.h"
#include "reading/ui/CShowFun.h"
#include "widgets/PageBase.h"

using namespace mainwin_test;

namespace {

constexpr int kWaitMs = 5000;
// What a title bar needs besides its text: the icon, the buttons and the margins.
constexpr int kTitleBarExtras = 140;

void fileReport(CShowFun* page, uint32_t tag, uint8_t type, uint8_t a, uint8_t b) {
    TagReport r;
    r.tagNumber = tag;
    r.reportType = type;
    r.valueA = a;
    r.valueB = b;
    page->tables().fileReport(r);
}

// The visible columns that do not lie wholly inside the list's viewport.
QStringList columnsOutOfView(QTableView* list) {
    QStringList out;
    QHeaderView* header = list->horizontalHeader();
    for (int c = 0; c < TagListModel::ColumnCount; ++c) {
        if (list->isColumnHidden(c)) {
            continue;
        }
        const int left = header->sectionViewportPosition(c);
        if (left < 0 || left + header->sectionSize(c) > list->viewport()->width()) {
            out << QStringLiteral("%1 at %2+%3 in %4")
                       .arg(c)
                       .arg(left)
                       .arg(header->sectionSize(c))
                       .arg(list->viewport()->width());
        }
    }
    return out;
}

}  // namespace

class MainWinLayoutTest : public QObject {
    Q_OBJECT

private:
    Env m_env;
    std::unique_ptr<COrvelDlg> m_window;

    COrvelDlg* w() { return m_window.get(); }

    // Resizes the window as the window manager does for a maximise and a restore.
    void resizeTo(const QSize& size) {
        w()->resize(size);
        QTRY_COMPARE_WITH_TIMEOUT(w()->size(), size, kWaitMs);
        QCoreApplication::processEvents();  // the layouts follow the new size
    }

private Q_SLOTS:
    void initTestCase() {
        WindowMessenger::init();
        QVERIFY(m_env.start());
    }

    void init() {
        m_window = std::make_unique<COrvelDlg>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w()));
        Prompts::setInstance(&m_env.prompts);
    }

    void cleanup() {
        if (ReaderConnection::instance().isConnected()) {
            click(w(), kClose);
        }
        m_window.reset();
        LanguageTable::instance().reset();
        WindowMessenger::processPending();
    }

    void clickTab(int tab) {
        QTabBar* bar = tabBar(w());
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        QCoreApplication::processEvents();
    }

    // The language box's entry for number, picked from its open list with the keyboard.
    void chooseLanguage(int number) {
        auto* box = findControl<CLanguageBox>(w(), 1232);
        const int index = box->findData(number);
        QVERIFY(index >= 0);
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView* view = box->view();
        QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), kWaitMs);  // the list opened
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < index; ++i) {
            QTest::keyClick(view, Qt::Key_Down);
        }
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), kWaitMs);  // and closed
        QCOMPARE(LanguageTable::instance().current(), number);
    }

    void shrinksAfterBeingMadeLarge() {
        const QSize normal = w()->size();
        QCOMPARE(normal, QSize(960, 680));
        resizeTo(QSize(1900, 1300));
        resizeTo(normal);
        // The status panes follow the window, also on the way back.
        const auto* clock = w()->findChild<QLabel*>(QStringLiteral("paneClock"));
        QVERIFY(clock->mapTo(w(), QPoint(clock->width(), 0)).x() <= normal.width());
        QVERIFY(w()->minimumSizeHint().width() <= normal.width());
    }

    void everyColumnInViewAtTheDefaultSize() {
        CShowFun* page = w()->readingPage();
        QTableView* list = page->tagList();
        fileReport(page, 4000000001u, 1, 25, 5);   // temperature
        fileReport(page, 4000000002u, 2, 3, 200);  // field strength and address
        page->refreshList();
        QCoreApplication::processEvents();
        for (int c = TagListModel::TemperatureColumn; c <= TagListModel::AddressColumn; ++c) {
            QVERIFY(!list->isColumnHidden(c));
        }
        QStringList out = columnsOutOfView(list);
        QVERIFY2(out.isEmpty(), qPrintable(out.join(QStringLiteral("; "))));

        // With room enough the columns have their full widths; back at the default size all of
        // them are in view again.
        resizeTo(QSize(1900, 1300));
        const int full[] = {0, 100, 180, 100, 120, 80, 40, 40};
        for (int c = 1; c < TagListModel::ColumnCount; ++c) {
            QCOMPARE(list->columnWidth(c), full[c]);
        }
        resizeTo(QSize(960, 680));
        out = columnsOutOfView(list);
        QVERIFY2(out.isEmpty(), qPrintable(out.join(QStringLiteral("; "))));
        // Each column still shows its header in full, with the header's margins.
        verifyHeadersInFull(list);
    }

    // Each visible column of the list is as wide as its header needs to show its text unelided.
    void verifyHeadersInFull(QTableView* list) {
        QHeaderView* header = list->horizontalHeader();
        for (int c = 1; c < TagListModel::ColumnCount; ++c) {
            if (list->isColumnHidden(c)) {
                continue;
            }
            const QString text = list->model()->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(list->columnWidth(c) >= header->sectionSizeHint(c),
                     qPrintable(QStringLiteral("\"%1\" in %2, needs %3")
                                    .arg(text)
                                    .arg(list->columnWidth(c))
                                    .arg(header->sectionSizeHint(c))));
        }
    }

    void everyPageGivesItsControlsRoom_data() {
        QTest::addColumn<QString>("level");
        QTest::newRow("ordinary") << QStringLiteral("0");
        QTest::newRow("test mode") << QStringLiteral("1");
        QTest::newRow("customer demonstration") << QStringLiteral("2");
    }

    // At the normal size, connected over the serial port (the WiFi page on), every page shown
    // by a click on its tab gives each shown control its room, in each language.
    void everyPageGivesItsControlsRoom() {
        QFETCH(QString, level);
        m_window.reset();
        const QString kept = m_env.read(Settings::kTestEnable);
        m_env.write(Settings::kTestEnable, level);
        const QString lang = m_env.folder() + QStringLiteral("Lang/");
        QDir().mkpath(lang);
        for (const char* name : {"en_US.qm", "zh_TW.qm"}) {
            const QString pack = QString::fromLatin1(name);
            QFile::remove(lang + pack);
            QVERIFY(QFile::copy(AppFolders::executableFolder() + QStringLiteral("Lang/") + pack,
                                lang + pack));
        }
        LanguageTable::instance().reset();
        LanguageTable::instance().scan();
        m_window = std::make_unique<COrvelDlg>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w()));
        m_env.write(Settings::kTestEnable, kept);
        QCOMPARE(w()->size(), QSize(960, 680));
        selectPort(w(), kCom);
        findControl<QComboBox>(w(), kComPort)
            ->setEditText(QString::fromStdString(m_env.emulator->ptyPath()));
        click(w(), kOpen);
        QVERIFY2(ReaderConnection::instance().isConnected(), qPrintable(logTexts().join('|')));

        // Reports of both kinds, so that the list shows its temperature and address columns.
        CShowFun* reading = w()->readingPage();
        fileReport(reading, 4000000001u, 1, 25, 5);
        fileReport(reading, 4000000002u, 2, 3, 200);
        reading->refreshList();

        const QString shots = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
        // The help tells where the connection panel and the language box are: the panel in
        // the window's left column, the language box at the bottom of it.
        const auto at = [this](const char* name) {
            auto* c = w()->findChild<QWidget*>(QLatin1String(name));
            return QRect(c->mapTo(w(), QPoint(0, 0)), c->size());
        };
        QVERIFY(at("commFrame").right() < at("tabArea").left());
        QVERIFY(at("languageFrame").right() < at("tabArea").left());
        QVERIFY(at("languageFrame").top() > at("commFrame").bottom());
        const struct {
            int number;
            const char* tag;
            QStringList helpSays;
        } languages[] = {
            {LanguageTable::kSimplifiedChinese,
             "zh_CN",
             {QStringLiteral("窗口左侧的通讯模式区"), QStringLiteral("左侧下方的系统语言框")}},
            {LanguageTable::kEnglish,
             "en_US",
             {QStringLiteral("connection panel at the left of the window"),
              QStringLiteral("language box at the bottom of the left panel")}},
            {LanguageTable::kTraditionalChinese,
             "zh_TW",
             {QStringLiteral("視窗左側的通訊模式區"), QStringLiteral("左側下方的系統語言框")}}};
        const QSize normal = w()->size();
        for (const auto& l : languages) {
            if (l.number != LanguageTable::instance().current()) {
                chooseLanguage(l.number);
            }
            // The default size, then the smallest the window takes with each page shown (what a
            // page shows after its query may need more room than before).
            for (const bool smallest : {false, true}) {
                resizeTo(normal);
                for (int t = 0; t < COrvelDlg::TabCount; ++t) {
                    clickTab(t);
                    if (smallest) {
                        w()->resize(1, 1);
                        QCoreApplication::processEvents();
                        QVERIFY(w()->width() <= normal.width() && w()->height() <= normal.height());
                    }
                    const QSize size = w()->size();
                    const QString where = QStringLiteral("%1, level %2, %3x%4")
                                              .arg(QLatin1String(l.tag), level)
                                              .arg(size.width())
                                              .arg(size.height());
                    QWidget* page = w()->page(t);
                    QVERIFY2(page->isVisible(), qPrintable(QString::number(t)));
                    // The page, and the window's own controls around it.
                    const QStringList faults = orvel::test::layoutFaults(w());
                    QVERIFY2(faults.isEmpty(),
                             qPrintable(QStringLiteral("%1, tab %2: %3")
                                            .arg(where)
                                            .arg(t)
                                            .arg(faults.join(QStringLiteral("; ")))));
                    if (!shots.isEmpty()) {
                        w()->grab().save(shots + QStringLiteral("/level%1_%2_%3x%4_tab%5.png")
                                                     .arg(level, QLatin1String(l.tag))
                                                     .arg(size.width())
                                                     .arg(size.height())
                                                     .arg(t));
                    }
                }
                clickTab(COrvelDlg::TabReading);
                // Every column of the list in view, each with its header in full.
                QTableView* list = w()->readingPage()->tagList();
                const QStringList out = columnsOutOfView(list);
                QVERIFY2(out.isEmpty(), qPrintable(QStringLiteral("%1, %2: %3")
                                                       .arg(QLatin1String(l.tag))
                                                       .arg(smallest ? "smallest" : "default")
                                                       .arg(out.join(QStringLiteral("; ")))));
                verifyHeadersInFull(list);
            }
            const QString help = w()->page(COrvelDlg::TabHelp)
                                     ->findChild<QPlainTextEdit*>(QStringLiteral("helpEdit"))
                                     ->toPlainText()
                                     .simplified();
            for (const QString& says : l.helpSays) {
                QVERIFY2(help.contains(says), qPrintable(QLatin1String(l.tag) + says));
            }
            // The about box, in this language.
            CAboutDlg about(w());
            about.show();
            QVERIFY(QTest::qWaitForWindowExposed(&about));
            QFont titleFont = about.font();
            titleFont.setBold(true);
            // The title bar also holds the window's icon and its buttons.
            const int needed =
                QFontMetrics(titleFont).horizontalAdvance(about.windowTitle()) + kTitleBarExtras;
            QVERIFY2(about.width() >= needed,
                     qPrintable(QStringLiteral("%1: about box %2 wide, its title needs %3")
                                    .arg(QLatin1String(l.tag))
                                    .arg(about.width())
                                    .arg(needed)));
            const QStringList faults = orvel::test::layoutFaults(&about);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        }
        click(w(), kClose);
        QVERIFY(!ReaderConnection::instance().isConnected());
    }
};

QTEST_MAIN(MainWinLayoutTest)
#include "mainwin_layout_test.moc"
