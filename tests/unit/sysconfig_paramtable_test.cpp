// The parameter table's core: the checks in their order with both directions' messages, the file
// text, and a round trip through the emulated reader's table.
#include <gtest/gtest.h>

#include "connection/ReaderLibrary.h"
#include "foundation/Texts.h"
#include "readerconfig/ParameterTable.h"
#include "sim/Emulator.h"

namespace {

using orvel::TableDirection;
using orvel::TableImport;
using orvel::TableRule;

// The order is part of what is checked, since the first broken rule decides the message. Each rule
// carries two texts, one per direction; for the start address they are the same.
TEST(SysConfigParamTable, RulesInOrderWithBothMessages) {
    struct Row {
        TableRule rule;
        const char* exportText;
        const char* importText;
    };
    const Row expected[] = {
        {TableRule::StartEmpty, "起始地址不能为空", "起始地址不能为空"},
        {TableRule::LengthEmpty, "导出长度不能为空", "导入长度不能为空"},
        {TableRule::StartTooBig, "起始地址不能大于246", "起始地址不能大于246"},
        {TableRule::LengthTooBig, "导出长度不能大于247", "长度不能大于247"},
        {TableRule::RangeTooBig, "起始地址加导出长度不能大于247", "起始地址加导入长度不能大于247"},
    };
    const auto rules = orvel::tableRules();
    // Asserted because the loop runs over the returned rules and indexes the expected rows with
    // the same number.
    ASSERT_EQ(rules.size(), std::size(expected));
    for (size_t i = 0; i < rules.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rules[i].rule, expected[i].rule);
        EXPECT_EQ(Text(rules[i].exportText), QString::fromUtf8(expected[i].exportText));
        EXPECT_EQ(Text(rules[i].importText), QString::fromUtf8(expected[i].importText));
    }
}

TEST(SysConfigParamTable, ChecksOfBothDirections) {
    struct Case {
        const char* start;
        const char* length;
        int exportRefusal;  // 0: accepted
        int importRefusal;
    };
    // Start and length may add up to 247 at most: 246 + 1 passes and 1 + 247 = 248 does not,
    // although both numbers are allowed on their own. A length of 0 counts as an empty one. Both
    // directions accept the same ranges and differ only in the message ids.
    const Case cases[] = {
        {"0", "247", 0, 0},
        {"246", "1", 0, 0},
        {"1", "247", IDS_PT_EXPORT_RANGE_TOO_BIG, IDS_PT_IMPORT_RANGE_TOO_BIG},
        {"300", "1", IDS_PT_START_ADDRESS_TOO_BIG, IDS_PT_START_ADDRESS_TOO_BIG},
        {"0", "300", IDS_PT_EXPORT_LENGTH_TOO_BIG, IDS_PT_LENGTH_TOO_BIG},
        {"0", "0", IDS_PT_EXPORT_LENGTH_EMPTY, IDS_PT_IMPORT_LENGTH_EMPTY},
        {"0", "", IDS_PT_EXPORT_LENGTH_EMPTY, IDS_PT_IMPORT_LENGTH_EMPTY},
        {"", "", IDS_PT_START_ADDRESS_EMPTY, IDS_PT_START_ADDRESS_EMPTY},
        // The order decides which message a box pair with several faults gets.
        {"", "0", IDS_PT_START_ADDRESS_EMPTY, IDS_PT_START_ADDRESS_EMPTY},
        {"300", "300", IDS_PT_START_ADDRESS_TOO_BIG, IDS_PT_START_ADDRESS_TOO_BIG},
        {"200", "300", IDS_PT_EXPORT_LENGTH_TOO_BIG, IDS_PT_LENGTH_TOO_BIG},
        // A text that is no decimal number counts as empty; a huge one is too big.
        {"1a", "5", IDS_PT_START_ADDRESS_EMPTY, IDS_PT_START_ADDRESS_EMPTY},
        {"99999999999999999999", "5", IDS_PT_START_ADDRESS_TOO_BIG, IDS_PT_START_ADDRESS_TOO_BIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + "/" + c.length);
        const QString start = QString::fromLatin1(c.start);
        const QString length = QString::fromLatin1(c.length);
        const auto exported = orvel::checkTableRange(TableDirection::Export, start, length);
        const auto imported = orvel::checkTableRange(TableDirection::Import, start, length);
        EXPECT_EQ(exported.refusal, c.exportRefusal);
        EXPECT_EQ(imported.refusal, c.importRefusal);
        // A range is present exactly when nothing was refused, so callers may test either one.
        EXPECT_EQ(exported.range.has_value(), c.exportRefusal == 0);
        if (exported.range) {
            EXPECT_EQ(exported.range->start, start.toInt());
            EXPECT_EQ(exported.range->length, length.toInt());
        }
    }
}

