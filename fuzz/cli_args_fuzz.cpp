// The command-line tool's word list (the input cut into words at NUL bytes): the global options,
// a command and its options are taken as the tool does, and a number is only ever given inside
// its range.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "NulWords.h"
#include "cli/CliArgs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList words = wordsAtNulUtf8(data, size, 63);

    orvel::cli::ArgList args(words);
    (void)args.flag(QStringLiteral("--json"));
    (void)args.value(QStringLiteral("--tcp"));
    (void)args.choice(QStringLiteral("--lang"), {QStringLiteral("zh_CN"), QStringLiteral("zh_TW")});
    if (const auto timeout = args.number(QStringLiteral("--timeout"), 1, 600000)) {
        if (*timeout < 1 || *timeout > 600000) {
            std::abort();
        }
    }
    const QString command = args.takeLeadingWord();
    if (const auto tag = args.number(QStringLiteral("--tag"), -2147483648LL, 4294967295LL)) {
        if (*tag < -2147483648LL || *tag > 4294967295LL) {
            std::abort();
        }
    }
    (void)args.takeWord();
    (void)args.finish(command);
    for (const QString& w : words) {
        if (const auto n = orvel::cli::parseWhole(w, -5, 5); n && (*n < -5 || *n > 5)) {
            std::abort();
        }
    }
    return 0;
}
