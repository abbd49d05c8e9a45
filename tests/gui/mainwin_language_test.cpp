// Choosing the interface language: the language box, the packs from Lang/, every page's texts,
// the help page by language, the reader library's language and the about box.
#include <QAbstractItemView>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <map>

#include "connection/ReaderLibrary.h"
#include "core/LanguageRecordingLibrary.h"
#include "foundation/LanguageTable.h"
#include "foundation/TextFile.h"
#include "mainwin_fixture.h"
#include "mainwindow/ui/CAboutDlg.h"
#include "mainwindow/ui/CHelp.h"
#include "mainwindow/ui/CLanguageBox.h"

using namespace mainwin_test;
using orvel::test::LanguageRecordingLibrary;

namespace {

constexpr int kLanguageBox = 1232;
constexpr int kHelpEdit = 1080;
constexpr int kAbout = 16;

bool hasCjk(const QString& text) {
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(cjk);
}

// Every text a page shows: labels, buttons, group titles, list headers and list items.
QStringList shownTexts(QWidget* page) {
    QStringList texts;
    for (QLabel* l : page->findChildren<QLabel*>()) {
        texts << l->text();
    }
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
        texts << b->text();
    }
    for (QGroupBox* g : page->findChildren<QGroupBox*>()) {
        texts << g->title();
    }
    for (QHeaderView* h : page->findChildren<QHeaderView*>()) {
        if (h->model() == nullptr || h->isHidden()) {
            continue;
        }
        for (int s = 0; s < h->count(); ++s) {
            texts << h->model()->headerData(s, h->orientation()).toString();
        }
    }
    for (QComboBox* c : page->findChildren<QComboBox*>()) {
        for (int i = 0; i < c->count(); ++i) {
            texts << c->itemText(i);
        }
    }
    return texts;
}

}  // namespace

class MainWinLanguageTest : public QObject {
    Q_OBJECT

private:
    Env m_env;
    std::unique_ptr<COrvelDlg> m_window;

    COrvelDlg* w() { return m_window.get(); }
    CLanguageBox* languageBox() { return findControl<CLanguageBox>(w(), kLanguageBox); }
    QString helpText() {
        return findControl<QPlainTextEdit>(w()->page(COrvelDlg::TabHelp), kHelpEdit)->toPlainText();
    }
    QString langFolder() const { return m_env.folder() + QStringLiteral("Lang/"); }

