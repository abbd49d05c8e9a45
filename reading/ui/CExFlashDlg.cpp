#include "reading/ui/CExFlashDlg.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

#include "connection/ReaderConnection.h"
#include "foundation/OperationLog.h"
#include "foundation/Prompts.h"
#include "foundation/Texts.h"
#include "foundation/WindowMessages.h"
#include "foundation/WindowMessenger.h"
#include "reading/ReadRecords.h"
#include "reading/StoredRecordList.h"
#include "reading/StoredRecordsExport.h"
#include "reading/WorkerThread.h"
#include "ui_CExFlashDlg.h"
#include "widgets/AccessibleNames.h"
#include "widgets/PageHost.h"

CExFlashDlg::CExFlashDlg(QWidget* parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CExFlashDlg>()),
      m_list(new StoredRecordList(this)),
      m_cancelWorker(std::make_unique<WorkerThread>()) {
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QTableView* view = m_ui->recordList;
    view->setModel(m_list);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setHighlightSections(false);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    // The header has its sections once the model is set; widths or a hidden column given before
    // setModel() would be lost.
    for (int c = 0; c < StoredRecordList::ColumnCount; ++c) {
        view->setColumnWidth(c, StoredRecordList::columnWidth(c));
    }
    view->setColumnHidden(StoredRecordList::KeyColumn, true);
    m_ui->progressBar->hide();
    m_ui->progressLabel->hide();
    m_ui->cancelButton->setEnabled(false);
    m_ui->startButton->setDefault(false);
    reloadTexts();
    connect(m_ui->startButton, &QPushButton::clicked, this, &CExFlashDlg::onStart);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CExFlashDlg::onCancel);
    connect(m_ui->exportButton, &QPushButton::clicked, this, &CExFlashDlg::onExportList);
}

CExFlashDlg::~CExFlashDlg() {
    // Both workers send to this dialog: it stays until they have ended.
    m_cancel = true;
    // The read worker ends first, since the cancel worker may be waiting for the event run() sets.
    // Waiting here also keeps the members alive for run(): the CThread base is destroyed after
    // them.
    stopAndWait(-1);
    m_cancelWorker.reset();
}

void CExFlashDlg::reloadTexts() {
    setWindowTitle(Text(IDS_EXPORT));
    m_ui->startButton->setText(Text(IDS_OK));
    m_ui->cancelButton->setText(Text(IDS_CANCEL));
    m_ui->exportButton->setText(Text(IDS_EXPORT));
    m_list->reloadHeaders();
    accessible::nameControls(this);
    m_ui->recordList->setAccessibleName(Text(IDS_EXPORT_READ_RECORDS));
    m_ui->progressBar->setAccessibleName(Text(IDS_A11Y_EXPORT_PROGRESS));
}

// ---- the read worker -----------------------------------------------------------------------

void CExFlashDlg::onStart() {
    if (m_reading.load()) {
        return;
    }
    m_cancel = false;
    m_list->clear();
    m_ui->startButton->setEnabled(false);
    m_ui->cancelButton->setEnabled(true);
    m_total = 0;
    m_exported = 0;
    m_incomplete = false;
    m_readDone.reset();
    m_reading = true;
    if (start(1) != 0) {
        m_reading = false;
        onExportState(1, 0);
    }
}

void CExFlashDlg::run() {
    stored::ExportCallbacks callbacks;
    callbacks.started = [this](uint32_t total) {
        WindowMessenger::send([this, total] { onExportState(0, total); });
    };
    // One sent message a batch, carrying its records in order: the list takes them as it takes
    // single records, at a twentieth of the thread switches.
    callbacks.batch = [this](const std::vector<stored::StoredRecord>& records) {
        WindowMessenger::send([this, &records] { onStoredRecords(records); });
    };
    const stored::ExportEnd end =
        stored::fetchStoredRecords(ReaderConnection::instance().handle(), m_cancel, callbacks);
    // A cancel is the operator's own; an export given up on a silent reader is a failure.
    const bool failed = end == stored::ExportEnd::Failed || end == stored::ExportEnd::AllowanceUsed;
    m_reading = false;
    m_readDone.set();
    WindowMessenger::send([this, failed] {
        m_incomplete = failed;
        onExportState(1, 0);
    });
}

