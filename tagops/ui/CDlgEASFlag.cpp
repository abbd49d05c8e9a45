#include "tagops/ui/CDlgEASFlag.h"

#include <QCheckBox>
#include <QPushButton>

#include "connection/ReaderConnection.h"
#include "foundation/Texts.h"
#include "tagops/TagAddressing.h"
#include "tagops/ui/TagDialogSupport.h"
#include "ui_CDlgEASFlag.h"
#include "widgets/AccessibleNames.h"

CDlgEASFlag::CDlgEASFlag(bool queryForm, const QString& selectedKey, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CDlgEASFlag>()), m_queryForm(queryForm) {
    m_ui->setupUi(this);
    // The array holds plain pointers to widgets that setupUi creates, so it can only be filled
    // after that call.
    m_boxes = tagdialog::easBoxesOf(*m_ui);
    tagdialog::fillIdTypes(m_ui->idTypeCombo);
    m_ui->tagIdEdit->setText(selectedKey);
    m_ui->setModeLabel->setVisible(!m_queryForm);
    m_ui->setModeCombo->setVisible(!m_queryForm);
    reloadTexts();
    m_ui->setModeCombo->setCurrentIndex(0);
    connect(m_ui->actionButton, &QPushButton::clicked, this, &CDlgEASFlag::onAction);
}

CDlgEASFlag::~CDlgEASFlag() = default;

void CDlgEASFlag::reloadTexts() {
    setWindowTitle(Text(m_queryForm ? IDS_EAS_REGISTER_QUERY_TITLE : IDS_EAS_REGISTER_SET_TITLE));
    m_ui->idTypeLabel->setText(Text(IDS_ID_TYPE));
    m_ui->tagIdLabel->setText(Text(IDS_ID_CODE));
    m_ui->passwordLabel->setText(Text(m_queryForm ? IDS_ACCESS_PASSWORD : IDS_CONFIG_PASSWORD));
    m_ui->hintLabel->setText(Text(IDS_INITIAL_PASSWORD) + DefaultTagPassword());
    m_ui->setModeLabel->setText(Text(IDS_SET_METHOD));
    // The index is saved and put back so that a text reload keeps the chosen mode. setItemText
    // only renames entries that exist, so both entries must already be in the form.
    const int mode = m_ui->setModeCombo->currentIndex();
    m_ui->setModeCombo->setItemText(0, Text(IDS_CLEAR));
    m_ui->setModeCombo->setItemText(1, Text(IDS_SET));
    m_ui->setModeCombo->setCurrentIndex(mode);
    m_ui->easGroup->setTitle(Text(IDS_EAS_FLAG_BITS));
    m_ui->easEnableLabel->setText(Text(IDS_ENABLE));
    m_ui->actionButton->setText(Text(m_queryForm ? IDS_QUERY_REGISTER : IDS_SET_REGISTER_BITS));
    accessible::nameControls(this);
}

void CDlgEASFlag::onAction() {
    tagops::EasRegisterRequest request;
    request.idType = tagdialog::idTypeOf(m_ui->idTypeCombo);
    request.tag = m_ui->tagIdEdit->text();
    request.password = m_ui->passwordEdit->text();
    request.query = m_queryForm;
    request.mode = static_cast<uint8_t>(m_ui->setModeCombo->currentIndex());
    request.flags = tagdialog::easFlagsOf(m_boxes);
    const auto op = tagops::checkEasRegister(request, tagops::Source::Dialog);
    if (!op) {
        tagdialog::showRefusal(this, op.refusal);
        return;
    }
    const ReaderHandle handle = ReaderConnection::instance().handle();
    tagops::TagSession session;
    if (!m_queryForm) {
        const tagops::Outcome outcome =
            tagdialog::aside([&] { return session.setEasRegister(handle, *op); });
        tagdialog::logOutcome(outcome);
        return;
    }
    const tagops::EasQueryResult result =
        tagdialog::aside([&] { return session.queryEasRegister(handle, *op); });
    tagdialog::logOutcome(result.outcome);
    if (!result.outcome.ok) {
        return;
    }
    // Only a known ID type moves the selector; anything else would select no entry.
    if (result.idType == IdBid || result.idType == IdEid) {
        m_ui->idTypeCombo->setCurrentIndex(result.idType - 1);
    }
    tagdialog::checkEasBits(m_boxes, result.flags);
}
