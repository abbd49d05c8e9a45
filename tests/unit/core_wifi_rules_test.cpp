// The WiFi page's rules without a window: key lengths by security type and format, the input
// filters, the scan list's rows (and records outside the format) and the status line.
#include <gtest/gtest.h>

#include <QString>

#include "foundation/TextIds.h"
#include "foundation/Texts.h"
#include "readerconfig/WifiRules.h"

namespace {

// Each row gives a security type, a key format and a key length, and value_or(0) turns "no error"
// into the 0 of the last column. The WEP rows need one exact length, 10 or 26 for HEX and 5 or 13
// for ASCII. The WPA rows need 64 for HEX and a length from 8 to 63 for ASCII.
TEST(WifiRules, KeyLengthsBySecurityTypeAndFormat) {
    const struct {
        int security;
        int format;
        int length;
        int error;  // 0: fits
    } cases[] = {
        {wifi::Open, wifi::Hex, 0, 0},
        {wifi::Open, wifi::Ascii, 99, 0},
        {wifi::Wep64, wifi::Hex, 10, 0},
        {wifi::Wep64, wifi::Hex, 11, IDS_WIFI_KEY_LENGTH_10},
        {wifi::Wep64, wifi::Ascii, 5, 0},
        {wifi::Wep64, wifi::Ascii, 10, IDS_WIFI_KEY_LENGTH_5},
        {wifi::Wep128, wifi::Hex, 26, 0},
        {wifi::Wep128, wifi::Hex, 13, IDS_WIFI_KEY_LENGTH_26},
        {wifi::Wep128, wifi::Ascii, 13, 0},
        {wifi::Wep128, wifi::Ascii, 12, IDS_WIFI_KEY_LENGTH_13},
        {wifi::WpaPskTkip, wifi::Hex, 64, 0},
        {wifi::WpaPskCcmp, wifi::Hex, 63, IDS_WIFI_KEY_LENGTH_64},
        {wifi::Wpa2PskTkip, wifi::Ascii, 8, 0},
        {wifi::Wpa2PskCcmp, wifi::Ascii, 63, 0},
        {wifi::Wpa2PskCcmp, wifi::Ascii, 7, IDS_WIFI_KEY_LENGTH_8_63},
        {wifi::WpaPskTkip, wifi::Ascii, 64, IDS_WIFI_KEY_LENGTH_8_63},
    };
    for (const auto& c : cases) {
        const auto error = wifi::keyLengthError(c.security, c.format, c.length);
        EXPECT_EQ(error.value_or(0), c.error) << c.security << "/" << c.format << "/" << c.length;
        // A length that passes must also fit under keyMaxLength, or the two functions would
        // contradict each other. Open is left out because its maximum is 0 while its row with
        // length 99 passes.
        if (c.error == 0 && c.security != wifi::Open) {
            EXPECT_GE(wifi::keyMaxLength(c.security, c.format), c.length);
        }
    }
    EXPECT_EQ(wifi::keyMaxLength(wifi::Open, wifi::Hex), 0);
    EXPECT_EQ(wifi::keyMaxLength(wifi::Wpa2PskCcmp, wifi::Ascii), 63);
}

TEST(WifiRules, TheFiltersLookAtTheLastCharacter) {
    // An empty text has no last character to object to, so it passes.
    EXPECT_TRUE(wifi::lastCharAllowed(QString(), wifi::kDecimalDigits));
    EXPECT_TRUE(wifi::lastCharAllowed(QStringLiteral("12"), wifi::kDecimalDigits));
    EXPECT_FALSE(wifi::lastCharAllowed(QStringLiteral("12a"), wifi::kDecimalDigits));
    // The x is no hexadecimal digit but is not looked at, since only the final F counts. A text
    // that passes here can still hold wrong characters further in, which is why checkKey looks at
    // the digits itself.
    EXPECT_TRUE(wifi::lastCharAllowed(QStringLiteral("x0fF"), wifi::kHexDigits));
    EXPECT_FALSE(wifi::lastCharAllowed(QStringLiteral("0g"), wifi::kHexDigits));
    EXPECT_FALSE(wifi::lastCharAllowed(QStringLiteral("1２"), wifi::kDecimalDigits));  // full width
    // This string holds one character, U+0000, so it is not the empty text accepted above and has
    // to be refused.
    EXPECT_FALSE(wifi::lastCharAllowed(QString(QChar(0)), wifi::kDecimalDigits));
}

TEST(WifiRules, ScanRecordsBecomeRows) {
    const wifi::ScanList one =
        wifi::parseScanList(QStringLiteral("00:11:22:33:44:55,0,6,1,Office,45;"));
    ASSERT_EQ(one.rows.size(), 1);
    EXPECT_EQ(one.skipped, 0);
    // The fields of a record are, in order, the MAC, network type, channel, encryption flag, SSID
    // and signal. So "0" becomes 基础网, "1" becomes 是, and 45 gets its sign and unit to become
    // "-45db".
    const wifi::ScanRow& r = one.rows[0];
    EXPECT_EQ(r.networkType, QStringLiteral("基础网"));
    EXPECT_EQ(r.ssid, QStringLiteral("Office"));
    EXPECT_EQ(r.mac, QStringLiteral("00:11:22:33:44:55"));
    EXPECT_EQ(r.signal, QStringLiteral("-45db"));
    EXPECT_EQ(r.channel, QStringLiteral("6"));
    EXPECT_EQ(r.encrypted, QStringLiteral("是"));

    // Anything but "0" is ad hoc / encrypted; short records are skipped and counted; a record
    // with more fields takes its first six; empty records are no records.
    const wifi::ScanList mixed =
        wifi::parseScanList(QStringLiteral(";a,b;m1,2,11,0,Lab,70,extra;;m2,0,1,x,Hall,50;,,,,,"));
    // The semicolons cut this text into seven pieces. Three are empty and count nowhere, "a,b" is
    // the one skipped, and the other three become rows.
    ASSERT_EQ(mixed.rows.size(), 3);
    EXPECT_EQ(mixed.skipped, 1);
    EXPECT_EQ(mixed.rows[0].networkType, QStringLiteral("自组网"));
    EXPECT_EQ(mixed.rows[0].encrypted, QStringLiteral("否"));
    EXPECT_EQ(mixed.rows[0].ssid, QStringLiteral("Lab"));
    EXPECT_EQ(mixed.rows[1].encrypted, QStringLiteral("是"));
    // Five commas make six empty fields, which is a full record and not an empty one. The sign and
    // unit are still put around the empty signal.
    EXPECT_EQ(mixed.rows[2].signal, QStringLiteral("-db"));
    EXPECT_TRUE(wifi::parseScanList(QString()).rows.isEmpty());
}

TEST(WifiRules, ConnectedLineUsesTheFullWidthSemicolon) {
    const QString line = wifi::connectedStatusLine({"a", "b", "c", "d"});
    EXPECT_EQ(line, QStringLiteral("查询结果:已连接:a；b；c；d"));
    EXPECT_EQ(line.toUtf8().count("\xEF\xBC\x9B"), 3);  // U+FF1B, GBK A3 BB
}

// The set commands' checks, shared by the page and orvel-cli: the first refusal in the page's
// order, nothing when the values may be sent.
TEST(WifiRules, SetChecksInThePagesOrder) {
    // An SSID has 1 to 32 characters, so 0 and 33 are refused and both ends of the range pass.
    EXPECT_EQ(wifi::checkSsid(QString()), IDS_WIFI_SSID_LENGTH);
    EXPECT_EQ(wifi::checkSsid(QString(33, 'a')), IDS_WIFI_SSID_LENGTH);
    EXPECT_FALSE(wifi::checkSsid(QStringLiteral("a")));
    EXPECT_FALSE(wifi::checkSsid(QString(32, 'a')));

    // The texts in a row are the IP address, mask, gateway and DNS, checked in that order. Blanks
    // and tabs count as empty. In the fourth row both gateway and DNS are empty, and the gateway
    // is the one reported.
    const struct {
        wifi::NetworkSettings network;
        int refusal;  // 0: fine
    } networks[] = {
        {{false, "10.0.0.2", "255.0.0.0", "10.0.0.1", "10.0.0.1"}, 0},
        {{true, " ", "", "", ""}, IDS_WIFI_IP_EMPTY},
        {{false, "10.0.0.2", " ", "", ""}, IDS_WIFI_MASK_EMPTY},
        {{false, "10.0.0.2", "255.0.0.0", "", " "}, IDS_WIFI_GATEWAY_EMPTY},
        {{false, "10.0.0.2", "255.0.0.0", "10.0.0.1", "\t"}, IDS_WIFI_DNS_EMPTY},
        // Four decimal fields 0-255, each box in its turn.
        {{false, "999.2.3.4", "255.0.0.0", "10.0.0.1", "10.0.0.1"}, IDS_IP_ADDRESS_INVALID},
        {{false, "10.1.1", "255.0.0.0", "10.0.0.1", "10.0.0.1"}, IDS_IP_ADDRESS_INVALID},
        {{false, "10.0.0.2", "255.0.0", "10.0.0.1", "10.0.0.1"}, IDS_SUBNET_MASK_INVALID},
        {{false, "10.0.0.2", "255.0.0.0", "10.0.0.x", "10.0.0.1"}, IDS_GATEWAY_INVALID},
        {{false, "10.0.0.2", "255.0.0.0", "10.0.0.1", "8.8.8.8.8"}, IDS_WIFI_DNS_INVALID},
    };
    for (const auto& c : networks) {
        EXPECT_EQ(wifi::checkNetwork(c.network).value_or(0), c.refusal) << c.refusal;
    }

    EXPECT_EQ(wifi::checkWorkMode(QStringLiteral("1.2.3.4"), QString()),
              IDS_WIFI_SERVER_ADDRESS_WRONG);  // the address first
    EXPECT_EQ(wifi::checkWorkMode(QStringLiteral("10.0.0.7"), QString()),
              IDS_WIFI_SERVER_PORT_WRONG);
    // A port's whole text is a decimal number 1-65535; a pasted "8a80" is no port.
    for (const char* bad : {"0", "8a80", "65536", "-1", "80.5", " 80", "123456"}) {
        // Once there is some text in the port, whatever is wrong with it gives the range message.
        // The separate port message above is for an empty one.
        EXPECT_EQ(wifi::checkWorkMode(QStringLiteral("10.0.0.7"), QString::fromLatin1(bad)),
                  IDS_PORT_RANGE)
            << bad;
    }
    EXPECT_FALSE(wifi::checkWorkMode(QStringLiteral("10.0.0.7"), QStringLiteral("20058")));
    EXPECT_EQ(wifi::portNumber(QStringLiteral("20058")), 20058);
    // A leading zero is dropped and does not make the number octal.
    EXPECT_EQ(wifi::portNumber(QStringLiteral("08080")), 8080);
}

// The key: a format must be chosen, the length fit, and a HEX key be hexadecimal digits.
TEST(WifiRules, KeyChecksFormatLengthAndDigits) {
    // The order shows in the rows: without a format nothing else is looked at, nine digits fail on
    // length, and "12345678zz" has the right length of 10 and so gets as far as the digit check.
    // Open needs neither a format nor a key.
    const struct {
        int security;
        int format;
        const char* key;
        int refusal;  // 0: fine
    } cases[] = {
        {wifi::Open, -1, "", 0},
        {wifi::Wep64, -1, "1234567890", IDS_WIFI_KEY_FORMAT_NONE},
        {wifi::Wpa2PskCcmp, -1, "secret-key", IDS_WIFI_KEY_FORMAT_NONE},
        {wifi::Wep64, wifi::Hex, "12345678ab", 0},
        {wifi::Wep64, wifi::Hex, "12345678zz", IDS_WIFI_KEY_NOT_HEX},
        {wifi::Wep64, wifi::Hex, "123456789", IDS_WIFI_KEY_LENGTH_10},
        {wifi::Wep64, wifi::Ascii, "zz!zz", 0},
        {wifi::Wep128, wifi::Hex, "0123456789abcdef0123456789", 0},
        {wifi::Wep128, wifi::Hex, "0123456789abcdef012345678g", IDS_WIFI_KEY_NOT_HEX},
        {wifi::WpaPskTkip, wifi::Ascii, "1234567", IDS_WIFI_KEY_LENGTH_8_63},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wifi::checkKey(c.security, c.format, QString::fromLatin1(c.key)).value_or(0),
                  c.refusal)
            << c.security << " " << c.format << " " << c.key;
    }
    // 63 letters and the G make 64 characters, so the length fits and only the very last digit is
    // wrong.
    EXPECT_EQ(wifi::checkKey(wifi::Wpa2PskCcmp, wifi::Hex,
                             QString(63, QLatin1Char('a')) + QLatin1Char('G')),
              IDS_WIFI_KEY_NOT_HEX);
}

}  // namespace
