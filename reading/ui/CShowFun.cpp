#include "reading/ui/CShowFun.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "connection/ReaderConnection.h"
#include "connection/RunAside.h"
#include "connection/SettingsRecheck.h"
#include "foundation/Beeper.h"
#include "foundation/Clock.h"
#include "foundation/Event.h"
#include "foundation/OperationLog.h"
#include "foundation/Prompts.h"
#include "foundation/Settings.h"
#include "foundation/Texts.h"
#include "foundation/WindowMessenger.h"
#include "reading/ReadRecords.h"
#include "reading/TagListModel.h"
#include "reading/TagTables.h"
#include "reading/ui/CReadRatePlot.h"
#include "tagops/TagAddressing.h"
#include "tagops/TagOperations.h"
#include "tagops/TagSession.h"
#include "tagops/ui/CDlgEASFlag.h"
#include "tagops/ui/CEASStartDlg.h"
#include "tagops/ui/CTagSearch.h"
#include "tagops/ui/CWriteEID.h"
#include "tagops/ui/CYSetPWDDlg.h"
#include "tagops/ui/CYTagLockDlg.h"
#include "tagops/ui/YDataOpDlg.h"
#include "ui_CShowFun.h"
#include "widgets/AccessibleNames.h"
#include "widgets/PageHost.h"

namespace {

std::atomic<CShowFun*> s_page{nullptr};

// How long an exit waits for the read loop: a pass is one library wait (100 ms) and a report.
constexpr int kExitStopWaitMs = 5000;

// At exit (also one that does not return from main, such as the display going away) the read
// loop must end before the process tears down what it uses: handlers registered later than
// a static object's construction run before its destruction.
void stopReadingAtExit() {
    if (CShowFun* page = s_page.load()) {
        page->stopAndWait(kExitStopWaitMs);
    }
}

// Enabled and disabled as one group, in this order.
constexpr int kPageControls[] = {1077, 1002, 1022, 1023, 1025, 1018, 1062,
                                 1017, 1013, 1014, 1015, 1078, 1016};

// Hidden at feature level 0; level 2 hides all but the last.
constexpr int kHiddenAtLevel0[] = {1002, 1139, 1138, 1141, 1078, 1077, 1146, 1062, 1143,
                                   1014, 1017, 1015, 1147, 1025, 1018, 1020, 1021, 1016};

// The shortest period a page timer gets, as the platform timers of the original had.
constexpr int kMinTimerMs = 10;

// The record file keeps failing after its box was shown: a log line at most this often.
constexpr uint32_t kRecordFailureLineMs = 60000;

// The pre-read count edit takes the unsigned decimal text of a 32-bit number.
bool parseUnsigned(const QString& text, uint32_t* value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return false;
    }
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    bool ok = false;
    const qulonglong v = t.toULongLong(&ok);
    if (!ok || v > 0xFFFFFFFFull) {
        return false;
    }
    *value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

CShowFun::CShowFun(QWidget* parent)
    : PageBase(parent),
      m_ui(std::make_unique<Ui::CShowFun>()),
      m_tables(std::make_unique<TagTables>()),
      m_loopExited(std::make_unique<Event>(Event::Reset::Auto)) {
    // The end of a write comes back to the window thread as a queued call, dropped by Qt if
    // the page is gone by then.
    m_recordWriter = std::make_unique<RecordFileWriter>(*m_tables, [this] {
        QMetaObject::invokeMethod(
            this, [this] { onRecordWriteEnded(); }, Qt::QueuedConnection);
    });
    m_ui->setupUi(this);
    // The numbered controls are looked up often (every enable and caption change): once here.
    for (QWidget* w : findChildren<QWidget*>()) {
        const QVariant v = w->property("controlId");
        if (v.isValid() && !m_controls.contains(v.toInt())) {
            m_controls.insert(v.toInt(), w);
        }
    }

    // The list: display only, one selected row, no row header, fixed row height so a million
    // rows cost nothing to lay out.
    m_model = new TagListModel(*m_tables, this);
    QTableView* list = m_ui->tagList;
    list->setModel(m_model);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    list->horizontalHeader()->setHighlightSections(false);
    list->horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < TagListModel::ColumnCount; ++c) {
        const int w = TagListModel::initialWidth(c);
        list->setColumnHidden(c, w == 0);
        if (w > 0) {
            list->setColumnWidth(c, w);
        }
    }
    list->viewport()->installEventFilter(this);
    connect(m_model, &TagListModel::temperatureColumnNeeded, this, [this] { widenColumns(); });
    connect(m_model, &TagListModel::addressColumnsNeeded, this, [this] { widenColumns(); });
    connect(list, &QWidget::customContextMenuRequested, this, &CShowFun::showContextMenu);

