#include "tagops/ui/CYSetPWDDlg.h"

#include "ui_CYSetPWDDlg.h"

CYSetPWDDlg::CYSetPWDDlg(const QString& selectedKey, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CYSetPWDDlg>()) {
    m_ui->setupUi(this);
    (void)selectedKey;
}

CYSetPWDDlg::~CYSetPWDDlg() = default;
