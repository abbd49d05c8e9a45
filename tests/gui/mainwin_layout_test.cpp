// The main window's size: it shrinks back after being made large (as a maximise does), and at
// its default size every column of the tag list is in view.
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

#include "mainwin_fixture.h"
#include "reading/TagListModel.h"
#include "reading/TagReport.h"
#include "reading/TagTables.h"
#include "reading/ui/CShowFun.h"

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
        m_window.reset();
        WindowMessenger::processPending();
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
};

QTEST_MAIN(MainWinLayoutTest)
#include "mainwin_layout_test.moc"
