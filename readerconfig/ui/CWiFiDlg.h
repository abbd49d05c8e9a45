// The WiFi module page (tab 5): reads the module's whole configuration through the reader's
// pass-through mode when its tab is clicked and sets it group by group: network, wireless
// (SSID, security, key), work mode; resets the module and asks for its connection status. Only
// W models over a serial connection.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "readerconfig/WifiSession.h"
#include "widgets/PageBase.h"

namespace Ui {
class CWiFiDlg;
}

class CWiFiDlg : public PageBase {
    Q_OBJECT
public:
    // The pause before the module's escape on a first entry into its command mode.
    static constexpr int kEntryPauseMs = wifi::WifiSession::kEntryPauseMs;

    explicit CWiFiDlg(QWidget* parent = nullptr);
    ~CWiFiDlg() override;

    // Query all.
    void refreshPage() override;
    void reloadTexts() override;
    // After each open: the module of a new connection is outside its command mode.
    void applyModelCode(int modelCode) override;
    // Enable all: every control but the three that always stay disabled.
    void setFeaturesEnabled(bool on) override;

    bool featuresEnabled() const { return m_featuresOn; }
    // The module's command mode was entered since the last reset.
    bool entered() const { return m_session.entered(); }

    // The entry pause runs through this (on a helper thread); tests count it instead of waiting.
    using Pause = wifi::WifiSession::Pause;
    static void setPauseForTest(Pause pause);

private:
    // Outcomes and query values from the helper thread, shown and logged on the window thread.
    wifi::WifiSession::Sink windowSink();
    void showQuery(wifi::Query query, const wifi::ModuleSettings& s);
    void onSetSsid();
    void onSetNetwork();
    void onSetSecurity();
    void onSetWorkMode();
    void onReset();
    void onConnectionStatus();
    void onScan();
    void onSecurityChosen();
    void onKeyFormatChosen();
    void onKeyChanged(const QString& text);
    void onPortChanged(const QString& text);

    // The key rules of a type: enabling, radios and the key box's limit. chosen: by the
    // operator (radio "1" for WEP); otherwise shown from a query (the queried radio stays).
    void applyKeyRules(int security, bool chosen);
    void applyClientServerLayout(int clientServer);
    void clearKeyIndex();
    int keyIndex() const;
    int keyFormat() const;

    void logOutcome(const wifi::Outcome& outcome);
    void logInputError(int textId);

    std::unique_ptr<Ui::CWiFiDlg> m_ui;
    wifi::WifiSession m_session;
    int m_modelCode = 12;
    bool m_featuresOn = false;
    QString m_keyBefore;
    QString m_portBefore;
    bool m_filtering = false;
};
