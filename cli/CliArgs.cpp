/*
 * Options are taken out of the word list as they are recognised, so whatever remains at the end is
 * a mistake. An option followed by its value has to be taken before takeWord runs, or the 5 of
 * "--tag 5" would pass for a plain word. Errors gather in one message that finish reports.
 */
#include "cli/CliArgs.h"

#include "cli/CliTexts.h"

namespace orvel::cli {

namespace {

bool isOption(const QString& word) {
    return word.startsWith(QLatin1String("--")) && word.size() > 2;
}

}  // namespace

// Nineteen characters hold the largest int64_t, 9223372036854775807. The scan turns away a leading
// plus sign or spaces, which toLongLong would accept. A lone "-" passes the scan and fails in the
// conversion, as does 9999999999999999999.
std::optional<int64_t> parseWhole(const QString& text, int64_t low, int64_t high) {
    if (text.isEmpty() || text.size() > 19) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isDigit() && !(i == 0 && text.at(i) == QLatin1Char('-'))) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// The first error is kept, as later ones often follow from it.
void ArgList::fail(const QString& message) {
    if (m_error.isEmpty()) {
        m_error = message;
    }
}

bool ArgList::flag(const QString& name) {
    const qsizetype at = m_words.indexOf(name);
    if (at < 0) {
        return false;
    }
    m_words.removeAt(at);
    return true;
}

std::optional<QString> ArgList::value(const QString& name) {
    const QString prefix = name + QLatin1Char('=');
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        const QString& word = m_words.at(i);
        if (word.startsWith(prefix)) {
            // word refers into m_words, so the value is copied out before the removal. "--name="
            // gives an empty string, not nullopt.
            const QString v = word.mid(prefix.size());
            m_words.removeAt(i);
            return v;
        }
        if (word == name) {
            if (i + 1 >= m_words.size()) {
                m_words.removeAt(i);
                fail(cliText(CliText::MissingValue).arg(name));
                return std::nullopt;
            }
            // The next word is the value even when it starts with a dash, so "--low -5" gives
            // "-5".
            const QString v = m_words.at(i + 1);
            m_words.remove(i, 2);
            return v;
        }
    }
    return std::nullopt;
}

std::optional<int64_t> ArgList::number(const QString& name, int64_t low, int64_t high) {
    const auto text = value(name);
    if (!text) {
        return std::nullopt;
    }
    const auto parsed = parseWhole(*text, low, high);
    if (!parsed) {
        fail(cliText(CliText::BadValue).arg(name, *text));
    }
    return parsed;
}

std::optional<QString> ArgList::choice(const QString& name, const QStringList& choices) {
    const auto text = value(name);
    if (!text) {
        return std::nullopt;
    }
    if (!choices.contains(*text)) {
        fail(cliText(CliText::BadValue).arg(name, *text));
        return std::nullopt;
    }
    return text;
}

QString ArgList::takeWord() {
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        if (!isOption(m_words.at(i))) {
            return m_words.takeAt(i);
        }
    }
    return {};
}

QString ArgList::takeLeadingWord() {
    if (m_words.isEmpty() || isOption(m_words.first())) {
        return {};
    }
    return m_words.takeFirst();
}

bool ArgList::finish(const QString& where) {
    if (failed()) {
        return false;
    }
    // Leftover options are reported before plain words: "x --foo" complains about --foo.
    for (const QString& word : m_words) {
        if (isOption(word)) {
            fail(cliText(CliText::UnknownOption).arg(word, where));
            return false;
        }
    }
    if (!m_words.isEmpty()) {
        fail(cliText(CliText::UnexpectedArgument).arg(m_words.first()));
        return false;
    }
    return true;
}

}  // namespace orvel::cli
