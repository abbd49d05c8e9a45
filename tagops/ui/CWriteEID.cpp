#include "tagops/ui/CWriteEID.h"

#include <QPushButton>

#include "connection/ReaderConnection.h"
#include "foundation/Texts.h"
#include "tagops/TagAddressing.h"
#include "tagops/ui/TagDialogSupport.h"
#include "ui_CWriteEID.h"
#include "widgets/AccessibleNames.h"

CWriteEID::CWriteEID(const QString& selectedKey, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CWriteEID>()) {
    m_ui->setupUi(this);
    // Only the new EID box is limited to digits; the tag ID box accepts other characters and
    // relies on the check in onOk.
    tagdialog::setDigitsOnly(m_ui->newEidEdit);
    m_ui->tagIdEdit->setText(selectedKey);
    m_ui->statusLabel->clear();
    reloadTexts();
    connect(m_ui->okButton, &QPushButton::clicked, this, &CWriteEID::onOk);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

CWriteEID::~CWriteEID() = default;

void CWriteEID::reloadTexts() {
    setWindowTitle(Text(IDS_WRITE_EID));
    m_ui->tagIdLabel->setText(Text(IDS_TAG_ID_TO_WRITE));
    m_ui->newEidLabel->setText(Text(IDS_EID_TO_WRITE));
    m_ui->passwordLabel->setText(Text(IDS_CONFIG_PASSWORD));
    m_ui->hintLabel->setText(Text(IDS_DEFAULT_ACCESS_PASSWORD_NOTE) + DefaultTagPassword());
    m_ui->okButton->setText(Text(IDS_OK));
    m_ui->cancelButton->setText(Text(IDS_CANCEL));
    accessible::nameControls(this);
}

void CWriteEID::onOk() {
    tagops::WriteEidRequest request;
    request.tag = m_ui->tagIdEdit->text();
    request.newEid = m_ui->newEidEdit->text();
    request.password = m_ui->passwordEdit->text();
    m_ui->statusLabel->clear();
    const auto op = tagops::checkWriteEid(request, tagops::Source::Dialog);
    if (!op) {
        tagdialog::showRefusal(this, op.refusal, m_ui->statusLabel);
        return;
    }
    const ReaderHandle handle = ReaderConnection::instance().handle();
    tagops::TagSession session;
    const tagops::Outcome outcome = tagdialog::aside([&] { return session.writeEid(handle, *op); });
    tagdialog::logOutcome(outcome);
}
