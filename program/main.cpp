// Entry point of orvel: options, folders and settings, the window, and the demo reader.
#include <QApplication>
#include <QProcessEnvironment>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection/ReaderConnection.h"
#include "foundation/AppFolders.h"
#include "foundation/Beeper.h"
#include "foundation/CoreDumps.h"
#include "foundation/DefaultSettingIni.h"
#include "foundation/LanguageTable.h"
#include "foundation/Prompts.h"
#include "foundation/Settings.h"
#include "foundation/UserFolders.h"
#include "foundation/WindowMessenger.h"
#include "foundation/ui/QtBeeper.h"
#include "foundation/ui/QtPrompts.h"
#include "mainwindow/ui/COrvelDlg.h"
#include "program/StartOptions.h"
#include "program/ui/DemoMode.h"

int main(int argc, char** argv) {
    // The settings hold a site's tag password: no core dump may carry it off.
    turnOffCoreDumps();
    // Options that need no display are answered before the application object exists.
    const StartOptions options = parseStartOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.outcome) {
        case StartOptions::Outcome::Help:
            std::fputs(startUsage(), stdout);
            return 0;
        case StartOptions::Outcome::Version:
            std::printf("orvel %s\n", ORVEL_VERSION);
            return 0;
        case StartOptions::Outcome::Refused:
            std::fputs(options.refusal.c_str(), stderr);
            return 2;
        case StartOptions::Outcome::Start:
            break;
    }
    const bool demo = options.demo;
    std::optional<int32_t> level = options.level;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvel"));
    QApplication::setApplicationVersion(QStringLiteral(ORVEL_VERSION));
    WindowMessenger::init();

    QtPrompts prompts;
    QtBeeper beeper;
    Prompts::setInstance(&prompts);
    Beeper::setInstance(&beeper);

    const bool homeGiven = AppFolders::applyArguments(QApplication::arguments());
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (homeGiven) {
        // A new home starts with the program's own banner, help, languages and defaults.
        const UserFolders own = UserFolders::resolve(AppFolders::executableFolder(), false, env);
        QString error;
        if (!UserFolders::seedHome(AppFolders::get(AppFolders::Program), own.programFolder,
                                   &error)) {
            std::fprintf(stderr, "orvel: --home: %s\n", qPrintable(error));
        }
    }
    const UserFolders folders =
        UserFolders::resolve(AppFolders::get(AppFolders::Program), homeGiven, env);
    if (folders.installed) {
        AppFolders::setProgramFolder(folders.programFolder);
        QString error;
        if (!folders.seed(&error)) {
            std::fprintf(stderr, "orvel: %s\n", qPrintable(error));
        }
    }
    ReaderConnection& connection = ReaderConnection::instance();
    connection.setProgramFolder(folders.programFolder);
    connection.setSettingsPath(folders.settingsPath());
    connection.setRecordFilePath(folders.recordFilePath());
    DefaultSettingIni::ensureFile(folders.settingIniPath());

    // The demo is for trying everything: its page shows the tag operations unless told otherwise.
    if (demo && !level) {
        level = 1;
    }
    Settings::setTestLevelOverride(level);

    std::unique_ptr<DemoMode> demoMode;
    if (demo) {
        demoMode = std::make_unique<DemoMode>();
        demoMode->start();
    }

    // The languages Lang/ offers, before the window fills its language box.
    LanguageTable::instance().scan();

    {
        // The window runs modally; when it ends, the application ends.
        COrvelDlg window;
        if (demoMode) {
            demoMode->prepare(window);
        }
        window.show();
        window.exec();
    }
    Prompts::setInstance(nullptr);
    Beeper::setInstance(nullptr);
    demoMode.reset();
    return 0;
}
