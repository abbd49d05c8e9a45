// The communication parameters page (tab 3).
#pragma once

#include "foundation/Texts.h"
#include "widgets/PlaceholderPage.h"

class CPara3 : public PlaceholderPage {
    Q_OBJECT
public:
    explicit CPara3(QWidget* parent = nullptr) : PlaceholderPage(IDS_PAGE_COMM, parent) {}
};
