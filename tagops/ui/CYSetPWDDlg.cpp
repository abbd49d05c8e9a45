/*
 * Changes one of a tag's two passwords, given the old one and the new one. onOk checks the old
 * password's length, then the new one's, then the tag ID, and stops at the first problem with a
 * message box. The radio buttons decide which library call receives the values and which texts are
 * logged. The dialog stays open after the call, so the other password can be changed next.
 */
#include "tagops/ui/CYSetPWDDlg.h"

#include <QPushButton>

#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "connection/RunAside.h"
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
    const QString oldText = m_ui->oldPasswordEdit->text();
    const QString newText = m_ui->newPasswordEdit->text();
    // Each password has its own kind of check. If both have a wrong length, only the old one is
    // reported, and the new one comes up on the next try.
    if (const auto message = CheckPasswordLength(PasswordCheck::OldPassword, oldText)) {
        tagdialog::showMessage(this, *message);
        return;
    }
    if (const auto message = CheckPasswordLength(PasswordCheck::NewPassword, newText)) {
        tagdialog::showMessage(this, *message);
        return;
    }
    // Checked last; the helper shows its own message when it refuses the number.
    const auto tagId = tagdialog::tagIdFromText(this, m_ui->tagIdEdit->text());
    if (!tagId) {
        return;
    }
    const TagPassword oldPwd = ParsePassword(oldText);
    const TagPassword newPwd = ParsePassword(newText);
    const uint8_t idType = tagdialog::idTypeOf(m_ui->idTypeCombo);
    const ReaderHandle handle = ReaderConnection::instance().handle();
    ReaderLibrary& lib = ReaderLibrary::instance();

    // Both branches send the same arguments in the same order, so a change to one call usually
    // belongs in the other as well.
    if (m_ui->accessRadio->isChecked()) {
        const bool ok = orvel::runAside([&] {
            return lib.yAccessPWDSet(handle, 0, idType, tagId->data(), oldPwd.data(),
                                     newPwd.data()) != 0;
        });
        tagdialog::logOutcome(ok, IDS_SET_ACCESS_PASSWORD_DONE, IDS_SET_ACCESS_PASSWORD_FAILED);
    } else {
        const bool ok = orvel::runAside([&] {
            return lib.yCFGPWDSet(handle, 0, idType, tagId->data(), oldPwd.data(), newPwd.data()) !=
                   0;
        });
        tagdialog::logOutcome(ok, IDS_SET_CONFIG_PASSWORD_DONE, IDS_SET_CONFIG_PASSWORD_FAILED);
    }
}
