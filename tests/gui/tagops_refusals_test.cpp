// One table of refused inputs for both front ends of the tag operations: each row is typed or
// pasted into its dialog (clicked as the operator does) and given to orvel-cli as a process, and
// both must refuse it with the same message while nothing reaches the reader. A second table
// holds what only a script can give (empty values, malformed numbers), and a third what the
// command-line tool now says of a done operation.
#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

#include "tagops/ui/CDlgEASFlag.h"
#include "tagops/ui/CTagSearch.h"
#include "tagops/ui/CWriteEID.h"
#include "tagops/ui/CYSetPWDDlg.h"
#include "tagops/ui/CYTagLockDlg.h"
#include "tagops/ui/YDataOpDlg.h"
#include "tagops_testcase.h"
#include "widgets/CHexTextEdit.h"

using namespace tagops_test;

namespace {

// Runs each shared row twice against one emulator: makeDialog, enter and actionButton play the
// operator in this process, then runCli starts the command-line tool on the emulator's TCP port.
// The dialog's silence towards the reader is read from m_lib, but the tool is a separate process
// that m_lib cannot see, so the emulator's count of answered requests is compared before and after
// instead. scriptValues uses the same count for tool-only input, and scriptOutcomes checks
// successful commands against the state of the emulated tag.
constexpr int kRunTimeoutMs = 60000;

struct CliRun {
    // Stays -1 when the run did not finish in time, a value that no test here expects.
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the tool, waits for it and collects its result. The arguments go over as a list without a
// shell, so an empty word or one with a blank such as " +1A2B3C" arrives as exactly one argument.
CliRun runCli(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(ORVEL_CLI), args);
    CliRun run;
    // A tool that cannot be started ends up here as well, because waitForFinished then returns
    // false.
    if (!process.waitForFinished(kRunTimeoutMs)) {
        process.kill();
        // Waits for the killed process to go, so that the QProcess is not destroyed while its
        // child is still running.
        process.waitForFinished(5000);
        run.err = QStringLiteral("orvel-cli did not finish");
        return run;
    }
    // The exit code means something only after a normal exit. A crash becomes -2, which cannot
    // pass for the expected 0 or 2.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    // Both streams are decoded as UTF-8, which the Chinese refusals of bothFrontEnds depend on.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// EasSet and EasQuery open the same class in two modes. A new value needs a case in makeDialog,
// and one in actionButton too if its button is not okButton.
enum class Dialog { WriteEid, Password, Lock, UserData, EasSet, EasQuery, Search };

// One box to fill, found by its object name. Boxes that a row does not list keep what the dialog
// opened with.
struct Entry {
    const char* box;
    const char* text;  // "" empties the box
};

// One refused input in both its forms. The entries and the cli words have to describe the same
// mistake, since a single textId is expected from both.
struct Row {
    const char* name;
    Dialog dialog;
    const char* choose;  // a radio button to click first, or nullptr
    std::vector<Entry> entries;
    bool paste;       // the texts go in through the clipboard instead of the keyboard
    QStringList cli;  // after "tag"; {tag} is the tag's number
    int textId;       // the refusal both give
};

// The rows refused by both, in the built-in language. The dialogs open on the tag's number.
const std::vector<Row>& sharedRows() {
    // Built once and kept, so the references and name pointers handed out stay valid for the whole
    // run. The two forms may differ where the outcome does not: the overlong length has twenty
    // nines in the dialog and ten for the tool, and both are over the limit of 512. In the
    // mismatch row "0102030" has seven digits where a length of 4 needs eight.
    static const std::vector<Row> rows = {
        {"write EID: a short password",
         Dialog::WriteEid,
         nullptr,
         {{"tagIdEdit", "5"}, {"newEidEdit", "6"}, {"passwordEdit", "7E3A5C"}},
         false,
         {"write-eid", "--tag", "5", "--new-eid", "6", "--password", "7E3A5C"},
         IDS_PASSWORD_MUST_BE_4_BYTES},
        {"write EID: a password that is not hexadecimal",
         Dialog::WriteEid,
         nullptr,
         {{"tagIdEdit", "5"}, {"newEidEdit", "6"}, {"passwordEdit", "7E3A5C9Z"}},
         true,
         {"write-eid", "--tag", "5", "--new-eid", "6", "--password", "7E3A5C9Z"},
         IDS_PASSWORD_NOT_HEX},
        {"password: the old one short",
         Dialog::Password,
         nullptr,
         {{"oldPasswordEdit", "1234567"}, {"newPasswordEdit", "12345678"}},
         false,
         {"password", "--tag", "{tag}", "--old", "1234567", "--new", "12345678"},
         IDS_OLD_PASSWORD_TOO_SHORT},
        {"password: both short, the old one reported",
         Dialog::Password,
         nullptr,
         {{"oldPasswordEdit", "1"}, {"newPasswordEdit", "2"}},
         false,
         {"password", "--tag", "{tag}", "--old", "1", "--new", "2"},
         IDS_OLD_PASSWORD_TOO_SHORT},
        {"password: the new one with a letter beyond F",
         Dialog::Password,
         "configRadio",
         {{"oldPasswordEdit", "7E3A5C91"}, {"newPasswordEdit", "7E3A5C9Z"}},
         false,
         {"password", "--kind", "config", "--tag", "{tag}", "--old", "7E3A5C91", "--new",
          "7E3A5C9Z"},
         IDS_PASSWORD_NOT_HEX},
        {"password: the new one pasted with a blank and a sign",
         Dialog::Password,
         nullptr,
         {{"oldPasswordEdit", "7E3A5C91"}, {"newPasswordEdit", " +1A2B3C"}},
         true,
         {"password", "--tag", "{tag}", "--old", "7E3A5C91", "--new", " +1A2B3C"},
         IDS_PASSWORD_NOT_HEX},
        {"password: a tag beyond 32 bits",
         Dialog::Password,
         nullptr,
         {{"tagIdEdit", "4294967296"},
          {"oldPasswordEdit", "7E3A5C91"},
          {"newPasswordEdit", "7E3A5C91"}},
         false,
         {"password", "--tag", "4294967296", "--old", "7E3A5C91", "--new", "7E3A5C91"},
         IDS_TAG_NUMBER_OUT_OF_RANGE},
        {"lock: a short password",
         Dialog::Lock,
         nullptr,
         {{"passwordEdit", "7E3A5"}, {"lengthEdit", "1"}},
         false,
         {"lock", "--tag", "{tag}", "--password", "7E3A5", "--length", "1"},
         IDS_OLD_PASSWORD_TOO_SHORT},
        {"lock: a password of other characters",
         Dialog::Lock,
         nullptr,
         {{"passwordEdit", "ZZZZZZZZ"}, {"lengthEdit", "1"}},
         true,
         {"lock", "--tag", "{tag}", "--password", "ZZZZZZZZ", "--length", "1"},
         IDS_PASSWORD_NOT_HEX},
        {"lock: no length",
         Dialog::Lock,
         nullptr,
         {{"passwordEdit", "7E3A5C91"}},
         false,
         {"lock", "--tag", "{tag}", "--password", "7E3A5C91"},
         IDS_LENGTH_MUST_BE_POSITIVE},
        {"unlock: a length of 0",
         Dialog::Lock,
         nullptr,
         {{"passwordEdit", "7E3A5C91"}, {"lengthEdit", "0"}},
         false,
         {"unlock", "--tag", "{tag}", "--password", "7E3A5C91", "--length", "0"},
         IDS_LENGTH_MUST_BE_POSITIVE},
        {"lock: beyond 512",
         Dialog::Lock,
         nullptr,
         {{"passwordEdit", "7E3A5C91"}, {"startEdit", "512"}, {"lengthEdit", "1"}},
         false,
         {"lock", "--tag", "{tag}", "--password", "7E3A5C91", "--start", "512", "--length", "1"},
         IDS_USER_AREA_LIMIT_512},
        {"lock: an overlong length",
         Dialog::Lock,
         nullptr,
         {{"passwordEdit", "7E3A5C91"}, {"lengthEdit", "99999999999999999999"}},
         true,
         {"lock", "--tag", "{tag}", "--password", "7E3A5C91", "--length", "9999999999"},
         IDS_USER_AREA_LIMIT_512},
        {"read data: a short password",
         Dialog::UserData,
         nullptr,
         {{"passwordEdit", "1234"}},
         false,
         {"read-data", "--tag", "{tag}", "--password", "1234"},
         IDS_PASSWORD_TOO_SHORT},
        {"read data: a pasted password that is not hexadecimal",
         Dialog::UserData,
         nullptr,
         {{"passwordEdit", "7e3a5c9g"}},
         true,
         {"read-data", "--tag", "{tag}", "--password", "7e3a5c9g"},
         IDS_PASSWORD_NOT_HEX},
        {"read data: beyond 64",
         Dialog::UserData,
         nullptr,
         {{"startEdit", "1"}, {"lengthEdit", "64"}},
         false,
         {"read-data", "--tag", "{tag}", "--start", "1", "--length", "64"},
         IDS_ADDRESS_LENGTH_LIMIT},
        {"write data: the data does not match the length",
         Dialog::UserData,
         "writeRadio",
         {{"passwordEdit", "7E3A5C91"}, {"lengthEdit", "4"}, {"dataEdit", "0102030"}},
         false,
         {"write-data", "--tag", "{tag}", "--password", "7E3A5C91", "--length", "4", "--data",
          "0102030"},
         IDS_DATA_LENGTH_MISMATCH},
        {"EAS set: no password",
         Dialog::EasSet,
         nullptr,
         {{"passwordEdit", ""}},
         false,
         {"eas-set", "--tag", "{tag}", "--flags", "80"},
         IDS_ACCESS_PASSWORD_EMPTY},
        {"EAS set: a pasted password that is not hexadecimal",
         Dialog::EasSet,
         nullptr,
         {{"passwordEdit", "7E3A5C9-"}},
         true,
         {"eas-set", "--tag", "{tag}", "--password", "7E3A5C9-", "--flags", "80"},
         IDS_PASSWORD_NOT_HEX},
        {"EAS query: a short password",
         Dialog::EasQuery,
         nullptr,
         {{"passwordEdit", "12345"}},
         false,
         {"eas-query", "--tag", "{tag}", "--password", "12345"},
         IDS_ACCESS_PASSWORD_NOT_4_BYTES},
        {"search: no tag",
         Dialog::Search,
         "ledCheck",
         {{"tagIdEdit", ""}},
         false,
         {"search", "--tag", "", "--led"},
         IDS_TAG_ID_EMPTY},
        {"search: a tag beyond 32 bits",
         Dialog::Search,
         "ledCheck",
         {{"tagIdEdit", "99999999999"}},
         true,
         {"search", "--tag", "99999999999", "--led"},
         IDS_TAG_NUMBER_OUT_OF_RANGE},
    };
    return rows;
}

// The caller owns the dialog. The null return is reached only by a value without a case, and
// bothFrontEnds uses the result without testing it, so each Dialog value needs its case here.
std::unique_ptr<QDialog> makeDialog(Dialog dialog, const QString& tag) {
    switch (dialog) {
        case Dialog::WriteEid:
            return std::make_unique<CWriteEID>(tag);
        case Dialog::Password:
            return std::make_unique<CYSetPWDDlg>(tag);
        case Dialog::Lock:
            return std::make_unique<CYTagLockDlg>(tag);
        case Dialog::UserData:
            return std::make_unique<YDataOpDlg>(tag);
        case Dialog::EasSet:
            // The flag picks the mode: false opens the dialog for setting, true for querying.
            return std::make_unique<CDlgEASFlag>(false, tag);
        case Dialog::EasQuery:
            return std::make_unique<CDlgEASFlag>(true, tag);
        case Dialog::Search:
            return std::make_unique<CTagSearch>(tag);
    }
    return nullptr;
}

// Gives the object name of the button that starts the operation. Because of the default branch the
// compiler does not point out a new dialog whose button has another name.
const char* actionButton(Dialog dialog) {
    switch (dialog) {
        case Dialog::EasSet:
        case Dialog::EasQuery:
            return "actionButton";
        case Dialog::Search:
            return "searchButton";
        default:
            return "okButton";
    }
}

// Replaces what a box holds with text, typed key by key or pasted, as the operator would.
void enter(QWidget* box, const QString& text, bool paste) {
    box->setFocus();
    // Everything is selected and deleted first, since the dialog opens with text in some boxes,
    // such as the tag number, and new text would be added to it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    // The box is already empty at this point, which is all that an entry of "" asks for.
    if (text.isEmpty()) {
        return;
    }
    if (paste) {
        // A paste reaches the box as one insertion, while typing reaches it key by key, so the two
        // exercise different paths into the box. The clipboard keeps the text afterwards.
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(box, text);
    }
}

// Lets the caller compare both kinds of box in the same way.
QString boxText(QWidget* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        return line->text();
    }
    // The cast is not checked: a box named in a row must be either a QLineEdit or a CHexTextEdit.
    return static_cast<CHexTextEdit*>(box)->toPlainText();
}

}  // namespace

