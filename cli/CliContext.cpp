/*
 * Commands report through Output, which returns the exit code along with printing, so a command
 * can return the result directly. Context::begin settles bad usage before connect creates and
 * opens the link, and refused depends on that link being there.
 */
#include "cli/CliContext.h"

#include <QJsonDocument>
#include <cstdio>

#include "cli/CliTexts.h"

namespace orvel::cli {

namespace {

// Flushing after the line lets a program reading through a pipe see it while the command is still
// running.
void writeLine(FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

void Output::out(const QString& line) {
    writeLine(stdout, line);
}

void Output::err(const QString& line) {
    writeLine(stderr, line);
}

int Output::success(const QString& message, QJsonObject fields, const QStringList& lines) {
    if (m_json) {
        QJsonObject object;
        object.insert(QStringLiteral("ok"), true);
        if (!message.isEmpty()) {
            object.insert(QStringLiteral("message"), message);
        }
        // The fields go in last, so one named "ok" or "message" replaces the value set above.
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
            object.insert(it.key(), it.value());
        }
        out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        return ExitOk;
    }
    if (lines.isEmpty()) {
        if (!message.isEmpty()) {
            out(message);
        }
        return ExitOk;
    }
    for (const QString& line : lines) {
        out(line);
    }
    // With result lines on stdout, the message goes to stderr to keep piped output to the results
    // alone.
    if (!message.isEmpty()) {
        err(message);
    }
    return ExitOk;
}

// The message goes to stderr in JSON mode too; the object on stdout comes in addition.
int Output::failure(int exitCode, const QString& message, std::optional<uint32_t> errorCode) {
    err(message);
    if (m_json) {
        QJsonObject object;
        object.insert(QStringLiteral("ok"), false);
        object.insert(QStringLiteral("exit_code"), exitCode);
        object.insert(QStringLiteral("message"), message);
        if (errorCode) {
            // The 64-bit cast keeps codes from 0x80000000 up positive in the JSON.
            object.insert(QStringLiteral("error_code"), static_cast<qint64>(*errorCode));
        }
        out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
    return exitCode;
}

Context::Context(GlobalOptions options, ReaderLibrary& lib)
    : m_options(std::move(options)), m_output(m_options.json), m_lib(lib) {}

std::optional<int> Context::connect() {
    if (!m_options.address) {
        return usage(cliText(CliText::NoAddress));
    }
    // The link is kept in m_link even when opening fails, because why() is read from it
    // afterwards.
    m_link = std::make_unique<ReaderLink>(m_lib, *m_options.address);
    switch (m_link->open(m_options.timeoutMs, m_options.languageCode)) {
        case ReaderLink::OpenResult::Connected:
            return std::nullopt;
        case ReaderLink::OpenResult::BadAddress:
            return m_output.failure(ExitUsage, m_link->why());
        case ReaderLink::OpenResult::NoConnection:
            break;
    }
    return m_output.failure(ExitNoConnection, m_link->why());
}

// An error recorded earlier by number or choice also surfaces here, since finish checks for it
// first.
std::optional<int> Context::begin(ArgList& args, const char* where) {
    if (!args.finish(QLatin1String(where))) {
        return usage(args.error());
    }
    return connect();
}

int Context::refused(const QString& message) {
    return m_output.failure(ExitRefused, m_link->failureText(message), m_link->errorCode());
}

int Context::usage(const QString& message) {
    return m_output.failure(ExitUsage, message);
}

std::atomic<bool>& Context::interrupted() {
    static std::atomic<bool> flag{false};
    return flag;
}

}  // namespace orvel::cli
