// libattrans on its own against the emulated reader and its WiFi module: every Wifi_* call over
// TCP and a pseudo-terminal, the module's command mode, argument checks that send nothing,
// answers that do not fit or are malformed, and the error codes and texts after each failure in
// the reader library's language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "attrans/attrans.h"
#include "protocol/Commands.h"
#include "rfidapi/rfidapi.h"
#include "sim/Emulator.h"
#include "sim/WifiModule.h"

using orvel::protocol::Status;
using orvel::sim::Emulator;
using orvel::sim::EmulatorOptions;

namespace {

// Reads back the code the last failure left for the handle. The start value 0xFFFF is one the
// tests never expect, so a call that reports success without writing its result can't pass as a
// real code. The check is a non-fatal EXPECT, because this helper returns a value and ASSERT can
// only be used in functions returning void.
uint32_t wifiError(ReaderHandle h) {
    uint32_t code = 0xFFFF;
    EXPECT_TRUE(Wifi_GetErrorCode(h, &code));
    return code;
}

// Gets the error text as a string the tests can compare. The buffer starts full of 'x', so stale
// zero bytes can't end the text early: what is compared is what the call itself wrote and
// terminated.
std::string wifiMessage(ReaderHandle h) {
    char buf[1024];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_TRUE(Wifi_GetErrorMessage(h, buf, sizeof buf));
    return buf;
}

// The C interface reports plain uint32_t codes, so the protocol's Status values are cast once here
// and compared directly with what wifiError returns.
constexpr uint32_t kTimeout = static_cast<uint32_t>(Status::Timeout);
constexpr uint32_t kUnsupported = static_cast<uint32_t>(Status::Unsupported);
constexpr uint32_t kBadParameter = static_cast<uint32_t>(Status::BadParameter);
constexpr uint32_t kBufferTooSmall = static_cast<uint32_t>(Status::BufferTooSmall);
constexpr uint32_t kFailed = static_cast<uint32_t>(Status::Failed);
constexpr uint32_t kBadReply = static_cast<uint32_t>(Status::BadReply);

// One emulated reader with an open handle to it, over TCP or a pseudo-terminal. A constructor
// can't use ASSERT, so a failed start is recorded in ok, and a test has to check ok before it uses
// the handle.
class Reader {
public:
    explicit Reader(bool pty, const std::string& model = "Q730BW", int baud = 115200,
                    int networks = orvel::sim::kDefaultWifiNetworks) {
        EmulatorOptions o;
        o.model = model;
        // Only one link is set up for a run. The TCP run passes 0 and asks the emulator for the
        // real port after start, so no port number is fixed in the tests; the pseudo-terminal run
        // gets its path the same way.
        o.tcpPort = pty ? -1 : 0;
        o.udpPort = -1;
        o.pty = pty;
        o.baud = baud;
        o.wifiNetworks = networks;
        emu = std::make_unique<Emulator>(o);
        std::string why;
        EXPECT_TRUE(emu->start(&why)) << why;
        ok = pty ? VELT_COMInit(&handle, 0, emu->ptyPath().c_str(), baud)
                 : VELT_TCPInit(&handle, "127.0.0.1", emu->tcpPort());
        // Opens only when the init call succeeded; otherwise ok stays false and the handle isn't
        // opened.
        ok = ok && VELT_Open(handle);
        EXPECT_TRUE(ok);
    }
    // The destructor body runs before the members are destroyed, so the handle is closed while the
    // emulator at the other end still exists.
    ~Reader() { VELT_Close(handle); }

    // Pass-through on and the module in command mode, as the WiFi page does it.
    bool enter() { return Wifi_Exit(handle) && VELT_EnterTrans(handle, 0) && Wifi_Enter(handle); }

    // The number of commands the emulated module has received so far. Equal values before and
    // after a call show that the library refused it without sending anything.
    size_t sent() const { return emu->wifi().commandsReceived().size(); }