    // The operations row keeps its natural height; the list takes what the side column leaves.
    for (QWidget* group :
         {static_cast<QWidget*>(m_ui->idOpsGroup), static_cast<QWidget*>(m_ui->funcOpsGroup),
          static_cast<QWidget*>(m_ui->easGroup)}) {
        group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }
    applyFeatureLevel();

    fillCombos(1, 0);
    showCounters();
    m_ui->preReadEdit->setText(QStringLiteral("1"));

    m_refreshTimer.setInterval(50);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CShowFun::refreshTick);
    connect(&m_clearTimer, &QTimer::timeout, this, &CShowFun::clearTags);
    connect(&m_recordTimer, &QTimer::timeout, this, &CShowFun::writeRecordFile);

    connect(m_ui->startReadingButton, &QPushButton::clicked, this, &CShowFun::startPassiveReading);
    connect(m_ui->stopReadingButton, &QPushButton::clicked, this, &CShowFun::stopReading);
    connect(m_ui->startReceivingButton, &QPushButton::clicked, this,
            &CShowFun::startActiveReceiving);
    connect(m_ui->stopReceivingButton, &QPushButton::clicked, this, &CShowFun::stopReceiving);
    connect(m_ui->easStartButton, &QPushButton::clicked, this, &CShowFun::onEasStartClicked);
    connect(m_ui->easEndButton, &QPushButton::clicked, this, &CShowFun::endEasMonitoring);
    connect(m_ui->clearButton, &QPushButton::clicked, this, &CShowFun::clearTags);
    connect(m_ui->tagSelectButton, &QPushButton::clicked, this, &CShowFun::selectTag);
    const std::pair<QPushButton*, int> dialogButtons[] = {
        {m_ui->writeEidButton, 1062}, {m_ui->passwordButton, 1014},  {m_ui->lockButton, 1015},
        {m_ui->userDataButton, 1013}, {m_ui->tagSearchButton, 1016}, {m_ui->easSetButton, 1025},
        {m_ui->easQueryButton, 1018}};
    for (const auto& [button, id] : dialogButtons) {
        connect(button, &QPushButton::clicked, this, [this, id = id] { openTagDialog(id); });
    }

    // Nothing to start or stop before a connection; RefreshControls sets the rest.
    for (int id : {1022, 1019, 1023, 1024, 1021}) {
        setControlEnabled(id, false);
    }

    s_page = this;
    static std::once_flag exitHook;
    std::call_once(exitHook, [] { std::atexit(stopReadingAtExit); });
}

CShowFun::~CShowFun() {
    // The read loop uses this page: it must be gone before the members are.
    stopAndWait();
    // Writes the block still in hand; the tables it reads are members and outlive this.
    m_recordWriter.reset();
    CShowFun* self = this;
    s_page.compare_exchange_strong(self, nullptr);
}

CShowFun* CShowFun::instance() {
    return s_page;
}

QTableView* CShowFun::tagList() const {
    return m_ui->tagList;
}

bool CShowFun::timerActive(int timerId) const {
    switch (timerId) {
        case 1:
            return m_refreshTimer.isActive();
        case 2:
            return m_clearTimer.isActive();
        case 6:
            return m_recordTimer.isActive();
        default:
            return false;
    }
}

int CShowFun::timerPeriod(int timerId) const {
    switch (timerId) {
        case 1:
            return m_refreshTimer.interval();
        case 2:
            return m_clearTimer.interval();
        case 6:
            return m_recordTimer.interval();
        default:
            return -1;
    }
}

QWidget* CShowFun::control(int id) const {
    return m_controls.value(id, nullptr);
}

void CShowFun::setControlEnabled(int id, bool enable) {
    if (QWidget* w = control(id)) {
        w->setEnabled(enable);
    }
}

void CShowFun::setPageControls(bool enable, std::initializer_list<int> exceptions) {
    for (int id : kPageControls) {
        setControlEnabled(id, enable);
    }
    for (int id : exceptions) {
        setControlEnabled(id, !enable);
    }
}

