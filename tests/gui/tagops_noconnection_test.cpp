// Without a connection (handle -1) every tag dialog still makes its call, and the library's
// refusal becomes a failure line; no dialog checks the connection itself.
#include <QtTest>

#include "tagops_cases.h"

using namespace tagops_test;

class TagNoConnectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        initTestProgram();
        ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
    }

    void eachCallFailsWithFailureLine_data() {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < cases().size(); ++i) {
            QTest::newRow(cases()[i].name) << static_cast<int>(i);
        }
    }

    void eachCallFailsWithFailureLine() {
        QFETCH(int, index);
        const Case& c = cases()[static_cast<size_t>(index)];
        RecordingLibrary lib;
        orvel::test::FakePrompts prompts;
        OperationLog::instance().clear();

        auto dlg = c.make();
        dlg->show();
        click(dlg.get(), c.button);

        QVERIFY(prompts.messages().isEmpty());  // no connection check, no box
        QCOMPARE(lib.calls.size(), size_t(1));
        QCOMPARE(lib.calls[0].name, std::string(c.call));
        QCOMPARE(OperationLog::instance().rowCount(), 1);
        QVERIFY(lastLineIsFailure());
        // The library's code and text for an unopened handle.
        QCOMPARE(lastLine(), failureLine(c.failedText, 0x0B, "句柄未打开"));
        QVERIFY(dlg->isVisible());  // stays open, ready for another try
    }
};

QTEST_MAIN(TagNoConnectionTest)
#include "tagops_noconnection_test.moc"
