/*
 * Reads a whole file, or one line of standard input, into a Result under a byte limit, and turns
 * each refusal into a status with a text. A file passes the same tests twice, by name before the
 * open and by descriptor after it, because the name may lead elsewhere in between. The read loop
 * then applies the limit once more, since a reported size can be out of date. On failure the bytes
 * read so far are wiped and the Result carries none.
 */
#include "foundation/GuardedFile.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

#include "foundation/Texts.h"

namespace GuardedFile {

namespace {

constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * kKiB;

QString notRegularWhy(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return QStringLiteral("not a regular file (a FIFO)");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("not a regular file (a device)");
    }
    if (S_ISDIR(mode)) {
        return QStringLiteral("not a regular file (a folder)");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("not a regular file (a socket)");
    }
    return QStringLiteral("not a regular file");
}

Result refused(Status status, const QString& path, const QString& why) {
    Result r;
    r.status = status;
    r.error = path + QStringLiteral(": ") + why;
    return r;
}

Result tooLarge(const QString& path, qint64 limit, const QString& kindName) {
    return refused(Status::TooLarge, path,
                   QStringLiteral("larger than the %1 limit of %2").arg(kindName, sizeText(limit)));
}

// ENOTDIR, where a part of the path is not a folder, counts as missing just like ENOENT. Any other
// error, such as EACCES, becomes Unreadable with the system's own text.
Result failedErrno(const QString& path, int error) {
    const bool missing = error == ENOENT || error == ENOTDIR;
    return refused(
        missing ? Status::Missing : Status::Unreadable, path,
        missing ? QStringLiteral("no such file") : QString::fromLocal8Bit(strerror(error)));
}

}  // namespace

qint64 limitOf(Kind kind) {
    switch (kind) {
        case Kind::Settings:
        case Kind::Help:
        case Kind::Explanation:
        case Kind::StreamConfig:
        case Kind::ParameterTable:
            return kMiB;
        case Kind::LanguagePack:
            return 16 * kMiB;
        case Kind::Picture:
            return 8 * kMiB;
        case Kind::Secret:
            return 4 * kKiB;
    }
    // Reached only by a value outside the enumerators; having no default case lets the compiler
    // warn when a new kind is left out.
    return kMiB;
}

QString nameOf(Kind kind) {
    switch (kind) {
        case Kind::Settings:
            return QStringLiteral("settings file");
        case Kind::Help:
            return QStringLiteral("help file");
        case Kind::Explanation:
            return QStringLiteral("explanation file");
        case Kind::LanguagePack:
            return QStringLiteral("language pack");
        case Kind::Picture:
            return QStringLiteral("picture");
        case Kind::Secret:
            return QStringLiteral("key or password file");
        case Kind::StreamConfig:
            return QStringLiteral("stream configuration file");
        case Kind::ParameterTable:
            return QStringLiteral("parameter table file");
    }
    return QStringLiteral("file");
}

// A unit is used only when it divides the size exactly, so nothing is rounded: 4096 gives "4 KiB",
// 1536 gives "1536 bytes".
QString sizeText(qint64 bytes) {
    if (bytes >= kMiB && bytes % kMiB == 0) {
        return QStringLiteral("%1 MiB").arg(bytes / kMiB);
    }
    if (bytes >= kKiB && bytes % kKiB == 0) {
        return QStringLiteral("%1 KiB").arg(bytes / kKiB);
    }
    return QStringLiteral("%1 bytes").arg(bytes);
}

Result read(const QString& path, Kind kind) {
    return read(path, limitOf(kind), nameOf(kind));
}

