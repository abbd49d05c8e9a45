// orvel-cli's program: every command, run by the launcher (cli/main.cpp), which loads it from
// the shared object beside the launcher unless it could answer --version on its own.
#include <QCoreApplication>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "cli/CliContext.h"
#include "cli/Commands.h"
#include "cli/ReaderLink.h"

namespace {

void onSignal(int) {
    orvel::cli::Context::interrupted().store(true);
}

}  // namespace

// versionError: not 0 when the launcher's --version line did not all reach stdout, the errno of
// the failure (-1 when not known); the program then reports that failure as for any command.
extern "C" __attribute__((visibility("default"))) int orvel_cli_main(int argc, char* argv[],
                                                                     int versionError) {
    QCoreApplication app(argc, argv);
    // A closed pipe shows as a failed write, which ends the command.
    std::signal(SIGPIPE, SIG_IGN);
    if (versionError != 0) {
        orvel::cli::Output::noteStdoutFailure(versionError);
        const int code = orvel::cli::Output::finish(orvel::cli::ExitOk);
        std::fflush(stderr);
        return code;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    QStringList words = app.arguments();
    words.removeFirst();
    // Every command's output is checked at the end: a result that did not all reach stdout
    // (flushed and closed) is a failure.
    const int code = orvel::cli::Output::finish(orvel::cli::runCommandLine(words));
    std::fflush(stderr);
    if (orvel::cli::ReaderLink::helpersRunning() > 0) {
        // A connect procedure given up on is still inside the library: end without tearing down
        // what it uses.
        std::_Exit(code);
    }
    return code;
}
