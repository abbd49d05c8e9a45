#include "tagops/ui/CWriteEID.h"

#include "ui_CWriteEID.h"

CWriteEID::CWriteEID(const QString& selectedKey, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CWriteEID>()) {
    m_ui->setupUi(this);
    (void)selectedKey;
}

CWriteEID::~CWriteEID() = default;
