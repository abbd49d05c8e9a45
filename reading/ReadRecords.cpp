#include "reading/ReadRecords.h"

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

// The counts a block has taken, kept until its write is known to have succeeded.
struct TakenCount {
    TagRow* row;
    int32_t count;
};

QByteArray buildBlock(RecordTable& records, const EncodedLabels& labels,
                      std::vector<TakenCount>* taken) {
    QByteArray block;
    const qsizetype perLine =
        labels.cardNumber.size() + labels.readCount.size() + labels.lastReadTime.size() + 32;
    block.reserve(qsizetype(records.size()) * perLine + 2);
    char number[16];
    for (TagTable::Entry& entry : records) {
        TagRow& row = entry.second;
        // Keys, counts and times are ASCII, the same bytes in every locale encoding, so only
        // the labels need encoding, once per block.
        block.append(labels.cardNumber);
        block.append(entry.first.view().data(), qsizetype(entry.first.view().size()));
        block.append('\t');
        block.append(labels.readCount);
        const int n = std::snprintf(number, sizeof number, "%d", row.readCount);
        block.append(number, n);
        block.append('\t');
        block.append(labels.lastReadTime);
        block.append(row.lastReadTime.text, 8);
        block.append("\r\n", 2);
        if (taken != nullptr && row.readCount != 0) {
            taken->push_back({&row, row.readCount});
        }
        row.readCount = 0;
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
    return buildBlock(records, encode(labels), nullptr);
}

RecordWriteResult writeRecordFile(TagTables& tables, const QString& path,
                                  const RecordLabels& labels) {
    TextFile file(path);
    if (!file.open(TextFile::Mode::ReadWrite)) {
        return RecordWriteResult::OpenFailed;
    }
    const EncodedLabels encoded = encode(labels);
    std::vector<TakenCount> taken;
    QByteArray block;
    {
        std::lock_guard<std::mutex> guard(tables.mutex());
        block = buildBlock(tables.records(), encoded, &taken);
    }
    const bool written = file.seekToEnd() && file.file().write(block) == block.size() &&
                         file.file().flush() && file.close();
    if (!written) {
        // Put the counts back (adding to what came in meanwhile): a block that did not reach
        // the file must not lose its reads. Rows of the record table are never removed.
        file.close();
        std::lock_guard<std::mutex> guard(tables.mutex());
        for (const TakenCount& t : taken) {
            t.row->readCount = int32_t(uint32_t(t.row->readCount) + uint32_t(t.count));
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
