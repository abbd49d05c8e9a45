// The read records kept besides the live list: the blocks appended to the read-record file, the
// card number copied to the clipboard and the two text exports of the list.
#pragma once

#include <QByteArray>
#include <QString>

#include "reading/TagListModel.h"
#include "reading/TagTables.h"

inline constexpr char kRecordFileName[] = "SaveCardRecord.txt";

// The three labels of a record line, in the current language.
struct RecordLabels {
    QString cardNumber;    // "卡号："
    QString readCount;     // "读取次数："
    QString lastReadTime;  // "最后读取时间："

    static RecordLabels current();
};

enum class RecordWriteResult {
    Written,
    OpenFailed,   // nothing changed; the counts wait for the next write
    WriteFailed,  // the counts of this block were put back
};

// One block: a line per key of the record table in key order, then an empty line; every line
// is label, key, tab, label, count, tab, label, time, CR LF. Resets the read counts. The caller
// holds the tables lock. Bytes in the locale encoding.
QByteArray takeRecordBlock(RecordTable& records, const RecordLabels& labels);

// Timer 6: appends one block to the read-record file at path (created if missing, never
// truncated), in one write. Takes the tables lock only while the block is built.
RecordWriteResult writeRecordFile(TagTables& tables, const QString& path,
                                  const RecordLabels& labels = RecordLabels::current());

// The text copied for a row: its key; empty for no row.
QString copyCardNumberText(const TagListModel& list, int row);

// All card numbers: column 2 of each row, in list order, each followed by CR LF.
QString cardNumbersExportText(const TagListModel& list);

// The list: columns 1 onward of each row, each followed by a tab (the last one too), CR LF.
QString listExportText(const TagListModel& list);

// Writes an export in the locale encoding, replacing the file. False when it cannot be written.
bool writeExportFile(const QString& path, const QString& text);