void CShowFun::applyFeatureLevel() {
    const int level = Settings::values().testLevel;
    if (level != 0 && level != 2) {
        return;
    }
    const size_t count = std::size(kHiddenAtLevel0) - (level == 2 ? 1 : 0);
    for (size_t i = 0; i < count; ++i) {
        if (QWidget* w = control(kHiddenAtLevel0[i])) {
            w->hide();
        }
    }
    // The compact arrangement: the read-parameter frame has nothing left to show, and the
    // layouts close up around the hidden controls.
    m_ui->readParamsGroup->hide();
    if (level == 2) {
        // The tag search is all that is left of the operations row: it joins the side column.
        m_ui->searchLayout->removeWidget(m_ui->tagSearchButton);
        m_ui->sideLayout->insertWidget(m_ui->sideLayout->count() - 1, m_ui->tagSearchButton);
    }
}

void CShowFun::fillCombos(int methodIndex, int idTypeIndex) {
    m_ui->readMethodCombo->clear();
    m_ui->readMethodCombo->addItems({Text(IDS_READ_SINGLE), Text(IDS_READ_LOOP)});
    m_ui->readMethodCombo->setCurrentIndex(std::clamp(methodIndex, 0, 1));
    m_ui->idTypeCombo->clear();
    m_ui->idTypeCombo->addItems(
        {Text(IDS_ID_BID_CODE), Text(IDS_ID_EID_CODE), Text(IDS_ID_BID_AND_EID_CODE)});
    m_ui->idTypeCombo->setCurrentIndex(std::clamp(idTypeIndex, 0, 2));
}

void CShowFun::showCounters() {
    m_ui->distinctCounter->setText(m_model->distinctTagsText());
    m_ui->totalCounter->setText(m_model->totalReadsText());
}

int64_t CShowFun::rateClockMs() {
    // The tick count wraps after 49 days; the meter needs a clock that only goes on.
    const uint32_t tick = Clock::instance().tickCount();
    if (tick < m_lastRateTick) {
        m_rateTickHigh += int64_t{1} << 32;
    }
    m_lastRateTick = tick;
    return m_rateTickHigh + tick;
}

void CShowFun::showRate(bool force) {
    const int64_t now = rateClockMs();
    if (m_readMode.load() != ModeIdle) {
        m_rateMeter.sample(now, static_cast<uint64_t>(m_model->totalReads()),
                           static_cast<uint64_t>(m_model->distinctTags()));
    }
    const bool reading = m_readMode.load() != ModeIdle;
    m_ui->rateReportsValue->setText(
        QString::number(reading ? std::llround(m_rateMeter.reportsPerSecond()) : 0));
    m_ui->rateNewTagsValue->setText(
        QString::number(reading ? std::llround(m_rateMeter.newTagsPerSecond()) : 0));
    m_ui->ratePlot->showMeter(m_rateMeter, now, force);
}

void CShowFun::widenColumns() {
    QTableView* list = m_ui->tagList;
    if (m_model->temperatureSeen() && !m_tempWidened) {
        m_tempWidened = true;
        list->setColumnHidden(TagListModel::TemperatureColumn, false);
    }
    if (m_model->addressSeen() && !m_fieldWidened) {
        m_fieldWidened = true;
        for (int c : {int(TagListModel::FieldStrengthColumn), int(TagListModel::AddressColumn)}) {
            list->setColumnHidden(c, false);
        }
    }
    fitColumns();
}

void CShowFun::fitColumns() {
    // The columns as built or widened, each at least as wide as its header (with the header's
    // margins) and its widest usual content need; where the list shown is narrower than their
    // sum, each gives up part of what it has beyond that, so that all of them stay in view.
    QTableView* list = m_ui->tagList;
    const QFontMetrics cells(list->font());
    QHeaderView* headers = list->horizontalHeader();
    static const char* const kWidest[TagListModel::ColumnCount] = {
        "", "0000000", "4294967295", "0000000", "00:00:00", "-000.00", "000", "000"};
    std::array<int, TagListModel::ColumnCount> wanted{};
    std::array<int, TagListModel::ColumnCount> least{};
    int total = 0;
    int slack = 0;
    for (int c = 0; c < TagListModel::ColumnCount; ++c) {
        if (list->isColumnHidden(c)) {
            continue;
        }
        const bool widened =
            (c == TagListModel::TemperatureColumn && m_tempWidened) ||
            ((c == TagListModel::FieldStrengthColumn || c == TagListModel::AddressColumn) &&
             m_fieldWidened);
        const int need = std::max(headers->sectionSizeHint(c),
                                  cells.horizontalAdvance(QString::fromLatin1(kWidest[c])) + 12);
        wanted[c] =
            std::max(widened ? TagListModel::widenedWidth(c) : TagListModel::initialWidth(c), need);
        least[c] = need;
        total += wanted[c];
        slack += wanted[c] - least[c];
    }
    // The list never gets narrower than its columns' needs, with room for a vertical scroll bar.
    const int leastWidth =
        total - slack + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    if (list->minimumWidth() != leastWidth) {
        list->setMinimumWidth(leastWidth);
    }
    const int room = list->isVisible() ? list->viewport()->width() : total;
    const int excess = std::clamp(total - room, 0, slack);
    int slackSoFar = 0;
    int cutSoFar = 0;
    for (int c = 0; c < TagListModel::ColumnCount; ++c) {
        if (list->isColumnHidden(c)) {
            continue;
        }
        // Each column's share of the cut follows its slack; the running sums keep the total.
        slackSoFar += wanted[c] - least[c];
        const int cutUpToHere = slack > 0 ? excess * slackSoFar / slack : 0;
        list->setColumnWidth(c, wanted[c] - (cutUpToHere - cutSoFar));
        cutSoFar = cutUpToHere;
    }
}

