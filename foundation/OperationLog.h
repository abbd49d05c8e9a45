// The operation log: the rows under the tabs of the main window (sequence from 0, local time
// "yyyy-MM-dd HH:mm:ss", text) with their text colours. The main window's list shows it through
// the signals. Lines come from any thread; every change is carried out on the window thread.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <map>

class OperationLog : public QObject {
    Q_OBJECT
public:
    // Text colour of failure and alert rows, 0xRRGGBB: RGB(80, 4, 0).
    static constexpr uint32_t kAlertColour = (80u << 16) | (4u << 8) | 0u;
    static constexpr int kNormalHz = 1000;
    static constexpr int kFailureHz = 3500;
    static constexpr int kBeepMs = 50;

    struct Row {
        int sequence = 0;
        QString time;
        QString text;
    };

    // The process-wide log; lives on the thread that first asks (the window thread).
    static OperationLog& instance();

    explicit OperationLog(QObject* parent = nullptr);

    // A normal line (failure false) or a failure line (failure true: the library's error code and
    // text are added on the calling thread, the row gets the alert colour). Beeps 1000 Hz or
    // 3500 Hz for 50 ms on the calling thread when the beep option is on.
    void appendLog(const QString& text, bool failure = false);
    // A failure line for a failure that is not the reader library's (a file, the read loop): as
    // appendLog(text, true) but without the library's error code and text.
    void appendFailure(const QString& text);
    // WM_LOG_ALERT: a row in the alert colour without failure text; beep true sounds 3500 Hz for
    // 50 ms whatever the beep option. Sent: returns when the row is there.
    void alert(const QString& text, bool beep);
    // Removes every row and colour; numbering starts again at 0.
    void clear();

    // Builds a failure line from its text. The connection layer installs the one that adds the
    // library's error code and text; until then a failure line is its text alone.
    using FailureText = QString (*)(const QString& text);
    static void setFailureText(FailureText build);

    // Beep option (check box 1073 of the main window), 0 at start.
    bool beepOption() const { return m_beepOption.load(); }
    void setBeepOption(bool on) { m_beepOption.store(on); }

    // Window thread only.
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const Row& row(int index) const { return m_rows.at(index); }
    const QList<Row>& rows() const { return m_rows; }
    // The colour of a row, or -1 when it has none.
    int64_t rowColour(int row) const;
    const std::map<uint32_t, uint32_t>& rowColours() const { return m_colours; }
    void setRowColour(int row, uint32_t colour);

    // The export text: each row's three cells each followed by a tab, then CR LF; no header.
    QString exportText() const;
    // Writes the export text to path in the locale encoding; false when it cannot be created.
    bool exportTo(const QString& path) const;
    // The export command: the save dialog, the file, the message box on failure, the success line.
    void exportLog(QObject* owner);

Q_SIGNALS:
    void rowAppended(int row);
    void rowColourChanged(int row);
    void cleared();

private:
    void appendRow(const QString& text, bool coloured);

    QList<Row> m_rows;
    std::map<uint32_t, uint32_t> m_colours;
    std::atomic<bool> m_beepOption{false};
};
