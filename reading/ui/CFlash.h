// The read parameters page (tab 4): reader clock, tag filter and stored records.
#pragma once

#include "foundation/Texts.h"
#include "widgets/PlaceholderPage.h"

class CFlash : public PlaceholderPage {
    Q_OBJECT
public:
    explicit CFlash(QWidget* parent = nullptr) : PlaceholderPage(IDS_TAB_READ_PARAMS, parent) {}
};