bool CShowFun::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->tagList->viewport() && event->type() == QEvent::Resize) {
        fitColumns();
    }
    return PageBase::eventFilter(watched, event);
}

void CShowFun::refreshPage() {}

void CShowFun::reloadTexts() {
    m_model->refill();
    m_ui->rateReportsLabel->setText(Text(IDS_RATE_REPORTS_PER_SECOND));
    m_ui->rateNewTagsLabel->setText(Text(IDS_RATE_NEW_TAGS_PER_SECOND));
    m_ui->ratePlot->reloadTexts();
    fillCombos(m_ui->readMethodCombo->currentIndex(), m_ui->idTypeCombo->currentIndex());
    const std::pair<int, int> captions[] = {{1138, IDS_READ_METHOD},
                                            {1141, IDS_ID_LABEL},
                                            {1139, IDS_PRE_READ_COUNT},
                                            {1305, IDS_COUNT},
                                            {1308, IDS_TOTAL},
                                            {1306, IDS_PASSIVE_READ_MODE},
                                            {1022, IDS_START_READING},
                                            {1019, IDS_STOP_READING},
                                            {1185, IDS_CLEAR_READ_RECORDS},
                                            {1307, IDS_ACTIVE_READ_MODE},
                                            {1023, IDS_START_READING},
                                            {1024, IDS_STOP_READING},
                                            {1146, IDS_GROUP_ID_OPERATIONS},
                                            {1062, IDS_WRITE_EID},
                                            {1143, IDS_GROUP_FUNCTIONS},
                                            {1013, IDS_READ_WRITE_DATA},
                                            {1014, IDS_SET_PASSWORD},
                                            {1017, IDS_TAG_SELECT_CONFIG},
                                            {1015, IDS_TAG_LOCK},
                                            {1147, IDS_GROUP_EAS},
                                            {1025, IDS_EAS_FLAG_SET},
                                            {1018, IDS_EAS_FLAG_QUERY},
                                            {1020, IDS_START_EAS_MONITOR},
                                            {1021, IDS_END_EAS_MONITOR},
                                            {1016, IDS_TAG_SEARCH}};
    for (const auto& [id, text] : captions) {
        QWidget* w = control(id);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setText(Text(text));
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            g->setTitle(Text(text));
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setText(Text(text));
        }
    }
    accessible::nameControls(this);
    // The passive and active groups have buttons of the same captions.
    accessible::nameAfter(m_ui->startReadingButton, m_ui->passiveGroup->title());
    accessible::nameAfter(m_ui->stopReadingButton, m_ui->passiveGroup->title());
    accessible::nameAfter(m_ui->startReceivingButton, m_ui->activeGroup->title());
    accessible::nameAfter(m_ui->stopReceivingButton, m_ui->activeGroup->title());
    m_ui->tagList->setAccessibleName(Text(IDS_A11Y_TAG_LIST));
    fitColumns();  // the headers of the new language
}

void CShowFun::refreshControls() {
    if (!ReaderConnection::instance().isConnected()) {
        setPageControls(false, {});
        for (int id : {1024, 1020, 1021}) {
            setControlEnabled(id, false);
        }
    } else {
        setPageControls(true, {1019});
        setControlEnabled(1020, true);
    }
}

void CShowFun::readControls() {
    m_readMethod = m_ui->readMethodCombo->currentIndex();
    m_idType = m_ui->idTypeCombo->currentIndex() + 1;
    uint32_t value = 0;
    if (parseUnsigned(m_ui->preReadEdit->text(), &value)) {
        m_preRead = value;
    } else {
        Prompts::instance().message(this, Text(IDS_ENTER_POSITIVE_INTEGER));
        m_ui->preReadEdit->setText(QString::number(m_preRead));
    }
}

