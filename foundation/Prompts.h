// Message boxes, Yes/No questions and file dialogs. The real implementation shows Qt dialogs;
// tests install scripted answers, so no test ever blocks on a modal box.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class Prompts {
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    // The buttons of a question box; the first one is the default unless said otherwise.
    enum class Answers { YesNo, OkCancel, YesNoDefaultNo };

    struct FileFilter {
        QString label;    // "txt Files(*.txt)"
        QString pattern;  // "*.txt"
    };

    struct FileDialog {
        QString title;
        QList<FileFilter> filters;  // empty: no filter
        QString defaultExtension;   // appended when the chosen name has none ("txt")
        QString initialPath;
        bool promptOverwrite = false;  // ask before replacing an existing file
        bool promptCreate = false;     // ask before creating a new one
    };

    virtual ~Prompts() = default;

    // An OK box. owner: the dialog or window that owns it (may be null); an empty caption means
    // the application title.
    virtual void message(QObject* owner, const QString& text, const QString& caption = {},
                         Icon icon = Icon::None) = 0;
    // A Yes/No (or OK/Cancel) box; true for Yes (OK).
    virtual bool question(QObject* owner, const QString& text, const QString& caption = {},
                          Answers answers = Answers::YesNo) = 0;
    // The chosen path, or empty when cancelled.
    virtual QString saveFile(QObject* owner, const FileDialog& dialog) = 0;
    virtual QString openFile(QObject* owner, const FileDialog& dialog) = 0;

    // The prompts in use. Until one is installed: a silent one that answers No and Cancel.
    static Prompts& instance();
    // Installs p (nullptr restores the silent one). Not owned.
    static void setInstance(Prompts* p);
};

// The filters of the text exports: "txt Files(*.txt)" and "All Files(*.*)".
QList<Prompts::FileFilter> textFileFilters();
