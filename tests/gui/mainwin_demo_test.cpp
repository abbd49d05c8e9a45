// The demo mode (an in-process emulated reader the window is prepared for), the program's
// command-line options, and the name filters the real file dialogs get.
#include <QProcess>

#include "foundation/ui/QtPrompts.h"
#include "mainwin_fixture.h"
#include "program/ui/DemoMode.h"

using namespace mainwin_test;

// Covers three separate things: DemoMode and the window in this process, the orvel program started
// as a child process, and the conversion of file dialog filters. The first two share one temporary
// home folder.
class MainWinDemoTest : public QObject {
    Q_OBJECT

private:
    orvel::test::ScopedTempDir m_home;
    orvel::test::FakePrompts m_prompts;

    // The program is looked for beside the test executable. The tests that start it skip
    // themselves when it is not there.
    QString program() const {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/orvel");
    }

    // The default values double as the result of a run that did not finish, since run() returns an
    // empty Run then.
    struct Run {
        int code = -1;  // -1: still running after 20 s (then killed)
        QString out;
        QString err;
    };

    // Runs the program with arguments (bounded): its exit code, standard output and errors.
    Run run(const QStringList& arguments) {
        QProcess process;
        process.start(program(), arguments);
        // This is false after 20 seconds and also when the process could not be started, so both
        // cases give the code -1, which no test expects.
        if (!process.waitForFinished(20000)) {
            process.kill();
            // Waits for the killed process to end before the QProcess object is destroyed.
            process.waitForFinished(5000);
            return {};
        }
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

private Q_SLOTS:
    void initTestCase() {
        WindowMessenger::init();
        // The trailing slash is needed because the folder is joined to file names by simple
        // concatenation, as in the Ini line below.
        const QString folder = QString::fromStdString(m_home.str()) + QLatin1Char('/');
        QDir().mkpath(folder + QStringLiteral("Ini"));
        // Set before any window is built, so that settings are read and written in the temporary
        // home.
        AppFolders::setProgramFolder(folder);
        ReaderConnection::instance().setProgramFolder(folder);
        orvel::test::seedShippedDocs(folder);
    }

    // Follows the order the demo needs: start the emulator, build the window, then prepare it.
    // prepare() only selects TCP, fills in the address and logs two hints; connecting is still
    // left to the open button.
    void demoPreparesTheWindowAndConnects() {
        DemoMode demo;
        QVERIFY2(demo.start(), demo.error().c_str());
        QVERIFY(demo.emulator()->tcpPort() > 0);
        QVERIFY(demo.emulator()->udpPort() > 0);
        COrvelDlg window;
        // Cleared between building the window and preparing it, so the two lines counted below are
        // those of prepare().
        OperationLog::instance().clear();
        demo.prepare(window);

        QVERIFY(findControl<QRadioButton>(&window, kTcp)->isChecked());
        QCOMPARE(findControl<QLineEdit>(&window, kIp)->text(), QStringLiteral("127.0.0.1"));
        const QStringList lines = logTexts();
        QCOMPARE(lines.size(), 2);
        // The first line names the address and port of the emulator, the second the button to
        // press.
        QVERIFY(lines[0].contains(QString::number(demo.emulator()->tcpPort())));
        QVERIFY(lines[0].contains(QStringLiteral("127.0.0.1")));
        QVERIFY(lines[1].contains(QStringLiteral("打开连接")));
        // The port lives in memory only: the settings file keeps what it had.
        QCOMPARE(Settings::readSetting(QString::fromLatin1(Settings::kTcpPort)),
                 QStringLiteral("0"));

        click(&window, kOpen);
        QVERIFY2(ReaderConnection::instance().isConnected(), qPrintable(logTexts().join('|')));
        QCOMPARE(logTexts().last(), QStringLiteral("端口打开成功"));
        QCOMPARE(window.modelCode(), 8);  // the emulator's default model, Q730BW
        click(&window, kClose);
        QCOMPARE(ReaderConnection::instance().handle(), VELT_INVALID_HANDLE);
        // Memory settings belong to the process and not to the window, so they would outlast this
        // test and point later windows at a port that is no longer served.
        orvel::setMemorySetting(QString::fromLatin1(Settings::kTcpPort), QString());
        orvel::setMemorySetting(QString::fromLatin1(Settings::kUdpPort), QString());
    }

    void demoWithoutAnEmulatorSaysWhy() {
        DemoMode demo;  // never started
        // An earlier open in this process may have stored TCP as the port type, and the window
        // would then start with that radio checked. Writing 0 makes the last check depend on
        // prepare() alone.
        Settings::writeSetting(QString::fromLatin1(Settings::kPortType), QStringLiteral("0"));
        COrvelDlg window;
        OperationLog::instance().clear();
        demo.prepare(window);
        QCOMPARE(logTexts().size(), 1);
        QVERIFY(logTexts()[0].startsWith(QStringLiteral("演示模式:模拟读写器启动失败")));
        QVERIFY(rowColoured(0));
        // Without an emulator there is nothing to connect to, so prepare() must leave the port
        // choice alone.
        QVERIFY(!findControl<QRadioButton>(&window, kTcp)->isChecked());
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // An expected text that ends in a newline must be the whole output; any other is only
        // searched for. That lets the version row be exact while each help row looks for a single
        // option.
        QTest::addColumn<QString>("output");
        QTest::newRow("version") << QStringList{"--version"} << 0 << "orvel 2.0.0.0\n";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--home DIR";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "";
        QTest::newRow("home without a folder") << QStringList{"--home"} << 2 << "";
        QTest::newRow("help names the level") << QStringList{"--help"} << 0 << "--level N";
        QTest::newRow("level without a value") << QStringList{"--level"} << 2 << "";
        // A bad value is a usage error like an unknown option, and gives the same exit code 2.
        QTest::newRow("level out of range") << QStringList{"--level", "3"} << 2 << "";
        QTest::newRow("level not a number") << QStringList{"--level", "x"} << 2 << "";
    }

    // A --home that names no folder is a usage error, said on the error output; nothing starts.
    void homeMustNameAFolder_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        const QString base = QString::fromStdString(m_home.str());
        const QString missing = base + QStringLiteral("/no-such-folder");
        // Only the path is made here. The test body creates the file before it starts the program.
        const QString file = base + QStringLiteral("/a-file");
        QTest::newRow("missing folder")
            << QStringList{"--home", missing} << "orvel: --home " + missing + ": no such folder";
        QTest::newRow("missing folder, = form")
            << QStringList{"--home=" + missing} << "orvel: --home " + missing + ": no such folder";
        QTest::newRow("a file") << QStringList{"--home", file}
                                << "orvel: --home " + file + ": not a folder";
        // The word after --home is not taken as a folder when it is itself an option; otherwise
        // the error would be about a missing folder called --level.
        QTest::newRow("an option where the folder goes")
            << QStringList{"--home", "--level", "1"} << "orvel: --home needs a folder";
        QTest::newRow("empty = form")
            << QStringList{"--home="} << "orvel: --home : no folder named";
    }

