#include "readerconfig/ui/CPara2.h"

#include <QComboBox>
#include <algorithm>
#include <optional>

#include "connection/OperationLock.h"
#include "connection/ReaderConnection.h"
#include "connection/RunAside.h"
#include "foundation/AppFolders.h"
#include "foundation/GuardedFile.h"
#include "foundation/OperationLog.h"
#include "foundation/Settings.h"
#include "foundation/Texts.h"
#include "readerconfig/RfSession.h"
#include "ui_CPara2.h"
#include "widgets/PageHost.h"

namespace {

ReaderHandle handle() {
    return ReaderConnection::instance().handle();
}

// The selection is passed by value because clear() loses it. With four items, a selected index of
// 2 is kept, while -1 from an empty list or 7 from a longer one falls back to 0.
void fill(QComboBox* combo, const QStringList& items, int selected) {
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(selected >= 0 && selected < items.size() ? selected : 0);
}

// An empty optional means that the value read has no place in the list.
void select(QComboBox* combo, const std::optional<int>& index) {
    // A value the list has no entry for leaves its selection as it is.
    if (index && *index < combo->count()) {
        combo->setCurrentIndex(*index);
    }
}

}  // namespace

CPara2::CPara2(QWidget* parent) : PageBase(parent), m_ui(std::make_unique<Ui::CPara2>()) {
    m_ui->setupUi(this);
    // Must be set before applyTestLevel(), which reads the member. query() and setRfParameters()
    // use it later as well.
    m_testLevel = Settings::values().testLevel;
    fill(m_ui->sendPowerCombo, orvel::sendPowerItems(), 0);
    fill(m_ui->attenuatorCombo, orvel::attenuatorItems(orvel::RfFamily::B), 0);
    fill(m_ui->carrierCombo, orvel::carrierChannelItems(), 0);
    fillTranslatedLists();
    applyTestLevel();
    // The signal is not connected yet, so the enabled state for the first mode is set by hand.
    // Connecting after the lists are filled keeps the handler from running during construction.
    onPowerConfigChanged(m_ui->powerConfigCombo->currentIndex());

    connect(m_ui->powerConfigCombo, &QComboBox::currentIndexChanged, this,
            &CPara2::onPowerConfigChanged);
    connect(m_ui->setRfButton, &QPushButton::clicked, this, &CPara2::setRfParameters);
    connect(m_ui->setCarrierButton, &QPushButton::clicked, this, &CPara2::setCarrier);
}

CPara2::~CPara2() = default;

void CPara2::applyTestLevel() {
    // Level 0 leaves the attenuator alone, level 2 the attenuator and the carrier, and any other
    // level shows the full page.
    if (m_testLevel != 0 && m_testLevel != 2) {
        return;  // everything, as laid out
    }
    // The hidden lists keep their positions, which setRfParameters() still reads; the level passed
    // to rfSetMode() takes part in choosing the mode.
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui->powerConfigLabel, m_ui->powerConfigCombo, m_ui->gainLabel, m_ui->gainCombo,
             m_ui->sendPowerLabel, m_ui->sendPowerCombo}) {
        w->hide();
    }
    if (m_testLevel == 0) {
        // The attenuator alone at the top, the explanation taking the rest of the page.
        m_ui->carrierGroup->hide();
        return;
    }
    // Level 2: the carrier group under the RF group, the explanation without its frame.
    m_ui->groupsLayout->removeWidget(m_ui->carrierGroup);
    m_ui->groupsLayout->removeWidget(m_ui->rfGroup);
    // Created without a parent; insertLayout() below hands it to groupsLayout, which then owns it.
    auto* column = new QVBoxLayout;
    column->setSpacing(m_ui->groupsLayout->spacing());
    column->addWidget(m_ui->rfGroup);
    column->addWidget(m_ui->carrierGroup);
    m_ui->groupsLayout->insertLayout(0, column);
    // One label column for both groups, so their lists line up.
    const int labelWidth =
        std::max(m_ui->attenuatorLabel->sizeHint().width(), m_ui->carrierLabel->sizeHint().width());
    m_ui->attenuatorLabel->setMinimumWidth(labelWidth);
    m_ui->carrierLabel->setMinimumWidth(labelWidth);
    // Column 1 takes the spare width, so the label column does not spread.
    m_ui->rfLayout->setColumnStretch(1, 1);
    m_ui->carrierLayout->setColumnStretch(1, 1);
    // The text must leave the frame before the frame is hidden, as a child is hidden with its
    // parent. Adding it to pageLayout gives it the page as its new parent.
    m_ui->explanationLayout->removeWidget(m_ui->explanationText);
    m_ui->pageLayout->addWidget(m_ui->explanationText, 1);
    m_ui->explanationFrame->hide();
}

void CPara2::fillTranslatedLists() {
    // Once the signal is connected, refilling this list also runs onPowerConfigChanged(). The last
    // signal carries the restored index, so the enabled state ends up matching the selection.
    fill(m_ui->powerConfigCombo, orvel::powerConfigItems(), m_ui->powerConfigCombo->currentIndex());
    fill(m_ui->gainCombo, orvel::gainItems(), m_ui->gainCombo->currentIndex());
}

