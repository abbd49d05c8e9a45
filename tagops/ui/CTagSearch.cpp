/*
 * Selects one tag by its typed number together with the signals it should give, and stops the
 * search with a powerOff call on the reader. The two buttons share no state: nothing records that
 * a search is running, so either can be pressed at any time. Both log their outcome and leave the
 * dialog open.
 */
#include "tagops/ui/CTagSearch.h"

#include <QCheckBox>
#include <QPushButton>

#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"
#include "connection/RunAside.h"
#include "foundation/Texts.h"
#include "tagops/TagAddressing.h"
#include "tagops/ui/TagDialogSupport.h"
#include "ui_CTagSearch.h"
#include "widgets/AccessibleNames.h"

namespace {
// The signals are separate bits that onSearch combines: buzzer and LED together give 3, and
// neither gives 0, which is still sent.
constexpr uint8_t kSignalBuzzer = 1;
constexpr uint8_t kSignalLed = 2;
constexpr uint8_t kSelectFixed = 1;
}  // namespace

CTagSearch::CTagSearch(const QString& selectedKey, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CTagSearch>()) {
    m_ui->setupUi(this);
    m_ui->tagIdEdit->setText(selectedKey);
    reloadTexts();
    connect(m_ui->searchButton, &QPushButton::clicked, this, &CTagSearch::onSearch);
    connect(m_ui->stopButton, &QPushButton::clicked, this, &CTagSearch::onStop);
}

CTagSearch::~CTagSearch() = default;

void CTagSearch::reloadTexts() {
    setWindowTitle(Text(IDS_TAG_SEARCH));
    m_ui->tagIdLabel->setText(Text(IDS_TAG_ID));
    m_ui->ledCheck->setText(Text(IDS_TAG_LED));
    m_ui->buzzerCheck->setText(Text(IDS_TAG_BUZZER));
    m_ui->searchButton->setText(Text(IDS_SEARCH));
    m_ui->stopButton->setText(Text(IDS_STOP));
    accessible::nameControls(this);
}

void CTagSearch::onSearch() {
    const QString text = m_ui->tagIdEdit->text();
    // Empty text is caught first, so that it gets its own message before the number is parsed and
    // checked for range.
    if (const auto message = CheckTagIdNotEmpty(text)) {
        tagdialog::showMessage(this, *message);
        return;
    }
    uint8_t signal = 0;
    if (m_ui->buzzerCheck->isChecked()) {
        signal |= kSignalBuzzer;
    }
    if (m_ui->ledCheck->isChecked()) {
        signal |= kSignalLed;
    }
    // This dialog needs the bare number, not a full TagId, because the select call takes the short
    // form built below. A refused number has already been reported by the helper.
    const std::optional<uint32_t> number = tagdialog::tagNumberFromText(this, text);
    if (!number) {
        return;
    }
    const ShortTagId shortId = MakeShortTagId(*number);
    const ReaderHandle handle = ReaderConnection::instance().handle();
    const bool ok = orvel::runAside([&] {
        return ReaderLibrary::instance().yTagSelect(handle, signal, kSelectFixed, shortId.data(),
                                                    static_cast<uint8_t>(shortId.size())) != 0;
    });
    tagdialog::logOutcome(ok, IDS_TAG_SEARCH_SET_DONE, IDS_TAG_SEARCH_SET_FAILED);
}

// Uses only the reader handle, so it works whatever the tag ID box holds.
void CTagSearch::onStop() {
    const ReaderHandle handle = ReaderConnection::instance().handle();
    const bool ok =
        orvel::runAside([&] { return ReaderLibrary::instance().powerOff(handle) != 0; });
    tagdialog::logOutcome(ok, IDS_STOP_SEARCH_DONE, IDS_STOP_SEARCH_FAILED);
}
