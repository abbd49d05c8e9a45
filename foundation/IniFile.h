// A small INI reader/writer with private-profile semantics: section and key names match without
// regard to letter case, blanks around names and values are ignored, a value in matching quotes
// loses them, the first occurrence wins. Writing replaces a key's line in place, adds a missing
// key at the end of its section and a missing section at the end of the file; it creates a
// missing file but never a missing folder.
//
// Only a regular file of at most kMaxFileBytes is read, once per call and without waiting on
// anything (a FIFO or a device is refused, not opened for reading). A write goes to a temporary
// file beside it that then replaces it, so the old file stays whole until the new one is; every
// line the write does not change keeps its bytes and its line end. New lines end as the file's
// first line does, CR LF in a new file.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace IniFile {

// The largest settings file read: far above any real one, small enough to read at once.
inline constexpr qint64 kMaxFileBytes = 1024 * 1024;  // GuardedFile's limit for settings

enum class Status {
    Ok,          // read
    Missing,     // no such file (or folder): every key reads its default
    NotRegular,  // a FIFO, device, folder or other non-regular file: refused
    TooLarge,    // more than kMaxFileBytes: refused
    Unreadable,  // exists but cannot be read (permissions, I/O error)
};

// One file's lines as read, with their bytes and line ends.
class Document {
public:
    static Document load(const QString& path);

    Status status() const { return m_status; }
    // The value of key in section, or defaultValue; at most maxChars characters.
    QString value(const QString& section, const QString& key, const QString& defaultValue,
                  int maxChars) const;
    // Replaces the key's line or adds it (and its section); other lines keep their bytes.
    void setValue(const QString& section, const QString& key, const QString& value);
    // The file's bytes as they would be written.
    QByteArray bytes() const;
    // Writes the bytes through a temporary file renamed over path; false when that failed (the
    // old file is then as it was).
    bool save(const QString& path) const;

private:
    struct Line {
        QByteArray bytes;  // without the line end
        QByteArray end;    // "\r\n", "\n", "\r" or empty for a last line without one
        QString text;      // decoded, for matching
    };
    QByteArray newLineEnd() const;

    Status m_status = Status::Missing;
    QList<Line> m_lines;
};

// The value of key in section, or defaultValue when the file, the section or the key is missing
// or the file is refused; at most maxChars characters. *status, when given, says how the file
// was found.
QString readString(const QString& path, const QString& section, const QString& key,
                   const QString& defaultValue, int maxChars, Status* status = nullptr);
// false when the file could not be written; a refused or unreadable file is left untouched.
bool writeString(const QString& path, const QString& section, const QString& key,
                 const QString& value, Status* status = nullptr);

}  // namespace IniFile
