/*
 * Holds stored reads grouped by tag number as a table model. add() looks each read's key up in a
 * hash: a new key becomes a row at the end, a known one updates its row in place. Since rows are
 * only appended or all cleared together, the row numbers in the hash stay valid. The view and the
 * export both take their text from cellText(), so they show the same values.
 */
#include "reading/StoredRecordList.h"

#include "foundation/Texts.h"

namespace {

// One width per column in enum order; the key column gets 0.
constexpr int kWidths[StoredRecordList::ColumnCount] = {0, 40, 140, 140, 140};

}  // namespace

StoredRecordList::StoredRecordList(QObject* parent) : QAbstractTableModel(parent) {
    reloadHeaders();
}

int StoredRecordList::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int StoredRecordList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StoredRecordList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        return cellText(index.row(), index.column());
    }
    if (role == Qt::TextAlignmentRole) {
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant StoredRecordList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return m_headers[section];
    }
    if (role == Qt::TextAlignmentRole) {
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

Qt::ItemFlags StoredRecordList::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Collects new keys in a side list first, so that the views hear of one insertion for the whole
// batch. Example with 3 rows and the reads B, X, X, where B is row 1: X is mapped to row 3 and
// waits as added[0], its second read raises that count to 2, and B is updated in place. Then row 3
// is inserted and row 1 reported as changed.
void StoredRecordList::add(const std::vector<stored::StoredRecord>& records) {
    // New rows are appended in one insertion; changed old rows are reported afterwards.
    const int first = rowCount();
    // Until the insertion below, the hash may already name rows that exist only here; m_rows keeps
    // its size during the loop, so first stays the dividing line.
    std::vector<Row> added;
    int changedLow = -1;
    int changedHigh = -1;
    for (const stored::StoredRecord& record : records) {
        const QString key = record.key();
        const auto it = m_rowOfKey.constFind(key);
        if (it == m_rowOfKey.constEnd()) {
            m_rowOfKey.insert(key, first + static_cast<int>(added.size()));
            added.push_back({key, record.timeText(), 1});
            continue;
        }
        const int row = it.value();
        // Rows below first are already in the model; the others are still in the side list, offset
        // by first.
        Row& target = row < first ? m_rows[static_cast<size_t>(row)]
                                  : added[static_cast<size_t>(row - first)];
        target.time = record.timeText();
        ++target.readCount;
        if (row < first) {
            // One range from the lowest to the highest changed row is kept, so unchanged rows
            // between them are reported too. -1 means no old row changed.
            changedLow = changedLow < 0 ? row : std::min(changedLow, row);
            changedHigh = std::max(changedHigh, row);
        }
    }
    if (!added.empty()) {
        // The last row number is inclusive, hence the - 1; an empty batch must not get here.
        beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
        for (Row& row : added) {
            m_rows.push_back(std::move(row));
        }
        endInsertRows();
    }
    if (changedLow >= 0) {
        Q_EMIT dataChanged(index(changedLow, TimeColumn), index(changedHigh, ReadCountColumn));
    }
}

void StoredRecordList::clear() {
    beginResetModel();
    m_rows.clear();
    // The hash must go with the rows, or a later read of an old key would index a row that is
    // gone.
    m_rowOfKey.clear();
    endResetModel();
}

void StoredRecordList::reloadHeaders() {
    m_headers[KeyColumn] = Text(IDS_COL_CARD_NUMBER);
    m_headers[SequenceColumn] = Text(IDS_COL_INDEX);
    m_headers[CardNumberColumn] = Text(IDS_COL_CARD_NUMBER);
    m_headers[TimeColumn] = Text(IDS_COL_TIME);
    m_headers[ReadCountColumn] = Text(IDS_COL_READ_COUNT);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

QString StoredRecordList::cellText(int row, int column) const {
    if (row < 0 || row >= rowCount()) {
        return {};
    }
    const Row& r = m_rows[static_cast<size_t>(row)];
    switch (column) {
        case KeyColumn:
        case CardNumberColumn:
            return r.key;
        case SequenceColumn:
            // The sequence is derived from the position, not stored: row 0 shows 1.
            return QString::number(row + 1);
        case TimeColumn:
            return r.time;
        case ReadCountColumn:
            return QString::number(r.readCount);
        default:
            return {};
    }
}

QString StoredRecordList::exportText() const {
    QString text;
    text.reserve(static_cast<qsizetype>(m_rows.size()) * 48);
    for (int row = 0; row < rowCount(); ++row) {
        // Starts after the hidden key column, whose text the card number column repeats.
        for (int column = SequenceColumn; column < ColumnCount; ++column) {
            text += cellText(row, column);
            text += QLatin1Char('\t');
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

int StoredRecordList::columnWidth(int column) {
    return column >= 0 && column < ColumnCount ? kWidths[column] : 0;
}
