#include "tagops/ui/CDlgEASFlag.h"

#include "ui_CDlgEASFlag.h"

CDlgEASFlag::CDlgEASFlag(bool queryForm, const QString& selectedKey, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CDlgEASFlag>()), m_queryForm(queryForm) {
    m_ui->setupUi(this);
    (void)selectedKey;
}

CDlgEASFlag::~CDlgEASFlag() = default;
