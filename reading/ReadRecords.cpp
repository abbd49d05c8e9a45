#include "reading/ReadRecords.h"

#include <QFile>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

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

EncodedLabels encode(const RecordLabels& labels) {
    return {TextFile::encode(labels.cardNumber), TextFile::encode(labels.readCount),
            TextFile::encode(labels.lastReadTime)};
}

// A piece holds lines up to about this many bytes.
constexpr qsizetype kPieceBytes = 256 * 1024;

// The text of a taken block, made piece by piece from the record table's taken side.
class BlockPieces {
public:
    BlockPieces(RecordTable& records, const EncodedLabels& labels)
        : m_records(records),
          m_labels(labels),
          m_longestLine(labels.cardNumber.size() + labels.readCount.size() +
                        labels.lastReadTime.size() + 50) {}

    bool next(QByteArray& piece) {
        if (m_ended) {
            return false;
        }
        // Sized once (the size stays from piece to piece) and written through a pointer: room
        // for the longest line is checked once a line.
        piece.resize(kPieceBytes + m_longestLine);
        char* const begin = piece.data();
        char* out = begin;
        const size_t rows = m_records.takenRows();
        while (m_next < rows && (out == begin || out - begin + m_longestLine <= kPieceBytes)) {
            out = putLine(out, m_records.takenLine(m_next++));
        }
        if (m_next == rows) {
            *out++ = '\r';
            *out++ = '\n';
            m_ended = true;
        }
        piece.resize(out - begin);
        return true;
    }

private:
    static char* put(char* out, const QByteArray& bytes) {
        std::memcpy(out, bytes.constData(), size_t(bytes.size()));
        return out + bytes.size();
    }
    static char* putTwoDigits(char* out, uint32_t value) {
        out[0] = char('0' + value / 10);
        out[1] = char('0' + value % 10);
        return out + 2;
    }

    // Keys, counts and times are ASCII, the same bytes in every locale encoding, so only the
    // labels need encoding, once per block. At most m_longestLine bytes.
    char* putLine(char* out, const RecordTable::Line& line) const {
        out = put(out, m_labels.cardNumber);
        out = std::to_chars(out, out + 10, line.tag).ptr;
        *out++ = '\t';
        out = put(out, m_labels.readCount);
        out = std::to_chars(out, out + 20, line.readCount).ptr;
        *out++ = '\t';
        out = put(out, m_labels.lastReadTime);
        const uint32_t second = line.lastReadSecond;
        out = putTwoDigits(out, second / 3600);
        *out++ = ':';
        out = putTwoDigits(out, second / 60 % 60);
        *out++ = ':';
        out = putTwoDigits(out, second % 60);
        *out++ = '\r';
        *out++ = '\n';
        return out;
    }

    RecordTable& m_records;
    const EncodedLabels& m_labels;
    const qsizetype m_longestLine;
    size_t m_next = 0;
    bool m_ended = false;
};

// Taken rows given back per hold of the tables lock: short enough that the read loop, which
// files between two slices, never waits long, however many keys there are.
constexpr size_t kGiveBackSlice = 16384;

// A block that did not reach the file must not lose its reads: its counts go back, added to
// what came in meanwhile, in slices of rows with the read loop let in between.
void giveBack(TagTables& tables) {
    RecordTable& records = tables.records();
    const size_t rows = records.takenRows();
    for (size_t n = 0; n == 0 || n < rows; n += kGiveBackSlice) {
        if (n > 0) {
            tables.letFilingIn();
        }
        std::lock_guard<std::mutex> guard(tables.mutex());
        records.giveBack(n, n + kGiveBackSlice);
    }
}

// The part after the take, without the lock: key order, text, file; the counts set back to 0
// once the block is in the file, given back when it is not.
RecordWriteResult writeTaken(TagTables& tables, const EncodedLabels& labels, const QString& path,
                             const RecordFileWriter::Append& append) {
    RecordTable& records = tables.records();
    RecordWriteResult result = RecordWriteResult::WriteFailed;
    try {
        records.sortTaken();
        BlockPieces pieces(records, labels);
        result = append(path, [&pieces](QByteArray& piece) { return pieces.next(piece); });
    } catch (const std::bad_alloc&) {
        // No room for the order or a piece of a large block: a failed write, the counts go back.
        result = RecordWriteResult::WriteFailed;
    }
    if (result == RecordWriteResult::Written) {
        records.clearTaken();
    } else {
        giveBack(tables);
    }
    return result;
}

void take(TagTables& tables) {
    std::lock_guard<std::mutex> guard(tables.mutex());
    tables.records().take();
}

}  // namespace

QByteArray takeRecordBlock(RecordTable& records, const RecordLabels& labels) {
    const EncodedLabels encoded = encode(labels);
    records.take();
    records.sortTaken();
    BlockPieces pieces(records, encoded);
    QByteArray block;
    for (QByteArray piece; pieces.next(piece);) {
        block.append(piece);
    }
    records.clearTaken();
    return block;
}

RecordWriteResult appendToRecordFile(const QString& path, const RecordPieces& pieces) {
    // Unbuffered: what write() did not put in the file is not left behind to be flushed later.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        return RecordWriteResult::OpenFailed;
    }
    const qint64 oldSize = file.size();
    bool written = file.seek(oldSize);
    try {
        QByteArray piece;
        while (written && pieces(piece)) {
            written = file.write(piece) == piece.size();
        }
    } catch (const std::bad_alloc&) {
        written = false;
    }
    if (written) {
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
    take(tables);
    return writeTaken(tables, encoded, path, appendToRecordFile);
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
    take(m_tables);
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
        const RecordWriteResult result = writeTaken(m_tables, s.labels, s.path, m_append);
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
