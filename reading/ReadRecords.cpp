#include "reading/ReadRecords.h"

#include <QFile>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "foundation/TextFile.h"
#include "foundation/Texts.h"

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

// One line of a block as taken from the record table, 28 bytes: a block of a million keys keeps
// its lines between periods. The entry index lets the count be put back when the block does not
// reach the file.
struct TakenLine {
    TagKey key;
    char lastReadTime[8];  // "%H:%M:%S" without its terminator
    int32_t count;
    uint32_t entry;
};

// Copies what the block shows of one row and sets its count back to 0; the caller holds the
// tables lock.
void takeRow(TagTable::Entry& entry, uint32_t index, std::vector<TakenLine>& lines, size_t n) {
    TagRow& row = entry.second;
    TakenLine line{entry.first, {}, row.readCount, index};
    std::memcpy(line.lastReadTime, row.lastReadTime.text, sizeof line.lastReadTime);
    if (n < lines.size()) {
        lines[n] = line;
    } else {
        lines.push_back(line);  // keys added since the storage was made
    }
    row.readCount = 0;
}

// Under the tables lock: copy what the block shows and set the counts back to 0. Only bytes
// are copied here, in storage order, into storage made beforehand; sorting and the text come
// after the lock is released.
void takeLines(RecordTable& records, std::vector<TakenLine>& lines) {
    for (uint32_t n = 0; n < records.size(); ++n) {
        takeRow(records.entry(n), n, lines, n);
    }
    lines.resize(records.size());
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
        block.append(line.lastReadTime, sizeof line.lastReadTime);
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

namespace {

// Storage for the lines of the next block, made (and its pages touched) before the lock, so the
// read loop waits for copying only. Storage of an earlier block is reused as it stands.
void prepareLines(TagTables& tables, std::vector<TakenLine>& lines) {
    size_t keys = 0;
    {
        std::lock_guard<std::mutex> guard(tables.mutex());
        keys = tables.records().size();
    }
    const size_t wanted = keys + keys / 16 + 16;
    if (lines.size() < wanted) {
        lines.resize(wanted);
    }
}

// Rows copied and reset per hold of the tables lock: short enough that the read loop, which
// files between two slices, never waits long for a block, however many keys there are.
constexpr size_t kTakeSlice = 16384;

// Each row's count is copied and reset in one hold of the lock, so no read is lost or counted
// twice; the read loop gets the lock between slices. Keys added meanwhile are in the block.
void takeBlock(TagTables& tables, std::vector<TakenLine>& lines) {
    prepareLines(tables, lines);
    size_t n = 0;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(tables.mutex());
            RecordTable& records = tables.records();
            const size_t end = std::min(records.size(), n + kTakeSlice);
            for (; n < end; ++n) {
                takeRow(records.entry(uint32_t(n)), uint32_t(n), lines, n);
            }
            if (n == records.size()) {
                lines.resize(n);
                return;
            }
        }
        tables.letFilingIn();
    }
}

// A block that did not reach the file must not lose its reads: its counts go back, added to
// what came in meanwhile. Rows of the record table are never removed, so the rows still exist.
// In slices, as the take.
void giveBack(TagTables& tables, const std::vector<TakenLine>& lines) {
    for (size_t n = 0; n < lines.size();) {
        if (n > 0) {
            tables.letFilingIn();
        }
        std::lock_guard<std::mutex> guard(tables.mutex());
        RecordTable& records = tables.records();
        for (const size_t end = std::min(lines.size(), n + kTakeSlice); n < end; ++n) {
            TagRow& row = records.entry(lines[n].entry).second;
            row.readCount = int32_t(uint32_t(row.readCount) + uint32_t(lines[n].count));
        }
    }
}

// The part after the lock: key order, text, file; the counts back when the file refused it.
RecordWriteResult writeTaken(TagTables& tables, std::vector<TakenLine>& lines,
                             const EncodedLabels& labels, const QString& path,
                             const RecordFileWriter::Append& append) {
    sortByKey(lines);
    RecordWriteResult result = RecordWriteResult::WriteFailed;
    try {
        const QByteArray block = formatBlock(lines, labels);
        result = append(path, block);
    } catch (const std::bad_alloc&) {
        // No room for the text of a large block: a failed write, the counts go back.
        result = RecordWriteResult::WriteFailed;
    }
    if (result != RecordWriteResult::Written) {
        giveBack(tables, lines);
    }
    return result;
}

}  // namespace