    std::unique_ptr<Emulator> emu;
    ReaderHandle handle = VELT_INVALID_HANDLE;
    bool ok = false;
};

// Out buffers for the calls that fill up to four texts at once, such as the network parameters and
// the connection status.
struct Texts {
    char a[WIFI_TEXT_SIZE];
    char b[WIFI_TEXT_SIZE];
    char c[WIFI_TEXT_SIZE];
    char d[WIFI_TEXT_SIZE];
};

// The parameter picks the link and goes straight to Reader: true for the pseudo-terminal, false
// for TCP.
class WifiLibrary : public ::testing::TestWithParam<bool> {};

TEST_P(WifiLibrary, EveryCallSetsAndQueriesTheModule) {
    Reader r(GetParam());
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.enter());
    const ReaderHandle h = r.handle;
    Texts t;
    // Out values start at something the module doesn't answer here, 9 for most of them, so a call
    // that succeeds without writing its result is noticed.
    unsigned char dhcp = 9;
    ASSERT_TRUE(Wifi_ReadNetPara(h, &dhcp, t.a, t.b, t.c, t.d));
    EXPECT_EQ(dhcp, 0);
    EXPECT_STREQ(t.a, "192.168.1.200");
    EXPECT_STREQ(t.b, "255.255.255.0");
    EXPECT_STREQ(t.c, "192.168.1.1");
    EXPECT_STREQ(t.d, "192.168.1.1");
    ASSERT_TRUE(Wifi_SetNetPara(h, 1, "10.0.0.9", "255.255.0.0", "10.0.0.1", "10.0.0.2"));
    ASSERT_TRUE(Wifi_ReadNetPara(h, &dhcp, t.a, t.b, t.c, t.d));
    EXPECT_EQ(dhcp, 1);
    EXPECT_STREQ(t.a, "10.0.0.9");
    EXPECT_STREQ(t.d, "10.0.0.2");

    ASSERT_TRUE(Wifi_SetSSID(h, "Office"));
    ASSERT_TRUE(Wifi_QuerySSID(h, t.a));
    EXPECT_STREQ(t.a, "Office");

    // The type is set before the key because the module checks a key against its current security
    // type.
    ASSERT_TRUE(Wifi_SetSecurityType(h, 6));
    unsigned char type = 0;
    ASSERT_TRUE(Wifi_QuerySecurityType(h, &type));
    EXPECT_EQ(type, 6);
    ASSERT_TRUE(Wifi_SetKey(h, 1, 0, "orvel-office"));
    unsigned char format = 9;
    unsigned char index = 9;
    ASSERT_TRUE(Wifi_QueryKey(h, &format, &index, t.a));
    EXPECT_EQ(format, 1);
    EXPECT_EQ(index, 0);
    EXPECT_STREQ(t.a, "orvel-office");

    ASSERT_TRUE(Wifi_QueryMac(h, t.a));
    EXPECT_STREQ(t.a, "02:4F:52:00:00:01");

    unsigned char protocol = 9;
    unsigned char cs = 9;
    unsigned short port = 0;
    ASSERT_TRUE(Wifi_SetSocketConnectInfo(h, 1, 1, "192.168.7.7", 40001));
    ASSERT_TRUE(Wifi_QuerySocketConnectInfo(h, &protocol, &cs, t.a, &port));
    EXPECT_EQ(protocol, 1);
    EXPECT_EQ(cs, 1);
    EXPECT_STREQ(t.a, "192.168.7.7");
    EXPECT_EQ(port, 40001);

    unsigned char mode = 9;
    ASSERT_TRUE(Wifi_QueryWorkMode(h, &mode));
    EXPECT_EQ(mode, 0);

    unsigned char status = 0;
    ASSERT_TRUE(Wifi_QueryConnectStauts(h, &status, t.a, t.b, t.c, t.d));
    EXPECT_EQ(status, 1);
    EXPECT_STREQ(t.a, "Office");
    EXPECT_STREQ(t.b, "00:11:22:33:44:55");
    EXPECT_STREQ(t.c, "10.0.0.9");
    EXPECT_STREQ(t.d, "-45dBm");

    std::vector<char> list(WIFI_SEARCH_SIZE, 'x');
    ASSERT_TRUE(Wifi_Search(h, list.data()));
    // The first entry takes 34 characters, up to and including its ';'. The other 7 are the start
    // of the second entry, which shows that entries follow one another with nothing but the ';'
    // between them.
    EXPECT_EQ(std::string(list.data()).substr(0, 41), "00:11:22:33:44:55,0,6,1,Office,45;00:11:2");

    // Looks at the module's own settings as well, since a set call and its query could agree with
    // each other and still both be wrong.
    const auto s = r.emu->wifi().settings();
    EXPECT_EQ(s.ssid, "Office");
    EXPECT_EQ(s.serverAddress, "192.168.7.7");
    EXPECT_EQ(s.port, 40001);
}

