// What a page may ask of the main window that holds it. The main window provides it, so a page
// reaches the window without including it.
#pragma once

class QString;
class QWidget;

class PageHost {
public:
    // The main window, or nullptr when none exists.
    static PageHost* instance();

    // The record option box.
    virtual bool recordOption() const = 0;
    // WM_RECONNECT: runs the reconnection window modally; 1 = reconnected, 0 otherwise.
    virtual int onReconnect() = 0;
    // Stops reading, closes the handle and frees the connection panel.
    virtual void disconnect() = 0;
    // The window the page's file dialogs belong to.
    virtual QWidget* hostWindow() = 0;
    // The connected reader's model code (12 unknown) and making another one the current one.
    virtual int modelCode() const = 0;
    virtual void setModelCode(int code) = 0;
    // ApplyModel: title, model code to the RF and communication pages, help text.
    virtual void applyModel() = 0;
    // The current language number (0x0804, 0x0409, 0x0404; 0 for none of them).
    virtual int language() const = 0;
    // The connected look after the communication page re-opened the link at a new serial rate.
    // Hosts without a connection panel (tests, benchmarks) have nothing to do.
    virtual void showConnected() {}
    // The connection panel's IP box shows a new reader address (dotted).
    virtual void setPanelAddress(const QString& dotted) { (void)dotted; }

protected:
    PageHost() = default;
    ~PageHost() = default;
    // The main window registers itself once built and withdraws when it goes.
    static void setInstance(PageHost* host);
};
