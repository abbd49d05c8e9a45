// The help files of Doc/ and the RF page's explanation files, from any content: UTF-16 after a
// byte-order mark (either order), otherwise text in the locale's encoding (the first byte picks
// UTF-8, GBK or Big5 for the explanation reader). CR LF, LF and a CR alone each end a line,
// every help line is shown after its CR LF, and every explanation line needs a byte.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "ScratchFile.h"
#include "foundation/TextFile.h"
#include "mainwindow/HelpText.h"
#include "readerconfig/RfParameters.h"

namespace {

QString scratchPath() {
    return scratchFile("orvel_help_fuzz");
}

void expect(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static const char* const kEncodings[] = {"UTF-8", "GBK", "Big5"};
    TextFile::setEncodingName(QString::fromLatin1(kEncodings[data[0] % 3]));
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1),
                           static_cast<qsizetype>(size - 1));
    {
        QFile f(scratchPath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
            return 0;
        }
    }
    const orvel::HelpFile help = orvel::readHelpFile(scratchPath());
    expect(help.opened);
    expect(help.text.isEmpty() || help.text.startsWith(QStringLiteral("\r\n")));
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (utf16) {
        const bool bigEndian = bytes.startsWith("\xFE\xFF");
        // A line ends at CR LF, LF or a CR alone; each line is shown after its CR LF.
        qsizetype ends = 0;
        char16_t previous = 0;
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const auto first = static_cast<uint8_t>(bytes[i]);
            const auto second = static_cast<uint8_t>(bytes[i + 1]);
            const char16_t unit =
                bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
            ends += unit == u'\r' || (unit == u'\n' && previous != u'\r');
            previous = unit;
        }
        expect(help.text.count(QLatin1Char('\r')) == ends);
        expect(help.text.count(QLatin1Char('\n')) == ends);
        expect(help.text.size() <= bytes.size());
    }

    const QStringList lines = TextFile::decodeLines(bytes);
    expect(static_cast<size_t>(lines.size()) <= size);
    for (const QString& line : lines) {
        // Every line end, CR LF, LF or a CR alone, ends a line.
        expect(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')));
    }
    TextFile::setEncodingName(QString());
    return 0;
}
