// The command line as a list of words that the global options and then each command take their
// options from; what is left over is bad usage.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace orvel::cli {

// The tool's exit codes.
enum ExitCode : int {
    ExitOk = 0,
    ExitRefused = 1,       // the reader refused: the library's code and text on stderr
    ExitUsage = 2,         // bad usage or input: nothing was sent
    ExitNoConnection = 3,  // nothing listening, no answer at open, or the link was lost
    ExitOutput = 4,        // the output could not be written in full
    ExitInterrupted = 5,   // Ctrl-C or SIGTERM before the command was complete
};

class ArgList {
public:
    explicit ArgList(QStringList words) : m_words(std::move(words)) {}

    // Takes "--name" wherever it stands.
    bool flag(const QString& name);
    // Takes "--name VALUE" or "--name=VALUE"; a "--name" without a value is an error.
    std::optional<QString> value(const QString& name);
    // The value of --name as a whole number in [low, high] (decimal); an error when malformed.
    std::optional<int64_t> number(const QString& name, int64_t low, int64_t high);
    // The value of --name, which must be one of choices; an error otherwise.
    std::optional<QString> choice(const QString& name, const QStringList& choices);

    // The first word left that is not an option, taken; empty when there is none.
    QString takeWord();
    // The first word of the list when it is not an option, taken; empty otherwise. Commands and
    // their subcommands are named first: "tag lock --tag 5".
    QString takeLeadingWord();

    // An error when something is left: the first unknown option or unexpected word. where names
    // the command for the message.
    bool finish(const QString& where);

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    void fail(const QString& message);

private:
    QStringList m_words;
    QString m_error;
};

// Whole decimal number in [low, high]; nullopt otherwise.
std::optional<int64_t> parseWhole(const QString& text, int64_t low, int64_t high);

}  // namespace orvel::cli
