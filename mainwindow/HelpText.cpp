/*
 * Builds the help page as one string: a header with the program and reader library versions, then
 * the help file for the language. helpPageText drives it and asks apiVersionText for the library's
 * part before opening the file, so a version failure is logged ahead of a file failure. Neither
 * failure stops the page from being returned.
 */
#include "mainwindow/HelpText.h"

#include <QFile>

#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "foundation/AppFolders.h"
#include "foundation/FileVersion.h"
#include "foundation/LanguageTable.h"
#include "foundation/OperationLog.h"
#include "foundation/TextFile.h"
#include "foundation/Texts.h"

namespace orvel {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The caller has matched the two mark bytes, so units cannot be negative; an odd last byte is
// dropped by the division. lo and hi are simply the first and second byte of a unit: big-endian 00
// 41 gives 0x00 << 8 | 0x41 = 0x0041.
QString readUtf16(const QByteArray& data, bool bigEndian) {
    QString text;
    QString line;
    const qsizetype units = (data.size() - 2) / 2;
    for (qsizetype i = 0; i < units; ++i) {
        const auto lo = static_cast<unsigned char>(data.at(2 + 2 * i));
        const auto hi = static_cast<unsigned char>(data.at(3 + 2 * i));
        const char16_t unit = bigEndian ? char16_t(lo << 8 | hi) : char16_t(hi << 8 | lo);
        if (unit == u'\r') {
            text += kCrLf + line;
            line.clear();
            // The LF of the CR LF pair; anything else after a CR is the next line's start.
            if (i + 1 < units) {
                const auto nlo = static_cast<unsigned char>(data.at(4 + 2 * i));
                const auto nhi = static_cast<unsigned char>(data.at(5 + 2 * i));
                const char16_t next =
                    bigEndian ? char16_t(nlo << 8 | nhi) : char16_t(nhi << 8 | nlo);
                if (next == u'\n') {
                    // Without this skip the LF would become the first character of the next line.
                    // An LF with no CR before it ends no line and stays in the text.
                    ++i;
                }
            }
            continue;
        }
        // A line longer than any buffer is kept whole.
        line += QChar(unit);
    }
    return text;
}

}  // namespace

HelpFile readHelpFile(const QString& path) {
    HelpFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return result;
    }
    // Set before reading, so an empty file still counts as opened.
    result.opened = true;
    const QByteArray data = file.readAll();
    const bool le = data.startsWith("\xFF\xFE");
    const bool be = data.startsWith("\xFE\xFF");
    if (le || be) {
        result.text = readUtf16(data, be);
        return result;
    }
    // Decoded as the RF page's explanation files are, so a file in the system's legacy encoding
    // (GBK, Big5) reads right on such a system.
    for (const QString& line : TextFile::decodeLines(data)) {
        result.text += kCrLf + line;
    }
    return result;
}

QString apiVersionText() {
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.isConnected()) {
        return {};
    }
    ReaderHandle handle = connection.handle();
    char buffer[260] = {};
    if (!ReaderLibrary::instance().copyright(&handle, buffer)) {
        OperationLog::instance().appendLog(Text(IDS_GET_READER_VERSION_FAILED), true);
        return {};
    }
    // Keeps the text within 259 bytes even if the call fills the whole buffer.
    buffer[sizeof(buffer) - 1] = '\0';
    return QString::fromLocal8Bit(buffer);
}

QString helpPageText(int language) {
    QString text = FormatText(IDS_HELP_SOFTWARE_VERSION, {FileVersion(2)}) + kCrLf +
                   Text(IDS_HELP_API_VERSION) + apiVersionText() + kCrLf;
    const HelpFile help =
        readHelpFile(AppFolders::get(AppFolders::Doc) + LanguageTable::helpFileName(language));
    if (!help.opened) {
        OperationLog::instance().appendLog(Text(IDS_HELP_FILE_OPEN_ERROR));
        return text;
    }
    // The header ends in CR LF and a non-empty help.text begins with one, so an empty line
    // separates them.
    return text + help.text;
}

}  // namespace orvel
