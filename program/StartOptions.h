// The options orvel answers before its window exists: --demo, --home DIR (or --home=DIR; the
// folder must be there), --level N (0, 1 or 2), --help and --version. Single-dash options and
// plain words are left to Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct StartOptions {
    enum class Outcome { Start, Help, Version, Refused };
    Outcome outcome = Outcome::Start;
    bool demo = false;
    std::optional<int32_t> level;
    std::string refusal;  // Refused: the text for the error output, ended by a line end
};

// args: the command line without the program name. The first help or version option answers at
// once; the first bad option refuses.
StartOptions parseStartOptions(const std::vector<std::string>& args);

// The text of --help.
const char* startUsage();
