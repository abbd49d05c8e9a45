// The system page's core: the identity query with its failure cascade, against the emulated
// reader through the real library, and the checks of the set commands.
#include <gtest/gtest.h>

#include "connection/ConnectProcedure.h"
#include "connection/ReaderLibrary.h"
#include "foundation/Texts.h"
#include "readerconfig/SystemSession.h"
#include "sim/Emulator.h"

namespace {

using orvel::ReaderIdentity;
using orvel::protocol::Command;
using orvel::protocol::Status;

// A sink that keeps the text number of every failure line.
orvel::OutcomeSink record(QList<int>& failures) {
    // The sink holds a reference to the caller's list, so the list must outlive it; each test
    // declares the list before the query that fills it.
    return [&failures](const orvel::Outcome& o) {
        // Successes are dropped and failures are appended as they arrive, so the list also records
        // the order of the messages.
        if (!o.ok) {
            failures << o.textId;
        }
    };
}

// GoogleTest builds a new fixture for each test, so names written to one emulator and faults left
// waiting in it do not reach the next test.
class SysConfigIdentity : public ::testing::Test {
protected:
    void SetUp() override {
        orvel::sim::EmulatorOptions options;
        options.model = "Q730AG";
        // Port 0 lets the system choose a free port; the real number is asked for only after
        // start() has succeeded.
        options.tcpPort = 0;
        options.udpPort = -1;
        options.tags = 0;
        emulator = std::make_unique<orvel::sim::Emulator>(options);
        std::string error;
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(emulator->start(&error)) << error;
        ASSERT_TRUE(lib().tcpInit(&handle, "127.0.0.1", emulator->tcpPort()));
        ASSERT_TRUE(lib().open(handle));
    }
    void TearDown() override {
        // The link is closed while its peer still runs, the reverse of the order in SetUp.
        lib().close(handle);
        emulator->stop();
    }

    static ReaderLibrary& lib() { return ReaderLibrary::instance(); }

    // The fields a page holds before a query: the name kept, the others as the last query left
    // them.
    static ReaderIdentity stale() {
        // No value here is empty or equal to what the emulator answers, so a field that is neither
        // filled nor cleared shows up in the comparison.
        return {QStringLiteral("OLDNAME1"), QStringLiteral("OLDSN"), QStringLiteral("OLDMOD"),
                QStringLiteral("OLDSW"), QStringLiteral("OLDHW")};
    }

