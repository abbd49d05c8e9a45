/*
 * Moves a stretch of the reader's parameter table to and from a hexadecimal text file. Typed texts
 * become a TableRange through checkTableRange, and the session methods rely on that check instead
 * of repeating it. An export reads the stretch and returns file text for TableFileWriter; an
 * import takes bytes parsed from a file, which compare can first set against the reader's present
 * bytes. Each successful read or write in a session also replaces the stretch held in
 * SettingsMemory, which can later be read back or applied again.
 */
#include "readerconfig/ParameterTable.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>

#include "connection/ReaderLibrary.h"
#include "connection/SettingsRecheck.h"
#include "foundation/GuardedFile.h"
#include "foundation/Texts.h"

namespace orvel {

namespace {

constexpr int kBufferSize = 255;
constexpr uint8_t kRestore = 0;
constexpr uint8_t kWrite = 1;
constexpr uint8_t kRead = 2;

// The order is a precondition as well as a priority: broken() dereferences start and length in the
// last three rules, so both empty rules must stay ahead of them.
constexpr TableRuleRow kRules[] = {
    {TableRule::StartEmpty, IDS_PT_START_ADDRESS_EMPTY, IDS_PT_START_ADDRESS_EMPTY},
    {TableRule::LengthEmpty, IDS_PT_EXPORT_LENGTH_EMPTY, IDS_PT_IMPORT_LENGTH_EMPTY},
    {TableRule::StartTooBig, IDS_PT_START_ADDRESS_TOO_BIG, IDS_PT_START_ADDRESS_TOO_BIG},
    {TableRule::LengthTooBig, IDS_PT_EXPORT_LENGTH_TOO_BIG, IDS_PT_LENGTH_TOO_BIG},
    {TableRule::RangeTooBig, IDS_PT_EXPORT_RANGE_TOO_BIG, IDS_PT_IMPORT_RANGE_TOO_BIG},
};

// The decimal value of a box; nullopt when it holds no decimal number. Values past any limit
// are kept past it.
std::optional<int> decimal(const QString& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        // The cap keeps a long row of digits from overflowing int: the largest intermediate value
        // is 10000009. A capped value still exceeds the table limits and is refused as too big,
        // not as empty.
        value = std::min(value * 10 + (c.unicode() - '0'), 1000000);
    }
    return value;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A length of 0 counts as empty, while a start of 0 is valid. For the range, start 200 with length
// 47 ends at 247 and passes; length 48 is refused.
bool broken(TableRule rule, const std::optional<int>& start, const std::optional<int>& length) {
    switch (rule) {
        case TableRule::StartEmpty:
            return !start;
        case TableRule::LengthEmpty:
            return !length || *length == 0;
        case TableRule::StartTooBig:
            return *start > kTableMaxStart;
        case TableRule::LengthTooBig:
            return *length > kTableMaxLength;
        case TableRule::RangeTooBig:
            return *start + *length > kTableEnd;
    }
    return false;
}

}  // namespace

std::span<const TableRuleRow> tableRules() {
    return kRules;
}

TableCheck checkTableRange(TableDirection direction, const QString& startText,
                           const QString& lengthText) {
    const std::optional<int> start = decimal(startText);
    const std::optional<int> length = decimal(lengthText);
    for (const TableRuleRow& row : kRules) {
        if (broken(row.rule, start, length)) {
            return {std::nullopt,
                    direction == TableDirection::Export ? row.exportText : row.importText};
        }
    }
    // Both casts are lossless, since the rules passed above limit start to 246 and length to 247.
    return {TableRange{static_cast<uint8_t>(*start), static_cast<uint8_t>(*length)}, 0};
}

QByteArray tableFileText(const QByteArray& bytes) {
    return bytes.toHex();
}

// Halving the size rounds down, so five characters hold two bytes and are too short for a length
// of 3. Characters past 2 x length are ignored. On a refusal bytes stays empty, so no partly
// parsed stretch can be taken for a result.
TableImport parseTableFile(const QByteArray& fileStart, int length) {
    TableImport result;
    if (length < 0 || fileStart.size() / 2 < length) {
        result.outcome = TableImport::Outcome::TooShort;
        return result;
    }
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i) {
        const int hi = hexDigit(fileStart[2 * i]);
        const int lo = hexDigit(fileStart[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            result.outcome = TableImport::Outcome::NotHex;
            return result;
        }
        bytes[i] = static_cast<char>((hi << 4) | lo);
    }
    result.bytes = bytes;
    return result;
}

QString TableImport::refusal(int length) const {
    switch (outcome) {
        case Outcome::Ok:
            break;
        case Outcome::TooShort:
            return FormatText(IDS_PT_IMPORT_FILE_TOO_SHORT, {length});
        case Outcome::NotHex:
            // Zero bytes in their place would corrupt the reader's configuration.
            return Text(IDS_PT_IMPORT_NOT_HEX);
        case Outcome::OpenFailed:
            return fileRefusal.isEmpty() ? Text(IDS_FILE_OPEN_FAILED) : fileRefusal;
    }
    return {};
}

TableImport readTableFile(const QString& path, int length) {
    const GuardedFile::Result file = GuardedFile::read(path, GuardedFile::Kind::ParameterTable);
    if (!file.ok()) {
        TableImport failed;
        failed.outcome = TableImport::Outcome::OpenFailed;
        failed.fileError = file.error;
        failed.fileRefusal =
            GuardedFile::refusalLine(path, file.status, GuardedFile::Kind::ParameterTable);
        return failed;
    }
    // Cutting to the wanted characters first means a line end or further data after them cannot
    // make the file fail. A negative length is clamped for the cut only, and parseTableFile then
    // refuses it.
    return parseTableFile(file.bytes.left(2 * static_cast<qsizetype>(std::max(length, 0))), length);
}

struct TableFileWriter::File {
    explicit File(const QString& path) : file(path) {}
    QSaveFile file;
};

TableFileWriter::TableFileWriter(const QString& path) : m_file(std::make_unique<File>(path)) {}

// Defined here because unique_ptr needs the complete File type to delete it, and the header only
// declares that type.
TableFileWriter::~TableFileWriter() = default;

// Repeated calls are allowed: an open file is kept, which lets commit() call this whether or not
// the caller did.
bool TableFileWriter::open() {
    return m_file->file.isOpen() || m_file->file.open(QIODevice::WriteOnly);
}

bool TableFileWriter::commit(const QByteArray& text) {
    if (!open()) {
        return false;
    }
    if (m_file->file.write(text) != text.size()) {
        // After cancelWriting(), QSaveFile's commit() discards the temporary file and leaves the
        // file at path as it was.
        m_file->file.cancelWriting();
        m_file->file.commit();
        return false;
    }
    return m_file->file.commit();
}

namespace {

// The stretch of the table this run last read or wrote, for the check after a reconnection.
RememberedValues tableValues(TableRange range, const QByteArray& bytes) {
    RememberedValues values;
    for (int i = 0; i < bytes.size(); ++i) {
        // Each value is filed under its table address, not its offset: with start 16, the byte at
        // index 2 belongs to address 18.
        values.push_back({IDS_SETTING_TABLE_BYTE, SettingsRecheck::hexByte(range.start + i),
                          SettingsRecheck::hexByte(static_cast<uint8_t>(bytes[i]))});
    }
    return values;
}

// The callbacks run after this call has returned, so range and bytes are captured by value. The
// library is captured as a pointer and must live as long as the remembered group.
void rememberTable(ReaderLibrary& lib, TableRange range, const QByteArray& bytes) {
    ReaderLibrary* library = &lib;
    RememberedGroup group;
    group.values = tableValues(range, bytes);
    group.readBack = [library, range](ReaderHandle handle) -> std::optional<RememberedValues> {
        QByteArray now;
        if (!readTable(*library, handle, range, &now)) {
            return std::nullopt;
        }
        // What was just read becomes the remembered stretch, so a later apply writes these bytes
        // and not the earlier ones.
        rememberTable(*library, range, now);
        return tableValues(range, now);
    };
    // Applying goes through import, so the write is logged and, on success, remembered again.
    group.apply = [library, range, bytes](ReaderHandle handle) {
        return TableSession(*library).import(handle, range, bytes, logOutcome);
    };
    SettingsMemory::instance().remember(SettingsGroup::ParameterTable, std::move(group));
}

}  // namespace

std::optional<QByteArray> TableSession::exportText(ReaderHandle handle, TableRange range,
                                                   const OutcomeSink& sink) {
    QByteArray bytes;
    if (!readTable(m_lib, handle, range, &bytes)) {
        report(sink, outcomeFailed(IDS_PT_EXPORT_FAILED, libraryReason(m_lib, handle)));
        return std::nullopt;
    }
    rememberTable(m_lib, range, bytes);
    return tableFileText(bytes);
}

// The stretch is remembered only after a successful write, so a failed import leaves the earlier
// memory in place. It is padded to the full range to match what the reader was sent: two bytes for
// a range of four are remembered with two zeros behind them.
bool TableSession::import(ReaderHandle handle, TableRange range, const QByteArray& bytes,
                          const OutcomeSink& sink) {
    const bool ok = writeTable(m_lib, handle, range, bytes);
    if (ok) {
        QByteArray written = bytes.left(range.length);
        written.resize(range.length, '\0');  // writeTable sends zeros for what bytes lacks
        rememberTable(m_lib, range, written);
    }
    return reportCall(sink, m_lib, handle, ok, IDS_PT_IMPORT_DONE, IDS_PT_IMPORT_FAILED);
}

// bufferLength goes in as the buffer's capacity and is read afterwards as the number of bytes
// delivered. On failure *bytes is left untouched.
bool readTable(ReaderLibrary& lib, ReaderHandle handle, TableRange range, QByteArray* bytes) {
    uint8_t buffer[kBufferSize] = {};
    uint8_t bufferLength = kBufferSize;
    if (!lib.parmOp(handle, kRead, range.start, range.length, buffer, &bufferLength)) {
        return false;
    }
    if (bufferLength < range.length) {
        return false;  // the library checks this too: a short stretch is never a file
    }
    *bytes = QByteArray(reinterpret_cast<const char*>(buffer), range.length);
    return true;
}

bool writeTable(ReaderLibrary& lib, ReaderHandle handle, TableRange range,
                const QByteArray& bytes) {
    uint8_t buffer[kBufferSize] = {};
    // Surplus bytes are dropped, and missing ones go out as the buffer's zeros, overwriting that
    // part of the table. The one-byte range length is at most 255, so the copy fits the buffer.
    std::copy_n(bytes.constData(), std::min<qsizetype>(bytes.size(), range.length),
                reinterpret_cast<char*>(buffer));
    uint8_t bufferLength = kBufferSize;
    return lib.parmOp(handle, kWrite, range.start, range.length, buffer, &bufferLength) != 0;
}

bool restoreFactoryTable(ReaderLibrary& lib, ReaderHandle handle) {
    uint8_t buffer[kBufferSize] = {};
    uint8_t bufferLength = 1;
    return lib.parmOp(handle, kRestore, 0, 0, buffer, &bufferLength) != 0;
}

TableSession::TableSession() : m_lib(ReaderLibrary::instance()) {}

std::vector<TableChange> tableChanges(TableRange range, const QByteArray& current,
                                      const QByteArray& incoming) {
    std::vector<TableChange> changes;
    // The shortest of the three lengths bounds the loop. Bytes missing from incoming are not
    // listed as changes, although writeTable would send zeros for them, so incoming should cover
    // the whole range.
    const qsizetype n = std::min<qsizetype>({range.length, current.size(), incoming.size()});
    for (qsizetype i = 0; i < n; ++i) {
        if (current[i] != incoming[i]) {
            changes.push_back({range.start + static_cast<int>(i), static_cast<uint8_t>(current[i]),
                               static_cast<uint8_t>(incoming[i])});
        }
    }
    return changes;
}

QString tableChangesText(const std::vector<TableChange>& changes, int maxLines) {
    QStringList lines;
    const auto hex = [](uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')); };
    for (const TableChange& c : changes) {
        // The test runs before a line is added, so exactly maxLines changes get no closing line.
        // With maxLines 3 and five changes, three lines are followed by one that says 2 more.
        if (lines.size() == maxLines) {
            lines << FormatText(IDS_PT_CHANGES_MORE, {static_cast<int>(changes.size()) - maxLines});
            break;
        }
        lines << FormatText(IDS_PT_CHANGE_LINE, {c.address, hex(c.before), hex(c.after)});
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<std::vector<TableChange>> TableSession::compare(ReaderHandle handle, TableRange range,
                                                              const QByteArray& bytes,
                                                              const OutcomeSink& sink,
                                                              int failureText) {
    QByteArray current;
    if (!readTable(m_lib, handle, range, &current)) {
        report(sink, outcomeFailed(failureText, libraryReason(m_lib, handle)));
        return std::nullopt;
    }
    // The reader's present bytes are remembered, not the file's, because nothing has been written
    // yet.
    rememberTable(m_lib, range, current);
    return tableChanges(range, current, bytes);
}

}  // namespace orvel
