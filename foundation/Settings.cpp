/*
 * Reads settings text from one section of a file, cleans it, and turns it into numbers, addresses
 * and a kept set of values. The single-key functions go to the file at each call, while load()
 * takes one document, derives every value from it and stores the result for values(). Each read or
 * write also passes its file status to noteFileStatus(), which logs a refusal and remembers it for
 * fileProblem(). Two mutexes split the shared state, one for the values and the level override,
 * one for the file problem, and no function here holds both.
 */
#include "foundation/Settings.h"

#include <arpa/inet.h>

#include <QMutex>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

#include "foundation/AppFolders.h"
#include "foundation/IniFile.h"
#include "foundation/OperationLog.h"
#include "foundation/Texts.h"

namespace {

QMutex g_valuesMutex;
Settings::Values g_values;
// Read by load() only, so a change reaches values() with the next load.
std::optional<int32_t> g_testLevelOverride;
// Atomic, so path() needs no lock; null selects the program folder.
std::atomic<Settings::PathSource> g_pathSource{nullptr};

// The settings file last found refused or unreadable, said once in the log until it reads again.
struct FileProblem {
    QString path;
    IniFile::Status status = IniFile::Status::Ok;
    // Empty means no problem is remembered.
    QString text;
};
std::mutex g_problemMutex;
FileProblem g_problem;

// A status without a text of its own, Ok included, gives an empty string, which noteFileStatus()
// takes as "no problem".
QString problemText(const QString& path, IniFile::Status status) {
    switch (status) {
        case IniFile::Status::NotRegular:
            return FormatText(IDS_SETTINGS_FILE_NOT_REGULAR, {path});
        case IniFile::Status::TooLarge:
            return FormatText(IDS_SETTINGS_FILE_TOO_LARGE, {path});
        case IniFile::Status::Unreadable:
            return FormatText(IDS_SETTINGS_FILE_UNREADABLE, {path});
        default:
            return {};
    }
}

// There is one slot, not one per file: a good read clears it only for the same path, and a refusal
// of another file replaces it. With A, B and A refused in turn, all three are logged.
void noteFileStatus(const QString& path, IniFile::Status status) {
    const QString text = problemText(path, status);
    {
        std::lock_guard<std::mutex> lock(g_problemMutex);
        if (text.isEmpty()) {
            if (path == g_problem.path) {
                g_problem = {};  // it reads again: a later refusal is news
            }
            return;
        }
        // The same file refused for a different reason is logged again.
        if (path == g_problem.path && status == g_problem.status) {
            return;
        }
        g_problem = {path, status, text};
    }
    // Logged after the lock is released: std::mutex is not recursive, so a log call that came back
    // to the settings would deadlock under it.
    OperationLog::instance().appendLog(text);
}

// Returns a copy and drops the lock, because load() goes on to setValues(), which takes the same
// non-recursive mutex.
std::optional<int32_t> testLevelOverride() {
    QMutexLocker lock(&g_valuesMutex);
    return g_testLevelOverride;
}

}  // namespace

namespace Settings {

QString path() {
    // Loaded once into a local, so the pointer tested is the pointer called even if
    // setPathSource() runs in between.
    if (const PathSource source = g_pathSource.load()) {
        return source();
    }
    return AppFolders::get(AppFolders::Program) + QStringLiteral("Ini/sysit.cfg");
}

void setPathSource(PathSource source) {
    g_pathSource.store(source);
}

QString readSetting(const QString& key) {
    return readSetting(path(), key);
}

QString readSetting(const QString& file, const QString& key) {
    IniFile::Status status = IniFile::Status::Ok;
    const QString raw = IniFile::readString(file, QLatin1String(kSection), key, QStringLiteral("0"),
                                            kMaxValueChars, &status);
    noteFileStatus(file, status);
    return cleanValue(raw);
}

// Blanks inside the text go too: " 12 00 ; ms" becomes "1200". A text that starts with ";" becomes
// empty, which is not the "0" of a missing key.
QString cleanValue(const QString& raw) {
    QString out;
    out.reserve(raw.size());
    for (const QChar c : raw) {
        if (c == QLatin1Char(';')) {
            break;  // the rest of the line is a comment
        }
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) {
            out += c;
        }
    }
    return out;
}

void writeSetting(const QString& key, const QString& value) {
    writeSetting(path(), key, value);
}

