// The reader's clock as typed and as read: the clock box's hour, minute and second texts with a
// date (the first bytes), the clock bytes a reader returns, the filter time box, and the
// command-line tool's clock argument ("clock set TIME", without an address so nothing is sent).
// A clock the checks accept becomes bytes that read back as the same clock; any bytes give a
// text; the tool refuses a time it cannot set with a message, and takes one it can as far as
// the connection.
#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "CapturedOutput.h"
#include "cli/CliArgs.h"
#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "foundation/Settings.h"
#include "reading/StoredRecords.h"

namespace {

void expect(bool condition) {
    if (!condition) {
        std::abort();
    }
}

QString text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "clock_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size < 7) {
        return 0;
    }

    // What a reader returns: any seven bytes.
    const stored::ReaderClock read = stored::ReaderClock::fromBytes(data);
    expect(read.text().size() >= 19);
    const stored::ReaderClock again = stored::ReaderClock::fromBytes(read.toBytes().data());
    expect(again.text() == read.text());  // what is shown is what would be set back

    // The date picker's date and the three boxes, cut from the rest at NUL bytes.
    stored::ClockInput input;
    input.year = 1990 + data[0];
    input.month = 1 + data[1] % 12;
    input.day = 1 + data[2] % QDate(input.year, input.month, 1).daysInMonth();
    QStringList boxes;
    size_t from = 3;
    for (size_t i = 3; i <= size && boxes.size() < 4; ++i) {
        if (i == size || data[i] == 0) {
            boxes << text(data + from, i - from);
            from = i + 1;
        }
    }
    while (boxes.size() < 4) {
        boxes << QString();
    }
    input.hours = boxes[0];
    input.minutes = boxes[1];
    input.seconds = boxes[2];
    if (!stored::checkClock(input)) {
        const stored::ReaderClock set =
            stored::ReaderClock::fromBytes(stored::clockBytes(input).data());
        expect(set.year == input.year && set.month == input.month && set.day == input.day);
        expect(set.hours == Settings::toNumber(input.hours) &&
               set.minutes == Settings::toNumber(input.minutes) &&
               set.seconds == Settings::toNumber(input.seconds));
        expect(set.dayOfWeek == QDate(input.year, input.month, input.day).dayOfWeek() % 7 + 1);
    }
    if (const auto filter = stored::parseFilterTime(boxes[3])) {
        (void)stored::checkFilterTime(*filter);
    }

    // The tool's clock argument: one word or the date and the time as two.
    QStringList line{QStringLiteral("clock"), QStringLiteral("set")};
    line << boxes[3];
    if (!boxes[2].isEmpty()) {
        line << boxes[2];
    }
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})[ T](\d{1,2}):(\d{1,2}):(\d{1,2})$)"));
    CapturedOutput output;
    const int code = orvel::cli::runCommandLine(line);
    output.end();
    const bool help =
        line.contains(QLatin1String("-h")) || line.contains(QLatin1String("--help")) ||
        line.contains(QLatin1String("--version")) || line.contains(QLatin1String("--man"));
    if (help) {
        expect(code == orvel::cli::ExitOk);
        return 0;
    }
    expect(code == orvel::cli::ExitUsage && !output.err().empty());
    const QString noAddress = orvel::cli::cliText(orvel::cli::CliText::NoAddress);
    const bool reachedConnection = QString::fromUtf8(output.err().c_str()).contains(noAddress);
    const bool options =
        boxes[3].startsWith(QLatin1Char('-')) || boxes[2].startsWith(QLatin1Char('-'));
    if (reachedConnection && !options) {
        // Only a time of the documented form, of a date that exists, gets that far.
        QString time = boxes[3];
        if (!time.contains(QLatin1Char(' ')) && !time.contains(QLatin1Char('T')) &&
            !boxes[2].isEmpty()) {
            time += QLatin1Char(' ') + boxes[2];
        }
        const auto match = form.match(time);
        expect(match.hasMatch() && QDate(match.captured(1).toInt(), match.captured(2).toInt(),
                                         match.captured(3).toInt())
                                       .isValid());
    }
    return 0;
}
