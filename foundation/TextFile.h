// Text files as the user expects them: CR LF line ends, the locale's encoding (UTF-8 on most
// systems, GBK on a GBK locale).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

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
    // Bytes of such a file as its lines, each decoded: a line ends at LF, a CR just before it is
    // dropped, and the end of the last line starts no line of its own.
    static QStringList decodeLines(const QByteArray& bytes);

private:
    QFile m_file;
};
