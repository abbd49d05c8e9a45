// The built-in default content of Ini/setting.ini, and the start-up step that ensures the file.
#pragma once

#include <QByteArray>
#include <QString>

namespace DefaultSettingIni {

// The built-in default bytes.
QByteArray content();
// setting.ini under the program folder: program folder + "Ini/setting.ini".
QString path(const QString& programFolder);
// If setting.ini does not exist, creates it with the built-in bytes unchanged. The Ini/ folder is
// never created: without it nothing is written. True when the file exists afterwards.
bool ensure(const QString& programFolder);
// The same for a setting.ini at filePath (an installed copy keeps it in the user's folder).
bool ensureFile(const QString& filePath);

}  // namespace DefaultSettingIni
