#include "foundation/Texts.h"

#include <QTranslator>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/GuardedFile.h"
#include "foundation/LanguagePack.h"

namespace {

// One loaded language: either an in-memory table or a translation file.
struct Language {
    TextTable table;
    QByteArray qmData;  // the translator reads from this buffer, so it lives as long
    std::unique_ptr<QTranslator> translator;

    QString lookup(int id) const {
        if (translator) {
            return translator->translate(kLanguageContext, QByteArray::number(id).constData());
        }
        return table.value(id);
    }
};

// Readers take a reference under the mutex and look up outside it, so a language switch never
// waits for a lookup and a lookup never sees a half-replaced table.
std::mutex g_mutex;
std::shared_ptr<const Language> g_language;

std::shared_ptr<const Language> current() {
    std::lock_guard lock(g_mutex);
    return g_language;
}

void install(std::shared_ptr<const Language> language) {
    std::lock_guard lock(g_mutex);
    g_language = std::move(language);
}

// The built-in texts converted once; copies of a QString share its data, so callers on any
// thread get them without converting again.
const QHash<int, QString>& builtinTable() {
    static const QHash<int, QString> table = [] {
        QHash<int, QString> t;
        for (const auto& row : builtinTexts()) {
            t.insert(row.id, QString::fromUtf8(row.text));
        }
        return t;
    }();
    return table;
}

// One conversion of a format text.
struct Conversion {
    qsizetype begin = 0;  // at the '%'
    qsizetype end = 0;    // one past the type character
    QChar type;           // 'd', 'i', 'u', 'x', 'X', 's', or '1'..'9' for a numbered one
    bool zeroPad = false;
    bool leftAlign = false;
    int width = 0;
};

constexpr int kMaxWidth = 64;

bool isPrintfType(QChar c) {
    return c == QLatin1Char('d') || c == QLatin1Char('i') || c == QLatin1Char('u') ||
           c == QLatin1Char('x') || c == QLatin1Char('X') || c == QLatin1Char('s');
}

// Every '%' of the text that starts a conversion this formatting knows. Anything else after a
// '%' (another type, a '*', a precision, a length) is left as literal text; as it also counts in
// the comparison with the built-in text, a translation cannot slip it in.
std::vector<Conversion> parseConversions(const QString& text, QStringList* unknown = nullptr) {
    std::vector<Conversion> out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%') || i + 1 >= text.size()) {
            continue;
        }
        qsizetype j = i + 1;
        if (text.at(j) == QLatin1Char('%')) {
            i = j;
            continue;
        }
        Conversion c;
        c.begin = i;
        const bool flagless = text.at(j) >= QLatin1Char('1') && text.at(j) <= QLatin1Char('9');
        for (; j < text.size(); ++j) {
            if (text.at(j) == QLatin1Char('0')) {
                c.zeroPad = true;
            } else if (text.at(j) == QLatin1Char('-')) {
                c.leftAlign = true;
            } else {
                break;
            }
        }
        int digits = 0;
        while (j < text.size() && text.at(j).isDigit() && digits < 3) {
            c.width = c.width * 10 + text.at(j).digitValue();
            ++j;
            ++digits;
        }
        if (j < text.size() && isPrintfType(text.at(j)) && c.width <= kMaxWidth) {
            c.type = text.at(j);
            c.end = j + 1;
            out.push_back(c);
            i = j;
        } else if (flagless) {
            // "%1" to "%9": a numbered value (a digit run followed by a type is a width).
            c = Conversion{};
            c.begin = i;
            c.type = text.at(i + 1);
            c.end = i + 2;
            out.push_back(c);
            ++i;
        } else if (unknown != nullptr) {
            // Kept as written, but part of what a translation must match.
            unknown->append(text.mid(i, std::min<qsizetype>(j + 1, text.size()) - i));
        }
    }
    return out;
}

QStringList conversionsOf(const QString& text) {
    QStringList unknown;
    const std::vector<Conversion> conversions = parseConversions(text, &unknown);
    QStringList printfLike;
    QStringList numbered;
    for (const Conversion& c : conversions) {
        const QString written = text.mid(c.begin, c.end - c.begin);
        if (c.type.isDigit()) {
            numbered.append(written);
        } else {
            printfLike.append(written);
        }
    }
    numbered.sort();
    numbered.removeDuplicates();
    unknown.sort();
    return printfLike + numbered + unknown;
}

