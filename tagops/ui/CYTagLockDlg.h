// The lock dialog: locks or unlocks a range of a tag's user-data area.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class CYTagLockDlg;
}

class CYTagLockDlg : public QDialog {
    Q_OBJECT
public:
    explicit CYTagLockDlg(const QString& selectedKey, QWidget* parent = nullptr);
    ~CYTagLockDlg() override;

private:
    void reloadTexts();
    void updatePasswordLabel();
    void onOk();

    std::unique_ptr<Ui::CYTagLockDlg> m_ui;
};
