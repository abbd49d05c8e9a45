// Every tag dialog's library call, each with a dialog whose inputs pass its checks: the button
// that makes the call, the call's failure text and its name as the recording library logs it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "tagops/ui/CDlgEASFlag.h"
#include "tagops/ui/CEASStartDlg.h"
#include "tagops/ui/CTagSearch.h"
#include "tagops/ui/CWriteEID.h"
#include "tagops/ui/CYSetPWDDlg.h"
#include "tagops/ui/CYTagLockDlg.h"
#include "tagops/ui/YDataOpDlg.h"
#include "tagops_fixture.h"
#include "widgets/CHexTextEdit.h"

namespace tagops_test {

// Lets one test loop run the same check over ten library calls made by the tag dialogs. A test
// takes an entry from cases(), calls make for a dialog that is ready to submit, clicks the named
// button, and compares the log with failedText and the recorded call with call. The entries are
// filled in by position, so the order of the fields must stay as it is. Dialogs are created only
// when make is called, never while the table is built, so each use starts from a new one that the
// caller owns.
struct Case {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;  // a dialog with valid inputs
    // The object name by which the button is found, not its caption.
    const char* button;
    // A string table ID, so the expected text follows the table.
    int failedText;
    const char* call;
};

inline const std::vector<Case>& cases() {
    // Built on the first call and kept for the rest of the program, so references to its entries
    // stay valid.
    static const std::vector<Case> all = {
        {"write EID",
         [] {
             // The tag ID goes in through the constructor. The new EID and an eight-digit password
             // complete the input.
             auto d = std::make_unique<CWriteEID>(QStringLiteral("5"));
             child<QLineEdit>(d.get(), "newEidEdit")->setText("6");
             child<QLineEdit>(d.get(), "passwordEdit")->setText("7E3A5C91");
             return std::unique_ptr<QDialog>(std::move(d));
         },
         "okButton", IDS_WRITE_EID_FAILED, "WriteEIDCode"},
        {"set access password",
         [] {
             // The old and new passwords may be the same, since the dialog checks only their form.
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
             // The same dialog and button as for reading: the write radio button is what turns the
             // click into a WriteUserData call.
             auto d = std::make_unique<YDataOpDlg>(QStringLiteral("5"));
             child<QRadioButton>(d.get(), "writeRadio")->setChecked(true);
             child<QLineEdit>(d.get(), "lengthEdit")->setText("1");
             // Two hex digits make one byte, to go with the length of 1.
             child<CHexTextEdit>(d.get(), "dataEdit")->setText("ab");
             return std::unique_ptr<QDialog>(std::move(d));
         },
         "okButton", IDS_WRITE_USER_DATA_FAILED, "WriteUserData"},
        {"EAS set",
         [] {
             // false gives the form that sets the register and true the form that queries it. The
             // action button has the same name in both.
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

}  // namespace tagops_test
