// The help page (tab 7): program and library versions and the help file.
#pragma once

#include "foundation/Texts.h"
#include "widgets/PlaceholderPage.h"

class CHelp : public PlaceholderPage {
    Q_OBJECT
public:
    explicit CHelp(QWidget* parent = nullptr) : PlaceholderPage(IDS_PAGE_HELP, parent) {}
};
