// The help page's text: the version header and the help file of Doc/ in the chosen language.
// Lines are joined with CR LF, as the page keeps them.
#pragma once

#include <QString>

#include "foundation/GuardedFile.h"

namespace orvel {

struct HelpFile {
    bool opened = false;
    GuardedFile::Status status = GuardedFile::Status::Missing;
    QString text;  // each line preceded by CR LF
};

// Reads a help file through the guarded reader (a FIFO, a device or a file over the help
// file limit is not opened) and splits it as TextFile::decodeLines does, as the RF page's
// explanation files are: UTF-16 after a byte-order mark, where the units after the last line
// end are not shown; otherwise text in the encoding of TextFile (UTF-8, GBK, Big5, ...).
HelpFile readHelpFile(const QString& path);

// The reader library's version text: empty when not connected; VELT_Copyright's text, or the
// failure line "获取读写器软件版本操作失败" and the empty text when it fails.
QString apiVersionText();

// The whole page text for a language: header (program version, API version) and help file.
// A help file that cannot be opened gives the log line "联机帮助文件打开出错" and the header only.
QString helpPageText(int language);

}  // namespace orvel
