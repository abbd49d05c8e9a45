/*
 * Writes text files with CR LF line ends in one process-wide encoding and splits files back into
 * lines. Text to be written passes through write(), which fixes the line ends and then encodes.
 * For reading, readLines() hands the guarded reader's bytes to decodeLines(), which uses that same
 * encoding unless a byte-order mark says UTF-16. A pinned encoding name, kept under a mutex, takes
 * precedence over the locale's, which is worked out once.
 */
#include "foundation/TextFile.h"

#include <langinfo.h>
#include <locale.h>
#include <QStringDecoder>
#include <QStringEncoder>
#include <mutex>

namespace {

std::mutex g_mutex;
QString g_pinned;

// Asks the environment's locale through a separate locale object, so the process's own locale
// stays unchanged.
QString localeEncoding() {
    // The C locale reports ASCII, which cannot hold the interface texts; UTF-8 then.
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    QString name;
    if (loc != static_cast<locale_t>(0)) {
        // The name is copied before freelocale(), as the string belongs to the locale object. If
        // newlocale() failed, name stays empty and UTF-8 is chosen below.
        name = QString::fromLatin1(nl_langinfo_l(CODESET, loc));
        freelocale(loc);
    }
    if (name.isEmpty() || name == QLatin1String("ANSI_X3.4-1968") ||
        name.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("UTF-8");
    }
    return name;
}

}  // namespace

TextFile::~TextFile() {
    close();
}

bool TextFile::open(Mode mode) {
    QIODevice::OpenMode flags;
    switch (mode) {
        case Mode::Truncate:
            flags = QIODevice::WriteOnly | QIODevice::Truncate;
            break;
        case Mode::Append:
            flags = QIODevice::WriteOnly | QIODevice::Append;
            break;
        case Mode::ReadWrite:
            flags = QIODevice::ReadWrite;
            break;
    }
    return m_file.open(flags);
}

bool TextFile::open(const QString& path, Mode mode) {
    // QFile's name must not change while the file is open, so an earlier file is closed first.
    close();
    m_file.setFileName(path);
    return open(mode);
}

bool TextFile::write(const QString& text) {
    QString crlf;
    crlf.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Only a bare LF gains a CR: "a\nb\r\n" becomes "a\r\nb\r\n", so text that already has CR
        // LF is not doubled.
        if (c == QLatin1Char('\n') && (i == 0 || text.at(i - 1) != QLatin1Char('\r'))) {
            crlf += QLatin1Char('\r');
        }
        crlf += c;
    }
    const QByteArray bytes = encode(crlf);
    return m_file.write(bytes) == bytes.size();
}

bool TextFile::writeLine(const QString& text) {
    return write(text + QStringLiteral("\r\n"));
}

bool TextFile::seekToEnd() {
    return m_file.seek(m_file.size());
}

QByteArray TextFile::readAll() {
    return m_file.readAll();
}

bool TextFile::close() {
    if (!m_file.isOpen()) {
        return true;
    }
    // QFile::close() returns nothing, so the flush before it is what tells the caller whether
    // buffered data could be written.
    const bool flushed = m_file.flush();
    m_file.close();
    return flushed;
}

QString TextFile::encodingName() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_pinned.isEmpty()) {
            return g_pinned;
        }
    }
    // Initialised on the first call without a pin and kept for the whole run; a pin set later
    // still wins, because it is checked first.
    static const QString fromLocale = localeEncoding();
    return fromLocale;
}

void TextFile::setEncodingName(const QString& name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_pinned = name;
}

QByteArray TextFile::encode(const QString& text) {
    const QByteArray name = encodingName().toLatin1();
    QStringEncoder encoder(name.constData());
    // A name Qt has no converter for falls back to UTF-8, and decode() does the same, so both
    // directions agree.
    if (!encoder.isValid()) {
        return text.toUtf8();
    }
    return encoder.encode(text);
}

QString TextFile::decode(const QByteArray& bytes) {
    const QByteArray name = encodingName().toLatin1();
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid()) {
        return QString::fromUtf8(bytes);
    }
    return decoder.decode(bytes);
}

namespace {

// Splits units (8-bit bytes or UTF-16 code units) into lines at CR LF, LF or a CR alone; calls
// line(from, to) for each. Returns where the text after the last line end starts.
template <typename UnitAt, typename Line>
qsizetype splitLines(qsizetype count, UnitAt unitAt, Line line) {
    qsizetype from = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = unitAt(i);
        if (unit != u'\r' && unit != u'\n') {
            continue;
        }
        line(from, i);
        // The LF of a CR LF pair is skipped so that it ends no second, empty line. For "a\r\nb"
        // line(0, 1) is called and 3 is returned, where "b" starts.
        if (unit == u'\r' && i + 1 < count && unitAt(i + 1) == u'\n') {
            ++i;
        }
        from = i + 1;
    }
    return from;
}

}  // namespace

QStringList TextFile::decodeLines(const QByteArray& bytes) {
    QStringList lines;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const bool little = bytes.startsWith("\xFF\xFE");
    const bool big = bytes.startsWith("\xFE\xFF");
    if (little || big) {
        // The two mark bytes are left out and the division drops an odd last byte: 7 bytes give 2
        // units.
        const qsizetype units = (bytes.size() - 2) / 2;
        const auto unitAt = [&](qsizetype i) {
            const uint8_t first = data[2 + 2 * i];
            const uint8_t second = data[3 + 2 * i];
            return big ? char16_t((first << 8) | second) : char16_t((second << 8) | first);
        };
        splitLines(units, unitAt, [&](qsizetype from, qsizetype to) {
            QString line(to - from, Qt::Uninitialized);
            for (qsizetype i = from; i < to; ++i) {
                line[i - from] = QChar(unitAt(i));
            }
            lines.append(line);
        });
        return lines;
    }
    // Bytes are split before decoding. That works for UTF-8 and GBK, where CR and LF values never
    // occur inside a multi-byte character.
    const auto unitAt = [&](qsizetype i) { return char16_t(data[i]); };
    const auto line = [&](qsizetype from, qsizetype to) {
        lines.append(decode(bytes.mid(from, to - from)));
    };
    const qsizetype rest = splitLines(bytes.size(), unitAt, line);
    // "a\n" leaves rest at 2, the size, so no empty line is added; "a\nb" leaves 2 of 3 and "b"
    // becomes the last line.
    if (rest < bytes.size()) {
        line(rest, bytes.size());
    }
    return lines;
}

TextFile::Lines TextFile::readLines(const QString& path, GuardedFile::Kind kind) {
    Lines result;
    result.file = GuardedFile::read(path, kind);
    // After a failed read lines stays empty and file holds the reason, so a caller can tell this
    // from an empty file.
    if (result.file.ok()) {
        result.lines = decodeLines(result.file.bytes);
        result.file.bytes.clear();
    }
    return result;
}
