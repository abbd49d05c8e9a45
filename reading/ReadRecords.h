// The read records kept besides the live list: the blocks appended to the read-record file, the
// card number copied to the clipboard and the two text exports of the list.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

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
    WriteFailed,  // the counts of this block were put back, the file is as it was
};

// One block: a line per key of the record table in key order, then an empty line; every line
// is label, key, tab, label, count, tab, label, time, CR LF. Resets the read counts. The caller
// holds the tables lock. Bytes in the locale encoding.
QByteArray takeRecordBlock(RecordTable& records, const RecordLabels& labels);

// Appends one block to the read-record file at path (created if missing, never truncated), all
// on the calling thread. Takes the tables lock only for the take, which is one switch of the
// record table's sides, and when a refused block gives its counts back.
RecordWriteResult writeRecordFile(TagTables& tables, const QString& path,
                                  const RecordLabels& labels = RecordLabels::current());

// The bytes of one block in pieces of a few hundred kilobytes, so that a block of a million keys
// is never in memory whole: each call puts the next piece into piece and gives true, or gives
// false once the block is complete.
using RecordPieces = std::function<bool(QByteArray& piece)>;

// Appends one block at the end of the file at path (created if missing, content kept), piece by
// piece. When a piece cannot be written the file is cut back to its length before the block: it
// ends with whole blocks only.
RecordWriteResult appendToRecordFile(const QString& path, const RecordPieces& pieces);

// The record writing of timer 6 with the slow part off the window thread. start() takes the
// block (a switch of the record table's sides under the tables lock) on the caller's thread;
// sorting, the text and the file write run on the writer's own thread. One block at a time: the
// next one can be taken only once the result of the previous one was collected, so blocks reach the
// file in the order they were taken. A block that does not reach the file gives its counts back to
// the rows (under the tables lock) before its result can be collected.
class RecordFileWriter {
public:
    // Called on the writer's thread when a write has ended; collect() then has its result.
    using Ended = std::function<void()>;
    using Append =
        std::function<RecordWriteResult(const QString& path, const RecordPieces& pieces)>;

    explicit RecordFileWriter(TagTables& tables, Ended ended = {},
                              Append append = appendToRecordFile);
    // Finishes a block still being written (its result is dropped) and ends the thread.
    ~RecordFileWriter();
    RecordFileWriter(const RecordFileWriter&) = delete;
    RecordFileWriter& operator=(const RecordFileWriter&) = delete;

    // Takes one block and hands it to the writer's thread. False, taking nothing, while an
    // earlier block's result has not been collected.
    bool start(const QString& path, const RecordLabels& labels = RecordLabels::current());
    // A block was handed over and its result not collected yet.
    bool pending() const;
    // The result of the handed-over block if its write has ended; nothing while it runs or when
    // no block is pending.
    std::optional<RecordWriteResult> collect();
    // Waits for the handed-over block's write and collects its result; nothing when none is
    // pending.
    std::optional<RecordWriteResult> finish();

private:
    struct State;
    void work();

    TagTables& m_tables;
    Ended m_ended;
    Append m_append;
    std::unique_ptr<State> m_state;
};

// The text copied for a row: its key; empty for no row.
QString copyCardNumberText(const TagListModel& list, int row);

// All card numbers: column 2 of each row, in list order, each followed by CR LF.
QString cardNumbersExportText(const TagListModel& list);

// The list: columns 1 onward of each row, each followed by a tab (the last one too), CR LF.
QString listExportText(const TagListModel& list);

// Writes an export in the locale encoding, replacing the file. False when it cannot be written.
bool writeExportFile(const QString& path, const QString& text);