    // Lang/ with the packs named, scanned as at start, and a fresh window.
    void startWith(const QStringList& packs) {
        m_window.reset();
        QDir(langFolder()).removeRecursively();
        QDir().mkpath(langFolder());
        for (const QString& pack : packs) {
            QVERIFY(QFile::copy(
                AppFolders::executableFolder() +
                    QStringLiteral("Lang/en_US.qm").replace(QStringLiteral("en_US"), pack),
                langFolder() + pack + QStringLiteral(".qm")));
        }
        LanguageTable::instance().reset();
        LanguageTable::instance().scan();
        m_window = std::make_unique<COrvelDlg>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w()));
    }

    // Opens the box and clicks the item of `number`, as the operator does.
    void choose(int number) {
        QComboBox* box = languageBox();
        const int index = box->findData(number);
        QVERIFY(index >= 0);
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView* view = box->view();
        QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 5000);  // the popup opened
        // In the open list: to the first item, down to the wanted one, Enter.
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < index; ++i) {
            QTest::keyClick(view, Qt::Key_Down);
        }
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), 5000);  // and closed
    }

    void openOverTcp() {
        selectPort(w(), kTcp);
        findControl<QLineEdit>(w(), kIp)->setText(QStringLiteral("127.0.0.1"));
        click(w(), kOpen);
        QVERIFY(ReaderConnection::instance().isConnected());
    }

    void clickTab(int tab) {
        QTabBar* bar = tabBar(w());
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        QCoreApplication::processEvents();
    }

    // Clicks the about entry and returns the box's title and OK text; the box is closed.
    QPair<QString, QString> aboutBox() {
        QPair<QString, QString> seen;
        bool found = false;
        QTimer* timer = repeatUntil(w(), [&] {
            auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return false;
            }
            seen.first = box->windowTitle();
            seen.second = box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->text();
            found = true;
            box->accept();
            return true;
        });
        click(w(), kAbout);
        timer->stop();
        if (!found) {
            qWarning("the about box did not open");
        }
        return seen;
    }

    void screenshot(const QString& name) {
        const QString shots = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            w()->grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }

    // Opens the box with a click on it; the open list.
    QAbstractItemView* openByClick() {
        CLanguageBox* box = languageBox();
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView* view = box->view();
        if (!QTest::qWaitFor([view] { return view->isVisible(); }, 5000)) {
            qWarning("the language list did not open");
            return nullptr;
        }
        // The list takes no release sooner than a double-click interval after it opened: the
        // one of the click that opened it.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QCoreApplication::processEvents();
        return view;
    }

    // What keeps an entry of the open list from being read whole: a list narrower than a closed
    // box would need for the entry, the text wider than the list's view, or the list scrolled
    // sideways.
    static QStringList cutEntries(CLanguageBox* box, QAbstractItemView* view) {
        QStringList out;
        const QFontMetrics metrics(view->font());
        QStyleOptionComboBox option;
        option.initFrom(box);
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            const QString text = index.data().toString();
            const int textWidth = metrics.horizontalAdvance(text);
            const int needs =
                box->style()
                    ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(textWidth, 0), box)
                    .width();
            const QRect rect = view->visualRect(index);
            if (view->window()->width() < needs || textWidth >= view->viewport()->width() ||
                rect.left() != 0 || view->horizontalScrollBar()->isVisible()) {
                out << QStringLiteral("%1: text %2, needs %3, list %4, view %5, row at %6")
                           .arg(text)
                           .arg(textWidth)
                           .arg(needs)
                           .arg(view->window()->width())
                           .arg(view->viewport()->width())
                           .arg(rect.left());
            }
        }
        return out;
    }

    // The closed box shows the chosen name in full, or cut with an ellipsis and the full name
    // as its tool tip; either way the shown text fits the box's field.
    static QString closedBoxFault(CLanguageBox* box) {
        const QString full = box->currentText();
        const QString shown = box->shownText();
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.currentText = shown;
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                         QStyle::SC_ComboBoxEditField, box);
        if (box->fontMetrics().horizontalAdvance(shown) > field.width()) {
            return QStringLiteral("%1 wider than the field (%2)").arg(shown).arg(field.width());
        }
        if (shown == full) {
            return box->toolTip().isEmpty() ? QString() : QStringLiteral("tool tip on a full name");
        }
        const QChar ellipsis(0x2026);
        if (!shown.endsWith(ellipsis) || !full.startsWith(shown.chopped(1)) || shown.size() < 2) {
            return QStringLiteral("%1 is not %2 cut visibly").arg(shown, full);
        }
        if (box->toolTip() != full) {
            return QStringLiteral("tool tip %1 for %2").arg(box->toolTip(), full);
        }
        return QString();
    }

