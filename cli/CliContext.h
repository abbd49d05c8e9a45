// What every command works with: the global options, the output (text or one JSON object), and
// the reader link, opened once the command has checked its input.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

#include "cli/CliArgs.h"
#include "cli/ReaderLink.h"

namespace orvel::cli {

inline constexpr int kDefaultOpenTimeoutMs = 5000;

struct GlobalOptions {
    std::optional<LinkAddress> address;
    bool json = false;
    int timeoutMs = kDefaultOpenTimeoutMs;
    QString lang = QStringLiteral("en_US");
    uint8_t languageCode = 2;
};

// Text: result lines on stdout, messages on stderr when there are result lines. JSON: one object
// on stdout, {"ok": true, ...} or {"ok": false, "exit_code": N, "message": ..., "error_code": N}.
class Output {
public:
    explicit Output(bool json) : m_json(json) {}
    bool json() const { return m_json; }

    // A command's result; gives ExitOk. lines are its text form; without lines, message is.
    int success(const QString& message, QJsonObject fields = {}, const QStringList& lines = {});
    // A failure with its exit code; errorCode is the library's, when the reader refused. fields
    // go into the JSON object beside ok, exit_code and message (what was done before it failed).
    int failure(int exitCode, const QString& message, std::optional<uint32_t> errorCode = {},
                QJsonObject fields = {});

    // The end of a command whose result went to stdout by itself (an export to "-"): ExitOk,
    // and doneMessage on stderr, when everything reached stdout; else the output failure.
    int complete(const QString& doneMessage = {});

    static void out(const QString& line);
    static void err(const QString& line);

    // Whether anything meant for stdout failed to get there, through out() or any other write:
    // what is still buffered is flushed first.
    static bool stdoutFailed();
    // Why, for the failure message.
    static QString stdoutFailure();
    // Forgets an earlier failure, for a command line run in-process after another.
    static void resetStdout();
    // A write to stdout past stdio failed with error (errno).
    static void noteStdoutFailure(int error);
    // The end of the program: flushes and closes stdout; a command that succeeded but whose
    // output did not all get out fails with ExitOutput (the message on stderr). Gives the exit
    // code. Nothing may be written to stdout after it.
    static int finish(int code);

private:
    bool m_json = false;
};

class Context {
public:
    // Its link is over the program's reader library.
    explicit Context(GlobalOptions options);

    const GlobalOptions& options() const { return m_options; }
    Output& output() { return m_output; }

    // Opens the link; nullopt once connected, else the exit code after reporting why.
    std::optional<int> connect();
    // The end of a command's checks: nothing may be left over in args (where names the command
    // for the message) and no check may have failed (exit 2, nothing sent); then connect().
    std::optional<int> begin(ArgList& args, const char* where);
    ReaderLink& link() { return *m_link; }

    // The reader refused: the failure text of message (library code and text), exit 1.
    int refused(const QString& message);
    // Bad usage or input: exit 2, nothing sent.
    int usage(const QString& message);

    // Set by SIGINT and SIGTERM.
    static std::atomic<bool>& interrupted();

private:
    GlobalOptions m_options;
    Output m_output;
    std::unique_ptr<ReaderLink> m_link;
};

}  // namespace orvel::cli
