// The communication page's checks and byte blocks, without a window.
#include <gtest/gtest.h>

#include "foundation/TextFile.h"
#include "foundation/Texts.h"
#include "readerconfig/CommSettings.h"
#include "readerconfig/IoPorts.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the rules that the communication page applies to typed text and the exact bytes it builds
// from that text, calling the functions directly. Most checkers return the id of the refusal text,
// or nothing when the input is accepted, so a false result means "accepted". The byte builders are
// then compared with literal blocks; this helper turns their fixed-size arrays into vectors so
// that one comparison works for different lengths. The fixture gives each test the same text
// encoding.
template <size_t N>
Bytes bytes(const std::array<uint8_t, N>& a) {
    return Bytes(a.begin(), a.end());
}

class CoreCommSettings : public ::testing::Test {
protected:
    // The encoding name is not tied to the fixture object, so it would outlast the test; TearDown
    // puts the empty name back to keep UTF-8 from reaching other tests.
    void SetUp() override { TextFile::setEncodingName(QStringLiteral("UTF-8")); }
    void TearDown() override { TextFile::setEncodingName({}); }
};

TEST_F(CoreCommSettings, PortsNeedExactlyFourCharactersAndGoMostSignificantFirst) {
    // The length is checked on the text, not the number: 808 has to be typed as "0808", and 20058
    // is refused for its five characters although it would fit in 16 bits. For 7089 the bytes are
    // 27 * 256 + 177, hence 0x1B, 0xB1.
    const struct {
        const char* text;
        bool accepted;
        Bytes sent;
    } cases[] = {
        {"0808", true, {0x03, 0x28}},  // 808
        {"808", false, {}},
        {"20058", false, {}},
        {"", false, {}},
        {"9999", true, {0x27, 0x0F}},
        {"7089", true, {0x1B, 0xB1}},
        {"12ab", true, {0x00, 0x0C}},  // the number the text begins with
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(!comm::checkPortText(text, true).has_value(), c.accepted) << c.text;
        // Bytes are asked for only after the check accepts the text; a refused text has no
        // expected bytes.
        if (c.accepted) {
            EXPECT_EQ(bytes(comm::portBytes(text)), c.sent) << c.text;
        }
    }
    // The second argument only chooses the wording here: true gives the UDP message, false the TCP
    // one.
    EXPECT_EQ(comm::checkPortText(QStringLiteral("1"), true), IDS_UDP_PORT_4_DIGITS);
    EXPECT_EQ(comm::checkPortText(QStringLiteral("1"), false), IDS_TCP_PORT_4_DIGITS);
}

TEST_F(CoreCommSettings, BusAddressRangeAndByte) {
    // An empty box has its own message, separate from a number outside 0..255. "12x" is accepted
    // and sent as 12, the number it begins with.
    const struct {
        const char* text;
        std::optional<int> refusal;
        uint8_t sent;
    } cases[] = {
        {"", IDS_DEVICE_ADDRESS_EMPTY, 0}, {"256", IDS_BUS_ADDRESS_RANGE, 0},
        {"-1", IDS_BUS_ADDRESS_RANGE, 0},  {"255", std::nullopt, 0xFF},
        {"0", std::nullopt, 0x00},         {"12x", std::nullopt, 12},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(comm::checkBusAddress(text), c.refusal) << c.text;
        if (!c.refusal) {
            EXPECT_EQ(comm::busAddressByte(text), c.sent) << c.text;
        }
    }
}

TEST_F(CoreCommSettings, IpConfigurationChecksEachBoxInOrderAndSendsTwelveBytes) {
    comm::IpConfig config{QStringLiteral("192.168.1.100"), QStringLiteral("255.255.255.0"),
                          QStringLiteral("192.168.1.1")};
    EXPECT_FALSE(comm::checkIpConfig(config));
    EXPECT_EQ(bytes(comm::ipConfigBytes(config)),
              (Bytes{0xC0, 0xA8, 0x01, 0x64, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x01, 0x01}));
    // Only the first bad box is reported. With all three blank that is the address; with a good
    // address it is the mask, where a single space counts as blank, even though the gateway is
    // blank too.
    EXPECT_EQ(comm::checkIpConfig({QString(), QString(), QString()}), IDS_IP_ADDRESS_EMPTY);
    EXPECT_EQ(comm::checkIpConfig({config.ip, QStringLiteral(" "), QString()}),
              IDS_SUBNET_MASK_EMPTY);
    EXPECT_EQ(comm::checkIpConfig({config.ip, config.mask, QString()}), IDS_GATEWAY_EMPTY);
    // An address that is none is refused like a blank one; missing fields read 0.
    EXPECT_FALSE(comm::parseAddress(QStringLiteral("1.2.3.256")));
    EXPECT_FALSE(comm::parseAddress(QStringLiteral("1.2.3.4.5")));
    EXPECT_FALSE(comm::parseAddress(QStringLiteral("...")));
    EXPECT_EQ(bytes(*comm::parseAddress(QStringLiteral("10.1"))), (Bytes{10, 1, 0, 0}));
    const uint8_t shown[] = {192, 168, 1, 10};
    EXPECT_EQ(comm::addressText(shown), QStringLiteral("192.168.1.10"));
}

