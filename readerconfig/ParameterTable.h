// The reader's system parameter table as the parameter table dialog handles it: the checks of a
// stretch, the text file form (two hexadecimal digits a byte, nothing else) and the table
// operation of the reader library. Shared with the command-line tool.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "connection/SessionCalls.h"
#include "foundation/TextIds.h"

#include "rfidapi/rfidapi.h"

class ReaderLibrary;

namespace orvel {

inline constexpr int kTableMaxStart = 246;
inline constexpr int kTableMaxLength = 247;
inline constexpr int kTableEnd = 247;  // start + length may not pass it

enum class TableDirection { Export, Import };

// The checks of both commands, in the order they are made, with the message of each direction.
enum class TableRule { StartEmpty, LengthEmpty, StartTooBig, LengthTooBig, RangeTooBig };
struct TableRuleRow {
    TableRule rule;
    int exportText;
    int importText;
};
std::span<const TableRuleRow> tableRules();

struct TableRange {
    uint8_t start = 0;
    uint8_t length = 0;
};

// The range of the two boxes' decimal texts, or the message of the first rule it breaks. A text
// that is not a decimal number counts as empty.
struct TableCheck {
    std::optional<TableRange> range;
    int refusal = 0;  // text number
};
TableCheck checkTableRange(TableDirection direction, const QString& startText,
                           const QString& lengthText);

// The file text of table bytes: two lower-case hexadecimal digits a byte.
QByteArray tableFileText(const QByteArray& bytes);

// The bytes of the first 2 x length characters of a file. Upper and lower case alike.
struct TableImport {
    enum class Outcome { Ok, TooShort, NotHex, OpenFailed } outcome = Outcome::Ok;
    QByteArray bytes;
    // A file the guarded reader refused (OpenFailed): its message ("<file>: <why>", English)
    // and the window's line for a refused type or size (empty for a file that cannot be opened).
    QString fileError;
    QString fileRefusal;
    // The message refusing the file (0 for Ok): "文件打开操作失败" (or the window's line for a
    // FIFO, a device or a file over the limit), "导入的文件长度不足%d" with the length, or the
    // not-hexadecimal message.
    QString refusal(int length) const;
};
TableImport parseTableFile(const QByteArray& fileStart, int length);
// The parameter file at path, read through the guarded reader (its first 2 x length
// characters) and parsed.
TableImport readTableFile(const QString& path, int length);

// A parameter file written whole or not at all: open() creates a temporary file beside path
// (so that a file that cannot be created is known before anything is asked of the reader),
// commit() writes the text and puts it in place; a writer dropped before commit() leaves path as
// it was.
class TableFileWriter {
public:
    explicit TableFileWriter(const QString& path);
    ~TableFileWriter();
    TableFileWriter(const TableFileWriter&) = delete;
    TableFileWriter& operator=(const TableFileWriter&) = delete;

    bool open();
    bool commit(const QByteArray& text);

private:
    struct File;
    std::unique_ptr<File> m_file;
};

// One table byte an import would change: its address in the table, the reader's value now and
// the file's.
struct TableChange {
    int address = 0;
    uint8_t before = 0;
    uint8_t after = 0;
};
// The bytes of incoming that differ from current, both the stretch of range, in table order.
std::vector<TableChange> tableChanges(TableRange range, const QByteArray& current,
                                      const QByteArray& incoming);
// One line a change, "地址 12: 0a → ff" (decimal address, hexadecimal bytes), at most maxLines,
// then a line saying how many more there are.
QString tableChangesText(const std::vector<TableChange>& changes, int maxLines);

// The dialog's two commands after their checks, each outcome to the sink as it happens.
class TableSession {
public:
    explicit TableSession(ReaderLibrary& lib) : m_lib(lib) {}
    // On the process's reader library.
    TableSession();

    // The stretch as file text; its failure line "导出数据操作失败" when the read fails. The
    // success line is the caller's, once the file is written.
    std::optional<QByteArray> exportText(ReaderHandle handle, TableRange range,
                                         const OutcomeSink& sink);
    // The bytes written into the stretch: "导入数据操作成功" or the failure line.
    bool import(ReaderHandle handle, TableRange range, const QByteArray& bytes,
                const OutcomeSink& sink);
    // What an import would change on the reader: the stretch read now and compared with the
    // file's bytes. nullopt, with the failure line of failureText ("导入数据操作失败": nothing
    // was imported), when the stretch cannot be read; nothing is written either way.
    std::optional<std::vector<TableChange>> compare(ReaderHandle handle, TableRange range,
                                                    const QByteArray& bytes,
                                                    const OutcomeSink& sink,
                                                    int failureText = IDS_PT_IMPORT_FAILED);

private:
    ReaderLibrary& m_lib;
};

// The reader library's table operation (255-byte buffer, length byte 255): read the stretch into
// bytes, or write bytes (as many as the range's length) into it.
bool readTable(ReaderLibrary& lib, ReaderHandle handle, TableRange range, QByteArray* bytes);
bool writeTable(ReaderLibrary& lib, ReaderHandle handle, TableRange range, const QByteArray& bytes);
// Operation 0: start 0, length 0, length byte 1.
bool restoreFactoryTable(ReaderLibrary& lib, ReaderHandle handle);

}  // namespace orvel
