// The read parameters page (tab 4): reader clock, tag filter and stored records.
#pragma once

#include "mainwindow/Texts.h"
#include "mainwindow/ui/PlaceholderPage.h"

class CFlash : public PlaceholderPage {
    Q_OBJECT
public:
    explicit CFlash(QWidget* parent = nullptr) : PlaceholderPage(IDS_TAB_READ_PARAMS, parent) {}
};