// Runs the suite once per link; the lambda puts "TCP" or "pty" in the test name in place of an
// index.
INSTANTIATE_TEST_SUITE_P(Links, WifiLibrary, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "pty" : "TCP"; });

TEST(WifiModes, CommandModeLastsUntilResetAndOutlivesLeavingPassThrough) {
    Reader r(false);
    ASSERT_TRUE(r.ok);
    const ReaderHandle h = r.handle;
    char text[WIFI_TEXT_SIZE];

    // Leaving pass-through works when it is not on; the module is unreachable then.
    EXPECT_TRUE(Wifi_Exit(h));
    // With pass-through off the failure is "unsupported". Further down, with pass-through on and
    // the module silent, it is a timeout, so the code tells the two states apart.
    EXPECT_FALSE(Wifi_QuerySSID(h, text));
    EXPECT_EQ(wifiError(h), kUnsupported);

    // Pass-through on, but the module is in data mode: it answers nothing.
    ASSERT_TRUE(VELT_EnterTrans(h, 0));
    EXPECT_FALSE(Wifi_QuerySSID(h, text));
    EXPECT_EQ(wifiError(h), kTimeout);
    EXPECT_EQ(wifiMessage(h), "读写器应答超时");
    // A failed query leaves an empty string in the caller's buffer, not old content.
    EXPECT_STREQ(text, "");

    ASSERT_TRUE(Wifi_Enter(h));
    ASSERT_TRUE(Wifi_QuerySSID(h, text));
    EXPECT_STREQ(text, "Orvel");
    // Out of pass-through and back: still in command mode, no second escape needed.
    ASSERT_TRUE(Wifi_Exit(h));
    EXPECT_FALSE(r.emu->passThrough());
    ASSERT_TRUE(VELT_EnterTrans(h, 0));
    EXPECT_TRUE(Wifi_QuerySSID(h, text));

    // Reset ends command mode but not pass-through: the next query times out instead of being
    // unsupported, and Wifi_Enter alone is enough to reach the module again.
    ASSERT_TRUE(Wifi_Reset(h));
    EXPECT_FALSE(r.emu->wifi().commandMode());
    EXPECT_FALSE(Wifi_QuerySSID(h, text));
    EXPECT_EQ(wifiError(h), kTimeout);
    ASSERT_TRUE(Wifi_Enter(h));
    EXPECT_TRUE(Wifi_QuerySSID(h, text));
}

// A scan list takes as long as the line needs: 50 networks at 4 800 baud (some 3.6 s) come whole.
TEST(WifiModes, AScanOverASlowLineIsTakenWhole) {
    // The baud rate is given to both the emulator and VELT_COMInit, which only the pseudo-terminal
    // link uses, so this test can't run over TCP.
    Reader r(true, "Q730BW", 4800, 50);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.enter());
    std::vector<char> list(WIFI_SEARCH_SIZE, 'x');
    ASSERT_TRUE(Wifi_Search(r.handle, list.data())) << wifiMessage(r.handle);
    const std::string text(list.data());
    // An entry ends with ';', so 50 of them mean that no network was lost at the end of the list.
    EXPECT_EQ(std::count(text.begin(), text.end(), ';'), 50);
    // At ten bits a byte, 4800 baud carries 480 bytes a second, so 1500 bytes need about 3.1 s.
    EXPECT_GT(text.size(), 1500u);  // more than 3 s on the line
}

// A module that stops in the middle of its answer has timed out, and says so.
TEST(WifiModes, AnAnswerCutShortIsATimeOut) {
    Reader r(false);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(VELT_EnterTrans(r.handle, 0));
    // The handler answers in place of the module, so the test needs pass-through but no
    // Wifi_Enter. The answer breaks off inside its second entry and has no line end, which is what
    // makes it incomplete.
    r.emu->setPassThroughHandler([](std::span<const uint8_t>) {
        const std::string part = "+OK=00:11:22:33:44:55,0,6,1,Office,45;00:11";
        return std::vector<uint8_t>(part.begin(), part.end());
    });
    std::vector<char> list(WIFI_SEARCH_SIZE);
    EXPECT_FALSE(Wifi_Search(r.handle, list.data()));
    EXPECT_EQ(wifiError(r.handle), kTimeout);
    // Part of an answer arrived, so the text names the WiFi module. When no byte comes at all, the
    // text is the reader library's own, as in the mode test above.
    EXPECT_EQ(wifiMessage(r.handle), "WIFI模块应答超时");
}

