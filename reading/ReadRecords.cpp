#include "reading/ReadRecords.h"

#include <algorithm>
#include <cstdio>

#include "app/TextFile.h"
#include "mainwindow/Texts.h"

RecordLabels RecordLabels::current() {
    return {Text(IDS_RECORD_CARD_NUMBER), Text(IDS_RECORD_READ_COUNT),
            Text(IDS_RECORD_LAST_READ_TIME)};
}

namespace {

struct EncodedLabels {
    QByteArray cardNumber;
    QByteArray readCount;
    QByteArray lastReadTime;
};

// One line of a block as taken from the record table. The row is kept so that the count can be
// put back when the block does not reach the file.
struct TakenLine {
    TagKey key;
    TimeText lastReadTime;
    int32_t count;
    TagRow* row;
};

// Under the tables lock: copy what the block shows and set the counts back to 0. Only bytes
// are copied here, in storage order, into storage made beforehand; sorting and the text come
// after the lock is released.
void takeLines(RecordTable& records, std::vector<TakenLine>& lines) {
    size_t n = 0;
    for (TagTable::Entry& entry : records) {
        TagRow& row = entry.second;
        const TakenLine line{entry.first, row.lastReadTime, row.readCount, &row};
        if (n < lines.size()) {
            lines[n] = line;
        } else {
            lines.push_back(line);  // keys added since the storage was made
        }
        ++n;
        row.readCount = 0;
    }
    lines.resize(n);
}

// The record table keeps its rows in the order first seen; the block lists them in key order.
void sortByKey(std::vector<TakenLine>& lines) {
    std::sort(lines.begin(), lines.end(),
              [](const TakenLine& a, const TakenLine& b) { return a.key < b.key; });
}

QByteArray formatBlock(const std::vector<TakenLine>& lines, const EncodedLabels& labels) {
    QByteArray block;
    const qsizetype perLine =
        labels.cardNumber.size() + labels.readCount.size() + labels.lastReadTime.size() + 32;
    block.reserve(qsizetype(lines.size()) * perLine + 2);
    char number[16];
    for (const TakenLine& line : lines) {
        // Keys, counts and times are ASCII, the same bytes in every locale encoding, so only
        // the labels need encoding, once per block.
        const std::string_view key = line.key.view();
        block.append(labels.cardNumber);
        block.append(key.data(), qsizetype(key.size()));
        block.append('\t');
        block.append(labels.readCount);
        const int n = std::snprintf(number, sizeof number, "%d", line.count);
        block.append(number, n);
        block.append('\t');
        block.append(labels.lastReadTime);
        block.append(line.lastReadTime.text, 8);
        block.append("\r\n", 2);
    }
    block.append("\r\n", 2);
    return block;
}

EncodedLabels encode(const RecordLabels& labels) {
    return {TextFile::encode(labels.cardNumber), TextFile::encode(labels.readCount),
            TextFile::encode(labels.lastReadTime)};
}

}  // namespace

QByteArray takeRecordBlock(RecordTable& records, const RecordLabels& labels) {
    std::vector<TakenLine> lines(records.size());
    takeLines(records, lines);
    sortByKey(lines);
    return formatBlock(lines, encode(labels));
}

RecordWriteResult writeRecordFile(TagTables& tables, const QString& path,
                                  const RecordLabels& labels) {
    TextFile file(path);
    if (!file.open(TextFile::Mode::ReadWrite)) {
        return RecordWriteResult::OpenFailed;
    }
    const EncodedLabels encoded = encode(labels);
    size_t keys = 0;
    {
        std::lock_guard<std::mutex> guard(tables.mutex());
        keys = tables.records().size();
    }
    // Made (and its pages touched) before the lock, so the read loop waits for copying only.
    std::vector<TakenLine> lines(keys + keys / 16 + 16);
    {
        std::lock_guard<std::mutex> guard(tables.mutex());
        takeLines(tables.records(), lines);
    }
    sortByKey(lines);
    const QByteArray block = formatBlock(lines, encoded);
    const bool written = file.seekToEnd() && file.file().write(block) == block.size() &&
                         file.file().flush() && file.close();
    if (!written) {
        // Put the counts back (adding to what came in meanwhile): a block that did not reach
        // the file must not lose its reads. Rows of the record table are never removed.
        file.close();
        std::lock_guard<std::mutex> guard(tables.mutex());
        for (const TakenLine& line : lines) {
            line.row->readCount = int32_t(uint32_t(line.row->readCount) + uint32_t(line.count));
        }
        return RecordWriteResult::WriteFailed;
    }
    return RecordWriteResult::Written;
}

QString copyCardNumberText(const TagListModel& list, int row) {
    return list.keyAt(row);
}

QString cardNumbersExportText(const TagListModel& list) {
    QString text;
    const int rows = list.rowCount();
    text.reserve(qsizetype(rows) * 12);
    for (int r = 0; r < rows; ++r) {
        text += list.cellText(r, TagListModel::CardNumberColumn);
        text += QLatin1String("\r\n");
    }
    return text;
}

QString listExportText(const TagListModel& list) {
    QString text;
    const int rows = list.rowCount();
    // Columns 1 onward: the header's column count minus the hidden key column.
    const int columns = list.columnCount();
    text.reserve(qsizetype(rows) * 48);
    for (int r = 0; r < rows; ++r) {
        for (int c = 1; c < columns; ++c) {
            text += list.cellText(r, c);
            text += QLatin1Char('\t');
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

bool writeExportFile(const QString& path, const QString& text) {
    TextFile file(path);
    if (!file.open(TextFile::Mode::Truncate)) {
        return false;
    }
    const QByteArray bytes = TextFile::encode(text);
    const bool written = file.file().write(bytes) == bytes.size() && file.file().flush();
    return file.close() && written;
}
