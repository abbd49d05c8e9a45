#include "foundation/Texts.h"

#include <QFile>
#include <QTranslator>
#include <memory>
#include <mutex>

namespace {

// One loaded language: either an in-memory table or a translation file.
struct Language {
    LanguageTable table;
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

}  // namespace

QString Text(int id) {
    if (const auto language = current()) {
        QString text = language->lookup(id);
        if (!text.isEmpty()) {
            return text;
        }
    }
    return builtinTable().value(id);
}

void setLanguageTable(LanguageTable table) {
    auto language = std::make_shared<Language>();
    language->table = std::move(table);
    install(std::move(language));
}

bool loadLanguageFile(const QString& qmPath) {
    // Read the exact file: QTranslator::load(fileName) would also try other names derived from
    // it and could pick up a different language.
    QFile file(qmPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    auto language = std::make_shared<Language>();
    language->qmData = file.readAll();
    language->translator = std::make_unique<QTranslator>();
    if (!language->translator->load(reinterpret_cast<const uchar*>(language->qmData.constData()),
                                    static_cast<int>(language->qmData.size()))) {
        return false;
    }
    install(std::move(language));
    return true;
}

void clearLanguageTable() {
    install(nullptr);
}

bool hasLanguageTable() {
    return current() != nullptr;
}
