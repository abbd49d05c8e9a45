/*
 * Turns the argument list into emulator options, or into a help request or an error text.
 * parseCommandLine walks the arguments once and stops at the first refusal. Whole-number options
 * go through a table that holds their range and the setter to run, while the other options are
 * checked in branches of their own. A result counts only when help is false and error is empty,
 * since options may be half filled when parsing stops.
 */
#include "sim/CommandLine.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "sim/ReaderState.h"
#include "sim/Replay.h"
#include "sim/WifiModule.h"

namespace orvel::sim {

namespace {

// Whole decimal number within [low, high]; nothing else is accepted.
bool parseNumber(const std::string& text, long long low, long long high, long long& value) {
    // Twelve characters leave room for the largest bound in the table, 4294967295, and can never
    // overflow a long long. A sign alone is refused below, as are "+5" and " 5", which strtoll
    // would accept.
    if (text.empty() || text.size() > 12) {
        return false;
    }
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) {
        return false;
    }
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') {
            return false;
        }
    }
    errno = 0;
    // value is written even when the range test then fails, so callers may use it only after a
    // true result.
    value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0 && value >= low && value <= high;
}

// A decimal number such as 2, 0.5 or 10.25 within [low, high]: digits with at most one point.
bool parseDecimal(const std::string& text, double low, double high, double& value) {
    // A point needs a digit on both sides, so ".5" and "2." fail. Signs and exponents fail the
    // character test, so "1e3" is refused although strtod would read it.
    if (text.empty() || text.size() > 12 || text.front() == '.' || text.back() == '.' ||
        std::count(text.begin(), text.end(), '.') > 1 ||
        !std::all_of(text.begin(), text.end(),
                     [](char c) { return c == '.' || (c >= '0' && c <= '9'); })) {
        return false;
    }
    value = std::strtod(text.c_str(), nullptr);
    return value >= low && value <= high;
}

}  // namespace

// Ranges and defaults are plain text here, not taken from the option table, so a changed bound
// must be changed in both places.
std::string usageText() {
    return "usage: orvel-reader-sim [--model Q730BW] [--tcp-port N] [--udp-port N] [--pty LINK]\n"
           "                        [--bind 127.0.0.1] [--bus-address N] [--tags N]\n"
           "                        [--report-rate PER_SECOND] [--seed N] [--baud N]\n"
           "                        [--stored-records N]\n"
           "                        [--wifi-networks N] [--replay FILE [--replay-speed N]\n"
           "                        [--replay-once]]\n"
           "\n"
           "An emulated active RFID reader speaking the Orvel reader protocol.\n"
           "  --model TEXT         reader model, 6 characters: Q730A, Q730B, Q730V (a family,\n"
           "                       taken with its trailing blank), Q730AG, Q730AC, Q730AW, "
           "Q730BG,\n"
           "                       Q730BC, Q730BW, Q730VG, Q730VC, Q730VW, or any other 6\n"
           "                       characters for an unknown model (default Q730BW)\n"
           "  --tcp-port N         TCP port, 0 = any free port, -1 = off (default 20058)\n"
           "  --udp-port N         UDP port, 0 = any free port, -1 = off (default 20059)\n"
           "  --pty LINK           also serve a pseudo-terminal, reachable through the symlink "
           "LINK\n"
           "  --baud N             pace the pseudo-terminal at N baud, 10 bits a byte (default "
           "19200)\n"
           "  --bind ADDRESS       IPv4 address to listen on (default 127.0.0.1)\n"
           "  --bus-address N      serial bus address 0..255 (default 0)\n"
           "  --tags N             number of simulated tags 0..2000000 (default 50)\n"
           "  --report-rate N      tag reports a second while reading, 0 = unlimited (default "
           "200)\n"
           "  --seed N             seed of the simulated tags (default 1)\n"
           "  --stored-records N   reads in the flash store at start, 0..100000, models with "
           "stored\n"
           "                       records only (default 0)\n"
           "  --wifi-networks N    networks the WiFi module's scan finds, 0..50 (default 5)\n"
           "  --replay FILE        while reading, send the reports of a recording (the JSON\n"
           "                       lines of orvel-cli read --format json) at its own pace\n"
           "                       instead of the simulated tags' (--report-rate then does\n"
           "                       not apply)\n"
           "  --replay-speed N     play the recording N times as fast, 0.01..1000 (default 1)\n"
           "  --replay-once        play the recording once per read (default: in a loop)\n"
           "  --help               this text\n";
}

