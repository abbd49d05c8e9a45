/*
 * Reads and changes single settings in an INI file while leaving its other lines as they are. Each
 * call of readString or writeString loads the whole file into a Document, looks up or replaces one
 * entry, and for a write saves the whole again. A line is held as its raw bytes, its own line end
 * and its decoded text: searches use the text, saving uses the bytes, so untouched lines come back
 * byte for byte. One mutex covers each load, and the full load, change and save of a write.
 */
#include "foundation/IniFile.h"

#include <QSaveFile>
#include <mutex>

#include "foundation/GuardedFile.h"
#include "foundation/TextFile.h"

namespace {

// The window thread and the reconnection worker both touch the settings file.
std::recursive_mutex g_fileMutex;

// The file's bytes, read at once through the guarded reader.
IniFile::Status readBytes(const QString& path, QByteArray* out) {
    // The limit is this module's own, while the messages use the settings file's name.
    GuardedFile::Result file = GuardedFile::read(path, IniFile::kMaxFileBytes,
                                                 GuardedFile::nameOf(GuardedFile::Kind::Settings));
    *out = std::move(file.bytes);
    switch (file.status) {
        case GuardedFile::Status::Ok:
            return IniFile::Status::Ok;
        case GuardedFile::Status::Missing:
            return IniFile::Status::Missing;
        case GuardedFile::Status::NotRegular:
            return IniFile::Status::NotRegular;
        case GuardedFile::Status::TooLarge:
            return IniFile::Status::TooLarge;
        case GuardedFile::Status::Unreadable:
            break;
    }
    return IniFile::Status::Unreadable;
}

// True for a "[name]" line, with its name.
bool sectionName(const QString& line, QString* name) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) {
        return false;
    }
    // A missing "]" is tolerated: "[Net" and "[Net]" both give "Net". Text after the bracket is
    // ignored.
    const int end = t.indexOf(QLatin1Char(']'));
    *name = (end < 0 ? t.mid(1) : t.mid(1, end - 1)).trimmed();
    return true;
}

// Splits at the first "=", so "a=b=c" gives key "a" and value "b=c". There is no comment syntax:
// "; a=1" is an entry whose key is "; a".
bool splitEntry(const QString& line, QString* key, QString* value) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) {
        return false;
    }
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    return true;
}

// Removes one pair of matching quotes. A lone quote or a mixed pair stays, and the spaces inside
// the quotes survive the trimming done before.
QString unquote(const QString& value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first) {
            return value.mid(1, value.size() - 2);
        }
    }
    return value;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

