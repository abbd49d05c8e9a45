// Entry point of orvel: options, folders and settings, the window, and the demo reader.
#include <QApplication>
#include <QProcessEnvironment>
#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "connection/ReaderConnection.h"
#include "foundation/AppFolders.h"
#include "foundation/Beeper.h"
#include "foundation/DefaultSettingIni.h"
#include "foundation/LanguageTable.h"
#include "foundation/Prompts.h"
#include "foundation/Settings.h"
#include "foundation/UserFolders.h"
#include "foundation/WindowMessenger.h"
#include "foundation/ui/QtBeeper.h"
#include "foundation/ui/QtPrompts.h"
#include "mainwindow/ui/COrvelDlg.h"
#include "program/ui/DemoMode.h"

namespace {

constexpr const char* kUsage =
    "Usage: orvel [--demo] [--home DIR] [--level N]\n"
    "       orvel --help | --version\n"
    "\n"
    "  --demo      start an emulated reader inside the program on 127.0.0.1 (ephemeral TCP\n"
    "              and UDP ports) and prepare the connection panel for it\n"
    "  --home DIR  use DIR as the program folder (Ini/, Doc/, Lang/, Res/, read records)\n"
    "  --level N   feature level for this run: 0 ordinary, 1 test mode, 2 customer\n"
    "              demonstration (default: VELT_TEST_ENABLE of the settings; 1 with --demo)\n"
    "  --help      show this text\n"
    "  --version   show the program version\n";

// Why folder cannot be the program folder, or nullptr when it can.
const char* homeFolderProblem(const std::string& folder) {
    if (folder.empty()) {
        return "no folder named";
    }
    std::error_code error;
    const auto status = std::filesystem::status(folder, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return "no such folder";
    }
    if (error) {
        return "cannot be read";
    }
    if (status.type() != std::filesystem::file_type::directory) {
        return "not a folder";
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // Options that need no display are answered before the application object exists.
    bool demo = false;
    std::optional<int32_t> level;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("orvel %s\n", ORVEL_VERSION);
            return 0;
        }
        if (arg == "--demo") {
            demo = true;
        } else if (arg == "--home" || arg.rfind("--home=", 0) == 0) {
            // The folder must be there: a typing error would otherwise start on defaults.
            std::string folder;
            if (arg == "--home") {
                if (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0) {
                    std::fputs("orvel: --home needs a folder\n", stderr);
                    return 2;
                }
                folder = argv[++i];
            } else {
                folder = arg.substr(7);
            }
            if (const char* problem = homeFolderProblem(folder)) {
                std::fprintf(stderr, "orvel: --home %s: %s\n", folder.c_str(), problem);
                return 2;
            }
        } else if (arg == "--level") {
            const std::string value = i + 1 < argc ? argv[i + 1] : "";
            if (value != "0" && value != "1" && value != "2") {
                std::fputs("orvel: --level takes 0, 1 or 2\n", stderr);
                return 2;
            }
            level = value[0] - '0';
            ++i;
        } else if (arg.rfind("--", 0) == 0) {
            // Single-dash options and plain words are left to Qt.
            std::fprintf(stderr, "orvel: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvel"));
    QApplication::setApplicationVersion(QStringLiteral(ORVEL_VERSION));
    WindowMessenger::init();

    QtPrompts prompts;
    QtBeeper beeper;
    Prompts::setInstance(&prompts);
    Beeper::setInstance(&beeper);

    const bool homeGiven = AppFolders::applyArguments(QApplication::arguments());
    const UserFolders folders = UserFolders::resolve(
        AppFolders::get(AppFolders::Program), homeGiven, QProcessEnvironment::systemEnvironment());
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