void CExFlashDlg::onExportState(int state, uint32_t total) {
    switch (state) {
        case 0:
            m_incomplete = false;
            m_total = total;
            m_ui->progressLabel->setText(QStringLiteral("0/%1").arg(total));
            m_ui->progressLabel->show();
            m_ui->progressBar->show();
            // The bar counts in records; its range is an int.
            m_ui->progressBar->setRange(0, static_cast<int>(std::min<uint32_t>(total, INT32_MAX)));
            m_ui->progressBar->setValue(0);
            break;
        case 1:
            m_ui->startButton->setEnabled(true);
            m_ui->cancelButton->setEnabled(false);
            m_ui->progressBar->hide();
            if (m_incomplete) {
                m_ui->progressLabel->setText(
                    FormatText(IDS_EXPORT_INCOMPLETE, {m_exported, m_total}));
                m_ui->progressLabel->show();
            } else {
                m_ui->progressLabel->hide();
            }
            if (m_closeWhenIdle && !m_reading.load() && !m_cancelling.load()) {
                m_closing = true;
                QDialog::reject();
            }
            break;
        case 2:
            m_ui->progressLabel->setText(Text(IDS_CANCELING));
            break;
        default:
            break;
    }
}

void CExFlashDlg::onStoredRecords(const std::vector<stored::StoredRecord>& records) {
    m_list->add(records);
    // Counts records, not list rows: with a total of 100 and three batches of 20, the label reads
    // 60/100 even if all were one tag.
    m_exported += static_cast<uint32_t>(records.size());
    m_ui->recordList->scrollToBottom();
    if (!m_cancel.load()) {  // a batch that was under way keeps "canceling" up
        m_ui->progressLabel->setText(QStringLiteral("%1/%2").arg(m_exported).arg(m_total));
    }
    m_ui->progressBar->setValue(static_cast<int>(std::min<uint32_t>(m_exported, INT32_MAX)));
}

// ---- cancel and close ----------------------------------------------------------------------

void CExFlashDlg::onCancel() {
    // The second test covers the tail of a cancel: m_cancelling is already down while the worker
    // still sends its last message, and start() refuses a worker that is not idle.
    if (m_cancelling.load() || m_cancelWorker->running()) {
        return;
    }
    m_cancelling = true;
    const bool started = m_cancelWorker->start([this] {
        m_cancel = true;
        WindowMessenger::send([this] { onExportState(2, 0); });
        // The wait is on this worker because the window thread must stay free for the read
        // worker's messages. The event stays set until a wait takes it, so a read that ends
        // between the test and the wait is not missed.
        if (m_reading.load()) {
            m_readDone.wait(-1);
        }
        // Lowered before the message, whose handler tests it when a close is pending.
        m_cancelling = false;
        WindowMessenger::send([this] { onExportState(1, 0); });
    });
    if (!started) {
        // No thread to be had: the read worker still sees the flag before its next batch.
        m_cancel = true;
        m_cancelling = false;
    }
}

void CExFlashDlg::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        QDialog::closeEvent(event);
        return;
    }
    // The event is refused first and the question is asked even when idle; after that the window
    // goes through QDialog::reject(), with m_closing raised beforehand so that no second question
    // follows.
    event->ignore();
    if (!Prompts::instance().question(this, Text(IDS_CONFIRM_QUIT_EXPORT), {},
                                      Prompts::Answers::OkCancel)) {
        return;
    }
    if (!m_reading.load() && !m_cancelling.load()) {
        m_closing = true;
        QDialog::reject();
        return;
    }
    // The window closes once the read worker has ended.
    m_closeWhenIdle = true;
    onCancel();
}

void CExFlashDlg::reject() {
    // Esc asks like the title-bar close.
    if (m_closing) {
        // QDialog::closeEvent() calls reject() itself, so without this branch the two would keep
        // calling each other.
        QDialog::reject();
    } else {
        close();
    }
}

// ---- export --------------------------------------------------------------------------------

void CExFlashDlg::onExportList() {
    Prompts::FileDialog dialog;
    dialog.title = Text(IDS_EXPORT_READ_RECORDS);
    dialog.filters = textFileFilters();
    dialog.defaultExtension = QStringLiteral("txt");
    dialog.promptOverwrite = true;
    dialog.promptCreate = true;
    const QString path = Prompts::instance().saveFile(this, dialog);
    if (path.isEmpty()) {
        return;
    }
    // The text is made after the file dialog has closed, so batches added while it was open are in
    // it.
    if (!writeExportFile(path, m_list->exportText())) {
        Prompts::instance().message(this, Text(IDS_FILE_OPEN_FAILED));
        return;
    }
    OperationLog::instance().appendLog(Text(IDS_EXPORT_READ_RECORDS_DONE));
}
