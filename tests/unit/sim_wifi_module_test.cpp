// The emulated WiFi module on its own: the escape into command mode, every command's answer and
// its argument checks, joining a network, the scan list, reset, and input it must survive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/WifiModule.h"

using orvel::sim::WifiModule;

namespace {

// Passes pointer and size, not a C string, so a zero byte inside the text reaches the module too.
// All answers to one feed come back joined in a single string.
std::string feed(WifiModule& m, const std::string& text) {
    const auto out = m.feed({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    return std::string(out.begin(), out.end());
}

// A module (seed 7) already in command mode.
struct Entered {
    // The member m is declared below but is built before this body runs, so it can be fed here.
    // The check is an EXPECT because gtest's ASSERT macros return from the function and cannot be
    // used in a constructor.
    Entered() { EXPECT_EQ(feed(m, "+++"), "+OK\r\n"); }
    WifiModule m{7};
};

TEST(WifiModule, AnswersOnlyInCommandModeEnteredByTheEscape) {
    WifiModule m(7);
    EXPECT_FALSE(m.commandMode());
    EXPECT_EQ(feed(m, "SSID?\r\n"), "");  // data mode: bytes go to the network
    // The x must not spoil the escape: its three plus signs arrive in three separate feeds, and
    // only the last one brings the answer.
    EXPECT_EQ(feed(m, "x+"), "");
    EXPECT_EQ(feed(m, "+"), "");
    EXPECT_EQ(feed(m, "+"), "+OK\r\n");  // the escape may come in pieces
    EXPECT_TRUE(m.commandMode());
    EXPECT_EQ(feed(m, "+++"), "+OK\r\n");  // again while in command mode
    // Two commands in one feed are answered in order, and a bare line feed ends a command as well
    // as CR LF does. The last byte of the MAC address matches the seed 7.
    EXPECT_EQ(feed(m, "SSID?\r\nMAC?\n"), "+OK=Orvel\r\n+OK=02:4F:52:00:00:07\r\n");
    // RESET is still answered before the module falls back to data mode.
    EXPECT_EQ(feed(m, "RESET\r\n"), "+OK\r\n");
    EXPECT_FALSE(m.commandMode());
    EXPECT_EQ(feed(m, "SSID?\r\n"), "");
    // Both escapes are recorded like commands, while the two SSID? lines sent in data mode are
    // absent, since they were network data.
    const std::vector<std::string> names = {"+++", "+++", "SSID?", "MAC?", "RESET"};
    EXPECT_EQ(m.commandsReceived(), names);
}

TEST(WifiModule, CommandsSetWhatTheQueriesTell) {
    Entered e;
    WifiModule& m = e.m;
    struct Case {
        const char* send;
        const char* answer;
    };
    // The rows run in order on one module and build on each other: a query tells what an earlier
    // row set, and the KEY rows are judged by the SEC row before them, WEP under SEC=1 and WPA
    // under SEC=6. Code 1 answers an unknown command, code 2 a known one with bad arguments.
    // Several rows sit on a limit: an SSID of 33 characters is one too many, and port 65535 passes
    // where 65536 does not.
    const Case cases[] = {
        {"NET?", "+OK=0,192.168.1.200,255.255.255.0,192.168.1.1,192.168.1.1"},
        {"NET=1,10.0.0.5,255.0.0.0,10.0.0.1,8.8.8.8", "+OK"},
        {"NET?", "+OK=1,10.0.0.5,255.0.0.0,10.0.0.1,8.8.8.8"},
        {"NET=2,10.0.0.5,255.0.0.0,10.0.0.1,8.8.8.8", "+ERR=2"},
        {"NET=0,10.0.0.256,255.0.0.0,10.0.0.1,8.8.8.8", "+ERR=2"},
        {"NET=0,10.0.0.5,255.0.0.0,10.0.0.1", "+ERR=2"},
        {"SSID=My net 1", "+OK"},
        {"SSID?", "+OK=My net 1"},
        {"SSID=", "+ERR=2"},
        {"SSID=a,b", "+ERR=2"},
        {"SSID=123456789012345678901234567890123", "+ERR=2"},
        {"SEC=1", "+OK"},
        {"SEC?", "+OK=1"},
        {"SEC=7", "+ERR=2"},
        {"KEY=1,2,abcde", "+OK"},
        {"KEY?", "+OK=1,2,abcde"},
        {"KEY=1,2,abcd", "+ERR=2"},        // WEP64 ASCII takes 5
        {"KEY=0,1,12345ABCDE", "+OK"},     // WEP64 HEX takes 10 digits
        {"KEY=0,1,12345ABCDG", "+ERR=2"},  // not hexadecimal
        {"SEC=6", "+OK"},
        {"KEY=1,0,1234567", "+ERR=2"},  // WPA ASCII: 8 to 63
        {"KEY=1,0,a,b,c,d,e", "+OK"},   // the key is the rest of the line
        {"KEY?", "+OK=1,0,a,b,c,d,e"},
        {"KEY=1,5,abcdefgh", "+ERR=2"},
        {"SOCK?", "+OK=0,0,7089,192.168.1.10"},
        {"SOCK=1,1,65535,host.example", "+OK"},
        {"SOCK?", "+OK=1,1,65535,host.example"},
        {"SOCK=0,0,65536,host", "+ERR=2"},
        {"SOCK=0,0,80,", "+ERR=2"},
        {"MODE?", "+OK=0"},
        {"MODE?x", "+ERR=2"},
        {"FLY?", "+ERR=1"},
        {"RESETNOW", "+ERR=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.send);
        // The table leaves out the line ends; they are added to both sides here.
        EXPECT_EQ(feed(m, std::string(c.send) + "\r\n"), std::string(c.answer) + "\r\n");
    }
}

TEST(WifiModule, JoinsANetworkOfItsScanWithTheRightKey) {
    Entered e;
    WifiModule& m = e.m;
    // The default SSID, Orvel, is not among the scanned networks, so there is no link at the
    // start.
    EXPECT_EQ(feed(m, "LINK?\r\n"), "+OK=0\r\n");
    // The network and its security mode are right and only the key is wrong, so the key alone
    // keeps the link down. The next feed sends just a new key and relies on the other two settings
    // being kept.
    feed(m, "SSID=Office\r\nSEC=6\r\nKEY=1,0,wrong-key\r\n");
    EXPECT_EQ(feed(m, "LINK?\r\n"), "+OK=0\r\n");
    feed(m, "KEY=1,0,orvel-office\r\n");
    EXPECT_EQ(feed(m, "LINK?\r\n"), "+OK=1,Office,00:11:22:33:44:55,192.168.1.106,-45dBm\r\n");
    // With 1 as its first field, NET makes LINK? tell the address given here instead of
    // 192.168.1.106.
    feed(m, "NET=1,10.1.2.3,255.0.0.0,10.0.0.1,10.0.0.1\r\n");
    EXPECT_EQ(feed(m, "LINK?\r\n"), "+OK=1,Office,00:11:22:33:44:55,10.1.2.3,-45dBm\r\n");
    feed(m, "SSID=Guest\r\nSEC=0\r\n");  // open: no key needed
    // The MAC address and the signal are those of the scan entry: Guest is listed with 70 and
    // linked at -70dBm. The address set by NET outlives the change of network.
    EXPECT_EQ(feed(m, "LINK?\r\n"), "+OK=1,Guest,00:11:22:33:44:77,10.1.2.3,-70dBm\r\n");
}

TEST(WifiModule, ScanListsTheFixedNetworksThenSeededOnes) {
    Entered e;
    WifiModule& m = e.m;
    EXPECT_EQ(feed(m, "SCAN?\r\n"),
              "+OK=00:11:22:33:44:55,0,6,1,Office,45;00:11:22:33:44:66,0,11,1,Warehouse,62;"
              "00:11:22:33:44:77,0,1,0,Guest,70;00:11:22:33:44:88,0,3,1,Lab-WEP,80;"
              "02:11:22:33:44:99,1,9,0,AdHoc-Test,85;\r\n");
    // The second argument is the number of networks; with 0 the scan still answers, with an empty
    // list.
    WifiModule none(7, 0);
    feed(none, "+++");
    EXPECT_EQ(feed(none, "SCAN?\r\n"), "+OK=\r\n");

    const auto a = WifiModule::makeNetworks(3, 12);
    const auto b = WifiModule::makeNetworks(3, 12);
    const auto c = WifiModule::makeNetworks(4, 12);
    // Asserted, not just expected, because the lines below index element 11, the twelfth network,
    // whose name counts from 1.
    ASSERT_EQ(a.size(), 12u);
    EXPECT_EQ(a[11].ssid, "Net-12");
    EXPECT_EQ(a[11].mac, b[11].mac);  // reproducible from the seed
    EXPECT_NE(a[11].mac, c[11].mac);
    // A request for 1000 networks is cut to 50.
    EXPECT_EQ(WifiModule::makeNetworks(1, 1000).size(), 50u);
}

TEST(WifiModule, SurvivesOverlongLinesAndGarbageAndInjectedFaults) {
    Entered e;
    WifiModule& m = e.m;
    // The whole overlong line gives one error and not one per buffer's worth.
    EXPECT_EQ(feed(m, std::string(5000, 'A') + "\r\n"), "+ERR=4\r\n");
    EXPECT_EQ(feed(m, "SSID?\r\n"), "+OK=Orvel\r\n");  // back in step after the long line
    // The explicit length 4 keeps the zero byte in the string; without it the text would end after
    // two bytes.
    EXPECT_EQ(feed(m, std::string("\x01\xFF\x00?", 4) + "\r\n"), "+ERR=1\r\n");
    EXPECT_EQ(feed(m, "\r\n\r\n"), "");  // empty lines are no commands

    // Arms a failure for a command that begins with this text. The command is then answered with
    // code 3 and its key is not stored.
    m.failNextCommand("KEY=");
    EXPECT_EQ(feed(m, "KEY=1,1,abc\r\n"), "+ERR=3\r\n");
    EXPECT_EQ(m.settings().key, "");
    // Silence holds back the answers but does not leave command mode: the query after it is
    // answered without a new escape.
    m.setSilent(true);
    EXPECT_EQ(feed(m, "SSID?\r\n"), "");
    m.setSilent(false);
    EXPECT_EQ(feed(m, "SSID?\r\n"), "+OK=Orvel\r\n");
}

}  // namespace
