// The list of the stored-records export dialog: one row per tag number, with the time of its
// latest stored read and how many stored reads it has. Rows never move; a key -> row map finds a
// tag's row, so a hundred thousand reads are listed without scanning the list for each.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <vector>

#include "reading/StoredRecords.h"

class StoredRecordList : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column : int {
        KeyColumn = 0,  // hidden; the key
        SequenceColumn,
        CardNumberColumn,
        TimeColumn,
        ReadCountColumn,
        ColumnCount
    };

    explicit StoredRecordList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Adds reads in order: a new key appends a row (sequence = its position + 1, read count 1);
    // a known key takes the read's time and counts one more read.
    void add(const std::vector<stored::StoredRecord>& records);
    void clear();
    void reloadHeaders();

    QString cellText(int row, int column) const;
    // Columns 1 to 4 of every row, each followed by a tab, then CR LF.
    QString exportText() const;

    static int columnWidth(int column);

private:
    struct Row {
        QString key;
        QString time;
        int readCount = 0;
    };
    std::vector<Row> m_rows;
    QHash<QString, int> m_rowOfKey;
    QString m_headers[ColumnCount];
};
