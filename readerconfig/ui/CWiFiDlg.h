// The WiFi module page (tab 5).
#pragma once

#include "foundation/Texts.h"
#include "widgets/PlaceholderPage.h"

class CWiFiDlg : public PlaceholderPage {
    Q_OBJECT
public:
    explicit CWiFiDlg(QWidget* parent = nullptr) : PlaceholderPage(IDS_TAB_WIFI, parent) {}
};