private Q_SLOTS:
    void initTestCase() {
        WindowMessenger::init();
        QVERIFY(m_env.start());
        Prompts::setInstance(&m_env.prompts);
    }

    void cleanup() {
        if (ReaderConnection::instance().isConnected()) {
            click(w(), kClose);
        }
        m_window.reset();
        LanguageTable::instance().reset();
        WindowMessenger::processPending();
        m_env.prompts.clear();
    }

    void cleanupTestCase() { Prompts::setInstance(nullptr); }

    void unknownLocaleShowsSimplifiedChinese() {
        // The tests run under the C locale: none of the three languages.
        startWith({QStringLiteral("en_US"), QStringLiteral("zh_TW")});
        QCOMPARE(languageBox()->count(), 3);
        QCOMPARE(languageBox()->currentData().toInt(), LanguageTable::kSimplifiedChinese);
        QCOMPARE(LanguageTable::instance().current(), LanguageTable::kSimplifiedChinese);
        QCOMPARE(findControl<QPushButton>(w(), kOpen)->text(), QString::fromUtf8("打开连接"));
        QVERIFY2(helpText().contains(QString::fromUtf8("联机帮助")), qPrintable(helpText()));
        QVERIFY(
            helpText().startsWith(QString::fromUtf8("VELT-830系列 读写器系统管理软件版本号:2.0")));
        LanguageRecordingLibrary lib;
        openOverTcp();
        QCOMPARE(lib.codes, std::vector<int>{0});
        // Connected, the help header names the library's version (ApplyModel refreshed it).
        QVERIFY2(!helpText().section(QLatin1Char('\n'), 1, 1).endsWith(QLatin1Char(':')),
                 qPrintable(helpText()));
    }

    void englishRelabelsEveryPageAndEmptiesTheLog() {
        startWith({QStringLiteral("en_US"), QStringLiteral("zh_TW")});
        openOverTcp();
        QVERIFY(OperationLog::instance().rowCount() > 0);
        LanguageRecordingLibrary lib;
        choose(LanguageTable::kEnglish);
        QCOMPARE(languageBox()->currentData().toInt(), LanguageTable::kEnglish);
        QCOMPARE(lib.codes, std::vector<int>{2});  // connected: the library is told
        QCOMPARE(OperationLog::instance().rowCount(), 0);
        QVERIFY(w()->windowTitle().startsWith(QStringLiteral("VELT-830 Active Reader")));
        QCOMPARE(findControl<QPushButton>(w(), kOpen)->text(), QStringLiteral("Connect"));
        QCOMPARE(findControl<QPushButton>(w(), kClearLog)->text(), QStringLiteral("Clear log"));
        const QStringList tabs = {"Demo", "System",       "RF",  "Communication", "Read parameters",
                                  "WIFI", "Applications", "Help"};
        for (int t = 0; t < tabs.size(); ++t) {
            QCOMPARE(tabBar(w())->tabText(t), tabs[t]);
        }
        QCOMPARE(w()->findChild<QLabel*>(QStringLiteral("paneName"))->text(),
                 QStringLiteral("Demo"));
        QVERIFY(!hasCjk(helpText()));
        QVERIFY(helpText().contains(QStringLiteral("Online help")) ||
                helpText().contains(QStringLiteral("online help")));

        // Every page, shown as the operator opens it, in English only.
        const QString shots = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
        for (int t = 0; t < COrvelDlg::TabCount; ++t) {
            clickTab(t);
            QWidget* page = w()->page(t);
            for (const QString& text : shownTexts(page)) {
                QVERIFY2(!hasCjk(text), qPrintable(QStringLiteral("tab %1: %2").arg(t).arg(text)));
            }
            if (!shots.isEmpty()) {
                w()->grab().save(shots + QStringLiteral("/en_tab%1.png").arg(t));
            }
        }
        clickTab(COrvelDlg::TabReading);

        // And back: the built-in texts again.
        OperationLog::instance().appendLog(QStringLiteral("line"));
        choose(LanguageTable::kSimplifiedChinese);
        QCOMPARE(lib.codes, (std::vector<int>{2, 0}));
        QCOMPARE(OperationLog::instance().rowCount(), 0);
        QCOMPARE(findControl<QPushButton>(w(), kOpen)->text(), QString::fromUtf8("打开连接"));
        QCOMPARE(tabBar(w())->tabText(COrvelDlg::TabHelp), QString::fromUtf8(" 帮 助"));
        QVERIFY(helpText().contains(QString::fromUtf8("联机帮助")));
    }

    void traditionalChineseHelpAndLibraryCode() {
        startWith({QStringLiteral("en_US"), QStringLiteral("zh_TW")});
        openOverTcp();
        LanguageRecordingLibrary lib;
        choose(LanguageTable::kTraditionalChinese);
        QCOMPARE(lib.codes, std::vector<int>{1});
        QCOMPARE(findControl<QPushButton>(w(), kOpen)->text(), QString::fromUtf8("開啟連線"));
        QVERIFY2(helpText().contains(QString::fromUtf8("線上幫助")), qPrintable(helpText()));
        // Choosing the language shown again changes nothing.
        OperationLog::instance().appendLog(QStringLiteral("kept"));
        choose(LanguageTable::kTraditionalChinese);
        QCOMPARE(lib.codes, std::vector<int>{1});
        QCOMPARE(logTexts(), QStringList{QStringLiteral("kept")});
    }

    void notConnectedTheLibraryIsNotTold() {
        startWith({QStringLiteral("en_US")});
        LanguageRecordingLibrary lib;
        choose(LanguageTable::kEnglish);
        QCOMPARE(findControl<QPushButton>(w(), kOpen)->text(), QStringLiteral("Connect"));
        QVERIFY(lib.codes.empty());
        // The open sends the language chosen.
        openOverTcp();
        QCOMPARE(lib.codes, std::vector<int>{2});
    }

    void unsupportedLanguageWarnsAndChangesNothing() {
        startWith({QStringLiteral("en_US")});
        OperationLog::instance().appendLog(QStringLiteral("kept"));
        choose(LanguageTable::kTraditionalChinese);
        QCOMPARE(m_env.prompts.messages(), QStringList{QString::fromUtf8("不支持所选择语言")});
        QCOMPARE(m_env.prompts.asked()[0].caption, QString::fromUtf8("警告"));
        QCOMPARE(languageBox()->currentData().toInt(), LanguageTable::kSimplifiedChinese);
        QCOMPARE(logTexts(), QStringList{QStringLiteral("kept")});
        QCOMPARE(findControl<QPushButton>(w(), kOpen)->text(), QString::fromUtf8("打开连接"));
    }

    void caseOfThePackNameIsIgnored() {
        m_window.reset();
        QDir(langFolder()).removeRecursively();
        QDir().mkpath(langFolder());
        QVERIFY(QFile::copy(AppFolders::executableFolder() + QStringLiteral("Lang/en_US.qm"),
                            langFolder() + QStringLiteral("EN_us.qm")));
        LanguageTable::instance().reset();
        LanguageTable::instance().scan();
        m_window = std::make_unique<COrvelDlg>();
        m_window->show();
        choose(LanguageTable::kEnglish);
        QVERIFY(m_env.prompts.messages().isEmpty());
        QCOMPARE(findControl<QPushButton>(w(), kExit)->text(), QStringLiteral("Exit"));
    }

    void missingHelpFileLogsAndShowsTheHeader() {
        startWith({QStringLiteral("en_US")});
        QFile::rename(m_env.folder() + QStringLiteral("Doc/hfile_eng.dat"),
                      m_env.folder() + QStringLiteral("Doc/hfile_eng.away"));
        choose(LanguageTable::kEnglish);
        QFile::rename(m_env.folder() + QStringLiteral("Doc/hfile_eng.away"),
                      m_env.folder() + QStringLiteral("Doc/hfile_eng.dat"));
        QCOMPARE(logTexts(), QStringList{QStringLiteral("Error opening the online help file")});
        // The header only; not connected, the API version is empty.
        QCOMPARE(helpText(), QStringLiteral("VELT-830 series reader management software version: "
                                            "2.0\nAPI version in use: \n"));
    }

    // Help files without a mark, each in the legacy encoding of its language: on a system of
    // that encoding the page shows each one right once its language is chosen.
    void plainHelpFilesShowInTheSystemEncoding() {
        startWith({QStringLiteral("en_US"), QStringLiteral("zh_TW")});
        const QString doc = m_env.folder() + QStringLiteral("Doc/");
        std::map<QString, QByteArray> shipped;
        for (const char* name : {"hfile_chs.dat", "hfile_cht.dat", "hfile_eng.dat"}) {
            QFile f(doc + QLatin1String(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            shipped[QLatin1String(name)] = f.readAll();
        }
        const auto restore = qScopeGuard([&] {
            TextFile::setEncodingName(QString());
            for (const auto& [name, bytes] : shipped) {
                QFile f(doc + name);
                if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    f.write(bytes);
                }
            }
        });
        const struct {
            int number;
            const char* file;
            const char* encoding;
            QByteArray bytes;
            QStringList lines;
        } steps[] = {
            {LanguageTable::kEnglish,
             "hfile_eng.dat",
             "UTF-8",
             QString::fromUtf8("Connect\r\n打开连接 開啟連線\n").toUtf8(),
             {QStringLiteral("Connect"), QString::fromUtf8("打开连接 開啟連線")}},
            // 開啟連線 B67D B1D2 B373 BD75, 讀卡記錄 C5AA A564 B04F BFFD
            {LanguageTable::kTraditionalChinese,
             "hfile_cht.dat",
             "Big5",
             QByteArray::fromHex("B67DB1D2B373BD750D0AC5AAA564B04FBFFD0D0A"),
             {QString::fromUtf8("開啟連線"), QString::fromUtf8("讀卡記錄")}},
            // 打开连接 B4F2 BFAA C1AC BDD3, 读卡记录 B6C1 BFA8 BCC7 C2BC
            {LanguageTable::kSimplifiedChinese,
             "hfile_chs.dat",
             "GBK",
             QByteArray::fromHex("B4F2BFAAC1ACBDD30D0AB6C1BFA8BCC7C2BC0D0A"),
             {QString::fromUtf8("打开连接"), QString::fromUtf8("读卡记录")}},
        };
        for (const auto& step : steps) {
            QFile f(doc + QLatin1String(step.file));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(step.bytes), step.bytes.size());
            f.close();
            TextFile::setEncodingName(QLatin1String(step.encoding));
            choose(step.number);
            QCOMPARE(LanguageTable::instance().current(), step.number);
            // Two header lines, the empty line the file's text starts with, then the file.
            const QStringList shown = helpText().split(QLatin1Char('\n'));
            QCOMPARE(shown.mid(3), step.lines);
        }
    }

    void aboutBoxFromTheMainWindowInTheChosenLanguage() {
        startWith({QStringLiteral("en_US")});
        const auto chinese = aboutBox();
        QCOMPARE(chinese.first, QString::fromUtf8("关于Q730读写器系统管理软件"));
        QCOMPARE(chinese.second, QString::fromUtf8("确定"));
        choose(LanguageTable::kEnglish);
        const auto english = aboutBox();
        QCOMPARE(english.first, QStringLiteral("About the Q730 Reader Management Software"));
        QCOMPARE(english.second, QStringLiteral("OK"));
    }

    // At the window's normal size, in each language of the texts: the list opened by a click
    // shows every language name whole, a click on an entry switches to it, and the closed box
    // shows the chosen name whole or visibly cut with the full name as its tool tip.
    void everyLanguageNameIsReadableAndAClickSwitches() {
        startWith({QStringLiteral("en_US"), QStringLiteral("zh_TW")});
        QCOMPARE(w()->size(), QSize(960, 680));
        CLanguageBox* box = languageBox();
        QCOMPARE(box->currentData().toInt(), LanguageTable::kSimplifiedChinese);
        QString fault = closedBoxFault(box);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        screenshot(QStringLiteral("langbox_zh_CN_closed"));
        const struct {
            int number;
            const char* open;
            const char* tag;
        } steps[] = {{LanguageTable::kEnglish, "Connect", "en_US"},
                     {LanguageTable::kTraditionalChinese, "開啟連線", "zh_TW"},
                     {LanguageTable::kSimplifiedChinese, "打开连接", "zh_CN"}};
        for (const auto& step : steps) {
            const QString tag = QString::fromLatin1(step.tag);
            QAbstractItemView* view = openByClick();
            QVERIFY(view != nullptr);
            QCOMPARE(view->model()->rowCount(), 3);
            const QStringList cut = cutEntries(box, view);
            QVERIFY2(cut.isEmpty(), qPrintable(tag + ": " + cut.join(QStringLiteral("; "))));
            // The whole list on the screen.
            const QRect onScreen(view->mapToGlobal(QPoint(0, 0)), view->size());
            QVERIFY(view->screen()->geometry().contains(onScreen));
            const QString shots = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
            if (!shots.isEmpty()) {  // the list is a window of its own: the whole screen
                view->screen()->grabWindow(0).save(shots + QStringLiteral("/langbox_open_to_") +
                                                   tag + QStringLiteral(".png"));
            }

            const int row = box->findData(step.number);
            QVERIFY(row >= 0);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view->visualRect(view->model()->index(row, 0)).center());
            QVERIFY2(QTest::qWaitFor([view] { return !view->isVisible(); }, 5000),
                     "the list stays open after the click on an entry");
            QCOMPARE(box->currentData().toInt(), step.number);
            QCOMPARE(LanguageTable::instance().current(), step.number);
            QCOMPARE(findControl<QPushButton>(w(), kOpen)->text(), QString::fromUtf8(step.open));
            QCoreApplication::processEvents();
            fault = closedBoxFault(box);
            QVERIFY2(fault.isEmpty(), qPrintable(tag + ": " + fault));
            screenshot(QStringLiteral("langbox_%1_closed").arg(tag));
        }
    }
};

QTEST_MAIN(MainWinLanguageTest)
#include "mainwin_language_test.moc"