TEST_F(CoreCommSettings, MacBoxesBecomeBytesAndQueriesShowLowerCase) {
    EXPECT_EQ(
        bytes(comm::macBytes({QStringLiteral("00"), QStringLiteral("1A"), QStringLiteral("2b"),
                              QStringLiteral("3C"), QStringLiteral("4d"), QStringLiteral("5E")})),
        (Bytes{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    // The boxes are joined before the pairs are taken: a short box shifts the rest.
    EXPECT_EQ(bytes(comm::macBytes({QStringLiteral("1"), QStringLiteral("23"), QString(), QString(),
                                    QString(), QString()})),
              (Bytes{0x12, 0x03, 0, 0, 0, 0}));
    const uint8_t queried[] = {0xAB, 0x0C, 0xDE, 0x00, 0xF1, 0x9A};
    // One text per byte, always two digits: 0x0C must show as "0c", since a dropped zero would
    // shift the pairs when the boxes are joined again.
    const auto texts = comm::macTexts(queried);
    EXPECT_EQ(texts[0], QStringLiteral("ab"));
    EXPECT_EQ(texts[1], QStringLiteral("0c"));
    EXPECT_EQ(texts[5], QStringLiteral("9a"));
}

TEST_F(CoreCommSettings, DataCentreAddressChecks) {
    const QString ip = QStringLiteral("10.0.0.5");
    EXPECT_FALSE(comm::checkDataCentre(ip, QStringLiteral("7089")));
    // Letters, a negative number and an empty box share one message. Zero passes that test and is
    // refused later by the range check, with a different id.
    EXPECT_EQ(comm::checkDataCentre(ip, QStringLiteral("abc")), IDS_ENTER_POSITIVE_INTEGER);
    EXPECT_EQ(comm::checkDataCentre(ip, QStringLiteral("-5")), IDS_ENTER_POSITIVE_INTEGER);
    EXPECT_EQ(comm::checkDataCentre(ip, QString()), IDS_ENTER_POSITIVE_INTEGER);
    EXPECT_EQ(comm::checkDataCentre(QString(), QStringLiteral("7089")), IDS_IP_ADDRESS_EMPTY);
    EXPECT_EQ(comm::checkDataCentre(ip, QStringLiteral("0")), IDS_PORT_RANGE);
    EXPECT_EQ(bytes(comm::serverPortBytes(7089)), (Bytes{0x1B, 0xB1}));
}

TEST_F(CoreCommSettings, ApnChecksAndZeroPaddedBlocks) {
    // Blanks around the name do not matter, but a name made only of blanks counts as empty.
    EXPECT_FALSE(comm::checkApn({QStringLiteral(" cmnet "), QString(), QString()}));
    EXPECT_EQ(comm::checkApn({QStringLiteral("  \t"), QString(), QString()}), IDS_APN_EMPTY);
    // The longest accepted texts are 19, 17 and 15 characters; the checks after it add one
    // character to each in turn. In a 20-byte block, 19 single-byte characters still leave room
    // for a closing zero.
    EXPECT_FALSE(comm::checkApn({QString(19, QLatin1Char('a')), QString(17, QLatin1Char('u')),
                                 QString(15, QLatin1Char('p'))}));
    EXPECT_EQ(comm::checkApn({QString(20, QLatin1Char('a')), QString(), QString()}),
              IDS_APN_TOO_LONG);
    EXPECT_EQ(comm::checkApn({QStringLiteral("a"), QString(18, QLatin1Char('u')), QString()}),
              IDS_APN_USER_TOO_LONG);
    EXPECT_EQ(comm::checkApn({QStringLiteral("a"), QString(), QString(16, QLatin1Char('p'))}),
              IDS_APN_PASSWORD_TOO_LONG);

    const auto block = comm::paddedBlock(QStringLiteral("cmnet"), 20);
    // The next checks step iterators into the block, so a wrong size has to stop the test first.
    ASSERT_EQ(block.size(), 20u);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 6), (Bytes{'c', 'm', 'n', 'e', 't', 0}));
    // Starts at index 5, right after the five letters, so the remaining 15 bytes must all be zero.
    EXPECT_TRUE(std::all_of(block.begin() + 5, block.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(comm::blockText(block.data(), 20), QStringLiteral("cmnet"));
    const uint8_t full[] = {'a', 'b', 'c'};
    EXPECT_EQ(comm::blockText(full, 3), QStringLiteral("abc"));  // no zero byte: the whole block
}

TEST_F(CoreCommSettings, RatesModelsAndInputStates) {
    EXPECT_EQ(comm::baudOfRateIndex(0), 4800);
    EXPECT_EQ(comm::baudOfRateIndex(5), 115200);
    // Indexes run from 0 to 5; one past either end gives 0 instead of a rate.
    EXPECT_EQ(comm::baudOfRateIndex(6), 0);
    EXPECT_EQ(comm::baudOfRateIndex(-1), 0);
    // Runs through the neighbours of the accepted codes as well, so that 5, 8 and the codes at
    // both ends are shown to be refused.
    for (int code = 0; code <= 12; ++code) {
        const bool expected =
            code == 3 || code == 4 || code == 6 || code == 7 || code == 9 || code == 10;
        EXPECT_EQ(comm::modelHasDataCentre(code), expected) << code;
    }
    // Bit 0 of the state belongs to port 0 and bit 1 to port 1; a set bit reads as high level, a
    // clear one as low. So 0x01 is port 0 high and port 1 low, and 0x02 the reverse.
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
