// Entry limits of the tag dialogs' boxes: how many characters each takes, and which take digits
// only. Checked by typing, as the operator would.
#include <QtTest>

#include "tagops/ui/CDlgEASFlag.h"
#include "tagops/ui/CTagSearch.h"
#include "tagops/ui/CWriteEID.h"
#include "tagops/ui/CYSetPWDDlg.h"
#include "tagops/ui/CYTagLockDlg.h"
#include "tagops/ui/YDataOpDlg.h"
#include "tagops_fixture.h"

using namespace tagops_test;

namespace {

using Factory = std::function<std::unique_ptr<QDialog>()>;

// The dialogs share no constructor beyond the title text, so each row stores a function returning
// a plain QDialog. An empty string is passed in place of a tag number, and a new dialog is built
// for each row.
template <typename T>
Factory make() {
    return [] { return std::unique_ptr<QDialog>(std::make_unique<T>(QString{})); };
}
// CDlgEASFlag takes its mode first, so make() cannot build it. The flag is captured by value
// because the lambda outlives this call inside the table.
Factory makeEas(bool query) {
    return [query] {
        return std::unique_ptr<QDialog>(std::make_unique<CDlgEASFlag>(query, QString{}));
    };
}

struct Box {
    const char* name;
    Factory dialog;
    const char* box;
    int maxChars;  // -1: no limit of its own
    bool digitsOnly;
};

const std::vector<Box>& boxes() {
    // Built at the first call and kept until the program ends, so the reference typing() takes
    // stays valid.
    static const std::vector<Box> all = {
        {"write EID: tag number", make<CWriteEID>(), "tagIdEdit", 10, false},
        {"write EID: new EID", make<CWriteEID>(), "newEidEdit", 10, true},
        {"write EID: password", make<CWriteEID>(), "passwordEdit", 8, false},
        {"set password: tag number", make<CYSetPWDDlg>(), "tagIdEdit", 16, false},
        {"set password: old", make<CYSetPWDDlg>(), "oldPasswordEdit", 8, false},
        {"set password: new", make<CYSetPWDDlg>(), "newPasswordEdit", 8, false},
        {"lock: tag number", make<CYTagLockDlg>(), "tagIdEdit", 16, false},
        {"lock: password", make<CYTagLockDlg>(), "passwordEdit", 8, false},
        {"lock: start", make<CYTagLockDlg>(), "startEdit", -1, true},
        {"lock: length", make<CYTagLockDlg>(), "lengthEdit", -1, true},
        {"user data: tag number", make<YDataOpDlg>(), "tagIdEdit", 16, false},
        {"user data: password", make<YDataOpDlg>(), "passwordEdit", 8, false},
        {"user data: start", make<YDataOpDlg>(), "startEdit", 3, true},
        {"user data: length", make<YDataOpDlg>(), "lengthEdit", 3, true},
        {"EAS set: tag number", makeEas(false), "tagIdEdit", 16, false},
        {"EAS set: password", makeEas(false), "passwordEdit", 8, false},
        {"EAS query: password", makeEas(true), "passwordEdit", 8, false},
        {"search: tag number", make<CTagSearch>(), "tagIdEdit", -1, false},
    };
    return all;
}

}  // namespace

class TagLimitsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initTestProgram(); }

    void typing_data() {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < boxes().size(); ++i) {
            // The row carries an index instead of a Box, which spares declaring Box as a meta type
            // for QFETCH.
            QTest::newRow(boxes()[i].name) << static_cast<int>(i);
        }
    }

    void typing() {
        QFETCH(int, index);
        const Box& b = boxes()[static_cast<size_t>(index)];
        auto dlg = b.dialog();
        auto* edit = child<QLineEdit>(dlg.get(), b.box);
        // Text a dialog opens with, such as a default password, would use up part of the limit.
        edit->clear();
        // Letters between digits: a digits-only box keeps only the digits.
        const QString typed = QStringLiteral("1a2b3c4d5e6f7a8b9c0d1e2f3a");
        QTest::keyClicks(edit, typed);
        QString expected = typed;
        if (b.digitsOnly) {
            // Filtering comes before cutting, because a refused letter takes no room. The 26 typed
            // characters hold 13 digits: with a limit of 10 the box ends as 1234567890, while
            // cutting first would leave 12345.
            expected.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        }
        // A limit of -1 skips the cut: the lock start box must keep all 13 digits and the search
        // box all 26 characters.
        if (b.maxChars >= 0) {
            expected.truncate(b.maxChars);
        }
        QCOMPARE(edit->text(), expected);
    }
};

QTEST_MAIN(TagLimitsTest)
#include "tagops_limits_test.moc"
