// The application page (tab 6): IO ports and buzzer.
#pragma once

#include "foundation/Texts.h"
#include "widgets/PlaceholderPage.h"

class COtherTestDlg : public PlaceholderPage {
    Q_OBJECT
public:
    explicit COtherTestDlg(QWidget* parent = nullptr)
        : PlaceholderPage(IDS_PAGE_APPLICATION, parent) {}
};
