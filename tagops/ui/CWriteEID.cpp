/*
 * Gives a tag a new EID, using the tag number, the EID number and the password typed in the form.
 * onOk checks them in that order and converts them only when all three have passed, then makes one
 * library call through runAside. A password message appears in the status label inside the dialog,
 * while the outcome of the call goes to the log. The dialog stays open after success and failure
 * alike.
 */
#include "tagops/ui/CWriteEID.h"

#include <QPushButton>

#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "connection/RunAside.h"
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
    const QString tagText = m_ui->tagIdEdit->text();
    const QString eidText = m_ui->newEidEdit->text();
    const QString password = m_ui->passwordEdit->text();
    // Cleared before any check, so that a password message from an earlier attempt does not linger
    // when this one ends early.
    m_ui->statusLabel->clear();

    // Out-of-range numbers end the operation without a word.
    const TagNumber tag = ParseTagNumber(tagText);
    if (!WriteEidNumberValid(tag)) {
        return;
    }
    const TagNumber eid = ParseTagNumber(eidText);
    if (!WriteEidNumberValid(eid)) {
        return;
    }
    if (const auto message = CheckPasswordLength(PasswordCheck::WriteEid, password)) {
        m_ui->statusLabel->setText(*message);
        return;
    }

    // Both numbers have passed WriteEidNumberValid by now. The new EID is built with the same
    // function as the address, so the two share one byte layout.
    const TagId tagId = MakeTagId(tag.number());
    const TagId newEid = MakeTagId(eid.number());
    const TagPassword pwd = ParsePassword(password);
    const ReaderHandle handle = ReaderConnection::instance().handle();
    const bool ok = orvel::runAside([&] {
        return ReaderLibrary::instance().yWriteEIDCode(handle, 0, tagId.data(), pwd.data(),
                                                       newEid.data()) != 0;
    });
    tagdialog::logOutcome(ok, IDS_WRITE_EID_DONE, IDS_WRITE_EID_FAILED);
}
