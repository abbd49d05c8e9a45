// The system configuration page (tab 1): reader identity and system settings.
#pragma once

#include "foundation/Texts.h"
#include "widgets/PlaceholderPage.h"

class CPara1 : public PlaceholderPage {
    Q_OBJECT
public:
    explicit CPara1(QWidget* parent = nullptr) : PlaceholderPage(IDS_PAGE_SYSTEM, parent) {}
};
