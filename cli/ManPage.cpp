// The man page, made from the help texts so that the two never differ. The page in
// resources/packaging/man/orvel-cli.1 is this output ("orvel-cli --man"); a test compares them.
#include <QStringList>

#include "cli/Commands.h"

namespace orvel::cli {

namespace {

// Text as troff shows it literally: backslashes and hyphens escaped, no line starting a request.
QString roff(const QString& text) {
    // The order of the two replacements matters: backslashes go first, because the hyphen step
    // adds backslashes of its own, which would otherwise be escaped again. So "a\b-c" becomes
    // "a\eb\-c".
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    out.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    QStringList lines = out.split(QLatin1Char('\n'));
    // A dot or apostrophe in the first column makes troff take the line for a request and drop its
    // text. The zero-width \& in front moves it out of that column and prints nothing.
    for (QString& line : lines) {
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\''))) {
            line.prepend(QStringLiteral("\\&"));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// A help block kept as written, indented.
QString block(const QString& text) {
    // Trailing newlines would show as blank lines, since no-fill mode keeps line breaks. Text that
    // is empty after this gives an empty string, so the caller can append the result without
    // leaving an empty indented block.
    QString trimmed = text;
    while (trimmed.endsWith(QLatin1Char('\n'))) {
        trimmed.chop(1);
    }
    if (trimmed.isEmpty()) {
        return {};
    }
    // Only the text goes through roff(); the requests around it must keep their leading dots.
    return QStringLiteral(".RS\n.nf\n") + roff(trimmed) + QStringLiteral("\n.fi\n.RE\n");
}

// Adds one tagged paragraph: name and synopsis on the tag line, summary below, then the details if
// there are any. The three texts go into a single arg() call, so a "%1" inside one of them is not
// taken for a placeholder.
void addCommand(QString& page, const QString& path, const Command& command) {
    page += QStringLiteral(".TP\n\\fB%1\\fR %2\n%3\n")
                .arg(roff(path), roff(QLatin1String(command.synopsis)),
                     roff(QLatin1String(command.summary)));
    page += block(QLatin1String(command.details));
}

}  // namespace

QString manPage() {
    QString page;
    page += QStringLiteral(".TH ORVEL\\-CLI 1 \"\" \"Orvel %1\" \"User Commands\"\n")
                .arg(QLatin1String(ORVEL_VERSION));
    page +=
        QStringLiteral(".SH NAME\norvel\\-cli \\- every reader operation from the command line\n");
    // "Usage: " is removed before roff() runs, on the plain text, as the section heading already
    // says it.
    page += QStringLiteral(".SH SYNOPSIS\n.nf\n") +
            roff(usageText().remove(QStringLiteral("Usage: ")).trimmed()) +
            QStringLiteral("\n.fi\n");
    page += QStringLiteral(
        ".SH DESCRIPTION\n"
        "\\fBorvel\\-cli\\fR talks to one active RFID reader over TCP, UDP or a serial port and "
        "runs one command: it reads tag reports, works on single tags, and reads and changes "
        "the reader's configuration, with the checks and messages of the \\fBorvel\\fR "
        "windows. Results go to stdout, messages to stderr.\n");
    page += QStringLiteral(".SH GLOBAL OPTIONS\n");
    for (const GlobalOption& o : globalOptions()) {
        page += QStringLiteral(".TP\n\\fB%1\\fR\n%2\n")
                    .arg(roff(QLatin1String(o.name)), roff(QLatin1String(o.description)));
    }
    page += QStringLiteral(".SH COMMANDS\n");
    // Subcommands follow their parent directly and carry its name in front, as they are typed:
    // parent "tag" and child "read-data" give "tag read\-data".
    for (const Command& c : commands()) {
        const auto children = childrenOf(c);
        addCommand(page, QLatin1String(c.name), c);
        for (const Command& child : children) {
            addCommand(page, QLatin1String(c.name) + QLatin1Char(' ') + QLatin1String(child.name),
                       child);
        }
    }
    page += QStringLiteral(".SH EXIT STATUS\n") + block(QLatin1String(exitCodesText()));
    // This literal does not pass through roff(), so its hyphens are escaped by hand; a new example
    // needs the same.
    page += QStringLiteral(
        ".SH EXAMPLES\n"
        ".nf\n"
        "orvel\\-cli \\-\\-tcp 192.168.1.100:4001 read \\-\\-duration 3600 \\-\\-format csv > "
        "reads.csv\n"
        "orvel\\-cli \\-\\-tcp 192.168.1.100:4001 \\-\\-json info\n"
        "orvel\\-cli \\-\\-serial /dev/ttyUSB0@115200 tag read\\-data \\-\\-tag 305419896 "
        "\\-\\-length 16\n"
        ".fi\n");
    page += QStringLiteral(".SH SEE ALSO\n\\fBorvel\\fR(1), \\fBorvel\\-reader\\-sim\\fR(1)\n");
    return page;
}

}  // namespace orvel::cli
