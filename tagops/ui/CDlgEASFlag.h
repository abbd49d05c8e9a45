// The EAS flag register dialog, in a set form and a query form.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class QCheckBox;

namespace Ui {
class CDlgEASFlag;
}

class CDlgEASFlag : public QDialog {
    Q_OBJECT
public:
    CDlgEASFlag(bool queryForm, const QString& selectedKey, QWidget* parent = nullptr);
    ~CDlgEASFlag() override;

    bool isQueryForm() const { return m_queryForm; }

private:
    void reloadTexts();
    void onAction();

    std::unique_ptr<Ui::CDlgEASFlag> m_ui;
    std::array<QCheckBox*, 8> m_boxes{};  // box "1" (bit 7) first
    bool m_queryForm;
};
