// The help page's text: the version header and the help file of Doc/ in the chosen language.
// Lines are joined with CR LF, as the page keeps them.
#pragma once

#include <QString>

namespace orvel {

struct HelpFile {
    bool opened = false;
    QString text;  // each line preceded by CR LF
};

// Reads a help file. With a byte-order mark (FF FE little-endian, FE FF big-endian) it is
// UTF-16: a CR ends a line and the LF after it is skipped; units after the last CR are not
// shown. Otherwise it is text in the encoding of TextFile (the locale's: UTF-8, GBK, Big5, ...),
// one line per line, decoded as the RF page's explanation files are.
HelpFile readHelpFile(const QString& path);

// The reader library's version text: empty when not connected; VELT_Copyright's text, or the
// failure line "获取读写器软件版本操作失败" and the empty text when it fails.
QString apiVersionText();

// The whole page text for a language: header (program version, API version) and help file.
// A help file that cannot be opened gives the log line "联机帮助文件打开出错" and the header only.
QString helpPageText(int language);

}  // namespace orvel
