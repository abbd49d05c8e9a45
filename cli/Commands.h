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

// A secret kept off the command line: the first line of FILE without its line end, or for "-"
// the next line of standard input (a second "-" takes the line after it). The file goes through
// the guarded reader (a FIFO, a device or a file over 4 KiB is refused); the process turns its
// core dumps off first. Nothing, with the message in *error ("FILE: why"), when it cannot be had.
std::optional<QString> secretFrom(const QString& file, const QString& option, QString* error);

// The process holds a secret: no core dump of it (PR_SET_DUMPABLE 0, RLIMIT_CORE 0).
void protectSecrets();

// --NAME TEXT, or --NAME-file FILE (secretFrom), not both: the secret, or nothing (with the
// failure in args; a missing one is a failure only when required).
std::optional<QString> takeSecret(ArgList& args, const QString& name, bool required);

// Runs the whole command line (without the program name); gives the exit code.
int runCommandLine(const QStringList& words);

// The program's help, a command's help, and the man page (troff) made from them.
QString programHelp();
QString commandHelp(const QString& path, const Command& command);
QString manPage();

}  // namespace orvel::cli
