#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>

#include "foundation/TextIds.h"

// Interface texts by number. A loaded language table (English, traditional Chinese) is asked
// first; where it has no entry for a number, or an empty one, the built-in simplified-Chinese
// text is used. All functions are safe to call from any thread.

// The text of `id`; empty when neither the language table nor the built-in table has it.
QString Text(int id);

// One value for a conversion of a text: a number or a text.
class TextValue {
public:
    TextValue(int v) : m_number(v) {}
    TextValue(unsigned v) : m_number(v) {}
    TextValue(long v) : m_number(v) {}
    TextValue(unsigned long v) : m_number(static_cast<int64_t>(v)) {}
    TextValue(long long v) : m_number(v) {}
    TextValue(const QString& v) : m_text(v), m_isText(true) {}
    TextValue(const char* v) : m_text(QString::fromUtf8(v)), m_isText(true) {}

    bool isText() const { return m_isText; }
    int64_t number() const { return m_number; }
    const QString& text() const { return m_text; }

private:
    int64_t m_number = 0;
    QString m_text;
    bool m_isText = false;
};

// The text of `id` with its conversions filled from `values`: "%d", "%i", "%u", "%x", "%X", "%s"
// (optionally with the flags "0" or "-" and a width) take the values in order, "%1" to "%9" (not
// followed by more digits and a type) take the value of that number, "%%" is a percent sign. A
// language table is data: its text is used only when it has the very conversions of the built-in
// text (the same printf conversions in the same order, the same numbered ones in any order),
// otherwise the built-in text is. Nothing is ever passed to printf, and a conversion with no
// fitting value stays as written.
QString FormatText(int id, std::initializer_list<TextValue> values);

// The conversions of a text, as FormatText compares them: printf conversions as written, in
// order, then the numbered ones as "%N", sorted and without repeats.
QStringList TextConversions(const QString& text);

// A language table held in memory: number -> text.
using TextTable = QHash<int, QString>;

// Makes `table` the loaded language table (replacing any earlier one).
void setLanguageTable(TextTable table);

// Loads a Qt translation file (.qm) as the language table. Its messages are keyed by the text
// number in decimal as source text, in the context kLanguageContext. On failure the current
// table stays as it is and false is returned, with the reason in *why when given. The file is
// read through the guarded reader and its whole structure checked (LanguagePack) before the
// translator sees it.
inline constexpr char kLanguageContext[] = "Texts";
bool loadLanguageFile(const QString& qmPath, QString* why = nullptr);
// The bytes of a language pack that passed those checks; false (and *why) otherwise.
bool loadLanguagePack(const QString& qmPath, QByteArray* data, QString* why = nullptr);

// Back to the built-in texts only.
void clearLanguageTable();

// True while a language table (in memory or from a file) is loaded.
bool hasLanguageTable();