void writeSetting(const QString& file, const QString& key, const QString& value) {
    IniFile::Status status = IniFile::Status::Ok;
    IniFile::writeString(file, QLatin1String(kSection), key, value, &status);
    noteFileStatus(file, status);
}

QString fileProblem() {
    std::lock_guard<std::mutex> lock(g_problemMutex);
    return g_problem.text;
}

// Stops at the first character that is not an ASCII digit, so "12ab" gives 12 and "-" gives 0.
int32_t toNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int64_t value = 0;
    // 2147483648, one past the largest int32_t, is the magnitude of the smallest one.
    // "-2147483648" therefore comes out exact, while the same digits without the sign are clamped
    // to 2147483647.
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') {
            break;
        }
        // Capping at every digit keeps the next value * 10 far inside 64 bits, however long the
        // digit run is.
        value = std::min<int64_t>(value * 10 + (c - u'0'), kLimit);
    }
    if (negative) {
        value = -value;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t readNumber(const QString& key) {
    return toNumber(readSetting(key));
}

uint32_t dottedToAddress(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return ntohl(inet_addr(bytes.constData()));
}

std::optional<uint32_t> parseIpv4(const QString& text) {
    const QStringList fields = text.split(QLatin1Char('.'));
    if (fields.size() != 4) {
        return std::nullopt;
    }
    uint32_t address = 0;
    for (const QString& field : fields) {
        // split() keeps empty fields, so "1..2.3" has four and is refused here. Three digits at
        // most also bound the value below at 999.
        if (field.isEmpty() || field.size() > 3) {
            return std::nullopt;
        }
        uint32_t value = 0;
        for (const QChar c : field) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return std::nullopt;
            }
            // Leading zeros stay decimal: "010" is 10, where inet_addr() would read octal 8.
            value = value * 10 + static_cast<uint32_t>(c.unicode() - u'0');
        }
        if (value > 255) {
            return std::nullopt;
        }
        address = (address << 8) | value;
    }
    return address;
}

QString addressToDotted(uint32_t a) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(a >> 24)
        .arg((a >> 16) & 0xFF)
        .arg((a >> 8) & 0xFF)
        .arg(a & 0xFF);
}

Values load() {
    return load(path());
}

Values load(const QString& file) {
    // One reading of the file for every key.
    const IniFile::Document doc = IniFile::Document::load(file);
    noteFileStatus(file, doc.status());
    // Hides the namespace's readSetting() on purpose: the calls below must use the document
    // already loaded instead of going back to the file.
    const auto readSetting = [&doc](const QString& key) {
        return cleanValue(
            doc.value(QLatin1String(kSection), key, QStringLiteral("0"), kMaxValueChars));
    };
    Values v;
    const auto number = [&readSetting](const char* key) {
        return toNumber(readSetting(QLatin1String(key)));
    };
    // An override of 0 still wins over the file, since value_or() tests for presence, not for
    // zero.
    v.testLevel = testLevelOverride().value_or(number(kTestEnable));
    v.recordTime = number(kRecordTime);
    v.clearTime = number(kClearTime);
    v.sendHeart = number(kSendHeart);
    v.heartInterval = number(kHeartCheckTime);
    v.hostAddress = dottedToAddress(readSetting(QLatin1String(kHostName)));
    // Catches a missing key and text without digits as well, as both come out as 0. Negative
    // numbers pass unchanged.
    if (v.recordTime == 0) {
        v.recordTime = 5000;
    }
    if (v.heartInterval == 0) {
        v.heartInterval = 6000;
    }
    const QString frequency = readSetting(QLatin1String(kFrequency));
    // The defaults in Values survive only an empty text; a missing key reads "0" and sets 0. With
    // an empty frequency the duration is not looked at.
    if (!frequency.isEmpty()) {
        v.beepFrequency = toNumber(frequency);
        const QString duration = readSetting(QLatin1String(kDuration));
        if (!duration.isEmpty()) {
            v.beepDuration = toNumber(duration);
        }
    }
    // Stored in one step once complete, so another thread calling values() gets the old set or the
    // new one, never a mixture.
    setValues(v);
    return v;
}

Values values() {
    QMutexLocker lock(&g_valuesMutex);
    return g_values;
}

void setValues(const Values& v) {
    QMutexLocker lock(&g_valuesMutex);
    g_values = v;
}

void setTestLevelOverride(std::optional<int32_t> level) {
    QMutexLocker lock(&g_valuesMutex);
    g_testLevelOverride = level;
}

}  // namespace Settings
