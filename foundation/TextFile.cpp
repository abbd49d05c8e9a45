/*
 * Writes and reads files through a QFile and converts between QString and bytes in one encoding
 * shared by the whole process. write() fixes the line ends first and encodes afterwards; readAll()
 * returns raw bytes, which the caller passes to decode() or decodeLines(). Both directions ask
 * encodingName() at each call, so pinning another name takes effect at once, even for a file
 * already open.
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

// newlocale() with "" takes the locale from the environment without changing the one the process
// runs in. The name is copied into a QString before freelocale(), which may invalidate the C
// string.
QString localeEncoding() {
    // The C locale reports ASCII, which cannot hold the interface texts; UTF-8 then.
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    QString name;
    if (loc != static_cast<locale_t>(0)) {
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

// The result of the flush is lost here; call close() first where a failed write matters.
TextFile::~TextFile() {
    close();
}

bool TextFile::open(Mode mode) {
    // QIODevice::Text is left out, as write() makes the CR LF itself.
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
    // A QFile must not be renamed while it is open.
    close();
    m_file.setFileName(path);
    return open(mode);
}

bool TextFile::write(const QString& text) {
    QString crlf;
    crlf.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Looks back only within this text, so a CR LF pair must not be split over two calls.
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
    // QFile::close() returns nothing, so the explicit flush is what reports an error in data still
    // buffered.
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
    // Worked out once, at the first call without a pinned name; later changes of the environment
    // are not noticed.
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
    // An unknown encoding name falls back to UTF-8, and decode() does the same, so the two stay
    // consistent.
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

// "a\r\n\nb" gives "a", "" and "b"; empty input gives no lines. Splitting before decoding requires
// an encoding where the LF byte is never part of a longer character, as in UTF-8 and GBK.
QStringList TextFile::decodeLines(const QByteArray& bytes) {
    QStringList lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0) {
            end = bytes.size();
        }
        qsizetype stop = end;
        // The test against from keeps an empty line from reading the byte before its own start.
        if (stop > from && bytes[stop - 1] == '\r') {
            --stop;
        }
        lines.append(decode(bytes.mid(from, stop - from)));
        from = next;
    }
    return lines;
}
