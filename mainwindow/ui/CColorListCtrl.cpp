/*
 * Shows the operation log as a table that scrolls to the newest row. The log's signals reach
 * LogModel, which announces the change to the view; inserted rows then queue one scroll for the
 * next turn of the event loop. The model keeps its own row count beside the log's, because a Qt
 * view must be told of a change between begin and end calls. setLog connects all this and may be
 * called again to change or remove the log.
 */
#include "mainwindow/ui/CColorListCtrl.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <algorithm>

#include "foundation/OperationLog.h"
#include "foundation/Texts.h"

namespace {

// The log's rows as three columns; the row colours come out as the foreground role.
class LogModel : public QAbstractTableModel {
public:
    LogModel(OperationLog* log, QObject* parent) : QAbstractTableModel(parent), m_log(log) {
        m_rows = log->rowCount();
        connect(log, &OperationLog::rowAppended, this, [this](int) { syncRows(); });
        connect(log, &OperationLog::cleared, this, [this] {
            beginResetModel();
            m_rows = m_log->rowCount();
            endResetModel();
        });
        connect(log, &OperationLog::rowColourChanged, this, [this](int row) {
            // A row not yet announced to the view is left out; its colour is read when the view
            // first asks for it.
            if (row >= 0 && row < m_rows) {
                Q_EMIT dataChanged(index(row, 0), index(row, 2), {Qt::ForegroundRole});
            }
        });
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 3;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // Checked against both counts: the log may already have been cleared while the view still
        // knows the old rows.
        if (!index.isValid() || index.row() >= m_rows || index.row() >= m_log->rowCount()) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            const OperationLog::Row& row = m_log->row(index.row());
            switch (index.column()) {
                case 0:
                    return QString::number(row.sequence);
                case 1:
                    return row.time;
                default:
                    return row.text;
            }
        }
        if (role == Qt::ForegroundRole) {
            const int64_t colour = m_log->rowColour(index.row());
            // A negative value means the row has no colour of its own and the view's default
            // applies; 0 is a real colour, black.
            if (colour >= 0) {
                return QBrush(QColor::fromRgb(static_cast<QRgb>(colour)));
            }
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
            return {};
        }
        // Same order as the columns in data().
        static constexpr int kIds[3] = {IDS_LOG_COL_SEQUENCE, IDS_TIME, IDS_LOG_COL_ALARM};
        return section >= 0 && section < 3 ? Text(kIds[section]) : QString();
    }

private:
    // Compares counts instead of trusting the signal's row number, so several rows can be taken in
    // at once: with m_rows 5 and 8 rows in the log, rows 5 to 7 are inserted. A further signal
    // that finds the counts equal does nothing. A shrunken log is announced as a reset.
    void syncRows() {
        const int now = m_log->rowCount();
        if (now > m_rows) {
            beginInsertRows({}, m_rows, now - 1);
            m_rows = now;
            endInsertRows();
        } else if (now < m_rows) {
            beginResetModel();
            m_rows = now;
            endResetModel();
        }
    }

    // Not owned; the connections to it end when the model is destroyed.
    OperationLog* m_log;
    int m_rows = 0;
};

}  // namespace

CColorListCtrl::CColorListCtrl(QWidget* parent) : QTableView(parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void CColorListCtrl::setLog(OperationLog* log) {
    if (m_model != nullptr) {
        // The view lets go of the model before it is deleted. Deleting it also drops its
        // connections to the old log and to the scroll below.
        setModel(nullptr);
        delete m_model;
        m_model = nullptr;
    }
    m_log = log;
    if (log == nullptr) {
        return;
    }
    m_model = new LogModel(log, this);
    setModel(m_model);
    // The widths are the minimum; the time column grows until a full time text fits in the
    // current font, and the text column takes whatever room the list has left.
    const int timeWidth =
        fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 2 * kCellMargin;
    // Widths can be set only now, since the header has no sections until a model with columns is
    // attached.
    setColumnWidth(0, kColumnWidths[0]);
    setColumnWidth(1, std::max(kColumnWidths[1], timeWidth));
    setColumnWidth(2, kColumnWidths[2]);
    horizontalHeader()->setStretchLastSection(true);
    // Rows arriving together are scrolled to once, after the view has laid them out.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_scrollPending) {
            return;
        }
        m_scrollPending = true;
        QMetaObject::invokeMethod(this, &CColorListCtrl::scrollToNewRow, Qt::QueuedConnection);
    });
}

void CColorListCtrl::scrollToNewRow() {
    // Cleared before the early return; left set, it would block every later scroll. The model may
    // have been removed or emptied since the call was queued.
    m_scrollPending = false;
    if (m_model == nullptr || m_model->rowCount() == 0) {
        return;
    }
    // The scroll range follows the new rows only once the delayed layout has run.
    executeDelayedItemsLayout();
    scrollTo(m_model->index(m_model->rowCount() - 1, 0));
}
