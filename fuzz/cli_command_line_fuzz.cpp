// The command-line tool's whole command line (the input cut into words at NUL bytes), through
// the global options, the command tables and every command's own options and checks, up to the
// point where it would connect. The address options are taken out (each one's value goes
// through its parser instead) so that nothing is ever sent, "stream" is not run (it reaches
// out to a broker), and a word naming a path becomes a scratch file that holds the input itself
// (parameter tables and password files are read before connecting). Without an address every
// command line ends in bad usage, help or the version, with its message, and never claims success
// for a command that needs the reader.

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CapturedOutput.h"
#include "NulWords.h"
#include "ScratchFile.h"
#include "cli/CliArgs.h"
#include "cli/Commands.h"
#include "cli/ReaderLink.h"
#include "connection/ConnectProcedure.h"

namespace {

void expect(bool condition) {
    if (!condition) {
        std::abort();
    }
}

QString setUp() {
    static int argc = 1;
    static char name[] = "cli_command_line_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return scratchFile("orvel_cli_fuzz");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString inputPath = setUp();
    {
        QFile input(inputPath);
        if (!input.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::abort();
        }
        input.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const QStringList words = wordsAtNulUtf8(data, size, 47);

    QStringList line;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        const bool tcp = w.startsWith(QLatin1String("--tcp"));
        const bool udp = w.startsWith(QLatin1String("--udp"));
        const bool serial = w.startsWith(QLatin1String("--serial"));
        if (tcp || udp || serial) {
            const qsizetype eq = w.indexOf(QLatin1Char('='));
            const QString value = eq >= 0                ? w.mid(eq + 1)
                                  : i + 1 < words.size() ? words[++i]
                                                         : QString();
            const auto address =
                serial ? orvel::cli::parseSerialAddress(value)
                       : orvel::cli::parseNetAddress(tcp ? orvel::PortTcp : orvel::PortUdp, value);
            if (address && !serial) {
                expect(address->reader.port >= 1 && address->reader.port <= 65535);
            }
            continue;
        }
        if (w == QLatin1String("stream")) {
            continue;
        }
        line << (w.contains(QLatin1Char('/')) ? inputPath : w);
    }

    CapturedOutput output;
    const int code = orvel::cli::runCommandLine(line);
    output.end();
    expect(code == orvel::cli::ExitOk || code == orvel::cli::ExitUsage);
    if (code == orvel::cli::ExitUsage) {
        expect(!output.err().empty());  // bad usage always says why
    } else {
        // Only the help, the version and the man page succeed without a reader.
        expect(line.contains(QLatin1String("--help")) || line.contains(QLatin1String("-h")) ||
               line.contains(QLatin1String("--version")) || line.contains(QLatin1String("--man")));
        expect(!output.out().empty());
    }
    return 0;
}
