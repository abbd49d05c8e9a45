#include "reading/TagListModel.h"

#include <algorithm>

#include "foundation/Texts.h"

namespace {

QString headerText(int column) {
    switch (column) {
        case TagListModel::KeyColumn:
        case TagListModel::CardNumberColumn:
            return Text(IDS_COL_CARD_NUMBER);
        case TagListModel::SequenceColumn:
            return Text(IDS_COL_INDEX);
        case TagListModel::ReadCountColumn:
            return Text(IDS_COL_TIMES);
        case TagListModel::LastReadTimeColumn:
            return Text(IDS_COL_READ_TIME);
        case TagListModel::TemperatureColumn:
            return Text(IDS_COL_TEMPERATURE);
        case TagListModel::FieldStrengthColumn:
            return Text(IDS_COL_FIELD_STRENGTH);
        case TagListModel::AddressColumn:
            return Text(IDS_COL_ADDRESS);
        default:
            return {};
    }
}

}  // namespace

void TagListModel::ListRow::assign(const TagKey& k, const TagRow& row) {
    key = k;
    lastReadTime = row.lastReadTime;
    std::memcpy(temperature, row.temperature, sizeof temperature);
    std::memcpy(fieldStrength, row.fieldStrength, sizeof fieldStrength);
    std::memcpy(address, row.address, sizeof address);
    readCount = row.readCount;
}

TagListModel::TagListModel(TagTables& tables, QObject* parent)
    : QAbstractTableModel(parent), m_tables(tables) {
    for (int c = 0; c < ColumnCount; ++c) {
        m_headers[c] = headerText(c);
    }
}

int TagListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_entryOfRow.size());
}

int TagListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TagListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        return cellText(index.row(), index.column());
    }
    if (role == Qt::TextAlignmentRole) {
        return int(Qt::AlignCenter);
    }
    return {};
}

QVariant TagListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return m_headers[section];
    }
    if (role == Qt::TextAlignmentRole) {
        return int(Qt::AlignCenter);
    }
    return {};
}

Qt::ItemFlags TagListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Display only: selectable, never editable.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString TagListModel::keyAt(int row) const {
    if (row < 0 || row >= rowCount()) {
        return {};
    }
    return rowAt(row).key.toString();
}

QString TagListModel::cellText(int row, int column) const {
    if (row < 0 || row >= rowCount()) {
        return {};
    }
    const ListRow& r = rowAt(row);
    switch (column) {
        case KeyColumn:
        case CardNumberColumn:
            return r.key.toString();
        case SequenceColumn:
            return QString::number(row + 1);
        case ReadCountColumn:
            return QString::number(r.readCount);
        case LastReadTimeColumn:
            return QString::fromLatin1(r.lastReadTime.text, 8);
        case TemperatureColumn:
            return QString::fromLatin1(r.temperature);
        case FieldStrengthColumn:
            return QString::fromLatin1(r.fieldStrength);
        case AddressColumn:
            return QString::fromLatin1(r.address);
        default:
            return {};
    }
}

int TagListModel::initialWidth(int column) {
    static constexpr int widths[ColumnCount] = {0, 100, 180, 100, 120, 0, 0, 0};
    return column >= 0 && column < ColumnCount ? widths[column] : 0;
}

int TagListModel::widenedWidth(int column) {
    switch (column) {
        case TemperatureColumn:
            return 80;
        case FieldStrengthColumn:
        case AddressColumn:
            return 40;
        default:
            return initialWidth(column);
    }
}

void TagListModel::updateRow(int row) {
    m_firstChanged = m_firstChanged < 0 ? row : std::min(m_firstChanged, row);
    m_lastChanged = std::max(m_lastChanged, row);
}

void TagListModel::takeChangedRows(bool& temperature, bool& address) {
    // The rows already shown are rewritten right here, under the lock: one copy each, no
    // staging. Only keys new to the list wait for the append.
    m_tables.display().takeChanged([&](uint32_t index, const TagTable::Entry& entry) {
        const TagRow& row = entry.second;
        temperature = temperature || row.reportType == 1;
        address = address || row.reportType == 2;
        const int shown = index < m_rowOfEntry.size() ? m_rowOfEntry[index] : -1;
        if (shown >= 0) {
            m_data[index].assign(entry.first, row);
            updateRow(shown);
        } else {
            m_staged.push_back({entry.first, index});
        }
    });
}

