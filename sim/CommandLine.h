// Command line of the orvel-reader-sim program.
#pragma once

#include <string>
#include <vector>

#include "sim/Emulator.h"

namespace orvel::sim {

struct CommandLine {
    EmulatorOptions options;
    bool help = false;
    std::string error;  // non-empty: the arguments were refused, with the reason
};

CommandLine parseCommandLine(const std::vector<std::string>& args);  // without the program name
std::string usageText();

}  // namespace orvel::sim
