// The connect procedure over a mocked library: the order of its calls, the settings it writes and
// reads, the init-failure line, and the reader model table.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <cstring>

#include "connection/ConnectProcedure.h"
#include "connection/ReaderConnection.h"
#include "core/MockReaderLibrary.h"
#include "core/ScopedTempDir.h"
#include "foundation/OperationLog.h"
#include "foundation/Settings.h"
#include "foundation/WindowMessenger.h"

namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::Invoke;
using ::testing::Return;
using ::testing::SetArgPointee;
using ::testing::StrEq;

// The mocked init calls write this handle out, and the later expectations match on it, which shows
// that the procedure passes on the handle it was given.
constexpr ReaderHandle kHandle = 7;

// Answers the model query with text.
auto modelReply(const char* text) {
    // The lambda keeps only the pointer, so text must outlive it, as string literals do. The reply
    // has no terminating zero; its end is known only from *len. The 1 returned means success.
    return [text](ReaderHandle, u8, u8* buf, u8* len) -> uint8_t {
        const size_t n = std::strlen(text);
        std::memcpy(buf, text, n);
        *len = static_cast<u8>(n);
        return 1;
    };
}

// Gives each test a fresh program folder with known settings and a mocked library. The connection,
// the log and the in-memory settings belong to the process, so SetUp and TearDown bring them back
// to a known state.
class ConnectProcedure : public ::testing::Test {
protected:
    // Qt allows one application object per process, so it is made once for the suite. It keeps
    // referring to argc and argv, which is why they are static too.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "mainwin_connect_procedure_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    void SetUp() override {
        WindowMessenger::init();
        OperationLog::instance().clear();
        folder = QString::fromStdString(home.str()) + QLatin1Char('/');
        // The settings written below need this folder; without it they read back as zero, as
        // WithoutAnIniFolderTheSerialNameReadsBackAsZero shows.
        QDir().mkpath(folder + QStringLiteral("Ini"));
        ReaderConnection::instance().setProgramFolder(folder);
        // Starting from the invalid handle lets a test prove that connectReader() stored the new
        // one.
        ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
        // TCP and UDP get different ports, so reading the wrong key shows up in the arguments of
        // the init call.
        write(Settings::kTcpPort, QStringLiteral("4001"));
        write(Settings::kUdpPort, QStringLiteral("4002"));
        write(Settings::kComAddr, QStringLiteral("3"));
        write(Settings::kComBaud, QStringLiteral("57600"));
    }

    void TearDown() override {
        // An in-memory port wins over the file's, so the 39999 set by the UDP test must not reach
        // later tests.
        orvel::setMemorySetting(QString::fromLatin1(Settings::kTcpPort), QString());
        ReaderConnection::instance().setHandle(VELT_INVALID_HANDLE);
        WindowMessenger::shutdown();
    }

    void write(const char* key, const QString& value) {
        Settings::writeSetting(QString::fromLatin1(key), value);
    }
    QString read(const char* key) { return Settings::readSetting(QString::fromLatin1(key)); }

    static QStringList logTexts() {
        QStringList out;
        for (const auto& row : OperationLog::instance().rows()) {
            out << row.text;
        }
        return out;
    }

    orvel::test::ScopedTempDir home;
    QString folder;
    orvel::test::MockReaderLibrary lib;
};

