// The main window: connection panel, the eight tab pages, the operation log, the option boxes,
// the language box and the status bar. One per process; pages reach it through PageHost.
#pragma once

#include <QDialog>
#include <QString>
#include <array>

#include "connection/ConnectProcedure.h"
#include "widgets/PageHost.h"

class CShowFun;
class PageBase;
class QTimer;
class QLabel;
class QMenu;
class QTabBar;
class QStackedWidget;

namespace Ui {
class COrvelDlg;
}

class COrvelDlg : public QDialog, public PageHost {
    Q_OBJECT
public:
    enum Tab : int {
        TabReading = 0,
        TabSystem = 1,
        TabRf = 2,
        TabCommunication = 3,
        TabReadParameters = 4,
        TabWifi = 5,
        TabApplication = 6,
        TabHelp = 7,
        TabCount = 8
    };

    explicit COrvelDlg(QWidget* parent = nullptr);
    ~COrvelDlg() override;

    // The one main window, or nullptr when none exists.
    static COrvelDlg* instance();

    // WM_RECONNECT: runs the reconnection window modally; 1 = reconnected, 0 otherwise.
    int onReconnect() override;
    // Stops reading, closes the handle and frees the panel (close button, exit, abandoned
    // reconnection, reboot, communication changes).
    void disconnect() override;
    // The connected look: reading page refreshed, panel and open disabled, close enabled.
    void showConnected() override;
    void setPanelAddress(const QString& dotted) override;
    // Title, model code to the RF and communication pages, help text.
    void applyModel() override;
    // The connect procedure over the panel's current values (no lock, no buttons).
    bool connectReader();

    int modelCode() const override { return m_modelCode; }
    void setModelCode(int code) override { m_modelCode = code; }
    int portIndex() const { return m_portIndex; }
    int language() const override { return m_language; }
    CShowFun* readingPage() const { return m_reading; }
    PageBase* page(int tab) const;
    bool beepOption() const { return m_beepOption; }
    bool recordOption() const override { return m_recordOption; }
    QWidget* hostWindow() override { return this; }
    int currentTab() const;

    // The panel's values as the connect procedure reads them (call on the window thread).
    orvel::ConnectPanel panelValues() const;
    // Window title with or without the demonstration suffix.
    QString titleText(bool withDemoSuffix) const;

    // Copies the controls into the window state (true) or the state into the controls (false).
    void updateData(bool fromControls);

    // Demo mode: TCP selected, the emulator's address in the IP field, its ports as in-memory
    // port settings, and log lines saying how to connect.
    void prepareDemo(const QString& host, int tcpPort, int udpPort);

    // The log's context menu as it would open now (owned by the window).
    QMenu* buildLogMenu();
    // The menu with the About entry (the banner's context menu).
    QMenu* buildSystemMenu();
    // Opens the about box modally.
    void showAbout();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onOpen();
    void onClose();
    void onExit();
    void onTabSelected(int tab);
    void onTabClicked(int tab);
    // The busy rule's refusal: the box, then the reading page shown and selected.
    void refuseSwitch();
    // The tab bar selects the page shown.
    void selectShownTab();
    void onComPortChosen(int index);
    void showPage(int tab);
    void applyTabFeatures(int tab, bool requireComForWifi);
    void setPanelEnabled(bool enabled);
    void tickClock();
    void layoutPanes();
    void applyTexts();
    void fillPanel();
    void loadSettings();
    void fillLanguageBox();
    void selectLanguageItem();
    // An item of the language box chosen: CanUse, Apply, ApplyTexts, the library's language.
    void onLanguageChosen(int index);
    // The reader told the current language's code, while connected.
    void sendLanguage();
    bool askExit();
    void logContextMenu(const QPoint& pos);

    Ui::COrvelDlg* m_ui;
    std::array<PageBase*, TabCount> m_pages{};
    CShowFun* m_reading = nullptr;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_paneName = nullptr;
    QLabel* m_paneMiddle = nullptr;
    QLabel* m_paneClock = nullptr;
    QTimer* m_clock = nullptr;
    int m_portIndex = orvel::PortNone;
    int m_modelCode = orvel::kUnknownModel;
    bool m_beepOption = false;
    bool m_recordOption = false;
    int m_language = 0x0804;
    int m_shownTab = TabReading;
    bool m_refusingSwitch = false;  // the refusal's box is open
    bool m_refusedInClick = false;  // the selection change of the current click was refused
    int m_clickedTab = -1;          // the tab of a click whose handler is still to run
    bool m_closing = false;
};
