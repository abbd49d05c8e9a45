// The tag passwords an operator types never reach the operation log, its export or any file in
// the program folder (settings, read records), whether the reader takes them or refuses them.
// The factory password is a default shown in hints, not a secret, and may appear.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

#include "core/ScopedTempDir.h"
#include "foundation/AppFolders.h"
#include "foundation/Settings.h"
#include "tagops/TagAddressing.h"
#include "tagops/ui/CDlgEASFlag.h"
#include "tagops/ui/CWriteEID.h"
#include "tagops/ui/CYSetPWDDlg.h"
#include "tagops/ui/CYTagLockDlg.h"
#include "tagops/ui/YDataOpDlg.h"
#include "tagops_testcase.h"

using namespace tagops_test;

namespace {

// Two passwords set on the tag and one wrong one, each distinct from the factory value.
const QString kAccess = QStringLiteral("C0FFEE42");
const QString kConfig = QStringLiteral("5EC2E7AA");
const QString kWrong = QStringLiteral("BADC0DE9");

// Every form a password could be written in: as typed, lower case, spaced hex, the raw bytes.
QList<QByteArray> forms(const QString& password) {
    const QByteArray upper = password.toLatin1();
    QByteArray spaced;
    for (int i = 0; i < upper.size(); i += 2) {
        spaced += (i ? " " : "") + upper.mid(i, 2);
    }
    return {upper, upper.toLower(), spaced, spaced.toLower(), QByteArray::fromHex(upper)};
}

// Clears a box and types text into it, as the operator does.
void typeInto(QObject* root, const char* name, const QString& text) {
    auto* edit = child<QLineEdit>(root, name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QCOMPARE(edit->text(), text);
}

}  // namespace

class SecretsAuditTest : public QObject, private TagDialogTestCase {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initTestProgram(); }
    void init() { setUpReader(); }
    void cleanup() { tearDownReader(); }

    void tagPasswordsStayOutOfLogAndFiles();
};

void SecretsAuditTest::tagPasswordsStayOutOfLogAndFiles() {
    orvel::test::ScopedTempDir home;
    const QString folder = QString::fromStdString(home.str()) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(folder + QStringLiteral("Ini")));
    AppFolders::setProgramFolder(folder);
    const QString settings = folder + QStringLiteral("Ini/sysit.cfg");
    ReaderConnection::instance().setProgramFolder(folder);
    Settings::writeSetting(settings, QString::fromLatin1(Settings::kHostName),
                           QStringLiteral("127.0.0.1"));

    const QString bid = QString::number(m_link->firstBid());
    {
        // Both passwords changed from the factory value, then a change with a wrong old one.
        CYSetPWDDlg dlg(bid);
        typeInto(&dlg, "oldPasswordEdit", QString::fromLatin1(kFactoryTagPassword));
        typeInto(&dlg, "newPasswordEdit", kAccess);
        click(&dlg, "okButton");
        QCOMPARE(lastLine(), Text(IDS_SET_ACCESS_PASSWORD_DONE));
        QTest::mouseClick(child<QRadioButton>(&dlg, "configRadio"), Qt::LeftButton, {},
                          QPoint(6, 6));
        QVERIFY(child<QRadioButton>(&dlg, "configRadio")->isChecked());
        typeInto(&dlg, "oldPasswordEdit", QString::fromLatin1(kFactoryTagPassword));
        typeInto(&dlg, "newPasswordEdit", kConfig);
        click(&dlg, "okButton");
        QCOMPARE(lastLine(), Text(IDS_SET_CONFIG_PASSWORD_DONE));
        typeInto(&dlg, "oldPasswordEdit", kWrong);
        click(&dlg, "okButton");
        QVERIFY(lastLineIsFailure());
    }
    {
        CYTagLockDlg dlg(bid);
        typeInto(&dlg, "passwordEdit", kAccess);
        typeInto(&dlg, "startEdit", QStringLiteral("0"));
        typeInto(&dlg, "lengthEdit", QStringLiteral("8"));
        click(&dlg, "okButton");
        typeInto(&dlg, "passwordEdit", kWrong);
        click(&dlg, "okButton");
        QVERIFY(lastLineIsFailure());
    }
    {
        YDataOpDlg dlg(bid);
        typeInto(&dlg, "passwordEdit", kAccess);
        typeInto(&dlg, "startEdit", QStringLiteral("0"));
        typeInto(&dlg, "lengthEdit", QStringLiteral("4"));
        click(&dlg, "okButton");
    }
    {
        CDlgEASFlag dlg(false, bid);
        typeInto(&dlg, "passwordEdit", kWrong);
        click(&dlg, "actionButton");
    }
    {
        CWriteEID dlg(bid);
        typeInto(&dlg, "newEidEdit", QStringLiteral("77"));
        typeInto(&dlg, "passwordEdit", kWrong);
        click(&dlg, "okButton");
        QVERIFY(lastLineIsFailure());
    }
    // The passwords did reach the reader: the audit is of a session that used them.
    const auto snap = m_link->tag(m_link->firstBid());
    QVERIFY((snap.accessPassword == std::array<uint8_t, 4>{0xC0, 0xFF, 0xEE, 0x42}));
    QVERIFY((snap.configPassword == std::array<uint8_t, 4>{0x5E, 0xC2, 0xE7, 0xAA}));
    QVERIFY(OperationLog::instance().rowCount() >= 8);

    const QString exported = folder + QStringLiteral("log.txt");
    QVERIFY(OperationLog::instance().exportTo(exported));

    QByteArray logText;
    for (const OperationLog::Row& row : OperationLog::instance().rows()) {
        logText += row.time.toUtf8() + '\t' + row.text.toUtf8() + '\n';
    }
    QMap<QString, QByteArray> sources{{QStringLiteral("operation log"), logText}};
    int files = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        sources.insert(f.fileName(), f.readAll());
        ++files;
    }
    QVERIFY2(files >= 2, "the export and the settings file are audited");
    for (const QString& secret : {kAccess, kConfig, kWrong}) {
        for (const QByteArray& form : forms(secret)) {
            for (auto s = sources.cbegin(); s != sources.cend(); ++s) {
                QVERIFY2(!s.value().contains(form),
                         qPrintable(QStringLiteral("%1 holds %2").arg(s.key(), secret)));
            }
        }
    }
    AppFolders::reset();
}

QTEST_MAIN(SecretsAuditTest)
#include "secrets_audit_test.moc"
