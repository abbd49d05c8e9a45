#include "sim/CommandLine.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>

#include "sim/ReaderState.h"

namespace orvel::sim {

namespace {

// Whole decimal number within [low, high]; nothing else is accepted.
bool parseNumber(const std::string& text, long long low, long long high, long long& value) {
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
    value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0 && value >= low && value <= high;
}

}  // namespace

std::string usageText() {
    return "usage: orvel-reader-sim [--model Q730BW] [--tcp-port N] [--udp-port N] [--pty LINK]\n"
           "                        [--bind 127.0.0.1] [--bus-address N] [--tags N]\n"
           "                        [--report-rate PER_SECOND] [--seed N] [--baud N]\n"
           "\n"
           "An emulated active RFID reader speaking the Orvel reader protocol.\n"
           "  --model TEXT         reader model, e.g. Q730BW, Q730AG, \"Q730A \" (default Q730BW)\n"
           "  --tcp-port N         TCP port, 0 = any free port, -1 = off (default 20058)\n"
           "  --udp-port N         UDP port, 0 = any free port, -1 = off (default 20059)\n"
           "  --pty LINK           also serve a pseudo-terminal, reachable through the symlink "
           "LINK\n"
           "  --baud N             pace the pseudo-terminal at N baud, 10 bits a byte (default "
           "19200)\n"
           "  --bind ADDRESS       IPv4 address to listen on (default 127.0.0.1)\n"
           "  --bus-address N      serial bus address 0..255 (default 0)\n"
           "  --tags N             number of simulated tags 0..100000 (default 50)\n"
           "  --report-rate N      tag reports a second while reading, 0 = unlimited (default "
           "200)\n"
           "  --seed N             seed of the simulated tags (default 1)\n"
           "  --help               this text\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    EmulatorOptions& o = result.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            result.help = true;
            return result;
        }
        static const char* const kWithValue[] = {
            "--model",       "--tcp-port", "--udp-port",    "--pty",  "--bind",
            "--bus-address", "--tags",     "--report-rate", "--seed", "--baud"};
        bool known = false;
        for (const char* name : kWithValue) {
            known = known || arg == name;
        }
        if (!known) {
            result.error = "unknown option: " + arg;
            return result;
        }
        if (i + 1 >= args.size()) {
            result.error = "missing value for " + arg;
            return result;
        }
        const std::string& value = args[++i];
        long long n = 0;
        auto number = [&](long long low, long long high) {
            if (!parseNumber(value, low, high, n)) {
                result.error = "bad value for " + arg + ": \"" + value + "\" (expected " +
                               std::to_string(low) + ".." + std::to_string(high) + ")";
                return false;
            }
            return true;
        };
        if (arg == "--model") {
            if (value.empty() || value.size() > 32) {
                result.error = "bad value for --model: \"" + value + "\"";
                return result;
            }
            o.model = value;
            // A five-character family name means the model text with its trailing blank.
            if (value.size() == 5 && modelCode(value + " ") != 12) {
                o.model = value + " ";
            }
        } else if (arg == "--tcp-port") {
            if (!number(-1, 65535))
                return result;
            o.tcpPort = static_cast<int>(n);
        } else if (arg == "--udp-port") {
            if (!number(-1, 65535))
                return result;
            o.udpPort = static_cast<int>(n);
        } else if (arg == "--pty") {
            if (value.empty()) {
                result.error = "--pty needs a path for the link";
                return result;
            }
            o.pty = true;
            o.ptyLink = value;
        } else if (arg == "--bind") {
            in_addr addr{};
            if (::inet_pton(AF_INET, value.c_str(), &addr) != 1) {
                result.error = "bad value for --bind: \"" + value + "\" (expected an IPv4 address)";
                return result;
            }
            o.bind = value;
        } else if (arg == "--bus-address") {
            if (!number(0, 255))
                return result;
            o.busAddress = static_cast<uint8_t>(n);
        } else if (arg == "--tags") {
            if (!number(0, kMaxTags))
                return result;
            o.tags = static_cast<int>(n);
        } else if (arg == "--report-rate") {
            if (!number(0, 10000000))
                return result;
            o.reportRate = static_cast<int>(n);
        } else if (arg == "--seed") {
            if (!number(0, 4294967295LL))
                return result;
            o.seed = static_cast<uint32_t>(n);
        } else if (arg == "--baud") {
            if (!number(300, 4000000))
                return result;
            o.baud = static_cast<int>(n);
        }
    }
    return result;
}

}  // namespace orvel::sim
