// A page whose content is not built yet: it shows its name and only keeps what the main window
// hands it through the page hooks.
#pragma once

#include "widgets/PageBase.h"

class QLabel;

class PlaceholderPage : public PageBase {
    Q_OBJECT
public:
    PlaceholderPage(int nameTextId, QWidget* parent = nullptr);

    void reloadTexts() override;
    // Kept until the page's own content uses them.
    void refreshPage() override { ++m_refreshCount; }
    void setFeaturesEnabled(bool on) override { m_featuresEnabled = on; }
    void applyModelCode(int modelCode) override { m_modelCode = modelCode; }

    int refreshCount() const { return m_refreshCount; }
    bool featuresEnabled() const { return m_featuresEnabled; }
    int modelCode() const { return m_modelCode; }

private:
    int m_nameTextId;
    QLabel* m_label;
    int m_refreshCount = 0;
    bool m_featuresEnabled = false;
    int m_modelCode = 12;
};
