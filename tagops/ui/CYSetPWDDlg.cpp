#include "tagops/ui/CYSetPWDDlg.h"

#include <QPushButton>

#include "connection/ReaderConnection.h"
#include "foundation/Texts.h"
#include "tagops/TagAddressing.h"
#include "tagops/ui/TagDialogSupport.h"
#include "ui_CYSetPWDDlg.h"
#include "widgets/AccessibleNames.h"

CYSetPWDDlg::CYSetPWDDlg(const QString& selectedKey, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CYSetPWDDlg>()) {
    m_ui->setupUi(this);
    tagdialog::fillIdTypes(m_ui->idTypeCombo);
    // One kind is chosen from the start, because onOk looks only at this button and takes anything
    // else to mean the configuration password.
    m_ui->accessRadio->setChecked(true);
    m_ui->tagIdEdit->setText(selectedKey);
    reloadTexts();
    connect(m_ui->okButton, &QPushButton::clicked, this, &CYSetPWDDlg::onOk);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

CYSetPWDDlg::~CYSetPWDDlg() = default;

void CYSetPWDDlg::reloadTexts() {
    setWindowTitle(Text(IDS_SET_PASSWORD));
    m_ui->kindGroup->setTitle(Text(IDS_CHOOSE_PASSWORD_KIND));
    m_ui->idTypeLabel->setText(Text(IDS_ID_TYPE));
    m_ui->tagIdLabel->setText(Text(IDS_ID_CODE));
    m_ui->accessRadio->setText(Text(IDS_ACCESS_PASSWORD));
    m_ui->configRadio->setText(Text(IDS_CONFIG_PASSWORD));
    m_ui->oldPasswordLabel->setText(Text(IDS_OLD_PASSWORD));
    m_ui->newPasswordLabel->setText(Text(IDS_NEW_PASSWORD));
    m_ui->okButton->setText(Text(IDS_OK));
    m_ui->cancelButton->setText(Text(IDS_CANCEL));
    accessible::nameControls(this);
}

void CYSetPWDDlg::onOk() {
    tagops::PasswordRequest request;
    request.idType = tagdialog::idTypeOf(m_ui->idTypeCombo);
    request.tag = m_ui->tagIdEdit->text();
    request.configPassword = !m_ui->accessRadio->isChecked();
    request.oldPassword = m_ui->oldPasswordEdit->text();
    request.newPassword = m_ui->newPasswordEdit->text();
    const auto op = tagops::checkPasswordChange(request, tagops::Source::Dialog);
    if (!op) {
        tagdialog::showRefusal(this, op.refusal);
        return;
    }
    const ReaderHandle handle = ReaderConnection::instance().handle();
    tagops::TagSession session;
    const tagops::Outcome outcome =
        tagdialog::aside([&] { return session.changePassword(handle, *op); });
    tagdialog::logOutcome(outcome);
}