RecordWriteResult appendToRecordFile(const QString& path, const QByteArray& block) {
    // Unbuffered: what write() did not put in the file is not left behind to be flushed later.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        return RecordWriteResult::OpenFailed;
    }
    const qint64 oldSize = file.size();
    if (file.seek(oldSize) && file.write(block) == block.size()) {
        file.close();
        return RecordWriteResult::Written;
    }
    // A full disk may have taken part of the block: the file ends with whole blocks only.
    file.resize(oldSize);
    file.close();
    return RecordWriteResult::WriteFailed;
}

RecordWriteResult writeRecordFile(TagTables& tables, const QString& path,
                                  const RecordLabels& labels) {
    const EncodedLabels encoded = encode(labels);
    std::vector<TakenLine> lines;
    takeBlock(tables, lines);
    return writeTaken(tables, lines, encoded, path, appendToRecordFile);
}

struct RecordFileWriter::State {
    enum class Phase { Idle, Queued, Running, Ended };

    mutable std::mutex mutex;
    std::condition_variable changed;
    Phase phase = Phase::Idle;
    bool quit = false;
    bool calling = false;  // the ended call of the last write has not returned yet
    std::thread thread;    // made with the first block

    // The handed-over block; owned by the writer's thread from Queued to Ended.
    QString path;
    EncodedLabels labels;
    std::vector<TakenLine> lines;
    RecordWriteResult result = RecordWriteResult::Written;
};

RecordFileWriter::RecordFileWriter(TagTables& tables, Ended ended, Append append)
    : m_tables(tables),
      m_ended(std::move(ended)),
      m_append(std::move(append)),
      m_state(std::make_unique<State>()) {}

RecordFileWriter::~RecordFileWriter() {
    {
        std::lock_guard<std::mutex> guard(m_state->mutex);
        m_state->quit = true;
    }
    m_state->changed.notify_all();
    // A queued block is still written before the thread ends.
    if (m_state->thread.joinable()) {
        m_state->thread.join();
    }
}

bool RecordFileWriter::start(const QString& path, const RecordLabels& labels) {
    State& s = *m_state;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        if (s.phase != State::Phase::Idle) {
            return false;
        }
    }
    // The thread before the take: a thread that cannot be made must not cost a block's counts.
    if (!s.thread.joinable()) {
        s.thread = std::thread([this] { work(); });
    }
    // Idle: the writer's thread does not touch the block's members until it is queued.
    s.path = path;
    s.labels = encode(labels);
    takeBlock(m_tables, s.lines);
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        s.phase = State::Phase::Queued;
    }
    s.changed.notify_all();
    return true;
}

bool RecordFileWriter::pending() const {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    return m_state->phase != State::Phase::Idle;
}

std::optional<RecordWriteResult> RecordFileWriter::collect() {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    if (m_state->phase != State::Phase::Ended) {
        return std::nullopt;
    }
    m_state->phase = State::Phase::Idle;
    return m_state->result;
}

std::optional<RecordWriteResult> RecordFileWriter::finish() {
    State& s = *m_state;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.phase == State::Phase::Idle) {
        return std::nullopt;
    }
    // Also past the ended call: after this the writer's thread no longer reaches the caller.
    // That call may have collected the result itself.
    s.changed.wait(lock, [&s] {
        return s.phase != State::Phase::Queued && s.phase != State::Phase::Running && !s.calling;
    });
    if (s.phase != State::Phase::Ended) {
        return std::nullopt;
    }
    s.phase = State::Phase::Idle;
    return s.result;
}

void RecordFileWriter::work() {
    State& s = *m_state;
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&s] { return s.quit || s.phase == State::Phase::Queued; });
        if (s.phase != State::Phase::Queued) {
            return;  // quit with nothing left to write
        }
        s.phase = State::Phase::Running;
        lock.unlock();
        const RecordWriteResult result = writeTaken(m_tables, s.lines, s.labels, s.path, m_append);
        lock.lock();
        s.result = result;
        s.phase = State::Phase::Ended;
        // The result is there before the call, so the one called can collect it.
        s.calling = true;
        lock.unlock();
        if (m_ended) {
            m_ended();
        }
        lock.lock();
        s.calling = false;
        s.changed.notify_all();
    }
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
