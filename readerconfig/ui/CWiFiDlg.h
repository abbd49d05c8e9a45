// The WiFi module page (tab 5).
#pragma once

#include "mainwindow/Texts.h"
#include "mainwindow/ui/PlaceholderPage.h"

class CWiFiDlg : public PlaceholderPage {
    Q_OBJECT
public:
    explicit CWiFiDlg(QWidget* parent = nullptr) : PlaceholderPage(IDS_TAB_WIFI, parent) {}
};
