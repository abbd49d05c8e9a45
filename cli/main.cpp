// orvel-cli: every reader operation from the command line.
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

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed pipe shows as a failed write, which ends the command.
    std::signal(SIGPIPE, SIG_IGN);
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