void CPara2::reloadTexts() {
    // The language is taken before loadExplanation() at the end builds the file name from it.
    // Without a host the previous language stays.
    if (PageHost* host = PageHost::instance()) {
        m_languageId = host->language();
    }
    m_ui->rfGroup->setTitle(Text(IDS_RF_SETTINGS));
    m_ui->carrierGroup->setTitle(Text(IDS_CARRIER_SETTINGS));
    const std::pair<QLabel*, int> labels[] = {{m_ui->powerConfigLabel, IDS_POWER_CONFIG},
                                              {m_ui->gainLabel, IDS_PA_RECEIVE_GAIN},
                                              {m_ui->attenuatorLabel, IDS_ATTENUATION},
                                              {m_ui->sendPowerLabel, IDS_RF_SEND_POWER},
                                              {m_ui->carrierLabel, IDS_CARRIER_PARAM}};
    for (const auto& [label, text] : labels) {
        // As the name is set through buddy(), each label listed needs a buddy in the form.
        label->setText(Text(text));
        label->buddy()->setAccessibleName(Text(text));
    }
    m_ui->setRfButton->setText(Text(IDS_SET));
    m_ui->setCarrierButton->setText(Text(IDS_SET));
    m_ui->setRfButton->setAccessibleName(Text(IDS_SET) + Text(IDS_RF_SETTINGS));
    m_ui->setCarrierButton->setAccessibleName(Text(IDS_SET) + Text(IDS_CARRIER_SETTINGS));
    m_ui->explanationText->setAccessibleName(Text(IDS_PAGE_RF));
    fillTranslatedLists();
    loadExplanation();
}

void CPara2::setLanguageId(int languageId) {
    // Changes the explanation alone; captions and lists wait for reloadTexts().
    m_languageId = languageId;
    loadExplanation();
}

void CPara2::applyModelCode(int modelCode) {
    // The family comes first, since the list and the file name below both depend on it. The old
    // position is not kept because it could mean another attenuation in the new family's list.
    m_family = orvel::rfFamilyOf(modelCode);
    fill(m_ui->attenuatorCombo, orvel::attenuatorItems(m_family), 0);
    loadExplanation();
}

void CPara2::loadExplanation() {
    m_explanationPath =
        AppFolders::get(AppFolders::Doc, true) + orvel::explanationFileName(m_family, m_languageId);
    const TextFile::Lines file = orvel::readExplanationFile(m_explanationPath);
    if (!file.file.ok()) {
        OperationLog::instance().appendLog(Text(IDS_HELP_FILE_OPEN_ERROR));
        const QString why = GuardedFile::refusalLine(m_explanationPath, file.file.status,
                                                     GuardedFile::Kind::Explanation);
        if (!why.isEmpty()) {
            OperationLog::instance().appendLog(why, true);
        }
        return;
    }
    m_ui->explanationText->setPlainText(file.lines.join(QLatin1Char('\n')));
}

void CPara2::onPowerConfigChanged(int mode) {
    // Disabled lists keep their values and take part again when a mode that uses them is chosen.
    const orvel::RfParts parts = orvel::rfPartsOf(mode);
    m_ui->gainCombo->setEnabled(parts.gain);
    m_ui->sendPowerCombo->setEnabled(parts.power);
    m_ui->attenuatorCombo->setEnabled(parts.attenuator);
}

// ---- reader calls ------------------------------------------------------------------------

void CPara2::refreshPage() {
    query();
}

void CPara2::query() {
    if (!ReaderConnection::instance().checkConnected()) {
        return;
    }
    const bool withCarrier = orvel::rfQueriesCarrier(m_testLevel);
    orvel::RfReading r;
    // The lock wait and the calls run aside: a reader that does not answer leaves the window
    // painting, and the lock keeps any other query out meanwhile.
    orvel::runAside([&] {
        OperationLock& lock = OperationLock::instance();
        if (!lock.acquire()) {
            return false;
        }
        orvel::RfSession().query(handle(), withCarrier, orvel::logOutcome, &r);
        lock.release();
        return true;
    });
    if (r.frontEnd) {
        select(m_ui->gainCombo, orvel::gainIndexOfCode(r.frontEnd->gainCode));
        select(m_ui->sendPowerCombo, orvel::sendPowerIndexOf(r.frontEnd->sendPower));
        select(m_ui->attenuatorCombo, orvel::attenuatorIndexOf(m_family, r.frontEnd->attenuator));
    }
    if (r.channel) {
        select(m_ui->carrierCombo, orvel::carrierIndexOf(*r.channel));
    }
}

void CPara2::setRfParameters() {
    // No connected check and no lock: without a connection the library refuses and says why.
    const int mode = orvel::rfSetMode(m_testLevel, m_ui->powerConfigCombo->currentIndex());
    const orvel::RfBlock block = orvel::makeRfBlock(mode, m_ui->gainCombo->currentIndex(),
                                                    m_ui->sendPowerCombo->currentIndex(),
                                                    m_ui->attenuatorCombo->currentIndex());
    orvel::runAside(
        [&] { return orvel::RfSession().setFrontEnd(handle(), block, orvel::logOutcome); });
}

void CPara2::setCarrier() {
    const int channel = m_ui->carrierCombo->currentIndex();
    orvel::runAside(
        [&] { return orvel::RfSession().setCarrier(handle(), channel, orvel::logOutcome); });
}
