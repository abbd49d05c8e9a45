#include "cli/CliContext.h"

#include <QJsonDocument>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/CliTexts.h"

namespace orvel::cli {

namespace {

bool writeLine(FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8();
    const size_t size = static_cast<size_t>(bytes.size());
    const bool written = std::fwrite(bytes.constData(), 1, size, stream) == size;
    const bool ended = std::fputc('\n', stream) != EOF;
    return std::fflush(stream) == 0 && written && ended;
}

// The errno of the first failed write to stdout; -1 when it is not known; 0 while none failed.
std::atomic<int>& stdoutError() {
    static std::atomic<int> error{0};
    return error;
}

void noteStdoutFailure(int error) {
    int none = 0;
    stdoutError().compare_exchange_strong(none, error != 0 ? error : -1);
}

}  // namespace

void Output::out(const QString& line) {
    errno = 0;
    if (!writeLine(stdout, line)) {
        noteStdoutFailure(errno);
    }
}

bool Output::stdoutFailed() {
    if (stdoutError().load() == 0) {
        errno = 0;
        // A write elsewhere that failed leaves the stream's error indicator set.
        if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
            noteStdoutFailure(errno);
        }
    }
    return stdoutError().load() != 0;
}

void Output::noteStdoutFailure(int error) {
    orvel::cli::noteStdoutFailure(error);
}

void Output::resetStdout() {
    std::clearerr(stdout);
    stdoutError().store(0);
}

QString Output::stdoutFailure() {
    const int error = stdoutError().load();
    const QString why =
        error > 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("write error");
    return cliText(CliText::OutputFailed).arg(why);
}

int Output::finish(int code) {
    const bool failed = stdoutFailed();
    errno = 0;
    if (std::fclose(stdout) != 0 && !failed) {
        noteStdoutFailure(errno);
    }
    if (code != ExitOk || stdoutError().load() == 0) {
        return code;
    }
    err(stdoutFailure());
    return ExitOutput;
}

int Output::complete(const QString& doneMessage) {
    if (stdoutFailed()) {
        return failure(ExitOutput, stdoutFailure());
    }
    if (!doneMessage.isEmpty()) {
        err(doneMessage);
    }
    return ExitOk;
}

void Output::err(const QString& line) {
    writeLine(stderr, line);
}

int Output::success(const QString& message, QJsonObject fields, const QStringList& lines) {
    // Output that went astray earlier makes the command's result incomplete.
    if (stdoutFailed()) {
        return failure(ExitOutput, stdoutFailure());
    }
    if (m_json) {
        QJsonObject object;
        object.insert(QStringLiteral("ok"), true);
        if (!message.isEmpty()) {
            object.insert(QStringLiteral("message"), message);
        }
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
            object.insert(it.key(), it.value());
        }
        out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    } else if (lines.isEmpty()) {
        if (!message.isEmpty()) {
            out(message);
        }
    } else {
        for (const QString& line : lines) {
            out(line);
        }
    }
    if (stdoutFailed()) {
        return failure(ExitOutput, stdoutFailure());
    }
    if (!m_json && !lines.isEmpty() && !message.isEmpty()) {
        err(message);
    }
    return ExitOk;
}

int Output::failure(int exitCode, const QString& message, std::optional<uint32_t> errorCode,
                    QJsonObject fields) {
    err(message);
    if (m_json) {
        QJsonObject object = std::move(fields);
        object.insert(QStringLiteral("ok"), false);
        object.insert(QStringLiteral("exit_code"), exitCode);
        object.insert(QStringLiteral("message"), message);
        if (errorCode) {
            object.insert(QStringLiteral("error_code"), static_cast<qint64>(*errorCode));
        }
        out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
    return exitCode;
}

Context::Context(GlobalOptions options) : m_options(std::move(options)), m_output(m_options.json) {}

std::optional<int> Context::connect() {
    if (!m_options.address) {
        return usage(cliText(CliText::NoAddress));
    }
    m_link = std::make_unique<ReaderLink>(*m_options.address);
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
