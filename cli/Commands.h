// The commands of orvel-cli: their names, help texts and handlers. A handler takes its options
// from the argument list, checks them (exit 2 before anything is sent), then connects and works.
#pragma once

#include <QString>
#include <optional>
#include <span>

#include "cli/CliArgs.h"
#include "cli/CliContext.h"

namespace orvel::cli {

struct Command {
    const char* name;
    const char* synopsis;  // the arguments after the name
    const char* summary;   // one line
    const char* details;   // the rest of the help: options, output, examples
    int (*run)(ArgList& args, Context& context);
    std::span<const Command> subcommands;
};

struct GlobalOption {
    const char* name;
    const char* description;
};
std::span<const GlobalOption> globalOptions();
// The exit codes, one indented line each.
const char* exitCodesText();
// The usage lines of the program.
QString usageText();

// A command's children: the operations of a group ("tag lock"), else none.
std::span<const Command> childrenOf(const Command& command);

// The top-level commands, in help order.
std::span<const Command> commands();

// The handlers, by group.
int runInfo(ArgList& args, Context& context);
int runRead(ArgList& args, Context& context);
std::span<const Command> infoCommands();
int runStream(ArgList& args, Context& context);
std::span<const Command> tagCommands();
std::span<const Command> systemCommands();
std::span<const Command> commCommands();
std::span<const Command> wifiCommands();

// The first line of a file without its line end (a secret kept off the command line); nothing
// when it cannot be read.
std::optional<QString> firstLineOf(const QString& path);

// Runs the whole command line (without the program name); gives the exit code.
int runCommandLine(const QStringList& words);

// The program's help, a command's help, and the man page (troff) made from them.
QString programHelp();
QString commandHelp(const QString& path, const Command& command);
QString manPage();

}  // namespace orvel::cli
