// Secrets given to the tool: passwords and keys from a file or standard input, kept off the
// command line, out of core dumps and, where the tool holds their bytes, wiped after use.
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "foundation/CoreDumps.h"
#include "foundation/GuardedFile.h"

namespace orvel::cli {

void protectSecrets() {
    turnOffCoreDumps();
}

std::optional<QString> secretFrom(const QString& file, const QString& option, QString* error) {
    protectSecrets();
    GuardedFile::Result read = file == QLatin1String("-")
                                   ? GuardedFile::readStdinLine(option + QStringLiteral(": "))
                                   : GuardedFile::read(file, GuardedFile::Kind::Secret);
    if (!read.ok()) {
        *error = read.error;
        return std::nullopt;
    }
    qsizetype end = 0;
    while (end < read.bytes.size() && read.bytes[end] != '\n' && read.bytes[end] != '\r') {
        ++end;
    }
    QString line = QString::fromLocal8Bit(read.bytes.constData(), end);
    GuardedFile::wipe(read.bytes);
    return line;
}

std::optional<QString> takeSecret(ArgList& args, const QString& name, bool required) {
    const auto text = args.value(name);
    const auto file = args.value(name + QStringLiteral("-file"));
    if (text && file) {
        args.fail(cliText(CliText::Exclusive).arg(name, name + QStringLiteral("-file")));
        return std::nullopt;
    }
    if (text) {
        protectSecrets();
        return text;
    }
    if (file) {
        QString error;
        auto secret = secretFrom(*file, name + QStringLiteral("-file"), &error);
        if (!secret) {
            args.fail(Text(IDS_FILE_OPEN_FAILED) + QStringLiteral(": ") + error);
        }
        return secret;
    }
    if (required) {
        args.fail(cliText(CliText::MissingOption).arg(name));
    }
    return std::nullopt;
}

}  // namespace orvel::cli
