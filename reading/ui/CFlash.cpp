#include "reading/ui/CFlash.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <array>

#include "connection/OperationLock.h"
#include "connection/ReaderConnection.h"
#include "connection/RunAside.h"
#include "connection/ui/CWaitingDlg.h"
#include "foundation/Clock.h"
#include "foundation/OperationLog.h"
#include "foundation/Prompts.h"
#include "foundation/Texts.h"
#include "foundation/WindowMessages.h"
#include "foundation/WindowMessenger.h"
#include "reading/ReadParamSession.h"
#include "reading/StoredRecords.h"
#include "reading/WorkerThread.h"
#include "reading/ui/CExFlashDlg.h"
#include "ui_CFlash.h"
#include "widgets/AccessibleNames.h"

namespace {

ReaderHandle handle() {
    return ReaderConnection::instance().handle();
}

}  // namespace

CFlash::CFlash(QWidget* parent) : PageBase(parent), m_ui(std::make_unique<Ui::CFlash>()) {
    m_ui->setupUi(this);
    m_ui->datePicker->setDate(Clock::instance().localTime().date());
    m_ui->filterTimeEdit->setText(QString::number(m_filterTime));
    m_ui->tagFilterCheck->setChecked(false);
    m_ui->flashCacheCheck->setChecked(false);
    // The check box is connected through clicked, which setChecked() does not emit. Code that sets
    // the box has to call this itself, as refreshPage() does too.
    onTagFilterToggled();
    // The clock and flash controls start disabled, until a caller turns the features on.
    setFeaturesEnabled(false);
    reloadTexts();

    connect(m_ui->clockQueryButton, &QPushButton::clicked, this, &CFlash::onClockQuery);
    connect(m_ui->clockSetButton, &QPushButton::clicked, this, &CFlash::onClockSet);
    connect(m_ui->countQueryButton, &QPushButton::clicked, this, &CFlash::onCountQuery);
    connect(m_ui->clearButton, &QPushButton::clicked, this, &CFlash::onClearCache);
    connect(m_ui->exportButton, &QPushButton::clicked, this, &CFlash::onExport);
    connect(m_ui->tagFilterSetButton, &QPushButton::clicked, this, &CFlash::onSetTagFilter);
    connect(m_ui->filterTimeSetButton, &QPushButton::clicked, this, &CFlash::onSetFilterTime);
    connect(m_ui->flashCacheSetButton, &QPushButton::clicked, this, &CFlash::onSetFlashCache);
    connect(m_ui->tagFilterCheck, &QCheckBox::clicked, this, &CFlash::onTagFilterToggled);
}

CFlash::~CFlash() {
    // Workers post to this page; they end before it goes, and what they post meanwhile is
    // dropped.
    m_destroying = true;
    // Destroying a worker waits for its body and serves window messages meanwhile, so posted
    // handlers can still run here. The QPointer is not yet null at this point, which is why the
    // handlers that act on a result or open a window test m_destroying. Clearing the list here
    // also keeps m_ui alive until the last body has ended.
    m_workers.clear();
}

void CFlash::reloadTexts() {
    m_ui->clockGroup->setTitle(Text(IDS_READER_TIME_CONFIG));
    m_ui->recordsGroup->setTitle(Text(IDS_READ_RECORDS));
    m_ui->clockQueryButton->setText(Text(IDS_QUERY));
    m_ui->clockSetButton->setText(Text(IDS_SET_SPACED));
    m_ui->countQueryButton->setText(Text(IDS_QUERY));
    m_ui->clearButton->setText(Text(IDS_CLEAR));
    m_ui->exportButton->setText(Text(IDS_EXPORT));
    m_ui->tagFilterSetButton->setText(Text(IDS_SET));
    m_ui->filterTimeSetButton->setText(Text(IDS_SET));
    m_ui->flashCacheSetButton->setText(Text(IDS_SET));
    m_ui->tagTotalLabel->setText(Text(IDS_TAG_TOTAL));
    m_ui->flashCacheLabel->setText(Text(IDS_FLASH_CACHE));
    m_ui->tagFilterLabel->setText(Text(IDS_TAG_FILTER));
    m_ui->filterTimeLabel->setText(Text(IDS_FILTER_TIME));
    m_ui->unitLabel->setText(Text(IDS_UNIT_100MS));
    m_ui->requiredLabel->setText(Text(IDS_FLASH_OR_FILTER_REQUIRED));
    accessible::nameControls(this);
    // Several buttons show the same short text, so their accessible names add the setting they act
    // on. They are set after nameControls() so that these names are the ones that stay.
    const QLatin1Char blank(' ');
    m_ui->clockQueryButton->setAccessibleName(Text(IDS_QUERY) + blank +
                                              Text(IDS_READER_TIME_CONFIG));
    m_ui->clockSetButton->setAccessibleName(Text(IDS_SET) + blank + Text(IDS_READER_TIME_CONFIG));
    m_ui->countQueryButton->setAccessibleName(Text(IDS_QUERY) + blank + Text(IDS_TAG_TOTAL));
    m_ui->tagFilterSetButton->setAccessibleName(Text(IDS_SET) + blank + Text(IDS_TAG_FILTER));
    m_ui->filterTimeSetButton->setAccessibleName(Text(IDS_SET) + blank + Text(IDS_FILTER_TIME));
    m_ui->flashCacheSetButton->setAccessibleName(Text(IDS_SET) + blank + Text(IDS_FLASH_CACHE));
    m_ui->datePicker->setAccessibleName(Text(IDS_READER_TIME_CONFIG));
    m_ui->hoursEdit->setAccessibleName(Text(IDS_READER_TIME_CONFIG) + QStringLiteral(" h"));
    m_ui->minutesEdit->setAccessibleName(Text(IDS_READER_TIME_CONFIG) + QStringLiteral(" min"));
    m_ui->secondsEdit->setAccessibleName(Text(IDS_READER_TIME_CONFIG) + QStringLiteral(" s"));
}

