#include "tagops/ui/CYTagLockDlg.h"

#include "ui_CYTagLockDlg.h"

CYTagLockDlg::CYTagLockDlg(const QString& selectedKey, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CYTagLockDlg>()) {
    m_ui->setupUi(this);
    (void)selectedKey;
}

CYTagLockDlg::~CYTagLockDlg() = default;