void TagListModel::appendStaged() {
    if (m_staged.empty()) {
        return;
    }
    // Within one refresh new keys are appended in key order; the changed set has no order.
    std::sort(m_staged.begin(), m_staged.end(),
              [](const NewRow& a, const NewRow& b) { return a.key < b.key; });
    const int first = rowCount();
    beginInsertRows({}, first, first + int(m_staged.size()) - 1);
    {
        // The rows as they are now: a report since the first pass queued them again anyway.
        std::lock_guard<std::mutex> guard(m_tables.mutex());
        const DisplayTable& display = m_tables.display();
        if (m_rowOfEntry.size() < display.size()) {
            m_rowOfEntry.resize(display.size(), -1);
            m_data.resize(display.size());
        }
        for (const NewRow& n : m_staged) {
            m_data[n.entry].assign(n.key, display.entry(n.entry).second);
            m_rowOfEntry[n.entry] = int32_t(m_entryOfRow.size());
            m_entryOfRow.push_back(n.entry);
        }
    }
    endInsertRows();
    m_staged.clear();
}

void TagListModel::refresh() {
    m_staged.clear();
    m_firstChanged = m_lastChanged = -1;
    int32_t distinct = 0;
    int32_t total = 0;
    bool temperature = false;
    bool address = false;
    {
        // The read loop waits on this lock: only copies of changed rows happen under it.
        std::lock_guard<std::mutex> guard(m_tables.mutex());
        takeChangedRows(temperature, address);
        distinct = m_tables.distinctTags();
        total = m_tables.totalReads();
    }
    if (m_firstChanged >= 0) {
        Q_EMIT dataChanged(index(m_firstChanged, ReadCountColumn),
                           index(m_lastChanged, AddressColumn), {Qt::DisplayRole});
    }
    appendStaged();

    if (temperature && !m_temperatureSeen) {
        m_temperatureSeen = true;
        Q_EMIT temperatureColumnNeeded();
    }
    if (address && !m_addressSeen) {
        m_addressSeen = true;
        Q_EMIT addressColumnsNeeded();
    }
    if (distinct != m_distinctTags || total != m_totalReads) {
        m_distinctTags = distinct;
        m_totalReads = total;
        Q_EMIT countersChanged();
    }
}

void TagListModel::clear() {
    {
        std::lock_guard<std::mutex> guard(m_tables.mutex());
        beginResetModel();
        m_tables.clearDisplay();
        m_data.clear();
        m_data.shrink_to_fit();
        m_entryOfRow.clear();
        m_entryOfRow.shrink_to_fit();
        m_rowOfEntry.clear();
        m_rowOfEntry.shrink_to_fit();
        m_distinctTags = 0;
        m_totalReads = 0;
        endResetModel();
    }
    Q_EMIT countersChanged();
}

void TagListModel::reloadHeaders() {
    for (int c = 0; c < ColumnCount; ++c) {
        m_headers[c] = headerText(c);
    }
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void TagListModel::refill() {
    reloadHeaders();
    m_staged.clear();
    m_firstChanged = m_lastChanged = -1;
    {
        // Every row of the display table: shown ones rewritten, missing ones staged and then
        // appended in key order, as a walk in key order would. The changed set is left for the
        // next refresh, which also widens columns.
        std::lock_guard<std::mutex> guard(m_tables.mutex());
        const DisplayTable& display = m_tables.display();
        for (uint32_t i = 0; i < uint32_t(display.size()); ++i) {
            const TagTable::Entry& entry = display.entry(i);
            const int shown = i < m_rowOfEntry.size() ? m_rowOfEntry[i] : -1;
            if (shown >= 0) {
                m_data[i].assign(entry.first, entry.second);
                updateRow(shown);
            } else {
                m_staged.push_back({entry.first, i});
            }
        }
    }
    if (m_firstChanged >= 0) {
        Q_EMIT dataChanged(index(m_firstChanged, ReadCountColumn),
                           index(m_lastChanged, AddressColumn), {Qt::DisplayRole});
    }
    appendStaged();
}
