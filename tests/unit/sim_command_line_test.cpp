// Options of the orvel-reader-sim program.
#include <gtest/gtest.h>

#include "sim/CommandLine.h"

using orvel::sim::parseCommandLine;

namespace {

// Checks how argument lists become emulator options: the defaults, a list that sets many options
// together, refused values and the rule for model names. The parser returns one result that holds
// the error text, the help flag and the options. An empty error text marks the options as usable,
// so the tests that read options look at it first, and a refusal is recognised by a phrase inside
// that text.
TEST(SimCommandLine, DefaultsMatchTheShippedSettings) {
    const auto cmd = parseCommandLine({});
    ASSERT_TRUE(cmd.error.empty());
    EXPECT_FALSE(cmd.help);
    EXPECT_EQ(cmd.options.model, "Q730BW");
    EXPECT_EQ(cmd.options.bind, "127.0.0.1");
    EXPECT_EQ(cmd.options.tcpPort, 20058);
    EXPECT_EQ(cmd.options.udpPort, 20059);
    EXPECT_EQ(cmd.options.baud, 19200);
    EXPECT_EQ(cmd.options.busAddress, 0);
    EXPECT_FALSE(cmd.options.pty);
}

TEST(SimCommandLine, TakesEveryOption) {
    // Several values sit on a limit: bus address 255, 2000000 tags, 100000 stored records and 50
    // networks pass here, while the refusal table below has each of them one higher.
    const auto cmd = parseCommandLine(
        {"--model", "Q730A",   "--tcp-port",       "0",       "--udp-port",      "-1",
         "--pty",   "/tmp/x",  "--bind",           "0.0.0.0", "--bus-address",   "255",
         "--tags",  "2000000", "--report-rate",    "0",       "--seed",          "4294967295",
         "--baud",  "115200",  "--stored-records", "100000",  "--wifi-networks", "50"});
    ASSERT_TRUE(cmd.error.empty()) << cmd.error;
    EXPECT_EQ(cmd.options.model, "Q730A ");  // the family name gets its trailing blank
    EXPECT_EQ(cmd.options.tcpPort, 0);
    // -1 switches the port off and 0 asks for a free one, so both are valid, while -2 is refused
    // below.
    EXPECT_EQ(cmd.options.udpPort, -1);
    EXPECT_TRUE(cmd.options.pty);
    EXPECT_EQ(cmd.options.ptyLink, "/tmp/x");
    EXPECT_EQ(cmd.options.bind, "0.0.0.0");
    EXPECT_EQ(cmd.options.busAddress, 255);
    EXPECT_EQ(cmd.options.tags, 2000000);
    EXPECT_EQ(cmd.options.reportRate, 0);
    // This is 2^32 - 1, the largest unsigned 32-bit number; a signed 32-bit value could not hold
    // it.
    EXPECT_EQ(cmd.options.seed, 4294967295u);
    EXPECT_EQ(cmd.options.baud, 115200);
    EXPECT_EQ(cmd.options.storedRecords, 100000);
    EXPECT_EQ(cmd.options.wifiNetworks, 50);
}

TEST(SimCommandLine, RefusesBadArgumentsWithAReason) {
    const struct {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--tcp-port", "65536"}, "--tcp-port"},
        {{"--tcp-port", "-2"}, "--tcp-port"},
        {{"--udp-port", "12x"}, "--udp-port"},
        {{"--bus-address", "256"}, "--bus-address"},
        {{"--tags", "-1"}, "--tags"},
        {{"--tags", "2000001"}, "--tags"},
        {{"--bind", "localhost"}, "--bind"},
        {{"--bind", "1.2.3"}, "--bind"},
        {{"--seed"}, "missing value"},
        {{"--frobnicate"}, "unknown option"},
        {{"--report-rate", ""}, "--report-rate"},
        {{"--pty", ""}, "--pty"},
        {{"--baud", "10"}, "--baud"},
        {{"--stored-records", "100001"}, "--stored-records"},
        {{"--wifi-networks", "51"}, "--wifi-networks"},
        {{"--model", ""}, "6 printable characters"},
        {{"--model", "Q7"}, "6 printable characters"},
        {{"--model", "Q730BWX"}, "6 printable characters"},
        {{"--model", "Q730X"}, "6 printable characters"},  // not a family name
        {{"--model", "Q730\tW"}, "6 printable characters"},
    };
    for (const auto& c : cases) {
        const auto cmd = parseCommandLine(c.args);
        // Only a part of the message is compared, so its wording may change as long as the option
        // name or the phrase stays.
        EXPECT_NE(cmd.error.find(c.mentions), std::string::npos)
            << c.args.front() << ": " << cmd.error;
    }
}

// Any six printable characters name a model (an unknown one has no extras); a family name of
// five gets its blank.
TEST(SimCommandLine, ModelsAreSixCharacters) {
    // Letter case and a blank already present are kept as given. Q730B is padded to six
    // characters; Q730X above is just as long but is refused.
    const std::pair<const char*, const char*> cases[] = {{"Q730VC", "Q730VC"},
                                                         {"q730aw", "q730aw"},
                                                         {"Q730B", "Q730B "},
                                                         {"Q730V ", "Q730V "},
                                                         {"XR-900", "XR-900"}};
    for (const auto& [given, model] : cases) {
        const auto cmd = parseCommandLine({"--model", given});
        EXPECT_TRUE(cmd.error.empty()) << given << ": " << cmd.error;
        EXPECT_EQ(cmd.options.model, model);
    }
}

TEST(SimCommandLine, HelpWins) {
    // The flag is given last here, after an option with a valid value, and still counts.
    EXPECT_TRUE(parseCommandLine({"--tags", "5", "--help"}).help);
    EXPECT_NE(orvel::sim::usageText().find("--report-rate"), std::string::npos);
}

}  // namespace