TEST_F(ConnectProcedure, TcpRunsInitOpenPowerOffQueryInOrder) {
    // While this object lives, the expectations below must be met in the order written. That is
    // how the test sees that power-off comes before the model query.
    InSequence order;
    EXPECT_CALL(lib, tcpInit(_, StrEq("10.1.2.3"), 4001))
        .WillOnce(DoAll(SetArgPointee<0>(kHandle), Return(1)));
    EXPECT_CALL(lib, open(kHandle)).WillOnce(Return(1));
    EXPECT_CALL(lib, powerOff(kHandle)).WillOnce(Return(0));  // its result is ignored
    EXPECT_CALL(lib, sysInfQuery(kHandle, 1, _, _))
        .WillOnce(Invoke([](ReaderHandle, u8, u8* buf, u8* len) -> uint8_t {
            // The buffer comes cleared and the length preset to 255.
            EXPECT_EQ(*len, 255);
            // Touches 255 bytes, so the caller's buffer has to be at least that long, in line with
            // the preset length.
            for (int i = 0; i < 255; ++i) {
                EXPECT_EQ(buf[i], 0) << i;
            }
            std::memcpy(buf, "q730bw", 6);
            *len = 6;
            return 1;
        }));

    int code = -1;
    orvel::ConnectPanel panel{orvel::PortTcp, QStringLiteral("10.1.2.3"), QString()};
    EXPECT_TRUE(orvel::connectReader(panel, &code));
    // The lower-case reply "q730bw" still matches the table entry "Q730BW", which has code 8.
    EXPECT_EQ(code, 8);
    EXPECT_EQ(ReaderConnection::instance().handle(), kHandle);
    EXPECT_EQ(read(Settings::kPortType), QStringLiteral("TCP"));
    EXPECT_EQ(read(Settings::kHostName), QStringLiteral("10.1.2.3"));
    EXPECT_TRUE(logTexts().isEmpty());
}

