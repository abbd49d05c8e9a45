// The window thread under the watchdog while the operator picks another language in the language
// box with the reader connected, answering and not answering: every page takes the new texts, the
// library is given its language code, and no handler keeps the window thread from its event loop
// longer than the limit.
#include <QAbstractItemView>
#include <QApplication>

#include "connection/ReaderLibrary.h"
#include "core/LanguageRecordingLibrary.h"
#include "foundation/LanguageTable.h"
#include "gui/WindowWatchdog.h"
#include "mainwindow/ui/CLanguageBox.h"
#include "sysconfig_fixture.h"

using namespace sysconfig_test;
using orvel::test::LanguageRecordingLibrary;
using orvel::test::WindowWatchdog;

namespace {

constexpr int kLanguageBox = 1232;

}  // namespace

class WatchdogLanguageTest : public QObject {
    Q_OBJECT

private:
    WindowCase m_case;

    COrvelDlg* w() { return m_case.window.get(); }
    orvel::sim::Emulator& reader() { return *m_case.env.emulator; }

    // Opens the box with a click and clicks the entry of `number` in its list.
    void pickByClicks(int number) {
        auto* box = mainwin_test::findControl<CLanguageBox>(w(), kLanguageBox);
        QVERIFY(box != nullptr);
        const int row = box->findData(number);
        QVERIFY(row >= 0);
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView* view = box->view();
        QVERIFY(QTest::qWaitFor([view] { return view->isVisible(); }, kWaitMs));
        // The list takes no release sooner than a double-click interval after it opened.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(view->model()->index(row, 0)).center());
        QVERIFY(QTest::qWaitFor([view] { return !view->isVisible(); }, kWaitMs));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_case.startReader());
        // Lang/ with the English and traditional Chinese packs the build made.
        const QString lang = m_case.env.folder() + QStringLiteral("Lang/");
        QDir().mkpath(lang);
        for (const char* pack : {"en_US.qm", "zh_TW.qm"}) {
            QVERIFY(QFile::copy(
                AppFolders::executableFolder() + QStringLiteral("Lang/") + QLatin1String(pack),
                lang + QLatin1String(pack)));
        }
    }
    void init() {
        LanguageTable::instance().reset();
        LanguageTable::instance().scan();
        m_case.makeWindow(1);
    }
    void cleanup() {
        m_case.closeWindow();
        ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
        LanguageTable::instance().reset();
    }

    void languageChangeWhileConnected_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("openText");
        QTest::addColumn<bool>("answering");
        for (const bool answering : {true, false}) {
            const char* suffix = answering ? "" : ", reader not answering";
            QTest::addRow("English%s", suffix)
                << LanguageTable::kEnglish << 2 << QStringLiteral("Connect") << answering;
            QTest::addRow("traditional Chinese%s", suffix)
                << LanguageTable::kTraditionalChinese << 1 << QString::fromUtf8("開啟連線")
                << answering;
        }
    }
    void languageChangeWhileConnected() {
        QFETCH(int, number);
        QFETCH(int, code);
        QFETCH(QString, openText);
        QFETCH(bool, answering);
        QVERIFY(m_case.open(kTcp));
        LanguageRecordingLibrary lib;
        if (!answering) {
            reader().stopAnswering(std::chrono::milliseconds(0));
        }
        WindowWatchdog::Scenario scenario(QStringLiteral("language change: ") +
                                          QString::fromLatin1(QTest::currentDataTag()));
        pickByClicks(number);
        ORVEL_VERIFY_WINDOW_ALIVE(scenario);
        QCOMPARE(LanguageTable::instance().current(), number);
        QCOMPARE(mainwin_test::findControl<QPushButton>(w(), kOpen)->text(), openText);
        QCOMPARE(lib.codes, std::vector<int>{code});
        QVERIFY(ReaderConnection::instance().isConnected());
        // The change empties the log and writes nothing into it.
        QCOMPARE(OperationLog::instance().rowCount(), 0);
    }
};

ORVEL_WATCHDOG_TEST_MAIN(WatchdogLanguageTest)
#include "watchdog_language_test.moc"
