// Without a connection (handle -1) every tag dialog still makes its call, and the library's
// refusal becomes a failure line; no dialog checks the connection itself.
#include <QtTest>

#include "tagops/ui/CDlgEASFlag.h"
#include "tagops/ui/CEASStartDlg.h"
#include "tagops/ui/CTagSearch.h"
#include "tagops/ui/CWriteEID.h"
#include "tagops/ui/CYSetPWDDlg.h"
#include "tagops/ui/CYTagLockDlg.h"
#include "tagops/ui/YDataOpDlg.h"
#include "tagops_fixture.h"
#include "widgets/CHexTextEdit.h"

using namespace tagops_test;

namespace {

struct Case {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;  // a dialog with valid inputs
    const char* button;
    int failedText;
    const char* call;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"write EID",
         [] {
             auto d = std::make_unique<CWriteEID>(QStringLiteral("5"));
             child<QLineEdit>(d.get(), "newEidEdit")->setText("6");
             child<QLineEdit>(d.get(), "passwordEdit")->setText("7E3A5C91");
             return std::unique_ptr<QDialog>(std::move(d));
         },
         "okButton", IDS_WRITE_EID_FAILED, "WriteEIDCode"},
        {"set access password",
         [] {
             auto d = std::make_unique<CYSetPWDDlg>(QStringLiteral("5"));
             child<QLineEdit>(d.get(), "oldPasswordEdit")->setText("7E3A5C91");
             child<QLineEdit>(d.get(), "newPasswordEdit")->setText("7E3A5C91");
             return std::unique_ptr<QDialog>(std::move(d));
         },
         "okButton", IDS_SET_ACCESS_PASSWORD_FAILED, "AccessPWDSet"},
        {"lock",
         [] {
             auto d = std::make_unique<CYTagLockDlg>(QStringLiteral("5"));
             child<QLineEdit>(d.get(), "passwordEdit")->setText("7E3A5C91");
             child<QLineEdit>(d.get(), "lengthEdit")->setText("1");
             return std::unique_ptr<QDialog>(std::move(d));
         },
         "okButton", IDS_TAG_OPERATION_FAILED, "TagOp"},
        {"read user data",
         [] { return std::unique_ptr<QDialog>(std::make_unique<YDataOpDlg>(QStringLiteral("5"))); },
         "okButton", IDS_READ_TAG_DATA_FAILED, "ReadUserData"},
        {"write user data",
         [] {
             auto d = std::make_unique<YDataOpDlg>(QStringLiteral("5"));
             child<QRadioButton>(d.get(), "writeRadio")->setChecked(true);
             child<QLineEdit>(d.get(), "lengthEdit")->setText("1");
             child<CHexTextEdit>(d.get(), "dataEdit")->setText("ab");
             return std::unique_ptr<QDialog>(std::move(d));
         },
         "okButton", IDS_WRITE_USER_DATA_FAILED, "WriteUserData"},
        {"EAS set",
         [] {
             auto d = std::make_unique<CDlgEASFlag>(false, QStringLiteral("5"));
             child<QLineEdit>(d.get(), "passwordEdit")->setText("7E3A5C91");
             return std::unique_ptr<QDialog>(std::move(d));
         },
         "actionButton", IDS_EAS_FLAG_SET_FAILED, "EASRegSet"},
        {"EAS query",
         [] {
             auto d = std::make_unique<CDlgEASFlag>(true, QStringLiteral("5"));
             child<QLineEdit>(d.get(), "passwordEdit")->setText("7E3A5C91");
             return std::unique_ptr<QDialog>(std::move(d));
         },
         "actionButton", IDS_EAS_FLAG_QUERY_FAILED, "EASRegQuery"},
        {"EAS monitoring start",
         [] { return std::unique_ptr<QDialog>(std::make_unique<CEASStartDlg>(QString{})); },
         "okButton", IDS_START_EAS_MONITOR_FAILED, "EASMonitorEnable"},
        {"tag search",
         [] { return std::unique_ptr<QDialog>(std::make_unique<CTagSearch>(QStringLiteral("5"))); },
         "searchButton", IDS_TAG_SEARCH_SET_FAILED, "TagSelect"},
        {"stop search",
         [] { return std::unique_ptr<QDialog>(std::make_unique<CTagSearch>(QStringLiteral("5"))); },
         "stopButton", IDS_STOP_SEARCH_FAILED, "PowerOff"},
    };
    return all;
}

}  // namespace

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