    void homeMustNameAFolder() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        if (!QFileInfo::exists(program())) {
            QSKIP("the orvel program is not built in this tree");
        }
        // Runs again for each row. Opening with WriteOnly creates the file or truncates the one
        // from the row before, so the repetition does no harm.
        QFile file(QString::fromStdString(m_home.str()) + QStringLiteral("/a-file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const Run r = run(arguments);
        QCOMPARE(r.code, 2);
        // Comparing with the newline added means the first line must match to its end, while
        // further lines, such as a usage text, may follow it.
        QVERIFY2(r.err.startsWith(error + QLatin1Char('\n')), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        if (!QFileInfo::exists(program())) {
            QSKIP("the orvel program is not built in this tree");
        }
        const Run r = run(arguments);
        const int code = r.code;
        const QString& out = r.out;
        QCOMPARE(code, exitCode);
        if (output.endsWith(QLatin1Char('\n'))) {
            QCOMPARE(out, output);
        } else {
            QVERIFY2(out.contains(output), qPrintable(out));
        }
    }

    void fileDialogNameFilters_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("pattern");
        // The label is kept whole, even when it already ends in a pattern, and the converted
        // pattern is added in brackets, so "txt Files(*.txt)" shows it twice. Semicolons become
        // spaces, which is how Qt separates patterns, and *.* becomes *, since in a Qt wildcard
        // the dot would have to be present in the name.
        QTest::addColumn<QString>("filter");
        QTest::newRow("txt") << "txt Files(*.txt)"
                             << "*.txt"
                             << "txt Files(*.txt) (*.txt)";
        QTest::newRow("all files") << "All Files(*.*)"
                                   << "*.*"
                                   << "All Files(*.*) (*)";
        QTest::newRow("two patterns") << "Tables"
                                      << "*.csv;*.txt"
                                      << "Tables (*.csv *.txt)";
    }

    void fileDialogNameFilters() {
        QFETCH(QString, label);
        QFETCH(QString, pattern);
        QFETCH(QString, filter);
        QCOMPARE(QtPrompts::nameFilter({label, pattern}), filter);
    }
};

QTEST_MAIN(MainWinDemoTest)
#include "mainwin_demo_test.moc"
