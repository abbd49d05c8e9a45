// The help page (tab 7): program and library versions and the help file in the chosen language.
#pragma once

#include <QString>

#include "widgets/PageBase.h"

namespace Ui {
class CHelp;
}

class CHelp : public PageBase {
    Q_OBJECT
public:
    explicit CHelp(QWidget* parent = nullptr);
    ~CHelp() override;

    // HelpRefresh with the host's current language.
    void reloadTexts() override;
    // HelpRefresh: the header and the help file of `language`.
    void helpRefresh(int language);

    // The text as the page keeps it (lines joined with CR LF).
    const QString& text() const { return m_text; }

private:
    Ui::CHelp* m_ui;
    QString m_text;
};