// On a WiFi model Wifi_Exit succeeds even with pass-through off. Here it fails already, so the
// sequence in Reader::enter stops at its first call.
TEST(WifiModes, ModelsWithoutWifiFailAtTheFirstStep) {
    Reader r(false, "Q730B ");
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(Wifi_Exit(r.handle));
    EXPECT_EQ(wifiError(r.handle), kUnsupported);
    EXPECT_EQ(wifiMessage(r.handle), "该型号读写器不支持此功能");
    EXPECT_FALSE(Wifi_Enter(r.handle));
    EXPECT_EQ(wifiError(r.handle), kUnsupported);
}

TEST(WifiErrors, BadArgumentsAreRefusedWithoutSendingAnything) {
    Reader r(false);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.enter());
    const ReaderHandle h = r.handle;
    // Taken after enter(), so the commands of the setup don't count.
    const size_t before = r.sent();
    char text[WIFI_TEXT_SIZE];
    unsigned char byte = 0;
    unsigned short port = 0;
    struct Case {
        const char* name;
        unsigned char result;
    };
    const std::string longText(65, 'k');
    // The calls run while this array is being built, and the loop below only looks at their
    // results. A ';' would clash with the separator of the scan list, and a line end inside an
    // SSID would let the rest, "RESET", reach the module as a command of its own.
    const Case cases[] = {
        {"empty SSID", Wifi_SetSSID(h, "")},
        {"null SSID", Wifi_SetSSID(h, nullptr)},
        {"33-character SSID", Wifi_SetSSID(h, "123456789012345678901234567890123")},
        {"SSID with a separator", Wifi_SetSSID(h, "a;b")},
        {"SSID with a line end", Wifi_SetSSID(h, "a\r\nRESET")},
        {"security 7", Wifi_SetSecurityType(h, 7)},
        {"key format 2", Wifi_SetKey(h, 2, 1, "12345")},
        {"key index 5", Wifi_SetKey(h, 1, 5, "12345")},
        {"65-character key", Wifi_SetKey(h, 1, 1, longText.c_str())},
        {"dhcp flag 2", Wifi_SetNetPara(h, 2, "1.2.3.4", "1.2.3.4", "1.2.3.4", "1.2.3.4")},
        {"empty gateway", Wifi_SetNetPara(h, 1, "1.2.3.4", "1.2.3.4", "", "1.2.3.4")},
        {"null dns", Wifi_SetNetPara(h, 1, "1.2.3.4", "1.2.3.4", "1.2.3.4", nullptr)},
        {"protocol 2", Wifi_SetSocketConnectInfo(h, 2, 0, "host", 1)},
        {"empty server", Wifi_SetSocketConnectInfo(h, 0, 0, "", 1)},
        {"null out text", Wifi_QuerySSID(h, nullptr)},
        {"null out byte", Wifi_QuerySecurityType(h, nullptr)},
        {"null key outs", Wifi_QueryKey(h, &byte, nullptr, text)},
        {"null port", Wifi_QuerySocketConnectInfo(h, &byte, &byte, text, nullptr)},
        {"null scan buffer", Wifi_Search(h, nullptr)},
    };
    (void)port;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, 0);
    }
    // The code belongs to the most recent call, the one with the null scan buffer.
    EXPECT_EQ(wifiError(h), kBadParameter);
    EXPECT_EQ(r.sent(), before);
    EXPECT_EQ(r.emu->wifi().settings().ssid, "Orvel");
}

