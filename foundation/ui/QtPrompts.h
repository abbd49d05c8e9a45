// The real prompts: Qt message boxes and file dialogs.
#pragma once

#include "foundation/Prompts.h"

class QtPrompts : public Prompts {
public:
    void message(QObject* owner, const QString& text, const QString& caption = {},
                 Icon icon = Icon::None) override;
    bool question(QObject* owner, const QString& text, const QString& caption = {},
                  Answers answers = Answers::YesNo) override;
    QString saveFile(QObject* owner, const FileDialog& dialog) override;
    QString openFile(QObject* owner, const FileDialog& dialog) override;

    // The name-filter text Qt's file dialog reads for one filter. "*.*" means every file here,
    // names without a dot included.
    static QString nameFilter(const FileFilter& filter);
};
