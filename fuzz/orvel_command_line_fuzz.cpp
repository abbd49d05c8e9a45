// The tool's own command line (the input cut into words at NUL bytes): the options answered
// before the window exists, and the program folder that --home then sets. Any word list starts,
// answers help or the version, or is refused with a message; a start has its level in range, and
// the folder reader agrees with the option reader on whether a --home was given.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "NulWords.h"
#include "foundation/AppFolders.h"
#include "program/StartOptions.h"

namespace {

void expect(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> words = wordsAtNul(data, size, 32);
    const StartOptions options = parseStartOptions(words);
    switch (options.outcome) {
        case StartOptions::Outcome::Refused:
            expect(options.refusal.rfind("orvel: ", 0) == 0 && options.refusal.back() == '\n');
            return 0;
        case StartOptions::Outcome::Help:
        case StartOptions::Outcome::Version:
            expect(options.refusal.empty());
            return 0;
        case StartOptions::Outcome::Start:
            break;
    }
    expect(!options.level || (*options.level >= 0 && *options.level <= 2));
    QStringList arguments{QStringLiteral("orvel")};
    bool home = false;
    for (const std::string& w : words) {
        arguments << QString::fromStdString(w);
        home = home || w == "--home" || w.rfind("--home=", 0) == 0;
    }
    expect(AppFolders::applyArguments(arguments) == home);
    AppFolders::reset();
    return 0;
}
