#include "tagops/ui/CEASStartDlg.h"

#include <QCheckBox>
#include <QPushButton>

#include "connection/ReaderConnection.h"
#include "foundation/Texts.h"
#include "tagops/ui/TagDialogSupport.h"
#include "ui_CEASStartDlg.h"
#include "widgets/AccessibleNames.h"

CEASStartDlg::CEASStartDlg(const QString& selectedKey, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CEASStartDlg>()) {
    Q_UNUSED(selectedKey);
    m_ui->setupUi(this);
    // Must follow setupUi, because the boxes do not exist before it.
    m_boxes = tagdialog::easBoxesOf(*m_ui);
    tagdialog::fillIdTypes(m_ui->idTypeCombo);
    reloadTexts();
    connect(m_ui->okButton, &QPushButton::clicked, this, &CEASStartDlg::onOk);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

CEASStartDlg::~CEASStartDlg() = default;

void CEASStartDlg::reloadTexts() {
    setWindowTitle(Text(IDS_EAS_MONITOR_START_TITLE));
    m_ui->idTypeLabel->setText(Text(IDS_ID_TYPE));
    m_ui->easGroup->setTitle(Text(IDS_EAS_FLAG_BITS));
    m_ui->easEnableLabel->setText(Text(IDS_ENABLE));
    m_ui->okButton->setText(Text(IDS_OK));
    m_ui->cancelButton->setText(Text(IDS_CANCEL));
    accessible::nameControls(this);
}

void CEASStartDlg::onOk() {
    const ReaderHandle handle = ReaderConnection::instance().handle();
    const uint8_t idType = tagdialog::idTypeOf(m_ui->idTypeCombo);
    const uint8_t flags = tagdialog::easFlagsOf(m_boxes);
    tagops::TagSession session;
    const tagops::Outcome outcome =
        tagdialog::aside([&] { return session.startEasMonitoring(handle, idType, flags); });
    tagdialog::logOutcome(outcome);
    if (outcome.ok) {
        accept();
    }
}
