// The one way the programs read a file: only a regular file (a FIFO, a device, a folder, or a
// link to one of them is refused without waiting on it), never more than the limit of its kind,
// read whole at once. A refusal comes with a message that names the file and, for a file too
// large, the limit; nothing of the file is kept.
#pragma once

#include <QByteArray>
#include <QString>

namespace GuardedFile {

// What a file is for; each kind has a limit far above any real file of its kind and small
// enough to read at once on the window thread.
enum class Kind {
    Settings,        // sysit.cfg, setting.ini
    Help,            // Doc/hfile_*.dat
    Explanation,     // Doc/Q730*_*.dat, the RF page's explanation files
    LanguagePack,    // Lang/*.qm and Qt's own translation files
    Picture,         // Res/back.bmp, Res/main.ico
    Secret,          // a key or password file: its first line is used
    StreamConfig,    // orvel-cli stream --config
    ParameterTable,  // a parameter table file to import
};

enum class Status {
    Ok,
    Missing,     // no such file or folder
    NotRegular,  // a FIFO, device, folder, socket: refused
    TooLarge,    // more than the kind's limit: refused
    Unreadable,  // exists but cannot be read (permissions, I/O error)
};

struct Result {
    Status status = Status::Missing;
    QByteArray bytes;  // the whole file when ok(), else empty
    QString error;     // empty when ok(); else "<file>: <why>", in English

    bool ok() const { return status == Status::Ok; }
};

qint64 limitOf(Kind kind);
// "help file", "language pack", ...: how messages name the kind.
QString nameOf(Kind kind);
// "1 MiB", "4 KiB", "17 bytes".
QString sizeText(qint64 bytes);

Result read(const QString& path, Kind kind);
// The same with a limit of the caller's (tests, and kinds read through another kind's rules).
Result read(const QString& path, qint64 limit, const QString& kindName);

// The window's log line, in its language, for a file refused for its type or size; empty for a
// file that is missing or unreadable (the caller's own line says that).
QString refusalLine(const QString& path, Status status, Kind kind);

// Standard input up to and including the first line end, for a secret given as "-": at most the
// secret limit, so /dev/zero or an endless pipe on standard input is refused, not read forever.
// With a terminal on standard input the typed text is not echoed.
Result readStdinLine(const QString& prompt);

// Overwrites the bytes and the characters of a secret before they are freed.
void wipe(QByteArray& bytes);
void wipe(QString& text);

}  // namespace GuardedFile