TEST(SysConfigParamTable, FileTextAndItsParsing) {
    // Two lower-case digits per byte, with no separator or line end. The explicit length matters
    // for such byte strings, since a zero byte would otherwise end them early.
    EXPECT_EQ(orvel::tableFileText(QByteArray("\x0A\x1B\xFF", 3)), QByteArray("0a1bff"));
    EXPECT_EQ(orvel::tableFileText(QByteArray()), QByteArray());

    struct Case {
        const char* file;
        // Counted in bytes and not in characters: a length of 4 needs eight characters in the
        // file.
        int length;
        TableImport::Outcome outcome;
        QByteArray bytes;
    };
    using O = TableImport::Outcome;
    // Too few characters is an error, but characters beyond the needed ones are ignored, so the x
    // in the second row does no harm. Within the needed part every character must be a hex digit
    // of either case; even a blank is refused.
    const Case cases[] = {
        {"0a1bff0", 4, O::TooShort, {}},  // seven characters for four bytes
        {"0a1bff00x", 4, O::Ok, QByteArray("\x0A\x1B\xFF\x00", 4)},  // the ninth is not read
        {"0A1BFF00", 4, O::Ok, QByteArray("\x0A\x1B\xFF\x00", 4)},
        {"0a1bFf00", 4, O::Ok, QByteArray("\x0A\x1B\xFF\x00", 4)},
        {"0a1g", 2, O::NotHex, {}},
        {"0a 1", 2, O::NotHex, {}},
        {"", 1, O::TooShort, {}},
        {"00", 1, O::Ok, QByteArray("\x00", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TableImport parsed = orvel::parseTableFile(QByteArray(c.file), c.length);
        EXPECT_EQ(parsed.outcome, c.outcome);
        // Any outcome other than Ok comes with no bytes, so nothing half parsed can reach the
        // reader.
        EXPECT_EQ(parsed.bytes, c.bytes);
    }
}

TEST(SysConfigParamTable, RoundTripThroughTheReadersTable) {
    orvel::sim::EmulatorOptions options;
    options.tcpPort = 0;
    options.udpPort = -1;
    options.tags = 0;
    orvel::sim::Emulator emulator(options);
    std::string error;
    ASSERT_TRUE(emulator.start(&error)) << error;
    ReaderLibrary& lib = ReaderLibrary::instance();
    ReaderHandle handle = VELT_INVALID_HANDLE;
    ASSERT_TRUE(lib.tcpInit(&handle, "127.0.0.1", emulator.tcpPort()));
    ASSERT_TRUE(lib.open(handle));

    // Exported from one address, imported at another: the file does not keep the address.
    const QByteArray written("\x0A\x1B\xFF\x00\x7E", 5);
    // The range is start and length: five bytes at 10 to 14. The data holds a zero byte and 0xFF,
    // which must both survive the trip.
    ASSERT_TRUE(orvel::writeTable(lib, handle, {10, 5}, written));
    QByteArray read;
    ASSERT_TRUE(orvel::readTable(lib, handle, {10, 5}, &read));
    EXPECT_EQ(read, written);
    const QByteArray text = orvel::tableFileText(read);
    EXPECT_EQ(text, QByteArray("0a1bff007e"));
    // The file text is made upper case on purpose, so the import is shown to accept it although
    // the export writes lower case.
    const TableImport parsed = orvel::parseTableFile(text.toUpper(), 5);
    ASSERT_EQ(parsed.outcome, TableImport::Outcome::Ok);
    ASSERT_TRUE(orvel::writeTable(lib, handle, {200, 5}, parsed.bytes));
    const auto table = emulator.parameterTable();
    // Looks into the emulator's own table instead of reading back through the library, so a wrong
    // address used alike for writing and reading could not hide.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(table.data()) + 200, 5), written);

    // The whole addressable stretch in one go.
    QByteArray all;
    // 0 + 247 is the largest range that the checks of this page let through.
    ASSERT_TRUE(orvel::readTable(lib, handle, {0, 247}, &all));
    EXPECT_EQ(all.size(), 247);

    // Both addresses held 0x0A from the two writes above, so a zero there shows that the restore
    // reached the table.
    ASSERT_TRUE(orvel::restoreFactoryTable(lib, handle));
    EXPECT_EQ(emulator.parameterTable()[10], 0);
    EXPECT_EQ(emulator.parameterTable()[200], 0);

    // The library lets go of the connection before the emulator it talks to stops.
    lib.close(handle);
    emulator.stop();
}

}  // namespace
