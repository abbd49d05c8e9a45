#include "tagops/ui/YDataOpDlg.h"

#include "ui_YDataOpDlg.h"

YDataOpDlg::YDataOpDlg(const QString& selectedKey, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::YDataOpDlg>()) {
    m_ui->setupUi(this);
    (void)selectedKey;
}

YDataOpDlg::~YDataOpDlg() = default;