// Covers three kinds of failure: the module refuses a command, the library refuses an argument,
// and the module answers properly but reports that it has not joined a network.
TEST(WifiErrors, RefusalsAndNotJoinedAreFailuresWithTheirOwnText) {
    Reader r(false);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.enter());
    const ReaderHandle h = r.handle;
    // The module checks the key against its security type (OPEN by default, then WEP128).
    ASSERT_TRUE(Wifi_SetSecurityType(h, 2));
    // A WEP128 key has 13 characters, and this one has 12. The library lets it through, as it
    // doesn't compare key and type; the module refuses it, and its error number 2 appears in the
    // text.
    EXPECT_FALSE(Wifi_SetKey(h, 1, 1, "123456789012"));
    EXPECT_EQ(wifiError(h), kFailed);
    EXPECT_EQ(wifiMessage(h), "WIFI模块拒绝执行命令(2)");
    EXPECT_TRUE(Wifi_SetKey(h, 1, 1, "1234567890123"));

    // An address of three fields is no address: refused before anything is sent.
    const size_t before = r.sent();
    // The bad forms are a missing field, a value over 255, a fifth field, letters, an empty field
    // and a field of five digits. They are tried as the first address and as the last, so a check
    // that stops after the first argument would be noticed.
    for (const char* bad :
         {"1.2.3", "999.2.3.4", "1.2.3.4.5", "a.b.c.d", "1..2.3", "01234.1.1.1"}) {
        EXPECT_FALSE(Wifi_SetNetPara(h, 1, bad, "255.0.0.0", "1.2.3.4", "1.2.3.4")) << bad;
        EXPECT_EQ(wifiError(h), kBadParameter) << bad;
        EXPECT_FALSE(Wifi_SetNetPara(h, 1, "1.2.3.4", "255.0.0.0", "1.2.3.4", bad)) << bad;
    }
    EXPECT_EQ(r.sent(), before);

    Texts t;
    unsigned char status = 7;
    // The module's answer is well formed, but status 0 makes the call fail. The status is still
    // written, from 7 to 0, while the network name is left empty.
    EXPECT_FALSE(Wifi_QueryConnectStauts(h, &status, t.a, t.b, t.c, t.d));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(wifiError(h), kFailed);
    EXPECT_EQ(wifiMessage(h), "WIFI模块未连接网络");
    EXPECT_STREQ(t.a, "");

    // Makes the module refuse the next scan request, to see what a failed scan leaves in a buffer
    // that was full of 'x'.
    r.emu->wifi().failNextCommand("SCAN?");
    std::vector<char> list(WIFI_SEARCH_SIZE, 'x');
    EXPECT_FALSE(Wifi_Search(h, list.data()));
    EXPECT_EQ(list[0], '\0');  // the buffer is zeroed before the call
    EXPECT_EQ(wifiError(h), kFailed);
}

