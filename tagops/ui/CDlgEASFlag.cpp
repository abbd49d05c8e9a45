/*
 * Reads or writes the EAS register of one tag; the flag given at construction fixes which of the
 * two this dialog does. Each click on the action button runs onAction, which checks the password
 * length, then the tag ID, makes one library call through runAside and logs its outcome. The eight
 * check boxes carry the register byte both ways: a set packs them into it, and a query checks
 * boxes from the returned one. The dialog stays open afterwards, so it can be used again.
 */
#include "tagops/ui/CDlgEASFlag.h"

#include <QCheckBox>
#include <QPushButton>

#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "connection/RunAside.h"
#include "foundation/Texts.h"
#include "tagops/TagAddressing.h"
#include "tagops/ui/TagDialogSupport.h"
#include "ui_CDlgEASFlag.h"
#include "widgets/AccessibleNames.h"

namespace {
// The EAS register calls pass 1 where the other tag calls pass 0.
constexpr uint8_t kEasFixed = 1;
}  // namespace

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
    const QString password = m_ui->passwordEdit->text();
    if (const auto message = CheckPasswordLength(PasswordCheck::EasFlag, password)) {
        tagdialog::showMessage(this, *message);
        return;
    }
    // The helper has already told the user why the text was refused, so a plain return is enough
    // here.
    const auto tagId = tagdialog::tagIdFromText(this, m_ui->tagIdEdit->text());
    if (!tagId) {
        return;
    }
    const TagPassword pwd = ParsePassword(password);
    const uint8_t idType = tagdialog::idTypeOf(m_ui->idTypeCombo);
    const ReaderHandle handle = ReaderConnection::instance().handle();
    ReaderLibrary& lib = ReaderLibrary::instance();

    if (!m_queryForm) {
        // The entry index is sent as the mode unchanged, 0 for clear and 1 for set, so the order
        // of the entries must stay as reloadTexts labels them.
        const auto mode = static_cast<uint8_t>(m_ui->setModeCombo->currentIndex());
        const uint8_t flags = tagdialog::easFlagsOf(m_boxes);
        const bool ok = orvel::runAside([&] {
            return lib.yEASRegSet(handle, kEasFixed, idType, tagId->data(), pwd.data(), mode,
                                  flags) != 0;
        });
        tagdialog::logOutcome(ok, IDS_EAS_FLAG_SET_DONE, IDS_EAS_FLAG_SET_FAILED);
        return;
    }

    // The results go into separate variables, so the form is untouched until the call is known to
    // have succeeded.
    uint8_t outIdType = 0;
    TagId outTagId{};
    uint8_t outFlags = 0;
    const bool ok = orvel::runAside([&] {
        return lib.yEASRegQuery(handle, kEasFixed, idType, tagId->data(), pwd.data(), &outIdType,
                                outTagId.data(), &outFlags) != 0;
    });
    tagdialog::logOutcome(ok, IDS_EAS_FLAG_QUERY_DONE, IDS_EAS_FLAG_QUERY_FAILED);
    if (!ok) {
        return;
    }
    // Only a known ID type moves the selector; anything else would select no entry.
    if (outIdType == IdBid || outIdType == IdEid) {
        // The selector holds BID at index 0 and EID at index 1, so subtracting one relies on the
        // ID types being numbered 1 and 2.
        m_ui->idTypeCombo->setCurrentIndex(outIdType - 1);
    }
    tagdialog::checkEasBits(m_boxes, outFlags);
}
