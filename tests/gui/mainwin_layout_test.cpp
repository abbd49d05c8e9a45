// The main window's size: it shrinks back after being made large (as a maximise does), and at
// its default size every column of the tag list is in view and every page gives each of its
// controls its room, in each language and at each feature level.
#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

#include "foundation/LanguageTable.h"
#include "gui/LayoutCheck.h"
#include "mainwin_fixture.h"
#include "mainwindow/ui/CLanguageBox.h"
#include "reading/TagListModel.h"
#include "reading/TagReport.h"
#include "reading/TagTables.h"
#include "reading/ui/CShowFun.h"
#include "widgets/PageBase.h"

using namespace mainwin_test;

namespace {

constexpr int kWaitMs = 5000;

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
        // Each column still shows its header in full.
        for (int c = 1; c < TagListModel::ColumnCount; ++c) {
            const QString text = page->listModel()->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(list->columnWidth(c) >=
                         list->horizontalHeader()->fontMetrics().horizontalAdvance(text),
                     qPrintable(text));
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

        const QString shots = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
        const struct {
            int number;
            const char* tag;
        } languages[] = {{LanguageTable::kSimplifiedChinese, "zh_CN"},
                         {LanguageTable::kEnglish, "en_US"},
                         {LanguageTable::kTraditionalChinese, "zh_TW"}};
        for (const auto& l : languages) {
            if (l.number != LanguageTable::instance().current()) {
                chooseLanguage(l.number);
            }
            for (int t = 0; t < COrvelDlg::TabCount; ++t) {
                clickTab(t);
                QWidget* page = w()->page(t);
                QVERIFY2(page->isVisible(), qPrintable(QString::number(t)));
                const QStringList faults = orvel::test::layoutFaults(page);
                QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1, level %2, tab %3: %4")
                                                          .arg(QLatin1String(l.tag), level)
                                                          .arg(t)
                                                          .arg(faults.join(QStringLiteral("; ")))));
                if (!shots.isEmpty()) {
                    w()->grab().save(shots + QStringLiteral("/level%1_%2_tab%3.png")
                                                 .arg(level, QLatin1String(l.tag))
                                                 .arg(t));
                }
            }
            clickTab(COrvelDlg::TabReading);
        }
        click(w(), kClose);
        QVERIFY(!ReaderConnection::instance().isConnected());
    }
};

QTEST_MAIN(MainWinLayoutTest)
#include "mainwin_layout_test.moc"
