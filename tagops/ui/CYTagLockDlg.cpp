/*
 * Turns the form's fields into a lock or unlock of a tag range. The operation combo's index drives
 * both the password caption and the request: 0 locks, 1 unlocks. On OK the texts go unparsed to
 * tagops::checkLock, which yields either an operation or a refusal; a refusal ends the attempt
 * before the reader handle is fetched. An accepted operation runs through a TagSession on a helper
 * thread, its outcome is logged, and the dialog stays open for another one.
 */
#include "tagops/ui/CYTagLockDlg.h"

#include <QComboBox>
#include <QPushButton>

#include "connection/ReaderConnection.h"
#include "foundation/Texts.h"
#include "tagops/TagAddressing.h"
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
    // The combo's signal is connected below, after the index is set, so the caption is set here by
    // hand.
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
    // The entries are renamed by position and the selection is put back, so a change of texts
    // cannot turn a lock into an unlock.
    const int current = m_ui->operationCombo->currentIndex();
    m_ui->operationCombo->setItemText(0, Text(IDS_LOCK));
    m_ui->operationCombo->setItemText(1, Text(IDS_UNLOCK));
    m_ui->operationCombo->setCurrentIndex(current);
    m_ui->startLabel->setText(Text(IDS_FIRST_ADDRESS));
    m_ui->lengthLabel->setText(Text(IDS_LENGTH));
    m_ui->okButton->setText(Text(IDS_OK));
    m_ui->cancelButton->setText(Text(IDS_CANCEL));
    updatePasswordLabel();
    // Runs after the captions are set, because the names are taken from them.
    accessible::nameControls(this);
}

void CYTagLockDlg::updatePasswordLabel() {
    // Locking proves the access password, unlocking the configuration password.
    const bool unlock = m_ui->operationCombo->currentIndex() == 1;
    m_ui->passwordLabel->setText(Text(unlock ? IDS_CONFIG_PASSWORD : IDS_ACCESS_PASSWORD));
}

void CYTagLockDlg::onOk() {
    tagops::LockRequest request;
    request.idType = tagdialog::idTypeOf(m_ui->idTypeCombo);
    request.tag = m_ui->tagIdEdit->text();
    request.password = m_ui->passwordEdit->text();
    request.unlock = m_ui->operationCombo->currentIndex() == 1;
    request.start = m_ui->startEdit->text();
    request.length = m_ui->lengthEdit->text();
    const auto op = tagops::checkLock(request, tagops::Source::Dialog);
    if (!op) {
        tagdialog::showRefusal(this, op.refusal);
        return;
    }
    const ReaderHandle handle = ReaderConnection::instance().handle();
    tagops::TagSession session;
    const tagops::Outcome outcome = tagdialog::aside([&] { return session.lock(handle, *op); });
    tagdialog::logOutcome(outcome);
}
