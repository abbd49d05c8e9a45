/*
 * Takes log lines from any thread and keeps the rows and their colours on the window thread. The
 * two append calls beep and settle the text on the calling thread, then add the row directly or
 * post it; alert() and clear() are sent instead and wait. New rows are made in appendRow(), whose
 * signal lets a view follow. Colours sit apart in a map keyed by row number, so a plain row needs
 * no entry.
 */
#include "foundation/OperationLog.h"

#include "foundation/Beeper.h"
#include "foundation/Clock.h"
#include "foundation/Prompts.h"
#include "foundation/TextFile.h"
#include "foundation/Texts.h"
#include "foundation/WindowMessenger.h"

namespace {

// Atomic because it may be installed while other threads are logging; null means that no builder
// is set.
std::atomic<OperationLog::FailureText> g_failureText{nullptr};

}  // namespace

void OperationLog::setFailureText(FailureText build) {
    g_failureText.store(build);
}

OperationLog& OperationLog::instance() {
    static OperationLog* log = new OperationLog;  // never destroyed: workers may still log at exit
    return *log;
}

OperationLog::OperationLog(QObject* parent) : QObject(parent) {}

void OperationLog::appendLog(const QString& text, bool failure) {
    if (m_beepOption.load()) {
        Beeper::instance().beep(failure ? kFailureHz : kNormalHz, kBeepMs);
    }
    // Built here, right after the failed call, while the library's last error is still this one.
    const FailureText build = g_failureText.load();
    const QString line = failure && build != nullptr ? build(text) : text;
    if (WindowMessenger::onWindowThread()) {
        appendRow(line, failure);
    } else {
        // Captured by value, since the caller may have returned before the posted row is added.
        WindowMessenger::post([this, line, failure] { appendRow(line, failure); });
    }
}

void OperationLog::appendFailure(const QString& text) {
    if (m_beepOption.load()) {
        Beeper::instance().beep(kFailureHz, kBeepMs);
    }
    if (WindowMessenger::onWindowThread()) {
        appendRow(text, true);
    } else {
        WindowMessenger::post([this, text] { appendRow(text, true); });
    }
}

void OperationLog::alert(const QString& text, bool beep) {
    // The text can be captured by reference here because the call returns only after the row is
    // added.
    WindowMessenger::send([this, &text, beep] {
        appendRow(text, true);
        if (beep) {
            Beeper::instance().beep(kFailureHz, kBeepMs);
        }
    });
}

void OperationLog::clear() {
    WindowMessenger::send([this] {
        m_rows.clear();
        // Colours must go with the rows: numbering restarts at 0, and a colour left behind would
        // show on a new row.
        m_colours.clear();
        Q_EMIT cleared();
    });
}

void OperationLog::appendRow(const QString& text, bool coloured) {
    Row row;
    // Taken before the append, so the sequence equals the row's index: the third row gets 2. The
    // colour map and the signals rely on this.
    row.sequence = rowCount();
    row.time = Clock::instance().localTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    row.text = text;
    m_rows.append(row);
    // Set before the signal, so a slot that asks for the row's colour already finds it.
    if (coloured) {
        m_colours[static_cast<uint32_t>(row.sequence)] = kAlertColour;
    }
    Q_EMIT rowAppended(row.sequence);
}

int64_t OperationLog::rowColour(int row) const {
    const auto it = m_colours.find(static_cast<uint32_t>(row));
    // The 64-bit result keeps -1 apart from every 32-bit colour.
    return it == m_colours.end() ? -1 : static_cast<int64_t>(it->second);
}

void OperationLog::setRowColour(int row, uint32_t colour) {
    // Keeps the low 24 bits: 0xFF123456 is stored as 0x123456.
    m_colours[static_cast<uint32_t>(row)] = colour & 0xFFFFFFu;
    Q_EMIT rowColourChanged(row);
}

QString OperationLog::exportText() const {
    QString out;
    for (const Row& row : m_rows) {
        out += QString::number(row.sequence) + QLatin1Char('\t') + row.time + QLatin1Char('\t') +
               row.text + QStringLiteral("\t\r\n");
    }
    return out;
}

bool OperationLog::exportTo(const QString& path) const {
    TextFile file;
    if (!file.open(path, TextFile::Mode::Truncate)) {
        return false;
    }
    const bool written = file.write(exportText());
    // close() stands first so that it also runs after a failed write; the other way round, &&
    // would skip it.
    return file.close() && written;
}

void OperationLog::exportLog(QObject* owner) {
    Prompts::FileDialog dialog;
    dialog.title = Text(IDS_EXPORT_OPERATION_LOG);
    dialog.filters = textFileFilters();
    dialog.defaultExtension = QStringLiteral("txt");
    dialog.promptOverwrite = true;
    dialog.promptCreate = true;
    const QString path = Prompts::instance().saveFile(owner, dialog);
    // No path was chosen, so the command ends without a message.
    if (path.isEmpty()) {
        return;
    }
    if (!exportTo(path)) {
        Prompts::instance().message(owner, Text(IDS_FILE_OPEN_FAILED));
        return;
    }
    // Added after the file is written, so this line is not part of the export.
    appendLog(Text(IDS_EXPORT_OPERATION_LOG_DONE), false);
}
