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
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TagListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TagListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size())) {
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
    if (row < 0 || row >= int(m_rows.size())) {
        return {};
    }
    return m_rows[size_t(row)].key.toString();
}

QString TagListModel::cellText(int row, int column) const {
    if (row < 0 || row >= int(m_rows.size())) {
        return {};
    }
    const ListRow& r = m_rows[size_t(row)];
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

void TagListModel::refresh() {
    m_staged.clear();
    int32_t distinct = 0;
    int32_t total = 0;
    {
        // Copy only what changed; the read loop waits on this lock, so the list itself is
        // updated after it is released.
        std::lock_guard<std::mutex> guard(m_tables.mutex());
        DisplayTable& display = m_tables.display();
        m_staged.reserve(display.changed().size());
        for (const TagTable::Entry* entry : display.changed()) {
            Staged s;
            s.row.assign(entry->first, entry->second);
            s.reportType = entry->second.reportType;
            m_staged.push_back(s);
        }
        display.takeChanged();
        distinct = m_tables.distinctTags();
        total = m_tables.totalReads();
    }

    bool temperature = false;
    bool address = false;
    for (const Staged& s : m_staged) {
        temperature = temperature || s.reportType == 1;
        address = address || s.reportType == 2;
    }
    // Within one refresh new keys are appended in key order; the changed set has no order.
    std::sort(m_staged.begin(), m_staged.end(),
              [](const Staged& a, const Staged& b) { return a.row.key < b.row.key; });
    apply(m_staged);
    releaseLargeStaging();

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

void TagListModel::apply(std::vector<Staged>& staged) {
    int firstChanged = -1;
    int lastChanged = -1;
    size_t appendCount = 0;
    // Rewrite the known rows in place, and move the new ones (keeping their key order) to the
    // front of the buffer for the append.
    for (Staged& s : staged) {
        auto found = m_rowOfTag.constFind(s.row.key.number());
        if (found != m_rowOfTag.constEnd()) {
            const int row = found.value();
            m_rows[size_t(row)] = s.row;
            firstChanged = firstChanged < 0 ? row : std::min(firstChanged, row);
            lastChanged = std::max(lastChanged, row);
        } else {
            staged[appendCount++] = s;
        }
    }
    if (appendCount > 0) {
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(appendCount) - 1);
        for (size_t i = 0; i < appendCount; ++i) {
            m_rowOfTag.insert(staged[i].row.key.number(), int(m_rows.size()));
            m_rows.push_back(staged[i].row);
        }
        endInsertRows();
    }
    if (firstChanged >= 0) {
        Q_EMIT dataChanged(index(firstChanged, ReadCountColumn), index(lastChanged, AddressColumn),
                           {Qt::DisplayRole});
    }
}

void TagListModel::clear() {
    {
        std::lock_guard<std::mutex> guard(m_tables.mutex());
        beginResetModel();
        m_tables.clearDisplay();
        m_rows.clear();
        m_rowOfTag.clear();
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
    {
        std::lock_guard<std::mutex> guard(m_tables.mutex());
        const DisplayTable& display = m_tables.display();
        m_staged.reserve(display.size());
        // The walk is in key order, so missing rows are appended in key order. The changed set
        // is left for the next refresh, which also widens columns.
        for (const TagTable::Entry* entry : display.inKeyOrder()) {
            Staged s;
            s.row.assign(entry->first, entry->second);
            s.reportType = entry->second.reportType;
            m_staged.push_back(s);
        }
    }
    apply(m_staged);
    releaseLargeStaging();
}

void TagListModel::releaseLargeStaging() {
    // A first refresh after many new tags, or a refill, stages every row; do not keep that
    // much for the ticks that follow, which change a few rows each.
    if (m_staged.capacity() > 65536) {
        std::vector<Staged>().swap(m_staged);
    }
}