void CFlash::setFeaturesEnabled(bool on) {
    // Kept for refreshPage(), which leaves out the clock and flash cache queries when it is false.
    // The tag filter and filter time controls are not in the list below: their queries and
    // commands do not depend on the features.
    m_features = on;
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui->clockQueryButton, m_ui->clockSetButton, m_ui->countQueryButton,
             m_ui->clearButton, m_ui->exportButton, m_ui->clockGroup, m_ui->recordsGroup,
             m_ui->tagTotalLabel, m_ui->flashCacheLabel, m_ui->flashCacheSetButton,
             m_ui->requiredLabel, m_ui->datePicker, m_ui->hoursEdit, m_ui->minutesEdit,
             m_ui->secondsEdit, m_ui->flashCacheCheck, m_ui->colon1Label, m_ui->colon2Label}) {
        w->setEnabled(on);
    }
    m_ui->requiredLabel->setVisible(on);
}

void CFlash::onTagFilterToggled() {
    const bool on = m_ui->tagFilterCheck->isChecked();
    m_ui->filterTimeEdit->setEnabled(on);
    m_ui->filterTimeSetButton->setEnabled(on);
}

void CFlash::message(int textId) {
    Prompts::instance().message(this, Text(textId));
}

void CFlash::showClock(const stored::ReaderClock& clock) {
    const QDate date(clock.year, clock.month, clock.day);
    if (clock.hasCalendarDate() && date.isValid()) {
        m_ui->datePicker->setDate(date);
    }
    m_ui->hoursEdit->setText(QString::asprintf("%02d", clock.hours));
    m_ui->minutesEdit->setText(QString::asprintf("%02d", clock.minutes));
    m_ui->secondsEdit->setText(QString::asprintf("%02d", clock.seconds));
}

// ---- clock ---------------------------------------------------------------------------------

void CFlash::onClockQuery() {
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.checkConnected()) {
        return;
    }
    OperationLock::Guard lock;
    if (!lock) {
        return;
    }
    std::optional<stored::ReaderClock> clock;
    orvel::runAside([&] {
        clock = stored::ReadParamSession().queryClock(connection.handle(), orvel::logOutcome);
        return clock.has_value();
    });
    if (clock) {
        showClock(*clock);
    }
}

void CFlash::onClockSet() {
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.checkConnected()) {
        return;
    }
    const QDate date = m_ui->datePicker->date();
    const stored::ClockInput input{date.year(),
                                   date.month(),
                                   date.day(),
                                   m_ui->hoursEdit->text(),
                                   m_ui->minutesEdit->text(),
                                   m_ui->secondsEdit->text()};
    if (const std::optional<int> refusal = stored::checkClock(input)) {
        message(*refusal);
        return;
    }
    orvel::runAside([&] {
        // Both outcomes are normal lines.
        return stored::ReadParamSession().setClock(
            connection.handle(), input, [](const orvel::Outcome& o) {
                if (!o.refused) {
                    OperationLog::instance().appendLog(o.text);
                }
            });
    });
}

// ---- stored records ------------------------------------------------------------------------

void CFlash::startWorker(std::function<void()> body) {
    // Finished workers go; a running one keeps running beside the new one.
    std::erase_if(m_workers, [](const std::unique_ptr<WorkerThread>& w) { return !w->running(); });
    auto worker = std::make_unique<WorkerThread>();
    // A worker enters the list only once its thread runs. If no thread can be made, it is dropped
    // here with its body, and neither state 0 nor state 1 is posted.
    if (!worker->start(std::move(body))) {
        return;
    }
    // The list owns the worker from here: it goes at a later start once it has finished, or in the
    // destructor, which waits for it.
    m_workers.push_back(std::move(worker));
}