void CShowFun::startTimers() {
    const Settings::Values& s = Settings::values();
    m_refreshTimer.start();
    if (s.clearTime >= 0) {
        m_clearTimer.start(std::max(kMinTimerMs, int(s.clearTime)));
    }
    // A negative record time means no periodic write (0 is the default period).
    PageHost* main = PageHost::instance();
    if (main != nullptr && main->recordOption() && s.recordTime >= 0) {
        const int period = s.recordTime == 0 ? 5000 : s.recordTime;
        m_recordTimer.start(std::max(kMinTimerMs, period));
    }
}

void CShowFun::beginLoop(int mode) {
    // A loop that ended by itself left the event set; this run's stop must wait for this run.
    m_loopExited->reset();
    ReaderConnection::instance().setBusy(mode);
    start(1);
}

bool CShowFun::loopFinished() {
    const int32_t state = getState();
    if (state == CThread::Idle) {
        return true;
    }
    // A stopped loop may still be on its last lines (its exit event is set before them): a
    // start right after a stop waits for it instead of being lost. One that did not come out of
    // the library within its stop's wait is not waited for again: the window would freeze once
    // more for nothing.
    if (state == CThread::StopRequested) {
        return stopAndWait(m_lastStopSawExit ? 5000 : 0);
    }
    return false;
}

bool CShowFun::prepareStart(ReadMode mode) {
    if (!loopFinished()) {
        OperationLog::instance().appendFailure(Text(IDS_READ_LOOP_NOT_ENDED));
        return false;
    }
    readControls();
    if (!ReaderConnection::instance().checkConnected()) {
        return false;
    }
    clearTags();
    m_readMode = mode;
    // A new session of reading: the rate starts afresh.
    m_rateMeter.reset();
    showRate(true);
    return true;
}

bool CShowFun::sendReadCommand(int mode, uint8_t method, uint8_t idType) {
    if (mode != ModePassive && mode != ModeActive) {
        // EAS monitoring was started by its dialog: nothing to send.
        return true;
    }
    ReadStart start;
    start.mode = mode == ModePassive ? ReadStart::Passive : ReadStart::Active;
    start.single = method == 0;
    start.idType = idType;
    start.preRead = m_preRead;
    // Aside, input held: a reader that does not answer leaves the window alive.
    return orvel::runAside([start] { return engine().start(start); });
}

bool CShowFun::sendStartCommand() {
    if (!sendReadCommand(m_readMode.load(), uint8_t(m_readMethod), uint8_t(m_idType))) {
        m_readMode = ModeIdle;
        OperationLog::instance().appendLog(Text(IDS_SEND_READ_COMMAND_FAILED), true);
        return false;
    }
    startTimers();
    OperationLog::instance().appendLog(Text(IDS_READING_STARTED));
    return true;
}

void CShowFun::startPassiveReading() {
    if (!prepareStart(ModePassive) || !sendStartCommand()) {
        return;
    }
    setControlEnabled(1020, false);
    setControlEnabled(1021, false);
    setPageControls(false, {1019});
    beginLoop(ModePassive);
}

void CShowFun::startActiveReceiving() {
    if (!prepareStart(ModeActive) || !sendStartCommand()) {
        return;
    }
    setPageControls(false, {1024});
    setControlEnabled(1020, false);
    beginLoop(ModeActive);
}

void CShowFun::onEasStartClicked() {
    if (!ReaderConnection::instance().isConnected()) {
        OperationLog::instance().appendLog(Text(IDS_PORT_NOT_CONNECTED));
        return;
    }
    CEASStartDlg dialog(selectedKey(), this);
    if (dialog.exec() == QDialog::Accepted) {
        startEasMonitoring();
    }
}

void CShowFun::startEasMonitoring() {
    if (!prepareStart(ModeEas)) {
        return;
    }
    startTimers();
    setPageControls(false, {1021});
    for (int id : {1022, 1019, 1020}) {
        setControlEnabled(id, false);
    }
    beginLoop(ModeEas);
}

