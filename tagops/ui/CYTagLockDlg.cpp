/*
 * Locks or unlocks a range of bytes in a tag, given a start address and a length. The operation
 * selector drives everything that differs between the two: the password label, the operation code
 * sent and the success text logged. onOk checks the password length, then the range, then the tag
 * ID, and makes one library call through runAside only when all three pass. The dialog stays open
 * afterwards.
 */
#include "tagops/ui/CYTagLockDlg.h"

#include <QComboBox>
#include <QPushButton>

#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "connection/RunAside.h"
#include "foundation/Texts.h"
#include "tagops/TagAddressing.h"
#include "tagops/TagOperations.h"
#include "tagops/ui/TagDialogSupport.h"
#include "ui_CYTagLockDlg.h"
#include "widgets/AccessibleNames.h"

CYTagLockDlg::CYTagLockDlg(const QString& selectedKey, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CYTagLockDlg>()) {
    m_ui->setupUi(this);
    tagdialog::fillIdTypes(m_ui->idTypeCombo);
    tagdialog::setDigitsOnly(m_ui->startEdit);
    tagdialog::setDigitsOnly(m_ui->lengthEdit);
    m_ui->tagIdEdit->setText(selectedKey);
    reloadTexts();
    m_ui->operationCombo->setCurrentIndex(0);
    // The default operation is set before the signal is connected, so the label has to be brought
    // in line by hand.
    updatePasswordLabel();
    connect(m_ui->operationCombo, &QComboBox::currentIndexChanged, this,
            &CYTagLockDlg::updatePasswordLabel);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CYTagLockDlg::onOk);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

CYTagLockDlg::~CYTagLockDlg() = default;

void CYTagLockDlg::reloadTexts() {
    setWindowTitle(Text(IDS_LOCK_OPERATION));
    m_ui->idTypeLabel->setText(Text(IDS_ID_TYPE));
    m_ui->tagIdLabel->setText(Text(IDS_ID_CODE));
    m_ui->operationLabel->setText(Text(IDS_OPERATION_TYPE));
    // Saved and put back around the renaming, so that a text reload does not change the chosen
    // operation.
    const int current = m_ui->operationCombo->currentIndex();
    m_ui->operationCombo->setItemText(0, Text(IDS_LOCK));
    m_ui->operationCombo->setItemText(1, Text(IDS_UNLOCK));
    m_ui->operationCombo->setCurrentIndex(current);
    m_ui->startLabel->setText(Text(IDS_FIRST_ADDRESS));
    m_ui->lengthLabel->setText(Text(IDS_LENGTH));
    m_ui->okButton->setText(Text(IDS_OK));
    m_ui->cancelButton->setText(Text(IDS_CANCEL));
    // The label's text depends on the selected operation, so it is set after the selection is back
    // in place, and before nameControls runs over the finished labels.
    updatePasswordLabel();
    accessible::nameControls(this);
}

// Runs on each change of the selector and after a text reload. Index 1 means unlock here, in onOk
// and in reloadTexts, so the three must change together.
void CYTagLockDlg::updatePasswordLabel() {
    // Locking proves the access password, unlocking the configuration password.
    const bool unlock = m_ui->operationCombo->currentIndex() == 1;
    m_ui->passwordLabel->setText(Text(unlock ? IDS_CONFIG_PASSWORD : IDS_ACCESS_PASSWORD));
}

void CYTagLockDlg::onOk() {
    const QString password = m_ui->passwordEdit->text();
    // The same kind of check serves both operations, whichever password the label asks for.
    if (const auto message = CheckPasswordLength(PasswordCheck::OldPassword, password)) {
        tagdialog::showMessage(this, *message);
        return;
    }
    // Both values stay 64 bits wide until CheckLockRange has seen them. Narrowed first, 4294967296
    // would turn into 0 and could pass as a valid number.
    const int64_t length = ParseTagNumber(m_ui->lengthEdit->text()).value;
    const int64_t start = ParseTagNumber(m_ui->startEdit->text()).value;
    if (const auto message = CheckLockRange(start, length)) {
        tagdialog::showMessage(this, *message);
        return;
    }
    const auto tagId = tagdialog::tagIdFromText(this, m_ui->tagIdEdit->text());
    if (!tagId) {
        return;
    }
    const TagPassword pwd = ParsePassword(password);
    const bool unlock = m_ui->operationCombo->currentIndex() == 1;
    const ReaderHandle handle = ReaderConnection::instance().handle();
    const uint8_t idType = tagdialog::idTypeOf(m_ui->idTypeCombo);
    // The casts to 32 bits rely on the range check above having passed.
    const bool ok = orvel::runAside([&] {
        return ReaderLibrary::instance().yTagOp(
                   handle, 0, idType, tagId->data(), pwd.data(), unlock ? kTagOpUnlock : kTagOpLock,
                   static_cast<int32_t>(start), static_cast<int32_t>(length)) != 0;
    });
    // Success has a text for each operation, while failure shares one.
    tagdialog::logOutcome(ok, unlock ? IDS_TAG_UNLOCK_DONE : IDS_TAG_LOCK_DONE,
                          IDS_TAG_OPERATION_FAILED);
}
