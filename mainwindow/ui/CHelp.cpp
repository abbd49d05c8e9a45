/*
 * Fetches the help text for a language, keeps it as delivered in m_text and shows an adapted copy
 * in the edit control.
 */
#include "mainwindow/ui/CHelp.h"

#include "foundation/LanguageTable.h"
#include "foundation/Texts.h"
#include "mainwindow/HelpText.h"
#include "ui_CHelp.h"
#include "widgets/AccessibleNames.h"
#include "widgets/PageHost.h"

CHelp::CHelp(QWidget* parent) : PageBase(parent), m_ui(new Ui::CHelp) {
    m_ui->setupUi(this);
}

CHelp::~CHelp() {
    delete m_ui;
}

void CHelp::reloadTexts() {
    const PageHost* host = PageHost::instance();
    helpRefresh(host != nullptr ? host->language() : LanguageTable::instance().current());
    accessible::nameControls(this);
}

void CHelp::helpRefresh(int language) {
    m_text = orvel::helpPageText(language);
    m_ui->helpEdit->setAccessibleName(Text(IDS_PAGE_HELP));
    QString shown = m_text;
    // Only the copy is changed, so text() keeps its CR LF; "\r\nA" is shown as "A", one leading
    // line break less.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (shown.startsWith(QLatin1Char('\n'))) {
        shown.remove(0, 1);
    }
    m_ui->helpEdit->setPlainText(shown);
}
