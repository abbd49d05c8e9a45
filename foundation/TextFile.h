// Text files as the user expects them: CR LF line ends, the locale's encoding (UTF-8 on most
// systems, GBK on a GBK locale).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include "foundation/GuardedFile.h"

class TextFile {
public:
    enum class Mode {
        Truncate,   // created new or emptied
        Append,     // created if missing, written at the end
        ReadWrite,  // created if missing, content kept, positioned at the start
    };

    TextFile() = default;
    explicit TextFile(const QString& path) : m_file(path) {}
    ~TextFile();

    bool open(Mode mode);
    bool open(const QString& path, Mode mode);
    bool isOpen() const { return m_file.isOpen(); }
    // Writes text encoded; "\n" not preceded by "\r" becomes CR LF.
    bool write(const QString& text);
    // Writes text and CR LF.
    bool writeLine(const QString& text);
    bool seekToEnd();
    QByteArray readAll();
    bool close();
    QFile& file() { return m_file; }

    // The encoding name in use ("UTF-8", "GBK", ...), from the locale unless pinned.
    static QString encodingName();
    // Pins the encoding (tests); an empty name returns to the locale's.
    static void setEncodingName(const QString& name);
    static QByteArray encode(const QString& text);
    static QString decode(const QByteArray& bytes);
    // Bytes of a text file as its lines. After a byte-order mark (FF FE little-endian, FE FF
    // big-endian) the file is UTF-16, otherwise each line is decoded in the encoding above. In
    // both a line ends at CR LF, at LF or at a CR alone, and the end of the last line starts no
    // line of its own. In a UTF-16 file the units after the last line end are not shown (a
    // help file ends every line); an odd byte at its end is no unit.
    static QStringList decodeLines(const QByteArray& bytes);

    struct Lines {
        GuardedFile::Result file;  // how the file was found; its bytes are not kept
        QStringList lines;
    };
    // A text file of Doc/ (a help or explanation file) read through the guarded reader.
    static Lines readLines(const QString& path, GuardedFile::Kind kind);

private:
    QFile m_file;
};
