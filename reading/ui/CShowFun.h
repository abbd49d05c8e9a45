// The tag reading page (tab 0): starts and stops reading, runs the read loop on its worker thread,
// shows the live tag list and keeps the read records.
#pragma once

#include <QHash>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/CThread.h"
#include "foundation/Settings.h"
#include "reading/ReadEngine.h"
#include "reading/ReadRateMeter.h"
#include "widgets/PageBase.h"

class QKeyEvent;
class QTableView;
class QMenu;
class TagTables;
class ReportBatch;
class TagListModel;
class Event;
class RecordFileWriter;
enum class RecordWriteResult;

namespace Ui {
class CShowFun;
}

class CShowFun : public PageBase, public CThread {
    Q_OBJECT

public:
    // ReadMode codes.
    enum ReadMode : int { ModeIdle = 0, ModeActive = 4, ModeEas = 5, ModePassive = 6 };

    explicit CShowFun(QWidget* parent = nullptr);
    ~CShowFun() override;

    // The page the read loop reaches (set when the page is built).
    static CShowFun* instance();

    void refreshPage() override;
    void reloadTexts() override;

    // Connected / disconnected state of the page's controls.
    void refreshControls();

    // Start operations (buttons 1022, 1023; the 1020 handler after its dialog).
    void startPassiveReading();
    void startActiveReceiving();
    void startEasMonitoring();
    // Stop operations (buttons 1019, 1024, 1021); each runs the common stop sequence.
    void stopReading();
    void stopReceiving();
    void endEasMonitoring();

    // Empties the display table, the list and the counters (button 1185, timer 2, start, exit).
    void clearTags();
    // Copies the display table into the list: every new key appended.
    void refreshList();
    // Timer 1: the same with at most TagListModel::kNewRowsPerTick new keys appended a tick.
    void refreshTick();
    // Timer 6: takes one block of the record table for the read-record file; the file write
    // runs on the record writer's thread. A period that comes while the previous block is still
    // being written waits for it: its block is taken as soon as that write has ended.
    void writeRecordFile();
    // Waits for the block being written (and one that waited for it) and handles the result
    // now: every stop does this, so no block is left behind.
    void finishRecordWrite();
    // A block was taken and its result not handled yet.
    bool recordWritePending() const;

    // The selected row's key, or an empty text when no row is selected.
    QString selectedKey() const;
    // Button 1017: makes the selected tag the reader's tag selection.
    void selectTag();
    // Context-menu commands of the list.
    void copyCardNumber();
    void exportCardNumbers();
    void exportList();

    int readMode() const { return m_readMode.load(); }
    // Whether page timer 1 (refresh), 2 (clear) or 6 (record file) runs, and its period.
    bool timerActive(int timerId) const;
    int timerPeriod(int timerId) const;
    TagTables& tables() { return *m_tables; }
    TagListModel* listModel() const { return m_model; }
    const ReadRateMeter& rateMeter() const { return m_rateMeter; }
    QTableView* tagList() const;
    // The list's context menu as it would be shown now (the caller owns it).
    QMenu* buildContextMenu();

    // Window messages sent by the read loop to the page.
    void onSingleReadDone();
    void onReissueRead(int mode);

protected:
    void run() override;
    void keyPressEvent(QKeyEvent* event) override;
    // The list's viewport: its width decides the column widths.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPageControls(bool enable, std::initializer_list<int> exceptions);
    void setControlEnabled(int id, bool enable);
    QWidget* control(int id) const;
    void readControls();
    void startTimers();
    // The common start: the last loop gone, the controls read, the connection checked, the list
    // emptied and the mode set. False when nothing starts.
    bool prepareStart(ReadMode mode);
    // The start command of a read mode (none for EAS monitoring); true when the reader took it.
    bool sendReadCommand(int mode, uint8_t method, uint8_t idType);
    // The start command of the current mode with the controls' values; a refusal leaves the page
    // idle with a failure line, success starts the timers.
    bool sendStartCommand();
    bool stopSequence();
    // The read engine on the connection's handle, and how it files a report into the tables
    // through batch (with the beep when the log's beep option is on).
    static ReadEngine engine();
    static ReadEngine::Sink filing(const Settings::Values& settings, ReportBatch& batch);
    void beginLoop(int mode);
    bool loopFinished();
    void exportTo(bool wholeList);
    bool reconnect();
    // After a reconnection: the settings this run read or set, read back and compared; the
    // earlier values set again when the operator says so.
    void recheckSettings();
    void applyFeatureLevel();
    void fillCombos(int methodIndex, int idTypeIndex);
    void showCounters();
    // The read rate: the meter sampled at each refresh, its figures and plot shown.
    void showRate(bool force);
    int64_t rateClockMs();
    void openTagDialog(int buttonId);
    void onEasStartClicked();
    void showContextMenu(const QPoint& pos);
    void widenColumns();
    void fitColumns();
    void onRecordWriteEnded();
    void handleRecordResult(RecordWriteResult result);

    std::unique_ptr<Ui::CShowFun> m_ui;
    QHash<int, QWidget*> m_controls;  // by controlId
    std::unique_ptr<TagTables> m_tables;
    TagListModel* m_model = nullptr;
    std::unique_ptr<Event> m_loopExited;

    std::atomic<int> m_readMode{ModeIdle};
    int m_readMethod = 1;
    int m_idType = 1;
    uint32_t m_preRead = 1;

    QTimer m_refreshTimer;  // 1
    QTimer m_clearTimer;    // 2
    QTimer m_recordTimer;   // 6
    // The record file's failure box is open: later periods neither show another nor lose counts.
    bool m_recordBoxOpen = false;
    // The kind of record failure whose box was shown since the last block that was written;
    // until then further failures of that kind are log lines, the first a minute after the box.
    std::optional<RecordWriteResult> m_recordFailureShown;
    uint32_t m_recordFailureReported = 0;  // tick count of that box's end or of the last line
    // Inside the stop sequence (a message its wait serves may try to stop again).
    bool m_stopping = false;
    // The last stop saw the loop leave (false: it was still in the library when the wait ended).
    bool m_lastStopSawExit = true;
    // A period came while a block was being written.
    bool m_recordDeferred = false;
    std::unique_ptr<RecordFileWriter> m_recordWriter;
    ReadRateMeter m_rateMeter;
    uint32_t m_lastRateTick = 0;
    int64_t m_rateTickHigh = 0;
    bool m_tempWidened = false;
    bool m_fieldWidened = false;
};
