// Base of every tab page of the main window. The main window calls these hooks; a page that has
// nothing to do for one of them keeps the default.
#pragma once

#include <QWidget>

class PageBase : public QWidget {
    Q_OBJECT
public:
    explicit PageBase(QWidget* parent = nullptr) : QWidget(parent) {}
    ~PageBase() override = default;

    // The page's tab was clicked while connected: refresh from the reader.
    virtual void refreshPage() {}
    // The language changed: set every text of the page again.
    virtual void reloadTexts() {}
    // The connected reader's model code changed (after an open or a model change).
    virtual void applyModelCode(int modelCode) { Q_UNUSED(modelCode); }
    // Model-dependent extras (stored records, WiFi module) on or off; set when the tab is shown.
    virtual void setFeaturesEnabled(bool on) { Q_UNUSED(on); }
};