TEST_F(ConnectProcedure, UdpUsesItsPortAndAMemorySettingWins) {
    EXPECT_CALL(lib, udpInit(_, StrEq("127.0.0.1"), 4002))
        .WillOnce(DoAll(SetArgPointee<0>(kHandle), Return(1)));
    EXPECT_CALL(lib, open(kHandle)).WillOnce(Return(1));
    EXPECT_CALL(lib, powerOff(kHandle)).WillOnce(Return(1));
    // The trailing blank is part of the model name: "Q730A " gives code 0, while "Q730A" further
    // down gives 12.
    EXPECT_CALL(lib, sysInfQuery(kHandle, 1, _, _)).WillOnce(Invoke(modelReply("Q730A ")));
    int code = -1;
    EXPECT_TRUE(orvel::connectReader({orvel::PortUdp, QStringLiteral("127.0.0.1"), {}}, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read(Settings::kPortType), QStringLiteral("UDP"));

    // An in-memory TCP port (the demo's) is used instead of the file's, which stays as it was.
    orvel::setMemorySetting(QString::fromLatin1(Settings::kTcpPort), QStringLiteral("39999"));
    EXPECT_CALL(lib, tcpInit(_, StrEq("127.0.0.1"), 39999))
        .WillOnce(DoAll(SetArgPointee<0>(kHandle), Return(1)));
    EXPECT_CALL(lib, open(kHandle)).WillOnce(Return(1));
    EXPECT_CALL(lib, powerOff(kHandle)).WillOnce(Return(1));
    EXPECT_CALL(lib, sysInfQuery(kHandle, 1, _, _)).WillOnce(Invoke(modelReply("Q730A")));
    EXPECT_TRUE(orvel::connectReader({orvel::PortTcp, QStringLiteral("127.0.0.1"), {}}, &code));
    EXPECT_EQ(code, 12);  // five characters: no blank, no match
    // readSetting() still returns the file's 4001 after a connect that used 39999, so the
    // in-memory value was not written to the file.
    EXPECT_EQ(read(Settings::kTcpPort), QStringLiteral("4001"));
}

TEST_F(ConnectProcedure, SerialStoresTheTypedNameAndReadsItBack) {
    // The 3 and the 57600 are the texts SetUp stored under kComAddr and kComBaud, converted to
    // numbers. The name is the one typed in the panel.
    EXPECT_CALL(lib, comInit(_, 3, StrEq("/dev/ttyUSB0"), 57600))
        .WillOnce(DoAll(SetArgPointee<0>(kHandle), Return(1)));
    EXPECT_CALL(lib, open(kHandle)).WillOnce(Return(1));
    EXPECT_CALL(lib, powerOff(kHandle)).WillOnce(Return(1));
    EXPECT_CALL(lib, sysInfQuery(kHandle, 1, _, _)).WillOnce(Invoke(modelReply("Q730VW")));
    int code = -1;
    EXPECT_TRUE(orvel::connectReader({orvel::PortCom, {}, QStringLiteral("/dev/ttyUSB0")}, &code));
    EXPECT_EQ(code, 11);
    EXPECT_EQ(read(Settings::kPortType), QStringLiteral("COM"));
    EXPECT_EQ(read(Settings::kComNumber), QStringLiteral("/dev/ttyUSB0"));
}

TEST_F(ConnectProcedure, WithoutAnIniFolderTheSerialNameReadsBackAsZero) {
    // Takes the values from SetUp away and leaves the procedure nowhere to store the typed name.
    // It passes on what it reads back, so the library gets "0" and not "COM1".
    QDir(folder + QStringLiteral("Ini")).removeRecursively();
    EXPECT_CALL(lib, comInit(_, 0, StrEq("0"), 0)).WillOnce(Return(0));
    EXPECT_CALL(lib, open(_)).Times(0);
    EXPECT_FALSE(orvel::connectReader({orvel::PortCom, {}, QStringLiteral("COM1")}, nullptr));
    EXPECT_EQ(logTexts(), QStringList({"初始化连接参数操作失败"}));
}

TEST_F(ConnectProcedure, FailuresStopTheProcedure) {
    struct Case {
        int portIndex;
        bool initOk, openOk, queryOk;
        QStringList lines;
        const char* portType;
    };
    // The steps build on each other, so openOk is true only with initOk. PortNone and PortUsb
    // reach no init function, yet they log the init line and store "USB". A failed open or query
    // logs nothing, and the port type is stored in each case.
    const Case cases[] = {
        {orvel::PortNone, false, false, false, {"初始化连接参数操作失败"}, "USB"},
        {orvel::PortUsb, false, false, false, {"初始化连接参数操作失败"}, "USB"},
        {orvel::PortTcp, false, false, false, {"初始化连接参数操作失败"}, "TCP"},
        {orvel::PortTcp, true, false, false, {}, "TCP"},
        {orvel::PortTcp, true, true, false, {}, "TCP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.portIndex << c.initOk << c.openOk << c.queryOk);
        // One log and one mock serve all the cases. Both are cleared first, or lines and
        // expectations from one case would count in the next.
        OperationLog::instance().clear();
        ::testing::Mock::VerifyAndClearExpectations(&lib);
        if (c.portIndex == orvel::PortTcp) {
            // The handle is written even when init reports failure, so the procedure has to go by
            // the result and not by the handle.
            EXPECT_CALL(lib, tcpInit(_, _, _))
                .WillOnce(DoAll(SetArgPointee<0>(kHandle), Return(c.initOk)));
        } else {
            EXPECT_CALL(lib, tcpInit(_, _, _)).Times(0);
        }
        EXPECT_CALL(lib, udpInit(_, _, _)).Times(0);
        EXPECT_CALL(lib, comInit(_, _, _, _)).Times(0);
        if (c.initOk) {
            EXPECT_CALL(lib, open(kHandle)).WillOnce(Return(c.openOk));
        } else {
            EXPECT_CALL(lib, open(_)).Times(0);
        }
        if (c.openOk) {
            EXPECT_CALL(lib, powerOff(kHandle)).WillOnce(Return(1));
            EXPECT_CALL(lib, sysInfQuery(kHandle, 1, _, _)).WillOnce(Return(c.queryOk));
        } else {
            EXPECT_CALL(lib, powerOff(_)).Times(0);
            EXPECT_CALL(lib, sysInfQuery(_, _, _, _)).Times(0);
        }
        // An unlikely start value shows that a failed connect leaves the caller's code untouched.
        int code = 99;
        EXPECT_FALSE(orvel::connectReader({c.portIndex, QStringLiteral("1.2.3.4"), {}}, &code));
        EXPECT_EQ(code, 99);
        EXPECT_EQ(logTexts(), c.lines);
        EXPECT_EQ(read(Settings::kPortType), QString::fromLatin1(c.portType));
    }
}

TEST_F(ConnectProcedure, AnAddressThatIsNotDottedIpv4IsStoredNowhereAndNeverOpened) {
    // Known values are stored first so that the loop can show they survive. Here not even the port
    // type changes, unlike in FailuresStopTheProcedure, so the address is checked before anything
    // is written.
    write(Settings::kPortType, QStringLiteral("COM"));
    write(Settings::kHostName, QStringLiteral("10.0.0.5"));
    EXPECT_CALL(lib, tcpInit(_, _, _)).Times(0);
    EXPECT_CALL(lib, udpInit(_, _, _)).Times(0);
    EXPECT_CALL(lib, open(_)).Times(0);
    for (const int port : {int(orvel::PortTcp), int(orvel::PortUdp)}) {
        // Covers an empty text, letters, a part above 255, too few parts and a trailing blank
        // after an otherwise valid address.
        for (const char* text : {"", "abc.300.1.x", "127.0.0.300", "1.2.3", "255.255.255.255 "}) {
            SCOPED_TRACE(testing::Message() << port << " '" << text << "'");
            OperationLog::instance().clear();
            EXPECT_FALSE(orvel::connectReader({port, QString::fromLatin1(text), {}}, nullptr));
            EXPECT_EQ(logTexts(), QStringList{"初始化连接参数操作失败"});
            EXPECT_EQ(read(Settings::kHostName), QStringLiteral("10.0.0.5"));
            EXPECT_EQ(read(Settings::kPortType), QStringLiteral("COM"));
        }
    }
}

// Codes 0 to 11 follow the order of the names and 12 means no match. The whole text is compared,
// so a missing blank ("Q730A") or an extra one ("Q730AW ") both end at 12.
TEST(ModelTable, FirstCaseInsensitiveMatch) {
    const std::pair<const char*, int> cases[] = {
        {"Q730A ", 0},   {"Q730B ", 1},  {"Q730V ", 2},  {"Q730AG", 3}, {"Q730AC", 4},
        {"Q730AW", 5},   {"Q730BG", 6},  {"Q730BC", 7},  {"Q730BW", 8}, {"Q730VG", 9},
        {"Q730VC", 10},  {"Q730VW", 11}, {"q730bw", 8},  {"q730a ", 0}, {"Q730A", 12},
        {"Q730AW ", 12}, {"", 12},       {"XYZ123", 12},
    };
    for (const auto& [model, code] : cases) {
        EXPECT_EQ(orvel::modelCodeFor(QByteArray(model)), code) << '"' << model << '"';
    }
}

// Stored records go with codes 3 to 11, the names with a second letter after Q730. Wi-Fi goes with
// 5, 8 and 11, the names ending in W. The unknown model 12 has neither.
TEST(ModelTable, FeatureSwitches) {
    for (int code = 0; code <= 12; ++code) {
        EXPECT_EQ(orvel::modelHasStoredRecords(code), code >= 3 && code <= 11) << code;
        EXPECT_EQ(orvel::modelHasWifi(code), code == 5 || code == 8 || code == 11) << code;
    }
}

TEST(ModelTable, PortTypeTexts) {
    EXPECT_EQ(orvel::portTypeText(0), QStringLiteral("TCP"));
    EXPECT_EQ(orvel::portTypeText(1), QStringLiteral("UDP"));
    EXPECT_EQ(orvel::portTypeText(2), QStringLiteral("COM"));
    EXPECT_EQ(orvel::portTypeText(3), QStringLiteral("USB"));
    // "USB" is also the answer for an index that names no port, so finding it in the settings does
    // not prove that USB was chosen.
    EXPECT_EQ(orvel::portTypeText(-1), QStringLiteral("USB"));
}

}  // namespace
