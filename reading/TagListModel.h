// The model behind the live tag list (list 1001). It keeps its own copy of what it shows, taken
// from the display table under the tables lock, so the view never reads the tables. Each display
// entry knows its list row; new keys are appended in key order within one refresh and rows never
// move, and a refresh costs the rows that changed since the last one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include <QAbstractTableModel>

#include "reading/TagTables.h"

class TagListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column : int {
        KeyColumn = 0,  // hidden; the key
        SequenceColumn,
        CardNumberColumn,
        ReadCountColumn,
        LastReadTimeColumn,
        TemperatureColumn,
        FieldStrengthColumn,
        AddressColumn,
        ColumnCount
    };

    explicit TagListModel(TagTables& tables, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Timer 1: takes the rows changed since the last refresh and the two counters. New keys are
    // appended in key order, at most maxNewRows of them (the longest waiting first): the rest
    // wait for the next refresh, so that a tick's work stays bounded while a million tags are
    // first seen.
    void refresh(size_t maxNewRows = SIZE_MAX);
    // What a timer tick appends at most: a millisecond or two of the window thread.
    static constexpr size_t kNewRowsPerTick = 65536;
    // New keys taken from the table and not in the list yet.
    size_t waitingRows() const { return m_staged.size() - m_stagedFrom; }
    // Empties the display table, the list and both counters, all under the tables lock.
    void clear();
    // After a language change: headers in the current language, then every row of the display
    // table rewritten (missing ones appended). Counters and widened columns are left alone.
    void refill();
    void reloadHeaders();

    // The key of a row (the selected tag), or an empty text for no row.
    QString keyAt(int row) const;
    // A cell as shown, without going through QVariant.
    QString cellText(int row, int column) const;

    // The counters as of the last refresh or clear, and their texts.
    int64_t distinctTags() const { return m_distinctTags; }
    int64_t totalReads() const { return m_totalReads; }
    QString distinctTagsText() const { return QString::number(m_distinctTags); }
    QString totalReadsText() const { return QString::number(m_totalReads); }

    // Whether a refresh has seen a row of report type 1 (temperature) or 2 (address and field
    // strength). Once set they stay set, across clears: the view widens those columns for good.
    bool temperatureSeen() const { return m_temperatureSeen; }
    bool addressSeen() const { return m_addressSeen; }

    // Column widths in pixels: as built, and once the column has been widened.
    static int initialWidth(int column);
    static int widenedWidth(int column);

Q_SIGNALS:
    void countersChanged();
    // A column set has just been widened for the first time.
    void temperatureColumnNeeded();
    void addressColumnsNeeded();

private:
    // The key and the table row as taken; the texts are made when a cell is shown.
    struct ListRow {
        TagKey key;
        TagRow row;

        void assign(const TagKey& k, const TagRow& r) {
            key = k;
            row = r;
        }
    };
    // Copies the changed rows (the caller holds the tables lock); stages the entries not shown
    // yet.
    void takeChangedRows(bool& temperature, bool& address);
    // Room for every entry of the display table; the caller holds the tables lock.
    void makeRoom(size_t entries);
    void stage(uint32_t entry, const TagKey& key);
    // Appends up to max of the staged entries' rows (the first staged), in key order.
    void appendStaged(size_t max);
    // The n first staged entries in key order.
    std::vector<uint32_t> sortStaged(size_t n) const;
    void updateRow(int row);

    const ListRow& rowAt(int row) const { return m_data[m_entryOfRow[size_t(row)]]; }

    TagTables& m_tables;
    // What each display-table entry shows, by entry index: a refresh that changes most rows
    // writes it in sequence. A deque: growing never copies what is there.
    std::deque<ListRow> m_data;
    // List row -> entry index, and entry index -> list row (kNotShown, or kStaged while it waits
    // to be appended).
    static constexpr int32_t kNotShown = -1;
    static constexpr int32_t kStaged = -2;
    std::vector<uint32_t> m_entryOfRow;
    std::vector<int32_t> m_rowOfEntry;
    // Entries to append from m_stagedFrom on, in the order they were staged, and the order of
    // their keys (TagKey::order()), made while the row is at hand.
    std::vector<uint32_t> m_staged;
    std::vector<uint64_t> m_stagedOrder;
    size_t m_stagedFrom = 0;
    int m_firstChanged = -1;
    int m_lastChanged = -1;
    int64_t m_distinctTags = 0;
    int64_t m_totalReads = 0;
    bool m_temperatureSeen = false;
    bool m_addressSeen = false;
    QString m_headers[ColumnCount];
};