    std::unique_ptr<orvel::sim::Emulator> emulator;
    // Starts invalid so that TearDown passes a defined value to close() even when SetUp stops
    // before tcpInit.
    ReaderHandle handle = VELT_INVALID_HANDLE;
};

TEST_F(SysConfigIdentity, QueryFillsEveryField) {
    ReaderIdentity identity = stale();
    QList<int> failures;
    // The result counts the items read, so 5 means that the whole identity came back.
    EXPECT_EQ(orvel::SystemSession(lib()).queryIdentity(handle, identity, record(failures)), 5);
    EXPECT_TRUE(failures.isEmpty());
    // The members run name, serial number, model, software, hardware. That is the display order,
    // not the order of the requests.
    const ReaderIdentity expected{QStringLiteral("READER01"), QStringLiteral("SN000001"),
                                  QStringLiteral("Q730AG"), QStringLiteral("V2.3.07"),
                                  QStringLiteral("HW1.20")};
    EXPECT_EQ(identity, expected);
}

// The fault hits one request only, so the later items would answer if they were asked. Their
// failure lines and empty fields therefore come from the cascade, not from the reader.
TEST_F(SysConfigIdentity, AFailingItemClearsItAndTheRestInDisplayOrder) {
    struct Case {
        uint8_t failingItem;
        // Items read before the fault, in request order: name, model, serial number, software,
        // hardware. A failing serial number gives 2, because name and model are already in.
        int read;
        QList<int> failures;
        ReaderIdentity after;
    };
    const QString name = QStringLiteral("READER01");
    const QString model = QStringLiteral("Q730AG");
    const QString serial = QStringLiteral("SN000001");
    const QString software = QStringLiteral("V2.3.07");
    const Case cases[] = {
        {orvel::ItemName,
         0,
         {IDS_QUERY_READER_NAME_FAILED, IDS_QUERY_SERIAL_NUMBER_FAILED,
          IDS_QUERY_READER_MODEL_FAILED, IDS_QUERY_SOFTWARE_VERSION_FAILED,
          IDS_QUERY_HARDWARE_VERSION_FAILED},
         {}},
        // The model is read before the serial number, but listed after it.
        {orvel::ItemModel,
         1,
         {IDS_QUERY_SERIAL_NUMBER_FAILED, IDS_QUERY_READER_MODEL_FAILED,
          IDS_QUERY_SOFTWARE_VERSION_FAILED, IDS_QUERY_HARDWARE_VERSION_FAILED},
         {name, {}, {}, {}, {}}},
        {orvel::ItemSerialNumber,
         2,
         {IDS_QUERY_SERIAL_NUMBER_FAILED, IDS_QUERY_SOFTWARE_VERSION_FAILED,
          IDS_QUERY_HARDWARE_VERSION_FAILED},
         {name, {}, model, {}, {}}},
        {orvel::ItemHardwareVersion,
         4,
         {IDS_QUERY_HARDWARE_VERSION_FAILED},
         {name, serial, model, software, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.failingItem));
        // Set anew for each row and used up by that row's query, so no fault is left over for the
        // next one.
        emulator->failNextCommandFor(Command::SysInfQuery, c.failingItem, Status::Failed);
        ReaderIdentity identity = stale();
        QList<int> failures;
        EXPECT_EQ(orvel::SystemSession(lib()).queryIdentity(handle, identity, record(failures)),
                  c.read);
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(identity, c.after);
    }
}

TEST_F(SysConfigIdentity, BytesAreTakenAsCharactersOneForOne) {
    // Whatever bytes the reader holds come back as the same number of characters and go out as
    // the same bytes.
    const uint8_t name[8] = {'A', 0xE9, 0x00, 'Z', 0xFF, ' ', '1', 0x7F};
    // Written through the library directly, without the page's checks. The length is passed
    // because the zero at index 2 would end a C string.
    ASSERT_TRUE(lib().sysInfSet(handle, orvel::ItemName, name, 8));
    ReaderIdentity identity;
    orvel::SystemSession(lib()).queryIdentity(handle, identity, {});
    // Stops the test before at() could index past a shorter text. Eight characters also show that
    // the zero byte did not cut the name.
    ASSERT_EQ(identity.name.size(), 8);
    EXPECT_EQ(identity.name.at(1).unicode(), 0xE9);
    EXPECT_EQ(identity.name.at(2).unicode(), 0);
    EXPECT_EQ(orvel::identityBytes(identity.name),
              QByteArray(reinterpret_cast<const char*>(name), 8));
    // Characters up to 0xFF fit one byte each and are accepted, control characters included; the
    // Chinese ones lie above that and are refused.
    EXPECT_TRUE(orvel::isIdentityText(identity.name));
    EXPECT_FALSE(orvel::isIdentityText(QStringLiteral("读写器")));
}

TEST(SysConfigChecks, NameAndSerialNumberTakeExactlyEight) {
    struct Case {
        QString text;
        // Number of the refusal text, or 0 when the text is accepted.
        int nameRefusal;
        int serialRefusal;
    };
    // Seven and nine characters stand on either side of the one accepted length.
    const Case cases[] = {
        {QString(), IDS_READER_NAME_EMPTY, IDS_SERIAL_NUMBER_EMPTY},
        {QStringLiteral("READER7"), IDS_READER_NAME_LENGTH, IDS_SERIAL_NUMBER_LENGTH},
        {QStringLiteral("READER009"), IDS_READER_NAME_LENGTH, IDS_SERIAL_NUMBER_LENGTH},
        {QStringLiteral("READER08"), 0, 0},
        {QStringLiteral("        "), 0, 0},  // blanks are characters like any other
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto name = orvel::checkReaderName(c.text);
        const auto serial = orvel::checkSerialNumber(c.text);
        EXPECT_EQ(name.refusal, c.nameRefusal);
        EXPECT_EQ(serial.refusal, c.serialRefusal);
        // A refused text yields no bytes, so there is nothing to send by mistake.
        EXPECT_EQ(name.bytes, c.nameRefusal == 0 ? c.text.toLatin1() : QByteArray());
        EXPECT_EQ(serial.bytes, name.bytes);
    }
    EXPECT_EQ(Text(IDS_READER_NAME_LENGTH), QStringLiteral("读写器名称长度应为8"));
}

// A five-character model gets one trailing blank, so "Q730B" goes out as "Q730B " and finds code
// 1. The blank matters: the emulator's own table knows "Q730A " as 0 but gives 12 for "Q730A".
TEST(SysConfigChecks, ModelOfFiveIsPaddedAndMatchesTheTable) {
    struct Case {
        QString text;
        int refusal;
        QByteArray sent;
        // 12 stands for a model that is not in the table, which is still accepted; -1 only fills
        // the refused rows and is not compared.
        int modelCode;
    };
    const Case cases[] = {
        {QString(), IDS_MODEL_EMPTY, {}, -1},
        {QStringLiteral("Q730"), IDS_MODEL_LENGTH, {}, -1},
        {QStringLiteral("Q730BWX"), IDS_MODEL_LENGTH, {}, -1},
        {QStringLiteral("Q730B"), 0, "Q730B ", 1},
        {QStringLiteral("Q730A"), 0, "Q730A ", 0},
        {QStringLiteral("q730bw"), 0, "q730bw", 8},
        {QStringLiteral("Q730BW"), 0, "Q730BW", 8},
        {QStringLiteral("ABCDEF"), 0, "ABCDEF", 12},
        {QStringLiteral("Q730X"), 0, "Q730X ", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto check = orvel::checkModel(c.text);
        EXPECT_EQ(check.refusal, c.refusal);
        EXPECT_EQ(check.bytes, c.sent);
        // Only accepted texts have bytes to look up.
        if (check.ok()) {
            EXPECT_EQ(orvel::modelCodeFor(check.bytes), c.modelCode);
        }
    }
}

}  // namespace
