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

TagListModel::TagListModel(TagTables& tables, QObject* parent)
    : QAbstractTableModel(parent), m_tables(tables) {
    for (int c = 0; c < ColumnCount; ++c) {
        // Kept as texts, so a language change shows only after reloadHeaders.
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
            return QString::number(int64_t(r.row.readCount));
        case LastReadTimeColumn:
            return QString::fromLatin1(r.row.lastReadTime().text, 8);
        case TemperatureColumn:
            return QString::fromLatin1(r.row.texts().temperature);
        case FieldStrengthColumn:
            return QString::fromLatin1(r.row.texts().fieldStrength);
        case AddressColumn:
            return QString::fromLatin1(r.row.texts().address);
        default:
            return {};
    }
}

int TagListModel::initialWidth(int column) {
    // In Column order; 0 is for the key column and for the three columns that stay closed until a
    // report needs them.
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

// Widens one span instead of listing rows: rows 7, 3 and 12 give 3..12, and the rows between are
// announced too. -1 means no row yet, which std::max handles without a test.
void TagListModel::updateRow(int row) {
    m_firstChanged = m_firstChanged < 0 ? row : std::min(m_firstChanged, row);
    m_lastChanged = std::max(m_lastChanged, row);
}

// Never shrinks. New entries start at -1, and both containers end at the same size so that an
// entry index is valid in both.
void TagListModel::makeRoom(size_t entries) {
    if (m_rowOfEntry.size() >= entries) {
        return;
    }
    // Grow by a quarter at least rather than doubling: these last as long as the rows do.
    if (m_rowOfEntry.capacity() < entries) {
        m_rowOfEntry.reserve(std::max(entries, m_rowOfEntry.size() + m_rowOfEntry.size() / 4));
    }
    m_rowOfEntry.resize(entries, -1);
    m_data.resize(entries);
}

void TagListModel::takeChangedRows(bool& temperature, bool& address) {
    // Every changed row is copied right here, under the lock, into the model's row for its
    // entry: one copy each. Entries not shown yet only wait for the append, which needs no
    // second look at the table.
    DisplayTable& display = m_tables.display();
    makeRoom(display.size());
    display.takeChanged([&](uint32_t index, const TagTable::Entry& entry) {
        const TagRow& row = entry.second;
        temperature = temperature || row.reportType == 1;
        address = address || row.reportType == 2;
        m_data[index].assign(entry.first, row);
        const int shown = m_rowOfEntry[index];
        if (shown >= 0) {
            updateRow(shown);
        } else if (shown == kNotShown) {
            stage(index, entry.first);
        }
    });
}

void TagListModel::stage(uint32_t entry, const TagKey& key) {
    m_rowOfEntry[entry] = kStaged;
    m_staged.push_back(entry);
    m_stagedOrder.push_back(key.order());
}

std::vector<uint32_t> TagListModel::sortStaged(size_t n) const {
    // On the window thread, with up to a hundred thousand and more new keys a tick while many
    // tags are first seen: the keys' orders (40 bits, made when staged), each with its place, are
    // sorted by a radix sort (five passes over the array) rather than by comparisons that read
    // rows all over the list.
    constexpr int kPlaceBits = 24;
    const uint32_t* entries = m_staged.data() + m_stagedFrom;
    const uint64_t* orders = m_stagedOrder.data() + m_stagedFrom;
    std::vector<uint32_t> sorted(entries, entries + n);
    if (n < 64 || n >= (size_t(1) << kPlaceBits)) {
        std::vector<size_t> places(n);
        for (size_t i = 0; i < n; ++i) {
            places[i] = i;
        }
        std::sort(places.begin(), places.end(),
                  [orders](size_t a, size_t b) { return orders[a] < orders[b]; });
        for (size_t i = 0; i < n; ++i) {
            sorted[i] = entries[places[i]];
        }
        return sorted;
    }
    std::vector<uint64_t> keys(n);
    std::vector<uint64_t> other(n);
    for (size_t i = 0; i < n; ++i) {
        keys[i] = orders[i] << kPlaceBits | i;
    }
    for (int shift = kPlaceBits; shift < 64; shift += 8) {
        size_t count[257] = {};
        for (const uint64_t k : keys) {
            ++count[((k >> shift) & 0xFF) + 1];
        }
        if (count[1] == n) {
            continue;  // every key has this byte 0: nothing to move
        }
        for (int b = 0; b < 256; ++b) {
            count[b + 1] += count[b];
        }
        for (const uint64_t k : keys) {
            other[count[(k >> shift) & 0xFF]++] = k;
        }
        keys.swap(other);
    }
    for (size_t i = 0; i < n; ++i) {
        sorted[i] = entries[keys[i] & ((uint64_t(1) << kPlaceBits) - 1)];
    }
    return sorted;
}

void TagListModel::appendStaged(size_t max) {
    const size_t n = std::min(max, waitingRows());
    if (n == 0) {
        return;
    }
    // Within one refresh new keys are appended in key order; the changed set has no order.
    const std::vector<uint32_t> sorted = sortStaged(n);
    m_stagedFrom += n;
    if (m_stagedFrom == m_staged.size()) {
        m_staged.clear();
        m_stagedOrder.clear();
        m_stagedFrom = 0;
    } else if (m_stagedFrom > m_staged.size() / 2) {
        // Those still waiting move to the front now and then, not at every tick.
        m_staged.erase(m_staged.begin(), m_staged.begin() + std::ptrdiff_t(m_stagedFrom));
        m_stagedOrder.erase(m_stagedOrder.begin(),
                            m_stagedOrder.begin() + std::ptrdiff_t(m_stagedFrom));
        m_stagedFrom = 0;
    }
    const size_t first = m_entryOfRow.size();
    const size_t wanted = first + n;
    if (m_entryOfRow.capacity() < wanted) {
        m_entryOfRow.reserve(std::max(wanted, first + first / 4));
    }
    beginInsertRows({}, int(first), int(wanted) - 1);
    for (const uint32_t entry : sorted) {
        m_rowOfEntry[entry] = int32_t(m_entryOfRow.size());
        m_entryOfRow.push_back(entry);
    }
    endInsertRows();
}

void TagListModel::refresh(size_t maxNewRows) {
    m_firstChanged = m_lastChanged = -1;
    int64_t distinct = 0;
    int64_t total = 0;
    bool temperature = false;
    bool address = false;
    {
        // The read loop waits on this lock: only copies of changed rows happen under it.
        const std::unique_lock<std::mutex> guard = m_tables.lockForTaking();
        takeChangedRows(temperature, address);
        distinct = m_tables.distinctTags();
        total = m_tables.totalReads();
    }
    if (m_firstChanged >= 0) {
        Q_EMIT dataChanged(index(m_firstChanged, ReadCountColumn),
                           index(m_lastChanged, AddressColumn), {Qt::DisplayRole});
    }
    appendStaged(maxNewRows);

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
        const std::unique_lock<std::mutex> guard = m_tables.lockForTaking();
        beginResetModel();
        m_tables.clearDisplay();
        m_data.clear();
        m_data.shrink_to_fit();
        m_entryOfRow.clear();
        m_entryOfRow.shrink_to_fit();
        m_rowOfEntry.clear();
        m_rowOfEntry.shrink_to_fit();
        m_staged.clear();
        m_staged.shrink_to_fit();
        m_stagedOrder.clear();
        m_stagedOrder.shrink_to_fit();
        m_stagedFrom = 0;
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
    m_firstChanged = m_lastChanged = -1;
    {
        // Every row of the display table: shown ones rewritten, missing ones staged and then
        // appended in key order, as a walk in key order would. The changed set is left for the
        // next refresh, which also widens columns.
        const std::unique_lock<std::mutex> guard = m_tables.lockForTaking();
        const DisplayTable& display = m_tables.display();
        makeRoom(display.size());
        for (uint32_t i = 0; i < uint32_t(display.size()); ++i) {
            const TagTable::Entry& entry = display.entry(i);
            m_data[i].assign(entry.first, entry.second);
            if (m_rowOfEntry[i] >= 0) {
                updateRow(m_rowOfEntry[i]);
            } else if (m_rowOfEntry[i] == kNotShown) {
                stage(i, entry.first);
            }
        }
    }
    if (m_firstChanged >= 0) {
        Q_EMIT dataChanged(index(m_firstChanged, ReadCountColumn),
                           index(m_lastChanged, AddressColumn), {Qt::DisplayRole});
    }
    appendStaged(SIZE_MAX);
}