bool CShowFun::stopSequence() {
    const bool nested = m_stopping;
    m_stopping = true;
    OperationLog::instance().appendLog(Text(IDS_STOP_READING));
    // Without a loop there is nothing to wait for (a stop on an idle page would hang 5 s).
    const bool running = getState() != CThread::Idle;
    requestStop(true, 1);
    // The wait and the power-off run aside, input held: the window keeps painting and serves
    // what the loop sends meanwhile (alerts, a reconnection).
    bool exited = false;
    orvel::runAside([&] {
        exited = m_loopExited->wait(running ? 5000 : 0);
        ReadEngine stopping = engine();
        if (exited || !running) {
            // The power-off's reply follows every report the reader sent before it: those are
            // in the library now, and a close would drop them.
            ReportBatch batch(*m_tables);
            stopping.stop(filing(Settings::values(), batch));
        } else {
            // The loop still sits in the library: one report call at a time.
            stopping.stop({}, 0);
        }
        return true;
    });
    m_lastStopSawExit = exited || !running;
    // The last refresh: what arrived after the timer's last tick is shown too.
    refreshList();
    m_refreshTimer.stop();
    m_recordTimer.stop();
    finishRecordWrite();
    ReaderConnection::instance().setBusy(0);
    m_readMode = ModeIdle;
    m_stopping = nested;
    return exited;
}

void CShowFun::stopReading() {
    stopSequence();
    setControlEnabled(1020, true);
    setPageControls(true, {1019});
}

void CShowFun::stopReceiving() {
    stopSequence();
    setPageControls(true, {1024});
    setControlEnabled(1020, true);
}

void CShowFun::endEasMonitoring() {
    stopSequence();
    setPageControls(true, {1021});
    setControlEnabled(1022, true);
    setControlEnabled(1020, true);
    OperationLog::instance().appendLog(Text(IDS_END_EAS_MONITOR_DONE));
}

void CShowFun::onSingleReadDone() {
    // A stop already under way (its wait serves this message) or done has stopped the page and
    // logged its line; a second one would log again and wait in vain for the exit event that
    // the first one takes.
    if (m_stopping || m_readMode.load() == ModeIdle) {
        return;
    }
    stopReading();
}

void CShowFun::onReissueRead(int mode) {
    const uint8_t method = uint8_t(m_ui->readMethodCombo->currentIndex());
    const uint8_t idType = uint8_t(m_ui->idTypeCombo->currentIndex() + 1);
    if (!sendReadCommand(mode, method, idType)) {
        OperationLog::instance().appendLog(Text(IDS_SEND_READ_COMMAND_FAILED));
    }
}

bool CShowFun::reconnect() {
    OperationLog& log = OperationLog::instance();
    log.alert(Text(IDS_ABNORMAL_DISCONNECT_RECONNECTING), true);
    int result = 0;
    WindowMessenger::send([&result] {
        if (PageHost* main = PageHost::instance()) {
            result = main->onReconnect();
        }
    });
    const bool ok = result != 0;
    log.alert(Text(ok ? IDS_RECONNECT_SUCCEEDED : IDS_RECONNECT_FAILED), !ok);
    if (ok) {
        recheckSettings();
    }
    if (ok) {
        // Marked on the plot by the window thread, which owns the meter.
        QMetaObject::invokeMethod(
            this, [this] { m_rateMeter.markReconnection(rateClockMs()); }, Qt::QueuedConnection);
    }
    return ok;
}

void CShowFun::recheckSettings() {
    // On the read loop's thread, before the read command goes out again: the reader answers
    // the read-back before it reports tags.
    const ReaderHandle handle = ReaderConnection::instance().handle();
    const orvel::RecheckResult result = orvel::SettingsRecheck().check(handle);
    orvel::SettingsRecheck::log(result);
    if (result.applicable() == 0) {
        return;
    }
    bool again = false;
    WindowMessenger::send([&] {
        again = Prompts::instance().question(window(), orvel::SettingsRecheck::question(result),
                                             Text(IDS_RECHECK_ASK_CAPTION),
                                             Prompts::Answers::YesNoDefaultNo);
    });
    if (!again) {
        orvel::SettingsRecheck::logKept();
        return;
    }
    orvel::SettingsRecheck::logReapplied(orvel::SettingsRecheck::reapply(handle, result));
}

ReadEngine CShowFun::engine() {
    return ReadEngine([] { return ReaderConnection::instance().handle(); });
}

ReadEngine::Sink CShowFun::filing(const Settings::Values& settings, ReportBatch& batch) {
    return [settings, &batch](const TagReport& report, uint32_t tick) {
        if (OperationLog::instance().beepOption()) {
            Beeper::instance().beep(settings.beepFrequency, settings.beepDuration);
            tick = Clock::instance().tickCount();  // the beep blocked this thread
        }
        batch.add(report, tick);
        return true;
    };
}

