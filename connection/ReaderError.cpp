/*
 * Turns the library's last error into one readable text. failureText fetches the error message and
 * code for a handle, and format sets them with the caller's message into a translatable pattern
 * whose conversions it parses by hand. Both ways out of format pass through truncate, which bounds
 * the length.
 */
#include "connection/ReaderError.h"

#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "foundation/Texts.h"

namespace ReaderError {

// Lengths count UTF-16 units. With maxChars 5 and a pair at indices 4 and 5, the result has 4
// units.
QString truncate(const QString& text, int maxChars) {
    if (text.size() <= maxChars) {
        return text;
    }
    qsizetype cut = maxChars;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) {
        --cut;  // never half a character
    }
    return text.left(cut);
}

// Fills the format's conversions: the first string conversion takes the message, the number
// conversion the code, the second string conversion the library text. Only these are honoured,
// so a translated format can never read arguments that are not there.
QString format(const QString& message, uint32_t code, const QString& libraryText) {
    if (code == 0) {
        return truncate(message);
    }
    QString fmt = Text(IDS_FAILURE_FORMAT);
    if (fmt.isEmpty()) {
        fmt = QStringLiteral("%s,[错误代码0x%02x,%s]");
    }
    QString out;
    int strings = 0;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt.at(i);
        if (c != QLatin1Char('%') || i + 1 >= fmt.size()) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        if (fmt.at(j) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i = j;
            continue;
        }
        // Looked at before the digits are consumed. For "%02x" and code 15 this is true, width
        // becomes 2 and the output is "0f".
        const bool zeroPad = fmt.at(j) == QLatin1Char('0');
        int width = 0;
        while (j < fmt.size() && fmt.at(j).isDigit()) {
            width = width * 10 + fmt.at(j).digitValue();
            ++j;
        }
        // Bounds the padding a translated format can ask for.
        width = std::min(width, 16);
        // The format ended inside a conversion, so the rest is copied as written.
        if (j >= fmt.size()) {
            out += fmt.mid(i);
            break;
        }
        const QChar conv = fmt.at(j);
        if (conv == QLatin1Char('s')) {
            // A third or later %s gets the library text again.
            out += strings++ == 0 ? message : libraryText;
        } else if (conv == QLatin1Char('x') || conv == QLatin1Char('X')) {
            QString hex = QString::number(code, 16);
            if (conv == QLatin1Char('X')) {
                hex = hex.toUpper();
            }
            out += hex.rightJustified(width, zeroPad ? QLatin1Char('0') : QLatin1Char(' '));
        } else if (conv == QLatin1Char('d') || conv == QLatin1Char('u')) {
            out += QString::number(code).rightJustified(
                width, zeroPad ? QLatin1Char('0') : QLatin1Char(' '));
        } else {
            out += fmt.mid(i, j - i + 1);  // not ours: kept as written
        }
        // The loop's own ++i then steps past the conversion character.
        i = j;
    }
    return truncate(out);
}

QString failureText(const QString& message, ReaderHandle handle) {
    ReaderLibrary& lib = ReaderLibrary::instance();
    char buffer[kMessageBufferSize] = {};
    lib.getErrorMessage(handle, buffer, kMessageBufferSize);
    // Guarantees a terminator for fromUtf8, whatever the library wrote into the buffer.
    buffer[kMessageBufferSize - 1] = '\0';
    uint32_t code = 0;
    lib.getErrorCode(handle, &code);
    return format(message, code, QString::fromUtf8(buffer));
}

QString failureText(const QString& message) {
    return failureText(message, ReaderConnection::instance().handle());
}

}  // namespace ReaderError
