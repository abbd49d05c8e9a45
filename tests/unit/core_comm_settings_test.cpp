// The communication page's checks and byte blocks, without a window.
#include <gtest/gtest.h>

#include "foundation/TextFile.h"
#include "foundation/Texts.h"
#include "readerconfig/CommSettings.h"
#include "readerconfig/IoPorts.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Turns a fixed array of any length into a vector, so that one comparison with Bytes serves blocks
// of 2, 4, 6 and 12 bytes.
template <size_t N>
Bytes bytes(const std::array<uint8_t, N>& a) {
    return Bytes(a.begin(), a.end());
}

// The encoding name is a setting of the whole process. Each test runs under UTF-8, and TearDown
// puts an empty name back so that the choice does not leak into other suites.
class CoreCommSettings : public ::testing::Test {
protected:
    void SetUp() override { TextFile::setEncodingName(QStringLiteral("UTF-8")); }
    void TearDown() override { TextFile::setEncodingName({}); }
};

// A number box takes its whole text as a decimal number in range; anything else is refused
// with the range message and gives no value.
TEST_F(CoreCommSettings, NumberBoxesTakeTheirWholeTextAsADecimalNumberInRange) {
    // Ports run from 1 to 65535 and bus addresses from 0 to 255, so 0 is good only for the bus and
    // 256 only for a port. The value alone does not decide: "00000" is refused as a bus address
    // though "0" is taken, while "007" still passes as 7.
    const struct {
        const char* text;
        std::optional<int> port;  // the value sent, nothing when refused
        std::optional<int> bus;
    } cases[] = {
        {"0808", 808, std::nullopt},  // leading zeros: still decimal
        {"808", 808, std::nullopt},
        {"20058", 20058, std::nullopt},  // the reader's own ports round-trip
        {"20059", 20059, std::nullopt},
        {"65535", 65535, std::nullopt},
        {"65536", std::nullopt, std::nullopt},
        {"0", std::nullopt, 0},
        {"00000", std::nullopt, std::nullopt},
        {"255", 255, 255},
        {"256", 256, std::nullopt},
        {"12", 12, 12},
        {"007", 7, 7},
        {"", std::nullopt, std::nullopt},
        {"12ab", std::nullopt, std::nullopt},
        {"12x", std::nullopt, std::nullopt},
        {"abcd", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"-123", std::nullopt, std::nullopt},
        {"-1", std::nullopt, std::nullopt},
        {"+12", std::nullopt, std::nullopt},
        {"12.5", std::nullopt, std::nullopt},
        {" 12", std::nullopt, std::nullopt},
        {"12 ", std::nullopt, std::nullopt},
        {"123456", std::nullopt, std::nullopt},
        {"\u0661\u0662", std::nullopt, std::nullopt},  // digits of another script
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const comm::Refusal port = comm::checkPortText(text);
        // A Refusal holds the id of the message to show, and no value means accepted. The table
        // lists accepted values, so the sense is turned round here.
        EXPECT_EQ(port, c.port ? std::nullopt : std::optional<int>(IDS_PORT_RANGE)) << c.text;
        if (c.port) {
            // High byte first: 808 is 0x0328 and goes out as 03 28. The bytes are asked for only
            // after the check has accepted the text.
            EXPECT_EQ(bytes(comm::portBytes(text)),
                      (Bytes{uint8_t(*c.port >> 8), uint8_t(*c.port & 0xFF)}))
                << c.text;
        }
        const comm::Refusal bus = comm::checkBusAddress(text);
        // An empty bus address has a message of its own, whereas an empty port gets the same range
        // message as any other bad port.
        if (text.isEmpty()) {
            EXPECT_EQ(bus, IDS_DEVICE_ADDRESS_EMPTY);
        } else {
            EXPECT_EQ(bus, c.bus ? std::nullopt : std::optional<int>(IDS_BUS_ADDRESS_RANGE))
                << c.text;
        }
        if (c.bus) {
            EXPECT_EQ(comm::busAddressByte(text), *c.bus) << c.text;
        }
    }
}

