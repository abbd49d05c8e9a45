#include "foundation/IniFile.h"

#include <QFile>
#include <QStringList>
#include <mutex>

#include "foundation/TextFile.h"

namespace {

// The window thread and the reconnection worker both touch the settings file.
std::recursive_mutex g_fileMutex;

QStringList readLines(const QString& path, bool* exists) {
    QFile file(path);
    *exists = file.open(QIODevice::ReadOnly);
    if (!*exists) {
        return {};
    }
    QStringList lines = TextFile::decode(file.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
    }
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();  // the final line end
    }
    return lines;
}

// True for a "[name]" line, with its name.
bool sectionName(const QString& line, QString* name) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) {
        return false;
    }
    const int end = t.indexOf(QLatin1Char(']'));
    *name = (end < 0 ? t.mid(1) : t.mid(1, end - 1)).trimmed();
    return true;
}

bool splitEntry(const QString& line, QString* key, QString* value) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) {
        return false;
    }
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    return true;
}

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

QString readString(const QString& path, const QString& section, const QString& key,
                   const QString& defaultValue, int maxChars) {
    std::lock_guard<std::recursive_mutex> lock(g_fileMutex);
    bool exists = false;
    const QStringList lines = readLines(path, &exists);
    bool inSection = false;
    bool seenSection = false;
    for (const QString& line : lines) {
        QString name;
        if (sectionName(line, &name)) {
            if (inSection) {
                break;  // only the first occurrence of the section counts
            }
            inSection = !seenSection && sameName(name, section);
            seenSection = seenSection || inSection;
            continue;
        }
        QString k, v;
        if (inSection && splitEntry(line, &k, &v) && sameName(k, key.trimmed())) {
            return unquote(v).left(maxChars);
        }
    }
    return defaultValue.left(maxChars);
}

bool writeString(const QString& path, const QString& section, const QString& key,
                 const QString& value) {
    std::lock_guard<std::recursive_mutex> lock(g_fileMutex);
    bool exists = false;
    QStringList lines = readLines(path, &exists);
    const QString entry = key.trimmed() + QLatin1Char('=') + value;

    int sectionLine = -1;
    int lastEntry = -1;  // where a new key goes: after the section's last non-blank line
    int keyLine = -1;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (sectionName(lines.at(i), &name)) {
            if (sectionLine >= 0) {
                break;
            }
            if (sameName(name, section)) {
                sectionLine = i;
                lastEntry = i;
            }
            continue;
        }
        if (sectionLine < 0) {
            continue;
        }
        if (!lines.at(i).trimmed().isEmpty()) {
            lastEntry = i;
        }
        QString k, v;
        if (splitEntry(lines.at(i), &k, &v) && sameName(k, key.trimmed())) {
            keyLine = i;
            break;
        }
    }
    if (keyLine >= 0) {
        lines[keyLine] = entry;
    } else if (sectionLine >= 0) {
        lines.insert(lastEntry + 1, entry);
    } else {
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(entry);
    }

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;  // a missing folder is never created
    }
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += TextFile::encode(line);
        bytes += "\r\n";
    }
    return file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace IniFile