namespace IniFile {

Document Document::load(const QString& path) {
    // readString and writeString already hold this mutex when they call load, which is why it is
    // recursive.
    std::lock_guard<std::recursive_mutex> lock(g_fileMutex);
    Document doc;
    QByteArray bytes;
    // A failed read leaves no bytes and so a document without lines; only the status tells it from
    // an empty file.
    doc.m_status = readBytes(path, &bytes);
    qsizetype at = 0;
    while (at < bytes.size()) {
        // A line ends at CR LF, LF or a CR alone (an old editor's line end).
        qsizetype end = at;
        while (end < bytes.size() && bytes.at(end) != '\n' && bytes.at(end) != '\r') {
            ++end;
        }
        Line line;
        line.bytes = bytes.mid(at, end - at);
        // The last line has no line end, and the empty end records that. A file that does end with
        // one gets no extra empty line.
        if (end == bytes.size()) {
            at = end;
        } else if (bytes.at(end) == '\r' && end + 1 < bytes.size() && bytes.at(end + 1) == '\n') {
            line.end = QByteArrayLiteral("\r\n");
            at = end + 2;
        } else {
            line.end = bytes.mid(end, 1);
            at = end + 1;
        }
        // A byte-order mark is no part of the first line's text.
        const QByteArray bom("\xEF\xBB\xBF");
        // Only the text loses the mark, so that a "[name]" on the first line is recognised; the
        // bytes keep it and saving writes it back.
        const bool marked = doc.m_lines.isEmpty() && line.bytes.startsWith(bom);
        line.text = TextFile::decode(marked ? line.bytes.mid(bom.size()) : line.bytes);
        doc.m_lines.append(line);
    }
    return doc;
}

QString Document::value(const QString& section, const QString& key, const QString& defaultValue,
                        int maxChars) const {
    bool inSection = false;
    bool seenSection = false;
    for (const Line& line : m_lines) {
        QString name;
        if (sectionName(line.text, &name)) {
            if (inSection) {
                break;  // only the first occurrence of the section counts
            }
            inSection = !seenSection && sameName(name, section);
            seenSection = seenSection || inSection;
            continue;
        }
        QString k, v;
        // The first matching key wins. A key with nothing after "=" gives the empty text, not the
        // default.
        if (inSection && splitEntry(line.text, &k, &v) && sameName(k, key.trimmed())) {
            return unquote(v).left(maxChars);
        }
    }
    // The default is cut to maxChars just like a stored value.
    return defaultValue.left(maxChars);
}

// Added lines follow the first line end found in the file; without any, CR LF is used.
QByteArray Document::newLineEnd() const {
    for (const Line& line : m_lines) {
        if (!line.end.isEmpty()) {
            return line.end;
        }
    }
    return QByteArrayLiteral("\r\n");
}

// Replaces the first matching key in the first matching section, or adds the key, and the section
// too if it is absent. The value is written as given, without quotes, so one with outer spaces or
// quotes reads back without them.
void Document::setValue(const QString& section, const QString& key, const QString& value) {
    const QString entryText = key.trimmed() + QLatin1Char('=') + value;
    Line entry{TextFile::encode(entryText), newLineEnd(), entryText};

    int sectionLine = -1;
    int lastEntry = -1;  // where a new key goes: after the section's last non-blank line
    int keyLine = -1;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString& text = m_lines.at(i).text;
        QString name;
        if (sectionName(text, &name)) {
            if (sectionLine >= 0) {
                break;
            }
            if (sameName(name, section)) {
                sectionLine = i;
                // In a section without entries the new key goes right below the header.
                lastEntry = i;
            }
            continue;
        }
        if (sectionLine < 0) {
            continue;
        }
        // Skipping blank lines keeps the gap before the next section: with "[A]", "x=1", a blank
        // line and "[B]", a new key lands right after "x=1".
        if (!text.trimmed().isEmpty()) {
            lastEntry = i;
        }
        QString k, v;
        if (splitEntry(text, &k, &v) && sameName(k, key.trimmed())) {
            keyLine = i;
            break;
        }
    }
    if (keyLine >= 0) {
        // The replaced line keeps its own line end, even where the file mixes several kinds.
        entry.end = m_lines.at(keyLine).end;
        if (entry.end.isEmpty() && keyLine + 1 < m_lines.size()) {
            entry.end = newLineEnd();
        }
        m_lines[keyLine] = entry;
        return;
    }
    // A last line without its end gets one before anything follows it.
    const auto endBefore = [this](int index) {
        if (index >= 0 && index < m_lines.size() && m_lines[index].end.isEmpty()) {
            m_lines[index].end = newLineEnd();
        }
    };
    if (sectionLine >= 0) {
        // Without this, adding "y=2" after a final "x=1" that has no line end would join them into
        // "x=1y=2".
        endBefore(lastEntry);
        m_lines.insert(lastEntry + 1, entry);
        return;
    }
    // For an empty document the index is -1, which endBefore ignores.
    endBefore(static_cast<int>(m_lines.size()) - 1);
    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    m_lines.append(Line{TextFile::encode(header), newLineEnd(), header});
    m_lines.append(entry);
}

QByteArray Document::bytes() const {
    QByteArray out;
    for (const Line& line : m_lines) {
        out += line.bytes;
        out += line.end;
    }
    return out;
}

bool Document::save(const QString& path) const {
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves the old settings in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;  // a missing folder is never created
    }
    const QByteArray out = bytes();
    if (file.write(out) != out.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString readString(const QString& path, const QString& section, const QString& key,
                   const QString& defaultValue, int maxChars, Status* status) {
    std::lock_guard<std::recursive_mutex> lock(g_fileMutex);
    const Document doc = Document::load(path);
    if (status != nullptr) {
        *status = doc.status();
    }
    return doc.value(section, key, defaultValue, maxChars);
}

bool writeString(const QString& path, const QString& section, const QString& key,
                 const QString& value, Status* status) {
    // Held from load to save, so that two threads writing different keys cannot overwrite each
    // other's change.
    std::lock_guard<std::recursive_mutex> lock(g_fileMutex);
    Document doc = Document::load(path);
    // This is the status of the load: a failed save returns false while the status may still be
    // Ok.
    if (status != nullptr) {
        *status = doc.status();
    }
    // A missing file starts as an empty document and is created by the save. After any other
    // failure the document is empty too, and saving it would replace the whole file with this one
    // entry.
    if (doc.status() != Status::Ok && doc.status() != Status::Missing) {
        return false;  // what is there stays as it is
    }
    doc.setValue(section, key, value);
    return doc.save(path);
}

}  // namespace IniFile
