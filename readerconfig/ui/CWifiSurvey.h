// The WiFi scan dialog: lists the networks the module sees and hands the chosen SSID back. The
// scan runs on the dialog's own worker thread, which reaches the dialog only through sent window
// messages (WM_SCAN_BUTTONS, WM_SCAN_RECORDS).
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

#include "foundation/CThread.h"
#include "readerconfig/WifiRules.h"
#include "readerconfig/WifiSession.h"
#include "rfidapi/rfidapi.h"

namespace Ui {
class CWifiSurvey;
}

class CWifiSurvey : public QDialog, public CThread {
    Q_OBJECT
public:
    // The scan goes through the page's session, which enters the module's command mode first
    // when it is not entered.
    CWifiSurvey(ReaderHandle handle, wifi::WifiSession& session, QWidget* parent = nullptr);
    ~CWifiSurvey() override;

    // The chosen network's SSID once the dialog ended with OK.
    QString ssid() const { return m_ssid; }

protected:
    void run() override;
    // Esc and the close button do nothing while a scan runs.
    void reject() override;

private:
    void reloadTexts();
    void onScan();
    void onSelect();
    // WM_SCAN_BUTTONS: the three buttons on (true) or off.
    void enableButtons(bool on);
    // WM_SCAN_RECORDS: the list shows exactly these rows.
    void showRecords(const QList<wifi::ScanRow>& rows);

    std::unique_ptr<Ui::CWifiSurvey> m_ui;
    ReaderHandle m_handle;
    wifi::WifiSession& m_session;
    QString m_ssid;
};
