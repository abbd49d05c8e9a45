/*
 * Keeps a table of three interface languages, finds which have a translation file on disk and
 * switches the program's and Qt's own texts to one of them. A scan marks rows available and picks
 * the current number from the system locale; apply() then loads that number and falls back when it
 * cannot. load() leaves the current number alone, so a caller that switches language sets the
 * number first and then applies. The built-in language needs no file, which gives the fallback
 * chain a sure end.
 */
#include "foundation/LanguageTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include "foundation/AppFolders.h"
#include "foundation/Prompts.h"
#include "foundation/Texts.h"

namespace {

// Only the built-in row starts available. Its file stays empty until a scan finds one, and load()
// never reads that file.
std::array<LanguageTable::Row, 3> initialRows() {
    return {{{LanguageTable::kEnglish, "en_US", false, {}},
             {LanguageTable::kSimplifiedChinese, "zh_CN", true, {}},
             {LanguageTable::kTraditionalChinese, "zh_TW", false, {}}}};
}

}  // namespace

LanguageTable::LanguageTable() : m_rows(initialRows()) {}

// Defined here because the header only forward-declares QTranslator, and the unique_ptr needs the
// complete type to delete it.
LanguageTable::~LanguageTable() = default;

LanguageTable& LanguageTable::instance() {
    // Never destroyed: the translator it installs must outlive the application object.
    static LanguageTable* table = new LanguageTable;
    return *table;
}

void LanguageTable::scan() {
    scanFolder(AppFolders::get(AppFolders::Lang, true));
    // This can be 0, for example for a German system; apply() then finds no such row and falls
    // back.
    m_current = numberOf(QLocale::system());
}

void LanguageTable::scanFolder(const QString& folder) {
    const QDir dir(folder);
    QDir().mkpath(dir.absolutePath());
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.qm")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString base = file.completeBaseName();
        for (Row& row : m_rows) {
            if (base.compare(QLatin1String(row.libraryName), Qt::CaseInsensitive) == 0) {
                // With files sorted by name, the first match wins and a second spelling such as
                // EN_us.qm changes nothing. The empty-file test lets the built-in row, available
                // from the start, still record its file.
                if (!row.available || row.file.isEmpty()) {
                    row.available = true;
                    row.file = file.absoluteFilePath();
                }
                break;
            }
        }
    }
}

bool LanguageTable::load(int number) {
    const Row* found = nullptr;
    for (const Row& row : m_rows) {
        if (row.number == number && row.available) {
            found = &row;
        }
    }
    if (found == nullptr) {
        return false;
    }
    if (number == kSimplifiedChinese) {
        clearLanguageTable();
        loadQtTexts(found);
        return true;
    }
    const QString path = found->file.isEmpty()
                             ? AppFolders::get(AppFolders::Lang, true) +
                                   QLatin1String(found->libraryName) + QStringLiteral(".qm")
                             : found->file;
    QString why;
    // Returning here skips loadQtTexts(), so a failed switch leaves Qt's translator as it was.
    if (!loadLanguageFile(path, &why)) {
        // Apply() falls back to another language; the reason goes to the error output, since
        // switching languages empties the operation log.
        qWarning("%s", qUtf8Printable(why));
        return false;
    }
    loadQtTexts(found);
    return true;
}

void LanguageTable::apply(const QLocale& locale) {
    if (load(m_current)) {
        return;
    }
    // Example: current 0 and a French locale give 0 again, both loads fail, and the built-in
    // language becomes current.
    const int fromLocale = numberOf(locale);
    if (load(fromLocale)) {
        m_current = fromLocale;
        return;
    }
    load(kSimplifiedChinese);
    m_current = kSimplifiedChinese;
}