namespace {

// Options that take a whole number within [low, high].
struct NumberOption {
    const char* name;
    long long low;
    long long high;
    // Stores a number that has already passed the range check, which is what lets the setters
    // narrow it without losing digits.
    void (*apply)(EmulatorOptions& o, long long n);
};

// The bounds must fit the field each setter casts to: 255 is the top of uint8_t for the bus
// address, and 4294967295 that of uint32_t for the seed. A new whole-number option needs only a
// row here and a line in the usage text.
constexpr NumberOption kNumberOptions[] = {
    {"--tcp-port", -1, 65535, [](EmulatorOptions& o, long long n) { o.tcpPort = int(n); }},
    {"--udp-port", -1, 65535, [](EmulatorOptions& o, long long n) { o.udpPort = int(n); }},
    {"--bus-address", 0, 255, [](EmulatorOptions& o, long long n) { o.busAddress = uint8_t(n); }},
    {"--tags", 0, kMaxTags, [](EmulatorOptions& o, long long n) { o.tags = int(n); }},
    {"--report-rate", 0, 10000000, [](EmulatorOptions& o, long long n) { o.reportRate = int(n); }},
    {"--seed", 0, 4294967295LL, [](EmulatorOptions& o, long long n) { o.seed = uint32_t(n); }},
    {"--baud", 300, 4000000, [](EmulatorOptions& o, long long n) { o.baud = int(n); }},
    {"--stored-records", 0, static_cast<long long>(kMaxStoredRecords),
     [](EmulatorOptions& o, long long n) { o.storedRecords = int(n); }},
    {"--wifi-networks", 0, kMaxWifiNetworks,
     [](EmulatorOptions& o, long long n) { o.wifiNetworks = int(n); }},
};

// Matches the whole name, so abbreviations and the "--tags=5" form find nothing. A null result
// means the option is not numeric, or not known at all.
const NumberOption* numberOption(const std::string& arg) {
    for (const auto& option : kNumberOptions) {
        if (arg == option.name) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

// Arguments take effect from left to right: "--tags 5 --tags 9" leaves 9, and an unknown option
// before --help yields the error, not the help.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    EmulatorOptions& o = result.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            result.help = true;
            return result;
        }
        if (arg == "--replay-once") {
            o.replayLoop = false;
            continue;
        }
        const NumberOption* number = numberOption(arg);
        // Unknown names are refused before a value is looked for, so a mistyped last option is
        // reported as unknown and not as lacking a value.
        if (!number && arg != "--model" && arg != "--pty" && arg != "--bind" && arg != "--replay" &&
            arg != "--replay-speed") {
            result.error = "unknown option: " + arg;
            return result;
        }
        if (i + 1 >= args.size()) {
            result.error = "missing value for " + arg;
            return result;
        }
        // The next argument is taken as the value whatever it looks like. This is what makes
        // "--tcp-port -1" work, but "--pty --tags" takes "--tags" as the link path.
        const std::string& value = args[++i];
        if (number) {
            long long n = 0;
            if (!parseNumber(value, number->low, number->high, n)) {
                result.error = "bad value for " + arg + ": \"" + value + "\" (expected " +
                               std::to_string(number->low) + ".." + std::to_string(number->high) +
                               ")";
                return result;
            }
            number->apply(o, n);
        } else if (arg == "--model") {
            // The reader reports its model as exactly 6 characters; a five-character family
            // name means the model text with its trailing blank.
            std::string model = value;
            // The blank is added only when modelCode gives something other than 12 for the padded
            // text. Any other five-character text stays at five and fails the length check below.
            if (model.size() == 5 && modelCode(model + " ") != 12) {
                model += " ";
            }
            const bool printable = std::all_of(model.begin(), model.end(),
                                               [](char c) { return c >= 0x20 && c <= 0x7E; });
            if (model.size() != 6 || !printable) {
                result.error = "bad value for --model: \"" + value +
                               "\" (expected 6 printable characters, e.g. Q730BW, or a family "
                               "name Q730A, Q730B or Q730V)";
                return result;
            }
            o.model = model;
        } else if (arg == "--replay") {
            // The recording is loaded while parsing, so a file that can't be loaded is refused
            // before the emulator starts. The options receive the script only after it has loaded.
            auto script = std::make_shared<ReplayScript>();
            std::string why;
            if (value.empty() || !loadReplay(value, *script, &why)) {
                result.error = "bad value for --replay: " + (value.empty() ? "no file" : why);
                return result;
            }
            o.replay = std::move(script);
        } else if (arg == "--replay-speed") {
            double speed = 0;
            if (!parseDecimal(value, 0.01, 1000, speed)) {
                result.error = "bad value for --replay-speed: \"" + value +
                               "\" (expected a number 0.01..1000, e.g. 2 or 0.5)";
                return result;
            }
            o.replaySpeed = speed;
        } else if (arg == "--pty") {
            if (value.empty()) {
                result.error = "--pty needs a path for the link";
                return result;
            }
            o.pty = true;
            o.ptyLink = value;
        } else {
            // The address is parsed only to check it. The text is what gets stored, and bindSocket
            // parses it again. Host names such as "localhost" are refused, because inet_pton
            // accepts numeric addresses only.
            in_addr addr{};
            if (::inet_pton(AF_INET, value.c_str(), &addr) != 1) {
                result.error = "bad value for --bind: \"" + value + "\" (expected an IPv4 address)";
                return result;
            }
            o.bind = value;
        }
    }
    return result;
}

}  // namespace orvel::sim