// A module that answers exactly what the test says.
TEST(WifiErrors, AnswersThatDoNotFitOrAreMalformed) {
    Reader r(false);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(VELT_EnterTrans(r.handle, 0));
    const ReaderHandle h = r.handle;
    std::string answer;
    // The handler holds a reference to answer, so assigning a new string before a call changes
    // what the module replies to it.
    r.emu->setPassThroughHandler([&answer](std::span<const uint8_t>) {
        return std::vector<uint8_t>(answer.begin(), answer.end());
    });
    // Several cases pass this one buffer for all their text results, because only the return value
    // and the error code are checked.
    char text[WIFI_TEXT_SIZE];
    unsigned char byte = 0;
    unsigned char byte2 = 0;
    unsigned short port = 0;
    std::vector<char> list(WIFI_SEARCH_SIZE);
    // The call is kept as a function and run in the loop, after its answer is in place; a plain
    // result, as in the argument test, would be computed too early. An error of 0 means that the
    // call has to succeed.
    struct Case {
        const char* name;
        std::string answer;
        std::function<unsigned char()> call;
        uint32_t error;
    };
    // Several cases sit on a limit: an SSID of 254 characters fits the text buffer with its
    // terminator and one of 255 doesn't, and port 65536 is one more than an unsigned short holds.
    // Too long an answer gives "buffer too small", a wrong form gives "bad reply".
    const std::vector<Case> cases = {
        {"ssid of 254", "+OK=" + std::string(254, 's') + "\r\n",
         [&] { return Wifi_QuerySSID(h, text); }, 0},
        {"ssid of 255", "+OK=" + std::string(255, 's') + "\r\n",
         [&] { return Wifi_QuerySSID(h, text); }, kBufferTooSmall},
        {"scan of 4096", "+OK=" + std::string(4096, 'a') + "\r\n",
         [&] { return Wifi_Search(h, list.data()); }, kBufferTooSmall},
        {"type 7", "+OK=7\r\n", [&] { return Wifi_QuerySecurityType(h, &byte); }, kBadReply},
        {"type text", "+OK=x\r\n", [&] { return Wifi_QuerySecurityType(h, &byte); }, kBadReply},
        {"garbage", "hello\r\n", [&] { return Wifi_QueryMac(h, text); }, kBadReply},
        // An answer that stops before its end timed out: it is not called malformed.
        {"half a line", "+OK=abc", [&] { return Wifi_QueryMac(h, text); }, kTimeout},
        {"net with an address out of range", "+OK=0,999.2.3.4,255.0.0.0,1.1.1.1,1.1.1.1\r\n",
         [&] { return Wifi_ReadNetPara(h, &byte, text, text, text, text); }, kBadReply},
        {"net with an address of three fields", "+OK=0,1.2.3.4,255.0.0,1.1.1.1,1.1.1.1\r\n",
         [&] { return Wifi_ReadNetPara(h, &byte, text, text, text, text); }, kBadReply},
        {"net whole", "+OK=1,1.2.3.4,255.0.0.0,1.1.1.1,8.8.8.8\r\n",
         [&] { return Wifi_ReadNetPara(h, &byte, text, text, text, text); }, 0},
        // A bare "+OK" carries no SSID; "+OK=" is the empty one.
        {"bare OK to SSID?", "+OK\r\n", [&] { return Wifi_QuerySSID(h, text); }, kBadReply},
        {"empty SSID", "+OK=\r\n", [&] { return Wifi_QuerySSID(h, text); }, 0},
        {"control byte", std::string("+OK=a\x01", 6) + "\r\n",
         [&] { return Wifi_QueryMac(h, text); }, kBadReply},
        {"net of four", "+OK=0,1.1.1.1,2.2.2.2,3.3.3.3\r\n",
         [&] { return Wifi_ReadNetPara(h, &byte, text, text, text, text); }, kBadReply},
        {"port 65536", "+OK=0,0,65536,host\r\n",
         [&] { return Wifi_QuerySocketConnectInfo(h, &byte, &byte2, text, &port); }, kBadReply},
        {"key index 5", "+OK=1,5,abc\r\n", [&] { return Wifi_QueryKey(h, &byte, &byte2, text); },
         kBadReply},
        {"status 2", "+OK=2,a,b,c,d\r\n",
         [&] { return Wifi_QueryConnectStauts(h, &byte, text, text, text, text); }, kBadReply},
        {"error answer", "+ERR=9\r\n", [&] { return Wifi_Reset(h); }, kFailed},
        // Last: the rest of it is still on its way when the call gives up.
        {"a line beyond 8 KiB", "+OK=" + std::string(9000, 'z'),
         [&] { return Wifi_QueryMac(h, text); }, kBadReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        EXPECT_EQ(c.call(), c.error == 0 ? 1 : 0);
        // The error code is compared only after a failure; nothing is claimed about its value
        // after a success.
        if (c.error != 0) {
            EXPECT_EQ(wifiError(h), c.error);
        }
    }
}

// The library's own texts are in the language librfidapi has for the handle when the message is
// read; a failed reader call keeps the reader library's text, in its language.
TEST(WifiErrors, TextsFollowTheReaderLibrarysLanguage) {
    Reader r(false);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(VELT_EnterTrans(r.handle, 0));
    const ReaderHandle h = r.handle;
    // The language is the library's for later handles too: simplified Chinese again afterwards.
    struct Restore {
        ReaderHandle h;
        // Declared after the reader, so it runs before the handle is closed, and also when an
        // ASSERT leaves the test early. Other tests compare Chinese texts and would fail if
        // another language stayed set.
        ~Restore() { VELT_SetLangId(h, 0); }
    } restore{h};
    std::string answer;
    r.emu->setPassThroughHandler([&answer](std::span<const uint8_t>) {
        return std::vector<uint8_t>(answer.begin(), answer.end());
    });
    char text[WIFI_TEXT_SIZE];
    unsigned char status = 0;
    // One failure with the text expected for it in simplified Chinese, traditional Chinese and
    // English.
    struct Case {
        const char* name;
        std::string answer;
        std::function<unsigned char()> call;
        uint32_t error;
        const char* zhCN;
        const char* zhTW;
        const char* en;
    };
    const std::vector<Case> cases = {
        {"refused", "+ERR=3\r\n", [&] { return Wifi_SetSSID(h, "Lab"); }, kFailed,
         "WIFI模块拒绝执行命令(3)", "WIFI模組拒絕執行命令(3)",
         "the WiFi module refused the command (3)"},
        {"not joined", "+OK=0\r\n",
         [&] { return Wifi_QueryConnectStauts(h, &status, text, text, text, text); }, kFailed,
         "WIFI模块未连接网络", "WIFI模組未連接網路", "the WiFi module is not joined to a network"},
        {"bad argument", "", [&] { return Wifi_SetSSID(h, ""); }, kBadParameter, "参数错误",
         "參數錯誤", "invalid parameter"},
        {"too long", "+OK=" + std::string(255, 's') + "\r\n",
         [&] { return Wifi_QuerySSID(h, text); }, kBufferTooSmall, "WIFI模块应答超出缓冲区长度",
         "WIFI模組應答超出緩衝區長度", "the WiFi module's reply does not fit the caller's buffer"},
        {"malformed", "hello\r\n", [&] { return Wifi_QueryMac(h, text); }, kBadReply,
         "WIFI模块应答格式错误", "WIFI模組應答格式錯誤", "the WiFi module's reply is malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        // The failure happens under simplified Chinese, and the text is then read in English
        // first. A text fixed at the moment of failure would come back in Chinese and not match.
        ASSERT_TRUE(VELT_SetLangId(h, 0));
        EXPECT_FALSE(c.call());
        EXPECT_EQ(wifiError(h), c.error);
        const std::pair<uint8_t, const char*> languages[] = {{2, c.en}, {1, c.zhTW}, {0, c.zhCN}};
        for (const auto& [language, want] : languages) {
            ASSERT_TRUE(VELT_SetLangId(h, language));
            EXPECT_EQ(wifiMessage(h), want) << int(language);
            EXPECT_EQ(wifiError(h), c.error);  // telling the language changes no failure
        }
    }

    ASSERT_TRUE(VELT_SetLangId(h, 2));
    // An empty answer sends no byte back, so the call runs into its timeout. The text is then the
    // reader library's, in the language set just before.
    answer.clear();  // the module keeps silent
    EXPECT_FALSE(Wifi_QueryMac(h, text));
    EXPECT_EQ(wifiError(h), kTimeout);
    EXPECT_EQ(wifiMessage(h), "no reply from the reader in time");
}

TEST(WifiErrors, ALateAnswerIsNotTakenForTheNextCommands) {
    Reader r(false);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(VELT_EnterTrans(r.handle, 0));
    const ReaderHandle h = r.handle;
    int calls = 0;
    // The first command's answer comes only with the second command's bytes.
    r.emu->setPassThroughHandler([&calls](std::span<const uint8_t>) {
        // The replies by call number: nothing for the first, "late" for the second, "1" for the
        // third and later ones.
        const std::string a = ++calls == 1 ? "" : calls == 2 ? "+OK=late\r\n" : "+OK=1\r\n";
        return std::vector<uint8_t>(a.begin(), a.end());
    });
    char text[WIFI_TEXT_SIZE];
    EXPECT_FALSE(Wifi_QueryMac(h, text));
    EXPECT_EQ(wifiError(h), kTimeout);
    // "+OK=late" arrives for the second command: the answer of this one is exactly it.
    ASSERT_TRUE(Wifi_QueryMac(h, text));
    EXPECT_STREQ(text, "late");
    unsigned char type = 0;
    // Shows that nothing is left over from the exchange before: a remaining "late" would be no
    // valid type and would fail the call, while the module's own answer gives 1.
    ASSERT_TRUE(Wifi_QuerySecurityType(h, &type));
    EXPECT_EQ(type, 1);
}

// No reader was opened under this handle, yet its error code and text can still be read, so a
// caller can find out why the call failed.
TEST(WifiErrors, UnknownHandleAndTruncatedMessage) {
    char text[WIFI_TEXT_SIZE];
    EXPECT_FALSE(Wifi_QuerySSID(424242, text));
    EXPECT_EQ(wifiError(424242), static_cast<uint32_t>(Status::NotOpen));
    char small[4];
    ASSERT_TRUE(Wifi_GetErrorMessage(424242, small, sizeof small));
    // Three bytes and the terminator fill the four-byte buffer. Cutting the message to fit still
    // counts as success.
    EXPECT_EQ(std::strlen(small), 3u);  // one whole three-byte character
    // A null result pointer makes the call fail, although the same handle was accepted just above.
    EXPECT_FALSE(Wifi_GetErrorCode(424242, nullptr));
    EXPECT_FALSE(Wifi_GetErrorMessage(424242, nullptr, 5));
}

}  // namespace
