// The RF parameters page (tab 2).
#pragma once

#include "foundation/Texts.h"
#include "widgets/PlaceholderPage.h"

class CPara2 : public PlaceholderPage {
    Q_OBJECT
public:
    explicit CPara2(QWidget* parent = nullptr) : PlaceholderPage(IDS_PAGE_RF, parent) {}
};
