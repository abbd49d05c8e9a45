// The settings check after a reconnection without any window: the configuration sessions over the
// emulator remember what they read or set; the check reads back only that, compares it and sets
// the earlier values again; a communication change is only compared; the parameter table's
// differences past the first bytes are counted in one line.
#include <gtest/gtest.h>

#include <QStringList>

#include "connection/ReaderLibrary.h"
#include "connection/SettingsRecheck.h"
#include "foundation/OperationLog.h"
#include "foundation/TextIds.h"
#include "readerconfig/CommSession.h"
#include "readerconfig/ParameterTable.h"
#include "readerconfig/RfSession.h"
#include "reading/ReadParamSession.h"
#include "sim/Emulator.h"

namespace {

using orvel::RecheckResult;
using orvel::SettingsGroup;
using orvel::SettingsMemory;
using orvel::SettingsRecheck;
using orvel::protocol::Command;
using orvel::protocol::Status;

QStringList logLines() {
    QStringList lines;
    for (const auto& row : OperationLog::instance().rows()) {
        lines << row.text;
    }
    return lines;
}

class CoreSettingsRecheck : public ::testing::Test {
protected:
    void SetUp() override {
        orvel::sim::EmulatorOptions options;
        options.tcpPort = 0;
        options.udpPort = -1;
        options.model = "Q730VG";
        emulator = std::make_unique<orvel::sim::Emulator>(options);
        std::string error;
        ASSERT_TRUE(emulator->start(&error)) << error;
        handle = connect();
        ASSERT_NE(handle, VELT_INVALID_HANDLE);
        SettingsMemory::instance().clear();
        OperationLog::instance().clear();
    }
    void TearDown() override {
        if (handle != VELT_INVALID_HANDLE) {
            lib.close(handle);
        }
        if (other != VELT_INVALID_HANDLE) {
            lib.close(other);
        }
        SettingsMemory::instance().clear();
    }
    ReaderHandle connect() {
        ReaderHandle h = VELT_INVALID_HANDLE;
        if (!lib.tcpInit(&h, "127.0.0.1", emulator->tcpPort()) || !lib.open(h)) {
            return VELT_INVALID_HANDLE;
        }
        return h;
    }

    ReaderLibrary& lib = ReaderLibrary::instance();
    std::unique_ptr<orvel::sim::Emulator> emulator;
    ReaderHandle handle = VELT_INVALID_HANDLE;
    ReaderHandle other = VELT_INVALID_HANDLE;  // a second client behind the sessions' back
};

TEST_F(CoreSettingsRecheck, NothingRememberedReadsNothingAndLogsNothing) {
    const uint64_t before = emulator->requestsAnswered();
    const RecheckResult result = SettingsRecheck().check(handle);
    EXPECT_TRUE(result.nothingRemembered);
    EXPECT_FALSE(result.noAnswer);
    SettingsRecheck::log(result);
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_EQ(emulator->requestsAnswered(), before);
}

// Only the part of the RF block that was set is compared; the re-apply sets that part alone.
TEST_F(CoreSettingsRecheck, PartOfTheRfBlockSetIsComparedAndSetAgain) {
    orvel::RfSession rf(lib);
    ASSERT_TRUE(rf.setFrontEnd(handle, orvel::makeRfBlock(orvel::RfChangeAttenuator, 0, 0, 5), {}));
    other = connect();
    const uint8_t factory[12] = {3, 3, 3, 0, 3, 1, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(lib.yAntennaParmSet(other, factory, 12));

    const RecheckResult result = SettingsRecheck().check(handle);
    ASSERT_EQ(result.differences.size(), 1u);
    EXPECT_EQ(result.differences[0].line(), QStringLiteral("射频衰减: -10 dB → 0 dB"));
    EXPECT_EQ(result.applicable(), 1);
    ASSERT_TRUE(SettingsRecheck::reapply(handle, result));
    const auto now = emulator->rfSettings();
    EXPECT_EQ(int(now.atten), 5);
    EXPECT_EQ(int(now.gain), 3);  // untouched: never set in this run
    EXPECT_EQ(int(now.power), 1);
    // The read-back is what this run read last: the next check finds the reader as it is.
    EXPECT_TRUE(SettingsRecheck().check(handle).differences.empty());
}

// Communication values are compared but never set again (the link could go with them); a
// reader answering some groups but not others names each silent one.
TEST_F(CoreSettingsRecheck, CommunicationOnlyComparedAndSilentGroupNamed) {
    comm::CommSession session(lib);
    ASSERT_TRUE(session.setBusAddress(handle, QStringLiteral("7"), {}));
    stored::ReadParamSession params(lib);
    ASSERT_TRUE(params.setTagFilter(handle, true, {}));
    other = connect();
    const uint8_t bus[] = {9};
    ASSERT_TRUE(lib.communicatParaSet(other, comm::kBusAddressCode, bus, 1));
    emulator->failNextCommand(Command::TagOpParaQuery, Status::Failed);

    const RecheckResult result = SettingsRecheck().check(handle);
    EXPECT_FALSE(result.noAnswer);
    ASSERT_EQ(result.differences.size(), 1u);
    EXPECT_EQ(result.differences[0].line(), QStringLiteral("总线地址: 7 → 9"));
    EXPECT_EQ(result.unanswered, QStringList{QStringLiteral("标签过滤")});
    EXPECT_EQ(result.applicable(), 0);
    SettingsRecheck::log(result);
    EXPECT_EQ(logLines(), QStringList({QStringLiteral("总线地址: 7 → 9"),
                                       QStringLiteral("重连后无法读回: 标签过滤")}));
    EXPECT_TRUE(SettingsRecheck::reapply(handle, result));
    EXPECT_EQ(int(emulator->busAddress()), 9);
}

// A factory table behind the back: the first bytes one line each, the rest one line; yes sets
// the exported bytes again.
TEST_F(CoreSettingsRecheck, TableDifferencesPastTheFirstAreCounted) {
    orvel::TableSession table(lib);
    QByteArray bytes(12, '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(0x10 + i);
    }
    const orvel::TableRange range{0x20, 12};
    ASSERT_TRUE(table.import(handle, range, bytes, {}));
    other = connect();
    ASSERT_TRUE(orvel::restoreFactoryTable(lib, other));

    const RecheckResult result = SettingsRecheck().check(handle);
    ASSERT_EQ(result.differences.size(), 12u);
    EXPECT_EQ(result.differences[0].line(), QStringLiteral("参数表 0x20: 10 → 00"));
    SettingsRecheck::log(result);
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), SettingsRecheck::kTableLines + 1);
    EXPECT_EQ(lines.back(), QStringLiteral("参数表另有4个字节与之前不同"));
    ASSERT_TRUE(SettingsRecheck::reapply(handle, result));
    const auto now = emulator->parameterTable();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(now.data()) + 0x20, 12), bytes);
}

