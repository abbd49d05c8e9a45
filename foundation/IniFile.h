// A small INI reader/writer with private-profile semantics: section and key names match without
// regard to letter case, blanks around names and values are ignored, a value in matching quotes
// loses them, the first occurrence wins. Writing replaces a key's line in place, adds a missing
// key at the end of its section and a missing section at the end of the file; it creates a
// missing file but never a missing folder. Lines are written with CR LF.
#pragma once

#include <QString>

namespace IniFile {

// The value of key in section, or defaultValue when the file, the section or the key is missing;
// at most maxChars characters.
QString readString(const QString& path, const QString& section, const QString& key,
                   const QString& defaultValue, int maxChars);
// false when the file could not be written.
bool writeString(const QString& path, const QString& section, const QString& key,
                 const QString& value);

}  // namespace IniFile