// Holds the two table tests and the outcome test. All three take an existing tag from m_link, so a
// refusal is not caused by a tag that the emulator lacks.
class TagRefusalsTest : public QObject, public TagDialogTestCase {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initTestProgram(); }
    void init() { setUpReader(); }
    void cleanup() { tearDownReader(); }

    // Hands over the position in sharedRows instead of the row, so Row need not be known to Qt's
    // type system, and names each run after its row.
    void bothFrontEnds_data() {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < sharedRows().size(); ++i) {
            QTest::newRow(sharedRows()[i].name) << static_cast<int>(i);
        }
    }

    // The dialog comes first and the tool second, both held to the same expected text. A row
    // passes only if each front end refuses and neither reaches the reader.
    void bothFrontEnds() {
        QFETCH(int, index);
        const Row& row = sharedRows()[static_cast<size_t>(index)];
        const QString tag = QString::number(m_link->firstBid());
        // This one text has a place for the limit, so it is formatted with 64. Its row asks for
        // start 1 and length 64, which ends at 65.
        const QString expected = row.textId == IDS_ADDRESS_LENGTH_LIMIT
                                     ? FormatText(IDS_ADDRESS_LENGTH_LIMIT, {64})
                                     : Text(row.textId);
        // An empty text would match a dialog that says nothing, and the row would then prove
        // nothing.
        QVERIFY(!expected.isEmpty());

        // The dialog, clicked and typed.
        auto dialog = makeDialog(row.dialog, tag);
        dialog->show();
        // Focus, key presses and clicks are simulated on the real window, so the test waits until
        // it is on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        if (row.choose != nullptr) {
            // On its indicator, where a wide button takes the click.
            auto* button = child<QAbstractButton>(dialog.get(), row.choose);
            // Without a position the click would go to the middle of the button, which in a wide
            // one can lie beside the indicator and its label.
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
            // Catches a click that missed. The row would otherwise go on in the wrong mode, for
            // example reading instead of writing.
            QVERIFY(button->isChecked());
        }
        for (const Entry& e : row.entries) {
            // Looked up as a plain QWidget because rows name both line edits and the hexadecimal
            // data box.
            auto* box = child<QWidget>(dialog.get(), e.box);
            enter(box, QString::fromUtf8(e.text), row.paste);
            // Makes sure that the box took the text in full. If it dropped or cut characters, the
            // refusal below would belong to a different input than the row names.
            QCOMPARE(boxText(box), QString::fromUtf8(e.text));
        }
        click(dialog.get(), actionButton(row.dialog));
        // Joining the messages means that a second box, or none at all, also fails the comparison
        // with the expected text.
        QString said = m_prompts->messages().join(QLatin1Char('\n'));
        if (row.dialog == Dialog::WriteEid) {
            // That dialog's password line instead of a box.
            QVERIFY(said.isEmpty());
            said = child<QLabel>(dialog.get(), "statusLabel")->text();
        } else if (row.textId == IDS_DATA_LENGTH_MISMATCH) {
            // A write's mismatch is a normal log line.
            QVERIFY(said.isEmpty());
            said = lastLine();
            QVERIFY(!lastLineIsFailure());
        } else {
            // In the remaining rows the box is the only report, and the log must stay empty.
            QVERIFY(OperationLog::instance().isEmpty());
        }
        QCOMPARE(said, expected);
        // Checked apart from the message, since a dialog could report the mistake and still make
        // the call.
        QVERIFY2(m_lib->calls.empty(), "the dialog called the reader");
        QVERIFY(dialog->isVisible());

        // The command-line tool, in the same language, against the same reader.
        QStringList args = {QStringLiteral("--lang"), QStringLiteral("zh_CN"),
                            QStringLiteral("--tcp"),
                            QStringLiteral("127.0.0.1:%1").arg(m_link->emulator().tcpPort()),
                            QStringLiteral("tag")};
        // Each word is copied because replace changes it in place, and the table is shared by all
        // rows.
        for (QString word : row.cli) {
            args << word.replace(QStringLiteral("{tag}"), tag);
        }
        // Taken right before the tool starts, so a difference afterwards can only come from the
        // run.
        const uint64_t before = m_link->emulator().requestsAnswered();
        const CliRun run = runCli(args);
        QCOMPARE(run.exitCode, 2);
        // The whole error output is compared, so extra usage text or a second message would fail
        // the row too.
        QCOMPARE(run.err, expected + QLatin1Char('\n'));
        QCOMPARE(run.out, QString());
        QCOMPARE(m_link->emulator().requestsAnswered(), before);
    }

    // What only a script can give: each value in its exact form or refused, exit 2, before
    // anything is sent.
    void scriptValues_data() {
        // The expected messages are in English; scriptValues passes no --lang, unlike
        // bothFrontEnds.
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("message");
        const QString eid = QStringLiteral("write-eid --password 7E3A5C91 --tag {tag}");
        const QString lock = QStringLiteral("lock --password 7E3A5C91 --tag {tag}");
        const QString write = QStringLiteral("write-data --password 7E3A5C91 --tag {tag}");
        // Splits the head at its blanks and appends the tail as it is. Values that are empty or
        // contain a blank therefore belong in the tail: "01 2" in a head would become two words.
        const auto words = [](const QString& head, QStringList tail) {
            return head.split(QLatin1Char(' ')) + tail;
        };
        QTest::newRow("a decimal EID")
            << words(eid, {"--new-eid", "1.5"}) << "bad value for --new-eid: 1.5";
        QTest::newRow("an EID with letters")
            << words(eid, {"--new-eid", "6x"}) << "bad value for --new-eid: 6x";
        // The message quotes the value, so for an empty one it ends in the blank after the colon,
        // and that blank is compared as well.
        QTest::newRow("an empty EID")
            << words(eid, {"--new-eid", ""}) << "bad value for --new-eid: ";
        QTest::newRow("a password with a letter beyond F")
            << QStringList{"password", "--tag", "{tag}", "--old", "7E3A5C91", "--new", "7E3A5C9Z"}
            << "the tag password must be eight hexadecimal digits";
        QTest::newRow("a tag of letters")
            << QStringList{"lock", "--password", "7E3A5C91", "--length", "1", "--tag", "abc"}
            << "bad value for --tag: abc";
        QTest::newRow("an empty tag")
            << QStringList{"lock", "--password", "7E3A5C91", "--length", "1", "--tag", ""}
            << "bad value for --tag: ";
        // Stricter than the write-EID dialog, which reads the digits of " 12abc" and goes ahead
        // with tag 12.
        QTest::newRow("a tag with letters after its digits")
            << QStringList{"lock", "--password", "7E3A5C91", "--length", "1", "--tag", "12abc"}
            << "bad value for --tag: 12abc";
        // The two blanks after the colon are meant: one is the message's own, the other belongs to
        // the value.
        QTest::newRow("a tag with a blank")
            << QStringList{"eas-query", "--password", "7E3A5C91", "--tag", " 12"}
            << "bad value for --tag:  12";
        QTest::newRow("a search for a tag of letters")
            << QStringList{"search", "--led", "--tag", "abc"} << "bad value for --tag: abc";
        QTest::newRow("an empty start")
            << words(lock, {"--length", "1", "--start", ""}) << "bad value for --start: ";
        // A start takes no sign, although a tag number does, as the end of scriptOutcomes shows.
        QTest::newRow("a signed start")
            << words(lock, {"--length", "1", "--start", "+1"}) << "bad value for --start: +1";
        QTest::newRow("a decimal length")
            << words(lock, {"--length", "1.5"}) << "bad value for --length: 1.5";
        QTest::newRow("an empty length")
            << words(lock, {"--length", ""}) << "bad value for --length: ";
        // 0 is a well-formed number, so the complaint is about its range and not a "bad value".
        QTest::newRow("reading no byte")
            << QStringList{"read-data", "--tag", "{tag}", "--length", "0"}
            << "the operation length must be greater than 0";
        // Length and data are both unusable here, and the data is what gets reported.
        QTest::newRow("writing no byte")
            << words(write, {"--length", "0", "--data", ""}) << "bad value for --data: ";
        // An option given with an empty value and an option left out are told apart: this row gets
        // "bad value", the next one "required".
        QTest::newRow("empty data") << words(write, {"--data", ""}) << "bad value for --data: ";
        QTest::newRow("no data") << words(write, {"--length", "2"}) << "option --data is required";
        QTest::newRow("data with a blank")
            << words(write, {"--data", "01 2"}) << "bad value for --data: 01 2";
        QTest::newRow("a search that signals nothing")
            << QStringList{"search", "--tag", "{tag}"}
            << "nothing to signal: give --led, --buzzer or both (tag stop-search ends a search)";
        // The f alone would be a hexadecimal digit, so it is the sign that makes the value bad.
        QTest::newRow("EAS flags with a sign")
            << QStringList{"eas-set", "--tag", "{tag}", "--password", "7E3A5C91", "--flags", "+f"}
            << "bad value for --flags: +f";
        QTest::newRow("empty EAS flags")
            << QStringList{"eas-set", "--tag", "{tag}", "--password", "7E3A5C91", "--flags", ""}
            << "bad value for --flags: ";
    }

    // The tool's half of bothFrontEnds with its own table: exit code 2, the exact message, and no
    // request answered by the emulator.
    void scriptValues() {
        QFETCH(QStringList, words);
        QFETCH(QString, message);
        const QString tag = QString::number(m_link->firstBid());
        QStringList args = {QStringLiteral("--tcp"),
                            QStringLiteral("127.0.0.1:%1").arg(m_link->emulator().tcpPort()),
                            QStringLiteral("tag")};
        for (QString word : words) {
            args << word.replace(QStringLiteral("{tag}"), tag);
        }
        const uint64_t before = m_link->emulator().requestsAnswered();
        const CliRun run = runCli(args);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, message + QLatin1Char('\n'));
        QCOMPARE(m_link->emulator().requestsAnswered(), before);
    }

    // What the tool says of a done operation is what it did.
    void scriptOutcomes() {
        const uint32_t bid = m_link->firstBid();
        const QString tag = QString::number(bid);
        const QStringList tcp = {QStringLiteral("--tcp"),
                                 QStringLiteral("127.0.0.1:%1").arg(m_link->emulator().tcpPort())};
        // Captures tcp and tag by reference, so each call differs only in mode and flags.
        const auto eas = [&](const char* mode, const char* flags) {
            return runCli(tcp + QStringList{"tag", "eas-set", "--tag", tag, "--password",
                                            "7E3A5C91", "--mode", mode, "--flags", flags});
        };
        CliRun run = eas("set", "C1");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("EAS flag bits set\n"));
        // The tag itself is asked as well as the output. Comparing the whole byte also shows that
        // no bit outside C1 is on.
        QCOMPARE(m_link->tag(bid).easFlags, uint8_t(0xC1));
        run = eas("clear", "81");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("EAS flag bits cleared\n"));
        // Clearing takes away only the named bits: C1 is 1100 0001, 81 is 1000 0001, and 0100 0000
        // is left, which is 40. The step depends on the set before it.
        QCOMPARE(m_link->tag(bid).easFlags, uint8_t(0x40));

        run = runCli(tcp + QStringList{"tag", "search", "--tag", tag, "--led"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("tag search set\n"));
        QCOMPARE(m_link->tag(bid).signal, uint8_t(2));

        // A sign is a tag number's exact form too: "+N" addresses N.
        run = runCli(tcp + QStringList{"tag", "read-data", "--tag", "+" + tag, "--length", "2"});
        QCOMPARE(run.exitCode, 0);
        // Two bytes are printed as four characters once the line end is trimmed. Only the amount
        // is checked, not the content.
        QCOMPARE(run.out.trimmed().size(), 4);
    }
};

QTEST_MAIN(TagRefusalsTest)
#include "tagops_refusals_test.moc"
