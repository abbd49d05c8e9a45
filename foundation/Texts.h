#pragma once

#include <QHash>
#include <QString>

#include "foundation/TextIds.h"

// Interface texts by number. A loaded language table (English, traditional Chinese) is asked
// first; where it has no entry for a number, or an empty one, the built-in simplified-Chinese
// text is used. All functions are safe to call from any thread.

// The text of `id`; empty when neither the language table nor the built-in table has it.
QString Text(int id);

// A language table held in memory: number -> text.
using LanguageTable = QHash<int, QString>;

// Makes `table` the loaded language table (replacing any earlier one).
void setLanguageTable(LanguageTable table);

// Loads a Qt translation file (.qm) as the language table. Its messages are keyed by the text
// number in decimal as source text, in the context kLanguageContext. On failure the current
// table stays as it is and false is returned.
inline constexpr char kLanguageContext[] = "Texts";
bool loadLanguageFile(const QString& qmPath);

// Back to the built-in texts only.
void clearLanguageTable();

// True while a language table (in memory or from a file) is loaded.
bool hasLanguageTable();
