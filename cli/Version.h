// orvel-cli's --version line: answered by the launcher (cli/main.cpp) without loading the
// program, and by the command line (cli/Commands.cpp) when the program runs it.
#pragma once

#define ORVEL_CLI_VERSION_LINE "orvel-cli " ORVEL_VERSION