TEST_F(CoreCommSettings, IpConfigurationChecksEachBoxInOrderAndSendsTwelveBytes) {
    comm::IpConfig config{QStringLiteral("192.168.1.100"), QStringLiteral("255.255.255.0"),
                          QStringLiteral("192.168.1.1")};
    EXPECT_FALSE(comm::checkIpConfig(config));
    EXPECT_EQ(bytes(comm::ipConfigBytes(config)),
              (Bytes{0xC0, 0xA8, 0x01, 0x64, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x01, 0x01}));
    // All three boxes are empty, yet only the first is named. The next two checks fill one box
    // more each time, so the message moves on to the mask and then to the gateway.
    EXPECT_EQ(comm::checkIpConfig({QString(), QString(), QString()}), IDS_IP_ADDRESS_EMPTY);
    // A box holding just a space counts as empty, not as invalid.
    EXPECT_EQ(comm::checkIpConfig({config.ip, QStringLiteral(" "), QString()}),
              IDS_SUBNET_MASK_EMPTY);
    EXPECT_EQ(comm::checkIpConfig({config.ip, config.mask, QString()}), IDS_GATEWAY_EMPTY);
    // Four decimal fields 0-255 and nothing else, as the connection panel takes an address.
    for (const char* bad : {"999.1.2.3", "1.2.3.256", "1.2.3.4.5", "...", "10.1", "192.168.1", "10",
                            "1.2.3.-4", "1.2.3.4 ", "a.b.c.d", "1..2.3", "1.2.3.0x1"}) {
        EXPECT_FALSE(comm::parseAddress(QString::fromLatin1(bad))) << bad;
        EXPECT_EQ(comm::checkIpConfig({QString::fromLatin1(bad), config.mask, config.gateway}),
                  IDS_IP_ADDRESS_INVALID)
            << bad;
        EXPECT_EQ(comm::checkIpConfig({config.ip, QString::fromLatin1(bad), config.gateway}),
                  IDS_SUBNET_MASK_INVALID)
            << bad;
        EXPECT_EQ(comm::checkIpConfig({config.ip, config.mask, QString::fromLatin1(bad)}),
                  IDS_GATEWAY_INVALID)
            << bad;
    }
    // Leading zeros do not make a field octal: 010 is 10, not 8.
    EXPECT_EQ(bytes(*comm::parseAddress(QStringLiteral("010.001.0.255"))), (Bytes{10, 1, 0, 255}));
    const uint8_t shown[] = {192, 168, 1, 10};
    EXPECT_EQ(comm::addressText(shown), QStringLiteral("192.168.1.10"));
}

