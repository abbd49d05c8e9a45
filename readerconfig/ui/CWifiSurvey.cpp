#include "readerconfig/ui/CWifiSurvey.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <functional>

#include "foundation/OperationLog.h"
#include "foundation/Texts.h"
#include "foundation/WindowMessages.h"
#include "foundation/WindowMessenger.h"
#include "readerconfig/WifiSession.h"
#include "ui_CWifiSurvey.h"

namespace {

// Column widths in pixels, in column order.
constexpr int kColumnWidths[] = {80, 140, 120, 40, 60, 100};

}  // namespace

CWifiSurvey::CWifiSurvey(ReaderHandle handle, wifi::WifiSession& session, QWidget* parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CWifiSurvey>()),
      m_handle(handle),
      m_session(session) {
    m_ui->setupUi(this);
    QTableWidget* list = m_ui->networkList;
    for (int c = 0; c < 6; ++c) {
        list->setColumnWidth(c, kColumnWidths[c]);
    }
    reloadTexts();
    connect(m_ui->scanButton, &QPushButton::clicked, this, &CWifiSurvey::onScan);
    connect(m_ui->selectButton, &QPushButton::clicked, this, &CWifiSurvey::onSelect);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(list, &QTableWidget::itemDoubleClicked, this, &CWifiSurvey::onSelect);
}

CWifiSurvey::~CWifiSurvey() {
    stopAndWait();  // the scan thread sends to this dialog until it ends
}

void CWifiSurvey::reloadTexts() {
    setWindowTitle(Text(IDS_TAB_WIFI));
    // The order must match kColumnWidths and the cells in showRecords(); onSelect() also relies on
    // the SSID being column 1.
    const int headers[] = {IDS_WIFI_NETWORK_TYPE, IDS_WIFI_SSID,    IDS_WIFI_MAC,
                           IDS_WIFI_SIGNAL,       IDS_WIFI_CHANNEL, IDS_WIFI_ENCRYPTED};
    QStringList labels;
    for (int id : headers) {
        labels << Text(id);
    }
    m_ui->networkList->setHorizontalHeaderLabels(labels);
    m_ui->networkList->setAccessibleName(Text(IDS_WIFI_SCAN_NETWORKS));
    m_ui->scanButton->setText(Text(IDS_WIFI_SCAN));
    m_ui->selectButton->setText(Text(IDS_WIFI_SELECT));
    m_ui->cancelButton->setText(Text(IDS_CANCEL));
}

void CWifiSurvey::onScan() {
    if (getState() == Running) {
        return;
    }
    start();
}

void CWifiSurvey::run() {
    // WM_SCAN_BUTTONS and WM_SCAN_RECORDS, sent: each step is on screen before the next.
    const auto send = [](int message, std::function<void()> fn) {
        static_assert(WM_SCAN_BUTTONS == 0x47A && WM_SCAN_RECORDS == 0x47B);
        Q_UNUSED(message);
        WindowMessenger::send(std::move(fn));
    };
    send(WM_SCAN_BUTTONS, [this] { enableButtons(false); });
    send(WM_SCAN_RECORDS, [this] { showRecords({}); });
    if (const auto list = m_session.scan(m_handle)) {
        send(WM_SCAN_RECORDS, [this, rows = list->rows] { showRecords(rows); });
        if (list->skipped > 0) {
            OperationLog::instance().appendLog(FormatText(IDS_WIFI_SCAN_SKIPPED, {list->skipped}));
        }
    }
    send(WM_SCAN_BUTTONS, [this] { enableButtons(true); });
}

void CWifiSurvey::enableButtons(bool on) {
    m_ui->scanButton->setEnabled(on);
    m_ui->selectButton->setEnabled(on);
    m_ui->cancelButton->setEnabled(on);
}

void CWifiSurvey::showRecords(const QList<wifi::ScanRow>& rows) {
    QTableWidget* list = m_ui->networkList;
    // Clears the cells but keeps the headers; the row count then follows the new list, down to 0
    // for an empty one.
    list->clearContents();
    list->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const wifi::ScanRow& row = rows[r];
        const QString cells[] = {row.networkType, row.ssid,    row.mac,
                                 row.signal,      row.channel, row.encrypted};
        for (int c = 0; c < 6; ++c) {
            list->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
    }
    // The given widths, wider where the font needs it to show a whole cell.
    for (int c = 0; c < 6; ++c) {
        // A column given 40 pixels whose text needs 55 becomes 55; one that needs 30 stays at 40.
        list->resizeColumnToContents(c);
        list->setColumnWidth(c, std::max(list->columnWidth(c), kColumnWidths[c]));
    }
}

void CWifiSurvey::onSelect() {
    QTableWidget* list = m_ui->networkList;
    // With no row selected the dialog stays open and the stored SSID is unchanged.
    const QList<QTableWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const QTableWidgetItem* ssid = list->item(selected.first()->row(), 1);
    m_ssid = ssid != nullptr ? ssid->text() : QString();
    accept();
}

void CWifiSurvey::reject() {
    if (getState() == Running) {
        return;
    }
    QDialog::reject();
}
