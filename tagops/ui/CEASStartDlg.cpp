#include "tagops/ui/CEASStartDlg.h"

#include "ui_CEASStartDlg.h"

CEASStartDlg::CEASStartDlg(const QString& selectedKey, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CEASStartDlg>()) {
    m_ui->setupUi(this);
    (void)selectedKey;
}

CEASStartDlg::~CEASStartDlg() = default;
