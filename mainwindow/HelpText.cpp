/*
 * Builds the help page as one string, version header first and help file text after it. The header
 * is finished before the file is read, so a failed version query is logged ahead of a file error
 * and neither stops the header from being returned.
 */
#include "mainwindow/HelpText.h"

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

}  // namespace

HelpFile readHelpFile(const QString& path) {
    HelpFile result;
    const TextFile::Lines file = TextFile::readLines(path, GuardedFile::Kind::Help);
    result.status = file.file.status;
    result.opened = file.file.ok();
    for (const QString& line : file.lines) {
        // Lines "a" and "b" give CR LF a CR LF b; after the header's own closing CR LF this leaves
        // one blank line before the file's text.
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
    // Keeps the conversion below inside the buffer even if the call filled all 260 bytes.
    buffer[sizeof(buffer) - 1] = '\0';
    return QString::fromLocal8Bit(buffer);
}

QString helpPageText(int language) {
    QString text = FormatText(IDS_HELP_SOFTWARE_VERSION, {FileVersion(2)}) + kCrLf +
                   Text(IDS_HELP_API_VERSION) + apiVersionText() + kCrLf;
    const QString path = AppFolders::get(AppFolders::Doc) + LanguageTable::helpFileName(language);
    const HelpFile help = readHelpFile(path);
    // Tests opened rather than the text, since a file without lines also gives empty text.
    if (!help.opened) {
        OperationLog::instance().appendLog(Text(IDS_HELP_FILE_OPEN_ERROR));
        const QString why = GuardedFile::refusalLine(path, help.status, GuardedFile::Kind::Help);
        if (!why.isEmpty()) {
            OperationLog::instance().appendLog(why, true);
        }
        return text;
    }
    return text + help.text;
}

}  // namespace orvel