TEST_F(CoreCommSettings, MacBoxesAreSixHexPairsAndQueriesShowLowerCase) {
    const std::array<QString, 6> good = {QStringLiteral("00"), QStringLiteral("1A"),
                                         QStringLiteral("2b"), QStringLiteral("3C"),
                                         QStringLiteral("4d"), QStringLiteral("5E")};
    EXPECT_FALSE(comm::checkMac(good));
    EXPECT_EQ(bytes(comm::macBytes(good)), (Bytes{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    // A short box, a letter that is no digit, a sign: refused, never shifted or zeroed.
    for (const char* bad : {"5", "", "zz", "g1", "-1", "+1", " 1", "123"}) {
        // A fresh copy of the good boxes each time, so that the first box alone can cause the
        // refusal.
        std::array<QString, 6> boxes = good;
        boxes[0] = QString::fromLatin1(bad);
        EXPECT_EQ(comm::checkMac(boxes), IDS_MAC_ADDRESS_INVALID) << bad;
    }
    // One text as a script gives it.
    EXPECT_EQ(comm::macBoxesOf(QStringLiteral("00:1a:2B:3c:4D:5e")),
              (std::array<QString, 6>{"00", "1a", "2B", "3c", "4D", "5e"}));
    // Colons, dashes or no separator at all give the same six boxes; bare digits are split in
    // pairs, so box 1 of 001a2B3c4D5e is "1a".
    EXPECT_EQ(comm::macBoxesOf(QStringLiteral("00-1a-2B-3c-4D-5e"))[5], QStringLiteral("5e"));
    EXPECT_EQ(comm::macBoxesOf(QStringLiteral("001a2B3c4D5e"))[1], QStringLiteral("1a"));
    // macBoxesOf reports no error itself: whatever it makes of a malformed text must be something
    // checkMac refuses. A single digit such as the leading 5 is not padded to 05, and five or
    // seven pairs are not filled up or cut to six.
    for (const char* bad : {"zz:11:22:33:44:55", "gg-hh-ii-jj-kk-ll", "5:4f:52:56:00:01",
                            "00:11:22:33:44", "00:11:22:33:44:55:66", "0011223344", "", "::::::"}) {
        EXPECT_EQ(comm::checkMac(comm::macBoxesOf(QString::fromLatin1(bad))),
                  IDS_MAC_ADDRESS_INVALID)
            << bad;
    }
    // Each byte keeps two digits, so 0x0C shows as "0c" and not as "c".
    const uint8_t queried[] = {0xAB, 0x0C, 0xDE, 0x00, 0xF1, 0x9A};
    const auto texts = comm::macTexts(queried);
    EXPECT_EQ(texts[0], QStringLiteral("ab"));
    EXPECT_EQ(texts[1], QStringLiteral("0c"));
    EXPECT_EQ(texts[5], QStringLiteral("9a"));
}

// Two messages share the port box: text that is not made of plain digits asks for a positive
// integer, while a number outside 1 to 65535 gets the range message. checkPortText gives the range
// message for both.
TEST_F(CoreCommSettings, DataCentreAddressChecks) {
    const QString ip = QStringLiteral("10.0.0.5");
    EXPECT_FALSE(comm::checkDataCentre(ip, QStringLiteral("7089")));
    EXPECT_EQ(comm::checkDataCentre(ip, QStringLiteral("abc")), IDS_ENTER_POSITIVE_INTEGER);
    EXPECT_EQ(comm::checkDataCentre(ip, QStringLiteral("-5")), IDS_ENTER_POSITIVE_INTEGER);
    EXPECT_EQ(comm::checkDataCentre(ip, QString()), IDS_ENTER_POSITIVE_INTEGER);
    EXPECT_EQ(comm::checkDataCentre(QString(), QStringLiteral("7089")), IDS_IP_ADDRESS_EMPTY);
    EXPECT_EQ(comm::checkDataCentre(ip, QStringLiteral("0")), IDS_PORT_RANGE);
    EXPECT_EQ(comm::checkDataCentre(ip, QStringLiteral("70000")), IDS_PORT_RANGE);
    EXPECT_FALSE(comm::checkDataCentre(ip, QStringLiteral("20058")));
    EXPECT_EQ(comm::checkDataCentre(ip, QStringLiteral("12ab")), IDS_ENTER_POSITIVE_INTEGER);
    EXPECT_EQ(comm::checkDataCentre(QStringLiteral("999.1.2.3"), QStringLiteral("7089")),
              IDS_IP_ADDRESS_INVALID);
    EXPECT_EQ(comm::checkDataCentre(QStringLiteral("10.1"), QStringLiteral("7089")),
              IDS_IP_ADDRESS_INVALID);
    // 7089 is 0x1BB1, sent high byte first.
    EXPECT_EQ(bytes(comm::serverPortBytes(7089)), (Bytes{0x1B, 0xB1}));
}

// Only the APN itself is required; user and password may be empty. The longest texts taken are 19,
// 17 and 15 characters, and each limit is tried at its last good length and one beyond, with a
// message that names the box.
TEST_F(CoreCommSettings, ApnChecksAndZeroPaddedBlocks) {
    // Spaces around a name are no reason to refuse it, but a text of nothing except blanks counts
    // as empty.
    EXPECT_FALSE(comm::checkApn({QStringLiteral(" cmnet "), QString(), QString()}));
    EXPECT_EQ(comm::checkApn({QStringLiteral("  \t"), QString(), QString()}), IDS_APN_EMPTY);
    EXPECT_FALSE(comm::checkApn({QString(19, QLatin1Char('a')), QString(17, QLatin1Char('u')),
                                 QString(15, QLatin1Char('p'))}));
    EXPECT_EQ(comm::checkApn({QString(20, QLatin1Char('a')), QString(), QString()}),
              IDS_APN_TOO_LONG);
    EXPECT_EQ(comm::checkApn({QStringLiteral("a"), QString(18, QLatin1Char('u')), QString()}),
              IDS_APN_USER_TOO_LONG);
    EXPECT_EQ(comm::checkApn({QStringLiteral("a"), QString(), QString(16, QLatin1Char('p'))}),
              IDS_APN_PASSWORD_TOO_LONG);

    // Five letters in a block of 20 leave 15 zero bytes. The block keeps its full length whatever
    // the text, and every unused byte is zero.
    const auto block = comm::paddedBlock(QStringLiteral("cmnet"), 20);
    ASSERT_EQ(block.size(), 20u);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 6), (Bytes{'c', 'm', 'n', 'e', 't', 0}));
    EXPECT_TRUE(std::all_of(block.begin() + 5, block.end(), [](uint8_t b) { return b == 0; }));
    // Reading back stops at the first zero byte, so the padding does not end up in the text.
    EXPECT_EQ(comm::blockText(block.data(), 20), QStringLiteral("cmnet"));
    const uint8_t full[] = {'a', 'b', 'c'};
    EXPECT_EQ(comm::blockText(full, 3), QStringLiteral("abc"));  // no zero byte: the whole block
}

TEST_F(CoreCommSettings, RatesModelsAndInputStates) {
    // Indexes 0 to 5 name a rate. One past the end and -1 both give 0, so a caller can tell that
    // no rate was chosen.
    EXPECT_EQ(comm::baudOfRateIndex(0), 4800);
    EXPECT_EQ(comm::baudOfRateIndex(5), 115200);
    EXPECT_EQ(comm::baudOfRateIndex(6), 0);
    EXPECT_EQ(comm::baudOfRateIndex(-1), 0);
    // Every code from 0 to 12 is tried, not just those with a data centre. A change to the set of
    // models therefore has to be made here as well.
    for (int code = 0; code <= 12; ++code) {
        const bool expected =
            code == 3 || code == 4 || code == 6 || code == 7 || code == 9 || code == 10;
        EXPECT_EQ(comm::modelHasDataCentre(code), expected) << code;
    }
    // Bit n of the state is the level of port n, and a set bit reads as high (高电平). 0x01 makes
    // port 0 high and port 1 low, and 0x02 the reverse; the four rows are all the combinations of
    // the two bits.
    const struct {
        uint8_t state;
        const char* port0;
        const char* port1;
    } states[] = {{0x01, "高电平", "低电平"},
                  {0x02, "低电平", "高电平"},
                  {0x03, "高电平", "高电平"},
                  {0x00, "低电平", "低电平"}};
    for (const auto& s : states) {
        EXPECT_EQ(io::inputStateText(s.state, 0), QString::fromUtf8(s.port0)) << int(s.state);
        EXPECT_EQ(io::inputStateText(s.state, 1), QString::fromUtf8(s.port1)) << int(s.state);
    }
}

}  // namespace