void CFlash::onCountQuery() {
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.checkConnected()) {
        return;
    }
    QPointer<CFlash> page(this);
    startWorker([page, handle = connection.handle()] {
        auto post = [page](int state, int64_t count) {
            WindowMessenger::post([page, state, count] {
                if (page) {
                    page->onFlashCountResult(state, count);
                }
            });
        };
        post(0, 0);
        const std::optional<uint32_t> count =
            stored::ReadParamSession().queryCount(handle, orvel::logOutcome);
        if (!count) {
            post(1, -1);
            return;
        }
        post(1, *count);
    });
}

void CFlash::onFlashCountResult(int state, int64_t count) {
    if (m_destroying || state != 1 || count == -1) {
        return;
    }
    m_ui->countEdit->setText(QString::number(count));
    OperationLog::instance().appendLog(Text(IDS_QUERY_TAG_TOTAL_DONE));
}

void CFlash::onClearCache() {
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.checkConnected()) {
        return;
    }
    // Every stored read is erased: asked first, No unless the operator says Yes.
    if (!Prompts::instance().question(this, Text(IDS_CONFIRM_CLEAR_FLASH))) {
        return;
    }
    QPointer<CFlash> page(this);
    startWorker([page, handle = connection.handle()] {
        auto post = [page](int state, bool cleared) {
            WindowMessenger::post([page, state, cleared] {
                if (page) {
                    page->onFlashClearState(state, cleared);
                }
            });
        };
        post(0, false);
        const bool ok = stored::ReadParamSession().clear(handle, orvel::logOutcome);
        post(1, ok);
    });
}

void CFlash::onFlashClearState(int state, bool cleared) {
    if (state == 1) {
        // The store is empty now: a total shown before would be stale.
        if (cleared && !m_destroying) {
            m_ui->countEdit->setText(QStringLiteral("0"));
        }
        if (m_waiting) {
            m_waiting->finish();
        }
        return;
    }
    if (m_waiting || m_destroying) {
        return;  // a second clear while the first one's window is open shares it
    }
    CWaitingDlg dlg(this);
    m_waiting = &dlg;
    dlg.exec();
    m_waiting = nullptr;
}

void CFlash::onExport() {
    // Leaving this method destroys the dialog, whose destructor waits for its workers, so no fetch
    // outlives the call.
    CExFlashDlg dlg(this);
    dlg.exec();
}

// ---- tag filter and flash cache ------------------------------------------------------------

void CFlash::onSetTagFilter() {
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.checkConnected()) {
        return;
    }
    const bool on = m_ui->tagFilterCheck->isChecked();
    orvel::runAside([&] {
        return stored::ReadParamSession().setTagFilter(connection.handle(), on, orvel::logOutcome);
    });
}

void CFlash::onSetFilterTime() {
    // Reading the page values: a text that is no integer keeps the previous value.
    const QString text = m_ui->filterTimeEdit->text();
    const std::optional<int> value = stored::parseFilterTime(text);
    if (!value) {
        message(IDS_ENTER_INTEGER);
        m_ui->filterTimeEdit->setText(QString::number(m_filterTime));
        return;
    }
    m_filterTime = *value;
    if (const std::optional<int> refusal = stored::checkFilterTime(m_filterTime)) {
        message(*refusal);
        return;
    }
    orvel::runAside([&] {
        return stored::ReadParamSession().setFilterTime(handle(), text, orvel::logOutcome);
    });
}

void CFlash::onSetFlashCache() {
    const bool on = m_ui->flashCacheCheck->isChecked();
    orvel::runAside(
        [&] { return stored::ReadParamSession().setFlashCache(handle(), on, orvel::logOutcome); });
}

// ---- page refresh --------------------------------------------------------------------------

void CFlash::refreshPage() {
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.checkConnected()) {
        return;
    }
    const bool features = m_features;
    OperationLock::Guard lock;
    if (!lock) {
        return;
    }
    stored::PageValues r;
    orvel::runAside([&] {
        r = stored::ReadParamSession().refresh(connection.handle(), features, orvel::logOutcome);
        return true;
    });
    if (r.tagFilter) {
        m_ui->tagFilterCheck->setChecked(*r.tagFilter);
        onTagFilterToggled();
    }
    if (r.filterTime) {
        m_filterTime = *r.filterTime;
        m_ui->filterTimeEdit->setText(QString::number(m_filterTime));
    }
    if (r.clock) {
        showClock(*r.clock);
    }
    if (r.flashCache) {
        m_ui->flashCacheCheck->setChecked(*r.flashCache);
        for (QWidget* w : std::initializer_list<QWidget*>{m_ui->countQueryButton, m_ui->clearButton,
                                                          m_ui->exportButton}) {
            w->setEnabled(*r.flashCache);
        }
    }
}
