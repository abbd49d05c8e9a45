// The set-password dialog: changes a tag's access or configuration password.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class CYSetPWDDlg;
}

class CYSetPWDDlg : public QDialog {
    Q_OBJECT
public:
    explicit CYSetPWDDlg(const QString& selectedKey, QWidget* parent = nullptr);
    ~CYSetPWDDlg() override;

private:
    void reloadTexts();
    void onOk();

    std::unique_ptr<Ui::CYSetPWDDlg> m_ui;
};
