// The languages the interface can be shown in: simplified Chinese built in, English and
// traditional Chinese from translation files (Lang/en_US.qm, Lang/zh_TW.qm, built from the .ts
// sources in translations/). Window-thread only.
#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class QTranslator;

class LanguageTable {
public:
    static constexpr int kEnglish = 0x0409;
    static constexpr int kSimplifiedChinese = 0x0804;
    static constexpr int kTraditionalChinese = 0x0404;

    struct Row {
        int number;
        const char* libraryName;  // base name of the translation file
        bool available;
        QString file;  // the file the scan found (its name may differ in letter case)
    };

    static LanguageTable& instance();

    // The start-up scan of Lang/ (created when missing): a file whose base name matches a
    // library name, ignoring letter case, makes that row available. Simplified Chinese always is.
    void scan();
    void scanFolder(const QString& folder);

    const std::array<Row, 3>& rows() const { return m_rows; }
    int current() const { return m_current; }
    void setCurrent(int number) { m_current = number; }

    // Makes `number`'s texts the ones Text() gives; false when it is not available or its file
    // does not load (the texts then stay as they were).
    bool load(int number);
    // load(current), else the locale's language (made current), else simplified Chinese (made
    // current).
    void apply(const QLocale& locale = QLocale::system());
    // True for simplified Chinese and an available row; otherwise the warning box and false.
    bool canUse(int number) const;

    // The language number of a locale; 0 for a locale that is none of the three.
    static int numberOf(const QLocale& locale);
    // The locale a language number stands for.
    static QLocale localeOf(int number);
    // VELT_SetLangId's code: 1 traditional Chinese, 2 English, 0 otherwise.
    static uint8_t libraryCode(int number);
    // The help file of Doc/ for a language.
    static QString helpFileName(int number);

    // Back to the state before any scan: only simplified Chinese, built-in texts (tests).
    void reset();

private:
    LanguageTable();
    ~LanguageTable();
    // Qt's own texts (standard buttons, file dialogs) in the language, when Qt ships them.
    void loadQtTexts(const Row* row);

    std::array<Row, 3> m_rows;
    int m_current = kSimplifiedChinese;
    std::unique_ptr<QTranslator> m_qtTexts;
    QByteArray m_qtTextsData;  // what m_qtTexts reads from
};