bool LanguageTable::canUse(int number) const {
    if (number == kSimplifiedChinese) {
        return true;
    }
    for (const Row& row : m_rows) {
        if (row.number == number && row.available) {
            return true;
        }
    }
    Prompts::instance().message(nullptr, Text(IDS_LANGUAGE_NOT_SUPPORTED), Text(IDS_WARNING),
                                Prompts::Icon::Information);
    return false;
}

void LanguageTable::loadQtTexts(const Row* row) {
    // Translators are installed on the application object, so without one nothing is loaded, and a
    // later load() has to bring Qt's texts in.
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    // The old translator goes before its buffer is replaced below, since it reads from those bytes
    // without owning them. If no candidate loads, Qt's texts stay untranslated.
    if (m_qtTexts) {
        QCoreApplication::removeTranslator(m_qtTexts.get());
        m_qtTexts.reset();
    }
    // The names QTranslator::load(name, folder) would try: qtbase_zh_CN, then qtbase_zh.
    QStringList names{QStringLiteral("qtbase_") + QLatin1String(row->libraryName)};
    names.append(names.front().left(names.front().lastIndexOf(QLatin1Char('_'))));
    // Beside our own files first (a portable copy carries them), then Qt's own folder.
    for (const QString& folder :
         {AppFolders::get(AppFolders::Lang), QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        for (const QString& name : names) {
            const QString path = QDir(folder).filePath(name + QStringLiteral(".qm"));
            // An empty folder would make QDir mean the working directory, so it is skipped.
            if (folder.isEmpty() || !QFileInfo::exists(path)) {
                continue;
            }
            QByteArray data;
            QString why;
            auto translator = std::make_unique<QTranslator>();
            if (!loadLanguagePack(path, &data, &why)) {
                qWarning("%s", qUtf8Printable(why));
                continue;
            }
            // The bytes move into the member before load() because QTranslator keeps the pointer
            // rather than a copy; they must live as long as it does.
            m_qtTextsData = std::move(data);
            if (translator->load(reinterpret_cast<const uchar*>(m_qtTextsData.constData()),
                                 static_cast<int>(m_qtTextsData.size()))) {
                QCoreApplication::installTranslator(translator.get());
                m_qtTexts = std::move(translator);
                return;
            }
        }
    }
}

int LanguageTable::numberOf(const QLocale& locale) {
    if (locale.language() == QLocale::Chinese) {
        const auto t = locale.territory();
        // Script or territory alone is enough: zh_HK gives 0x0404, while zh_SG in simplified
        // script falls through to 0x0804.
        if (locale.script() == QLocale::TraditionalChineseScript || t == QLocale::Taiwan ||
            t == QLocale::HongKong || t == QLocale::Macao) {
            return kTraditionalChinese;
        }
        return kSimplifiedChinese;
    }
    if (locale.language() == QLocale::English && locale.territory() == QLocale::UnitedStates) {
        return kEnglish;
    }
    return 0;
}

QLocale LanguageTable::localeOf(int number) {
    switch (number) {
        case kEnglish:
            return QLocale(QLocale::English, QLocale::UnitedStates);
        case kTraditionalChinese:
            return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
        case kSimplifiedChinese:
            return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
        default:
            return QLocale::c();
    }
}

uint8_t LanguageTable::libraryCode(int number) {
    if (number == kTraditionalChinese) {
        return 1;
    }
    return number == kEnglish ? 2 : 0;
}

QString LanguageTable::helpFileName(int number) {
    if (number == kTraditionalChinese) {
        return QStringLiteral("hfile_cht.dat");
    }
    if (number == kEnglish) {
        return QStringLiteral("hfile_eng.dat");
    }
    return QStringLiteral("hfile_chs.dat");
}

void LanguageTable::reset() {
    m_rows = initialRows();
    m_current = kSimplifiedChinese;
    clearLanguageTable();
    // Without an application object there is nothing to remove the translator from, but it is
    // still destroyed.
    if (m_qtTexts) {
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::removeTranslator(m_qtTexts.get());
        }
        m_qtTexts.reset();
    }
}
