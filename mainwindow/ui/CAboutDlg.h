// The about box (dialog 100): the product label with its version, the product name and OK.
#pragma once

#include <QDialog>

namespace Ui {
class CAboutDlg;
}

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

private:
    Ui::CAboutDlg* m_ui;
};
