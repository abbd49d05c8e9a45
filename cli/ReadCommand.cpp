// read: one line per tag report as it arrives, in text, CSV or JSON, then a summary on stderr.
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/ReadLoop.h"
#include "cli/ReadProgress.h"
#include "cli/ReportLines.h"
#include "cli/ReportWriter.h"
#include "cli/StdoutWriter.h"
#include "cli/StreamConfig.h"
#include "foundation/Texts.h"

namespace orvel::cli {

// Takes the options into a ReadStart, starts the read on the context's link and lets ReadLoop hand
// each report to a sink that writes it out. One stop test, shared by the read and the
// reconnection, ends on an interrupt or at the end of the duration and prints the progress on its
// way. The order after the loop matters: the reader is stopped and its remaining reports are
// written, the writer is finished, and only then are the counts taken for the summary. A lost link
// becomes a failure exit once the summary is out.
int runRead(ArgList& args, Context& context) {
    ReadStart start;
    takeReadMode(args, start);
    start.single = args.flag(QStringLiteral("--single"));
    takeIdOptions(args, start);
    if (const auto flags = args.value(QStringLiteral("--eas-flags"))) {
        bool ok = false;
        const uint value = flags->toUInt(&ok, 16);
        // Hexadecimal of at most two characters: 1F gives 31, while 100 is over 0xFF and 007 is
        // refused for its length alone.
        if (!ok || value > 0xFF || flags->size() > 2) {
            args.fail(cliText(CliText::BadValue).arg(QStringLiteral("--eas-flags"), *flags));
        }
        start.easFlags = static_cast<uint8_t>(value);
    }
    const bool reconnect = args.flag(QStringLiteral("--reconnect"));
    const bool progress = args.flag(QStringLiteral("--progress"));
    // A duration within this bound, 3,153,600,000 seconds, is about 3.2e12 milliseconds, so the
    // multiplication by 1000 below stays far inside 64 bits.
    const auto duration = args.number(QStringLiteral("--duration"), 1, 100LL * 365 * 86400);
    const auto count = args.number(QStringLiteral("--count"), 1, INT64_MAX);
    ReportFormat format = context.options().json ? ReportFormat::Json : ReportFormat::Text;
    // This choice overrides --json for the report lines only. The summary follows --json alone, so
    // --json with --format csv gives CSV lines and a JSON summary.
    if (const auto f =
            args.choice(QStringLiteral("--format"),
                        {QStringLiteral("text"), QStringLiteral("csv"), QStringLiteral("json")})) {
        format = *f == QLatin1String("csv")    ? ReportFormat::Csv
                 : *f == QLatin1String("json") ? ReportFormat::Json
                                               : ReportFormat::Text;
    }
    if (start.mode == ReadStart::Eas && start.idType == 3) {
        args.fail(cliText(CliText::BadValue).arg(QStringLiteral("--id"), QStringLiteral("both")));
    }
    if (const auto exit = context.begin(args, "read")) {
        return *exit;
    }

    ReadLoop loop(context.link());
    if (!loop.start(start)) {
        return context.refused(Text(loop.failureTextId()));
    }

    ReportWriter writer(format);
    if (format == ReportFormat::Csv) {
        writer.header(kReportCsvHeader);
    }
    // A CSV header that could not be written counts as closed output already, so the sink turns
    // down the first report.
    bool outputClosed = !writer.ok();
    if (count) {
        loop.setLimit(static_cast<uint64_t>(*count));
    }
    const ReadLoop::ReportSink sink = [&](const TagReport& report) {
        // Once set, outputClosed stays set and the writer gets no further report; the false
        // returned here ends the loop.
        if (outputClosed || !writer.add(report)) {
            outputClosed = true;
            return false;
        }
        return true;
    };
    const auto began = std::chrono::steady_clock::now();
    // Asked once a report: on the coarse clock.
    const int64_t beganMs = coarseMilliseconds();
    // With --duration 5 and a start at 1000 ms this is 6000; without a duration it is a time the
    // clock does not reach.
    const int64_t untilMs = duration ? beganMs + *duration * 1000 : INT64_MAX;
    ReadProgress progressLine(::isatty(2) == 1);
    const auto shouldStop = [&] {
        const int64_t now = coarseMilliseconds();
        if (progress) {
            // The figures are of what reached stdout, as the summary's.
            const std::string text =
                progressLine.poll(now - beganMs, writer.linesWritten(), writer.distinctKeys());
            if (!text.empty()) {
                writeAll(2, text.data(), text.size());
            }
        }
        return Context::interrupted().load() || now >= untilMs;
    };
    // The answer to a lost link with --reconnect, as the window's reconnection: the connect
    // procedure once a second until it works, then the start command again; the counts go on.
    bool stoppedWhileReconnecting = false;
    if (reconnect) {
        loop.setReconnect([&](bool readEnded) {
            if (readEnded || shouldStop()) {
                return readEnded;  // an ended read needs the link no more
            }
            Output::err(context.link().failureText(Text(IDS_ABNORMAL_DISCONNECT_RECONNECTING)));
            bool back = false;
            // The start command is sent only after a successful open, and a failure of either
            // repeats both. The second between attempts is slept in ten steps of 100 ms, so that
            // an interrupt or the end of the duration is noticed early and the progress keeps
            // being polled.
            while (!back && !shouldStop()) {
                back = context.link().open(context.options().timeoutMs,
                                           context.options().languageCode) ==
                           ReaderLink::OpenResult::Connected &&
                       loop.start(start);
                for (int i = 0; !back && i < 10 && !shouldStop(); ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
            if (!back) {
                stoppedWhileReconnecting = true;
                return false;
            }
            Output::err(Text(IDS_RECONNECT_SUCCEEDED));
            return true;
        });
    }
    ReadLoop::End end = loop.runReports(sink, shouldStop);
    // Stopping during the reconnection is the user's or the duration's doing, so it must not end
    // in the lost-link failure below.
    if (stoppedWhileReconnecting) {
        end = ReadLoop::End::Stopped;
    }
    // The check on the link is needed as well: after a stop during the reconnection, end is
    // Stopped although the link may still be closed.
    if (end != ReadLoop::End::LinkLost && context.link().isOpen()) {
        // What the reader read before the stop still comes out, up to the count.
        if (outputClosed) {
            // With the limit at the number already filed, the drain has no room for further
            // reports.
            loop.setLimit(loop.reports());
        }
        loop.stopReports(sink);
    }
    writer.finish();
    if (progress) {
        // This string hides the outer end within the block only; the tests further down read the
        // loop's result.
        const std::string end = progressLine.finish();
        writeAll(2, end.data(), end.size());
    }
    // Measured after the drain and the writer's finish, so the time covers both, and any
    // reconnection too.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    // What reached stdout: a line cut off by a closed pipe is not counted.
    const uint64_t printed = writer.linesWritten();
    const uint64_t distinct = writer.distinctKeys();
    // Reports in frames the link damaged never reach the queue, so they are not among the lost.
    const uint64_t damaged = context.link().damagedFrames();
    // The rate is an average over the whole run: 37 reports in 3 seconds are 12.33, shown as 12.3.
    // A zero time gives 0 instead of a division by zero.
    const double rate = seconds > 0 ? static_cast<double>(printed) / seconds : 0.0;
    if (context.options().json) {
        QJsonObject summary{{QStringLiteral("reports"), static_cast<qint64>(printed)},
                            {QStringLiteral("distinct_tags"), static_cast<qint64>(distinct)},
                            {QStringLiteral("reports_per_s"), qRound(rate * 10) / 10.0},
                            {QStringLiteral("lost"), static_cast<qint64>(loop.lost())},
                            {QStringLiteral("damaged_frames"), static_cast<qint64>(damaged)},
                            {QStringLiteral("seconds"), qRound(seconds * 1000) / 1000.0}};
        Output::err(QString::fromUtf8(QJsonDocument(summary).toJson(QJsonDocument::Compact)));
    } else {
        Output::err(cliText(CliText::ReadSummary)
                        .arg(printed)
                        .arg(distinct)
                        .arg(rate, 0, 'f', 1)
                        .arg(loop.lost())
                        .arg(damaged)
                        .arg(seconds, 0, 'f', 3));
    }
    if (end == ReadLoop::End::LinkLost) {
        return context.output().failure(
            ExitNoConnection,
            cliText(CliText::LinkLost).arg(context.link().failureText(QString())));
    }
    if (end == ReadLoop::End::SingleDone) {
        Output::err(Text(IDS_SINGLE_READ_DONE));
    }
    return ExitOk;
}

}  // namespace orvel::cli