Result read(const QString& path, qint64 limit, const QString& kindName) {
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) {
        return refused(Status::Missing, path, QStringLiteral("no such file"));
    }
    // Judged before opening: opening some devices does something by itself.
    struct stat before {};
    // stat follows links, so a link is judged by what it leads to.
    if (::stat(name.constData(), &before) != 0) {
        return failedErrno(path, errno);
    }
    if (!S_ISREG(before.st_mode)) {
        return refused(Status::NotRegular, path, notRegularWhy(before.st_mode));
    }
    // A file of exactly the limit is accepted.
    if (before.st_size > limit) {
        return tooLarge(path, limit, kindName);
    }
    // Without blocking, in case the name was given to a FIFO since; fstat then says what was
    // opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return failedErrno(path, errno);
    }
    Result result;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result = failedErrno(path, errno);
    } else if (!S_ISREG(info.st_mode)) {
        result = refused(Status::NotRegular, path, notRegularWhy(info.st_mode));
    } else if (info.st_size > limit) {
        result = tooLarge(path, limit, kindName);
    } else {
        // The size said plus one byte, growing up to one byte beyond the limit: a file that grew
        // since (or a /proc file, which says 0) is still read only that far.
        QByteArray bytes;
        // The spare byte lets the end of the file show without growing the buffer: a 10-byte file
        // gets 11 bytes, the first read can fill 10 and the next returns 0.
        bytes.resize(static_cast<qsizetype>(std::min<qint64>(info.st_size, limit) + 1));
        qsizetype got = 0;
        result.status = Status::Ok;
        for (;;) {
            // A full buffer must grow before the next read, because a read of 0 bytes returns 0
            // and would pass for the end of the file. A file that reports size 0 starts with 1
            // byte, then 4096, 8192 and so on, capped at limit + 1.
            if (got == bytes.size()) {
                if (got > limit) {
                    break;
                }
                bytes.resize(static_cast<qsizetype>(
                    std::min<qint64>(std::max<qint64>(2 * got, 4096), limit + 1)));
            }
            const ssize_t n =
                ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
            // A signal interrupted the read before any data came, so it is simply repeated.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                result = failedErrno(path, errno);
                break;
            }
            if (n == 0) {
                break;
            }
            got += n;
        }
        // Only the byte beyond the limit can make this true; it proves that the file is too large
        // without reading the rest.
        if (result.ok() && got > limit) {
            result = tooLarge(path, limit, kindName);
        }
        if (result.ok()) {
            bytes.resize(got);
            result.bytes = std::move(bytes);
        } else {
            // The part already read may belong to a secret, so it is overwritten and not just
            // dropped.
            wipe(bytes);
        }
    }
    ::close(fd);
    return result;
}

// The limit named here is the kind's own, not one the caller passed to read().
QString refusalLine(const QString& path, Status status, Kind kind) {
    if (status == Status::NotRegular) {
        return FormatText(IDS_FILE_NOT_REGULAR, {path});
    }
    if (status == Status::TooLarge) {
        return FormatText(IDS_FILE_TOO_LARGE, {path, sizeText(limitOf(kind))});
    }
    return {};
}

Result readStdinLine(const QString& prompt) {
    const qint64 limit = limitOf(Kind::Secret);
    const QString name = QStringLiteral("standard input");
    termios saved{};
    // Both calls must succeed, because the saved settings are needed to restore the echo
    // afterwards.
    const bool terminal = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        // Only the echo is cleared, so the terminal's other modes stay as they were. TCSAFLUSH
        // also discards input typed before the prompt.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        const QByteArray text = prompt.toLocal8Bit();
        // The prompt goes to standard error, which keeps it out of redirected standard output.
        [[maybe_unused]] const ssize_t w = ::write(STDERR_FILENO, text.constData(), text.size());
    }
    Result result;
    result.status = Status::Ok;
    QByteArray line;
    // Room for the longest accepted line up front, so appending does not reallocate and leave
    // copies of the secret in freed memory.
    line.reserve(static_cast<qsizetype>(limit) + 1);
    bool ended = false;
    for (;;) {
        char c = 0;
        // One byte at a time, so that nothing after the line end is taken from standard input.
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            result = failedErrno(name, errno);
            break;
        }
        // The end of input also ends the line: text without a newline is accepted, and empty input
        // gives Ok with no bytes.
        if (n == 0 || c == '\n') {
            ended = true;
            break;
        }
        // Tested before appending: with the 4096-byte limit a line of 4096 bytes passes and byte
        // 4097 is refused. A CR before the line end counts too.
        if (line.size() >= limit) {
            result = refused(
                Status::TooLarge, name,
                QStringLiteral("a line longer than the secret limit of %1").arg(sizeText(limit)));
            break;
        }
        line.append(c);
    }
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The operator's Enter was not echoed, so the cursor is moved to a new line here.
        [[maybe_unused]] const ssize_t w = ::write(STDERR_FILENO, "\n", 1);
    }
    if (result.ok() && ended) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        result.bytes = line;
    }
    // On success the result shares this buffer, so wipe() only drops the reference and the
    // caller's bytes survive. On failure nothing shares it and the bytes are overwritten.
    wipe(line);
    return result;
}

void wipe(QByteArray& bytes) {
    // Calling data() on a shared buffer would first make a private copy, and only that copy would
    // be overwritten.
    if (!bytes.isEmpty() && !bytes.isDetached()) {
        bytes.clear();  // shared: the other holder's copy is theirs to wipe
        return;
    }
    if (!bytes.isEmpty()) {
        // Unlike a memset just before the memory is freed, explicit_bzero is not optimised away.
        explicit_bzero(bytes.data(), static_cast<size_t>(bytes.size()));
    }
    bytes.clear();
}

void wipe(QString& text) {
    if (!text.isEmpty() && text.isDetached()) {
        // The size counts UTF-16 units of two bytes, so 8 units need 16 bytes cleared.
        explicit_bzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    }
    text.clear();
}

}  // namespace GuardedFile
