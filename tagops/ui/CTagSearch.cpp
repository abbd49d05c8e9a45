#include "tagops/ui/CTagSearch.h"

#include <QCheckBox>
#include <QPushButton>

#include "connection/ReaderConnection.h"
#include "foundation/Texts.h"
#include "tagops/TagAddressing.h"
#include "tagops/ui/TagDialogSupport.h"
#include "ui_CTagSearch.h"
#include "widgets/AccessibleNames.h"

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
    tagops::SearchRequest request;
    request.tag = m_ui->tagIdEdit->text();
    request.buzzer = m_ui->buzzerCheck->isChecked();
    request.led = m_ui->ledCheck->isChecked();
    const auto op = tagops::checkSearch(request, tagops::Source::Dialog);
    if (!op) {
        tagdialog::showRefusal(this, op.refusal);
        return;
    }
    const ReaderHandle handle = ReaderConnection::instance().handle();
    tagops::TagSession session;
    const tagops::Outcome outcome = tagdialog::aside([&] { return session.search(handle, *op); });
    tagdialog::logOutcome(outcome);
}

void CTagSearch::onStop() {
    const ReaderHandle handle = ReaderConnection::instance().handle();
    tagops::TagSession session;
    const tagops::Outcome outcome = tagdialog::aside([&] { return session.stopSearch(handle); });
    tagdialog::logOutcome(outcome);
}