QString pad(QString s, const Conversion& c) {
    if (s.size() >= c.width) {
        return s;
    }
    if (c.leftAlign) {
        return s.leftJustified(c.width, QLatin1Char(' '));
    }
    if (c.zeroPad && c.type != QLatin1Char('s')) {
        const bool negative = s.startsWith(QLatin1Char('-'));
        const QString digits = negative ? s.mid(1) : s;
        return (negative ? QStringLiteral("-") : QString()) +
               digits.rightJustified(c.width - (negative ? 1 : 0), QLatin1Char('0'));
    }
    return s.rightJustified(c.width, QLatin1Char(' '));
}

// The value's text for one conversion; nothing when the value does not fit it.
std::optional<QString> render(const Conversion& c, const TextValue* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    const QChar t = c.type;
    if (t == QLatin1Char('s') || t.isDigit()) {
        return pad(value->isText() ? value->text() : QString::number(value->number()), c);
    }
    if (value->isText()) {
        return std::nullopt;
    }
    const int64_t n = value->number();
    if (t == QLatin1Char('d') || t == QLatin1Char('i')) {
        return pad(QString::number(n), c);
    }
    // As printf shows a negative int through %u and %x: its 32-bit pattern.
    const uint64_t u = n < 0 && n >= INT32_MIN ? uint64_t(uint32_t(n)) : uint64_t(n);
    if (t == QLatin1Char('u')) {
        return pad(QString::number(u), c);
    }
    QString hex = QString::number(u, 16);
    if (t == QLatin1Char('X')) {
        hex = hex.toUpper();
    }
    return pad(hex, c);
}

QString fill(const QString& format, std::initializer_list<TextValue> values) {
    const std::vector<TextValue> args(values);
    const std::vector<Conversion> conversions = parseConversions(format);
    QString out;
    out.reserve(format.size() + 16);
    size_t nextValue = 0;
    qsizetype at = 0;
    auto literal = [&out](const QString& text) {
        // "%%" is one percent sign in the literal parts.
        for (qsizetype i = 0; i < text.size(); ++i) {
            out += text.at(i);
            if (text.at(i) == QLatin1Char('%') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('%')) {
                ++i;
            }
        }
    };
    for (const Conversion& c : conversions) {
        literal(format.mid(at, c.begin - at));
        const TextValue* value = nullptr;
        if (c.type.isDigit()) {
            const size_t index = size_t(c.type.digitValue() - 1);
            value = index < args.size() ? &args[index] : nullptr;
        } else {
            value = nextValue < args.size() ? &args[nextValue] : nullptr;
            ++nextValue;
        }
        const std::optional<QString> text = render(c, value);
        out += text ? *text : format.mid(c.begin, c.end - c.begin);
        at = c.end;
    }
    literal(format.mid(at));
    return out;
}

}  // namespace

QStringList TextConversions(const QString& text) {
    return conversionsOf(text);
}

QString FormatText(int id, std::initializer_list<TextValue> values) {
    const QString builtin = builtinTable().value(id);
    QString format = Text(id);
    if (format != builtin && conversionsOf(format) != conversionsOf(builtin)) {
        format = builtin;
    }
    return fill(format, values);
}

QString Text(int id) {
    if (const auto language = current()) {
        QString text = language->lookup(id);
        if (!text.isEmpty()) {
            return text;
        }
    }
    return builtinTable().value(id);
}

void setLanguageTable(TextTable table) {
    auto language = std::make_shared<Language>();
    language->table = std::move(table);
    install(std::move(language));
}

bool loadLanguageFile(const QString& qmPath, QString* why) {
    // Read the exact file: QTranslator::load(fileName) would also try other names derived from
    // it and could pick up a different language.
    QByteArray data;
    if (!loadLanguagePack(qmPath, &data, why)) {
        return false;
    }
    auto language = std::make_shared<Language>();
    language->qmData = std::move(data);
    language->translator = std::make_unique<QTranslator>();
    if (!language->translator->load(reinterpret_cast<const uchar*>(language->qmData.constData()),
                                    static_cast<int>(language->qmData.size()))) {
        if (why != nullptr) {
            *why = qmPath + QStringLiteral(": not loaded by the translator");
        }
        return false;
    }
    install(std::move(language));
    return true;
}

bool loadLanguagePack(const QString& qmPath, QByteArray* data, QString* why) {
    GuardedFile::Result file = GuardedFile::read(qmPath, GuardedFile::Kind::LanguagePack);
    if (!file.ok()) {
        if (why != nullptr) {
            *why = file.error;
        }
        return false;
    }
    const QString damage = LanguagePack::check(file.bytes);
    if (!damage.isEmpty()) {
        if (why != nullptr) {
            *why = qmPath + QStringLiteral(": damaged language pack, ") + damage;
        }
        return false;
    }
    *data = std::move(file.bytes);
    return true;
}

void clearLanguageTable() {
    install(nullptr);
}

bool hasLanguageTable() {
    return current() != nullptr;
}