void CShowFun::run() {
    ReaderConnection& conn = ReaderConnection::instance();
    const Settings::Values settings = Settings::values();
    ReadEngine reading = engine();
    ReadEngine::Supervision supervision;
    supervision.heartbeat = settings.sendHeart != 0;
    supervision.intervalMs =
        settings.heartInterval == 0 ? 6000u : static_cast<uint32_t>(settings.heartInterval);
    reading.setSupervision(supervision);
    // The window's answer to a lost link: the reconnection window, then the read command again
    // unless the read had ended.
    ReportBatch batch(*m_tables);
    reading.setReconnect([this, &batch](bool readEnded) {
        // What the old link brought is in the tables before anything else happens.
        batch.flush();
        if (!reconnect()) {
            return false;
        }
        if (!readEnded) {
            const int mode = m_readMode.load();
            WindowMessenger::send([this, mode] { onReissueRead(mode); });
        }
        return true;
    });
    const ReadEngine::End end = reading.run(filing(settings, batch), [this, &batch] {
        batch.passEnded();
        return shouldStop();
    });
    // Every report taken is in the tables before the stop, the single read's end or a lost
    // link is told.
    batch.flush();
    const bool singleDone = end == ReadEngine::End::SingleDone;
    const bool abandoned = end == ReadEngine::End::LinkLost;

    // Set before the single-read message: its handler's stop waits for this event.
    m_loopExited->set();
    if (singleDone) {
        WindowMessenger::send([this] { onSingleReadDone(); });
        OperationLog::instance().alert(Text(IDS_SINGLE_READ_DONE), false);
    }
    conn.setBusy(0);
    if (abandoned) {
        OperationLog::instance().alert(Text(IDS_RECONNECT_CANCELLED), false);
        WindowMessenger::send([this] {
            if (PageHost* main = PageHost::instance()) {
                main->disconnect();
            }
            // The page is idle now, as after a stop: the list keeps its last state.
            m_readMode = ModeIdle;
            refreshList();
            m_refreshTimer.stop();
            m_recordTimer.stop();
            setControlEnabled(1019, false);
            setControlEnabled(1024, false);
        });
    }
}

void CShowFun::clearTags() {
    m_model->clear();
    showCounters();
}

void CShowFun::refreshList() {
    m_model->refresh();
    showCounters();
    showRate(false);
}

void CShowFun::refreshTick() {
    m_model->refresh(TagListModel::kNewRowsPerTick);
    showCounters();
    showRate(false);
}

void CShowFun::writeRecordFile() {
    // While the failure box of an earlier period is open, a period writes nothing and takes no
    // counts: they wait for the next write that works.
    if (m_recordBoxOpen) {
        return;
    }
    // One block at a time, so blocks cannot overtake each other. Waiting rather than queueing
    // a second block keeps at most one block's copy in memory however slow the disk is; the
    // reads of the waiting period stay counted in the rows until it is taken.
    if (m_recordWriter->pending()) {
        m_recordDeferred = true;
        return;
    }
    m_recordWriter->start(ReaderConnection::instance().recordFilePath());
}

void CShowFun::finishRecordWrite() {
    // A deferred period starts one more block from the handler, finished by the next round.
    while (const std::optional<RecordWriteResult> result = m_recordWriter->finish()) {
        handleRecordResult(*result);
    }
}

bool CShowFun::recordWritePending() const {
    return m_recordWriter->pending();
}

void CShowFun::onRecordWriteEnded() {
    // Nothing when a stop has already handled this write.
    if (const std::optional<RecordWriteResult> result = m_recordWriter->collect()) {
        handleRecordResult(*result);
    }
}

void CShowFun::handleRecordResult(RecordWriteResult result) {
    if (result != RecordWriteResult::Written) {
        // The writer has given the counts back; the next period tries again.
        m_recordDeferred = false;
        const QString text =
            Text(result == RecordWriteResult::WriteFailed ? IDS_RECORD_FILE_WRITE_FAILED
                                                          : IDS_RECORD_FILE_OPEN_FAILED);
        Clock& clock = Clock::instance();
        if (m_recordFailureShown != result) {
            // The first failure of its kind since a block was written: the box.
            m_recordFailureShown = result;
            m_recordBoxOpen = true;
            Prompts::instance().message(this, text);
            m_recordBoxOpen = false;
            m_recordFailureReported = clock.tickCount();
        } else if (uint32_t(clock.tickCount() - m_recordFailureReported) >= kRecordFailureLineMs) {
            // The same again: a box every period would take the operator's clicks.
            OperationLog::instance().appendFailure(text);
            m_recordFailureReported = clock.tickCount();
        }
        return;
    }
    m_recordFailureShown.reset();
    if (m_recordDeferred) {
        m_recordDeferred = false;
        writeRecordFile();
    }
}