// The stretch an import compared with the reader counts as read, even when nothing was written.
TEST_F(CoreSettingsRecheck, TableComparedBeforeAnImportIsRemembered) {
    orvel::TableSession table(lib);
    const orvel::TableRange range{0xF9, 1};
    ASSERT_TRUE(table.compare(handle, range, QByteArray(1, '\0'), {}, IDS_PT_IMPORT_FAILED));
    other = connect();
    const uint8_t on = 1;
    uint8_t length = 1;
    uint8_t byte = on;
    ASSERT_TRUE(lib.parmOp(other, 1, 0xF9, 1, &byte, &length));
    const RecheckResult result = SettingsRecheck().check(handle);
    ASSERT_EQ(result.differences.size(), 1u);
    EXPECT_EQ(result.differences[0].line(), QStringLiteral("参数表 0xF9: 00 → 01"));
}

// A clock that keeps its offset is unchanged; one moved by more than 2 s is a difference.
TEST_F(CoreSettingsRecheck, ClockDriftOverTwoSecondsIsADifference) {
    stored::ReadParamSession params(lib);
    ASSERT_TRUE(params.queryClock(handle, {}).has_value());
    EXPECT_TRUE(SettingsRecheck().check(handle).differences.empty());
    other = connect();
    const uint8_t in2020[] = {0x00, 0x00, 0x12, 0x03, 0x01, 0x01, 0x20};
    ASSERT_TRUE(lib.setReaderTime(other, in2020, 7));
    const RecheckResult result = SettingsRecheck().check(handle);
    ASSERT_EQ(result.differences.size(), 1u);
    EXPECT_EQ(result.differences[0].label, QStringLiteral("读写器时钟与电脑时间之差"));
    EXPECT_TRUE(result.differences[0].now.startsWith(QLatin1Char('-')));
}

// Nothing answers: one failure line whatever the number of groups remembered.
TEST_F(CoreSettingsRecheck, ReaderAnsweringNoneGivesOneLine) {
    stored::ReadParamSession params(lib);
    ASSERT_TRUE(params.setTagFilter(handle, true, {}));
    ASSERT_TRUE(params.setFlashCache(handle, true, {}));
    ASSERT_TRUE(params.queryClock(handle, {}).has_value());
    lib.close(handle);
    handle = VELT_INVALID_HANDLE;
    const RecheckResult result = SettingsRecheck().check(VELT_INVALID_HANDLE);
    EXPECT_TRUE(result.noAnswer);
    SettingsRecheck::log(result);
    EXPECT_EQ(logLines(),
              QStringList{QStringLiteral("重连后读写器未答复任何设置的查询,无法核对设置")});
}

}  // namespace
