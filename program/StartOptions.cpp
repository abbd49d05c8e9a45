/*
 * Turns the command line into one StartOptions value in a single left-to-right pass, before any
 * window or application object exists. Each long option is checked as it is met, and the first
 * help, version or bad option ends the pass at once, so later arguments are not looked at. A
 * refusal carries its complete error text, which main prints before it exits with code 2.
 */
#include "program/StartOptions.h"

#include <filesystem>
#include <system_error>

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
    // Reached by "--home=" with nothing after the sign, or by an empty argument after --home.
    if (folder.empty()) {
        return "no folder named";
    }
    std::error_code error;
    const auto status = std::filesystem::status(folder, error);
    // Tested before the error code, because a missing path can set that code too and would then be
    // reported as unreadable.
    if (status.type() == std::filesystem::file_type::not_found) {
        return "no such folder";
    }
    if (error) {
        return "cannot be read";
    }
    // status() follows symbolic links, so a link to a folder is accepted.
    if (status.type() != std::filesystem::file_type::directory) {
        return "not a folder";
    }
    return nullptr;
}

// Starts from fresh options, so a --demo or --level parsed earlier does not survive a refusal.
StartOptions refused(std::string text) {
    StartOptions options;
    options.outcome = StartOptions::Outcome::Refused;
    options.refusal = std::move(text);
    return options;
}

}  // namespace

StartOptions parseStartOptions(const std::vector<std::string>& args) {
    StartOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.outcome = StartOptions::Outcome::Help;
            return options;
        }
        if (arg == "--version") {
            options.outcome = StartOptions::Outcome::Version;
            return options;
        }
        if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--home" || arg.rfind("--home=", 0) == 0) {
            // The folder must be there: a typing error would otherwise start on defaults.
            std::string folder;
            if (arg == "--home") {
                // A following argument that starts with "--" is taken as the next option, so
                // "--home --demo" is refused. Such a folder name can still be given as
                // --home=NAME.
                if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                    return refused("orvel: --home needs a folder\n");
                }
                folder = args[++i];
            } else {
                // "--home=" is 7 characters long, so "--home=/tmp" leaves "/tmp".
                folder = arg.substr(7);
            }
            // The folder is only checked here and not kept in the result; main hands the arguments
            // to AppFolders separately.
            if (const char* problem = homeFolderProblem(folder)) {
                return refused("orvel: --home " + folder + ": " + problem + "\n");
            }
        } else if (arg == "--level") {
            // A missing value becomes an empty string, which fails the test below like any other
            // wrong value.
            const std::string value = i + 1 < args.size() ? args[i + 1] : "";
            if (value != "0" && value != "1" && value != "2") {
                return refused("orvel: --level takes 0, 1 or 2\n");
            }
            // The value is exactly one digit by now, so '2' - '0' gives 2.
            options.level = value[0] - '0';
            ++i;
        } else if (arg.rfind("--", 0) == 0) {
            // Single-dash options and plain words are left to Qt.
            return refused("orvel: unknown option " + arg + "\n" + kUsage);
        }
    }
    return options;
}

const char* startUsage() {
    return kUsage;
}
