// The EAS monitoring start dialog: switches the reader into EAS monitoring; ends with OK only
// when the reader accepted it.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class QCheckBox;

namespace Ui {
class CEASStartDlg;
}

class CEASStartDlg : public QDialog {
    Q_OBJECT
public:
    // selectedKey is not used (monitoring addresses no single tag); kept for a uniform opener.
    explicit CEASStartDlg(const QString& selectedKey = QString(), QWidget* parent = nullptr);
    ~CEASStartDlg() override;

private:
    void reloadTexts();
    void onOk();

    std::unique_ptr<Ui::CEASStartDlg> m_ui;
    std::array<QCheckBox*, 8> m_boxes{};  // box "1" (bit 7) first
};
