// A page whose content is not built yet: it shows its name and keeps the page hooks empty.
#pragma once

#include "mainwindow/ui/PageBase.h"

class QLabel;

class PlaceholderPage : public PageBase {
    Q_OBJECT
public:
    PlaceholderPage(int nameTextId, QWidget* parent = nullptr);

    void reloadTexts() override;

private:
    int m_nameTextId;
    QLabel* m_label;
};