QString CShowFun::selectedKey() const {
    const QModelIndexList rows = m_ui->tagList->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return QString();
    }
    return m_model->keyAt(rows.first().row());
}

void CShowFun::selectTag() {
    const QString key = selectedKey();
    if (key.isEmpty()) {
        Prompts::instance().message(this, Text(IDS_NO_TAG_SELECTED));
        return;
    }
    const std::optional<TagKey> tag = TagKey::fromText(key.toStdString());
    const ReaderHandle handle = ReaderConnection::instance().handle();
    const uint32_t number = tag ? tag->number() : 0;
    if (orvel::runAside([=] { return tagops::TagSession().configureSelection(handle, number); })) {
        OperationLog::instance().appendLog(Text(IDS_TAG_SELECT_CONFIG_DONE));
    } else {
        OperationLog::instance().appendLog(Text(IDS_TAG_SELECT_CONFIG_FAILED), true);
    }
}

void CShowFun::openTagDialog(int buttonId) {
    const QString key = selectedKey();
    switch (buttonId) {
        case 1062:
            CWriteEID(key, this).exec();
            break;
        case 1014:
            CYSetPWDDlg(key, this).exec();
            break;
        case 1015:
            CYTagLockDlg(key, this).exec();
            break;
        case 1013:
            YDataOpDlg(key, this).exec();
            break;
        case 1016:
            CTagSearch(key, this).exec();
            break;
        case 1025:
        case 1018: {
            const bool query = buttonId == 1018;
            const int other = query ? 1025 : 1018;
            setControlEnabled(other, false);
            setControlEnabled(1020, false);
            CDlgEASFlag(query, key, this).exec();
            setControlEnabled(other, true);
            setControlEnabled(1020, true);
            break;
        }
        default:
            break;
    }
}

QMenu* CShowFun::buildContextMenu() {
    auto* menu = new QMenu(this);
    const bool any = m_model->rowCount() > 0;
    const std::pair<int, void (CShowFun::*)()> commands[] = {
        {IDS_COPY_CARD_NUMBER, &CShowFun::copyCardNumber},
        {IDS_EXPORT_CARD_NUMBERS, &CShowFun::exportCardNumbers},
        {IDS_EXPORT_LIST, &CShowFun::exportList}};
    for (const auto& [text, slot] : commands) {
        QAction* action = menu->addAction(Text(text));
        action->setEnabled(any);
        connect(action, &QAction::triggered, this, slot);
    }
    return menu;
}

void CShowFun::showContextMenu(const QPoint& pos) {
    QMenu* menu = buildContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_ui->tagList->viewport()->mapToGlobal(pos));
}

void CShowFun::copyCardNumber() {
    const QModelIndexList rows = m_ui->tagList->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return;
    }
    QGuiApplication::clipboard()->setText(copyCardNumberText(*m_model, rows.first().row()));
}

void CShowFun::exportTo(bool wholeList) {
    Prompts::FileDialog dialog;
    dialog.title = Text(IDS_EXPORT_READ_RECORDS);
    dialog.filters = textFileFilters();
    dialog.defaultExtension = QStringLiteral("txt");
    dialog.promptOverwrite = true;
    dialog.promptCreate = true;
    QObject* owner = PageHost::instance() != nullptr
                         ? static_cast<QObject*>(PageHost::instance()->hostWindow())
                         : static_cast<QObject*>(this);
    const QString path = Prompts::instance().saveFile(owner, dialog);
    if (path.isEmpty()) {
        return;
    }
    // The list as shown now, after the dialog: it may have changed while the dialog was open.
    const QString text = wholeList ? listExportText(*m_model) : cardNumbersExportText(*m_model);
    if (!writeExportFile(path, text)) {
        Prompts::instance().message(this, Text(IDS_FILE_OPEN_FAILED));
        return;
    }
    OperationLog::instance().appendLog(Text(IDS_EXPORT_READ_RECORDS_DONE));
}

void CShowFun::exportCardNumbers() {
    exportTo(false);
}

void CShowFun::exportList() {
    exportTo(true);
}

void CShowFun::keyPressEvent(QKeyEvent* event) {
    // The page never closes itself: Escape stops here instead of reaching the main window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    PageBase::keyPressEvent(event);
}
