// The read parameters page (tab 4): the reader's clock, its tag filter, the flash cache and the
// reads stored in it (count, clear, export).
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "reading/StoredRecords.h"
#include "widgets/PageBase.h"

class CWaitingDlg;
class WorkerThread;

namespace Ui {
class CFlash;
}

class CFlash : public PageBase {
    Q_OBJECT
public:
    explicit CFlash(QWidget* parent = nullptr);
    ~CFlash() override;

    // The tab was clicked: tag filter, filter time, and with stored-records features the clock
    // and the flash cache, from the reader under the operation lock.
    void refreshPage() override;
    void reloadTexts() override;
    // SetStoredRecordFeatures.
    void setFeaturesEnabled(bool on) override;
    bool featuresOn() const { return m_features; }

    // The page's two posted messages.
    // WM_FLASH_CLEAR_STATE; cleared: the clear succeeded (state 1), so the shown total is 0.
    void onFlashClearState(int state, bool cleared = false);
    void onFlashCountResult(int state, int64_t count);  // WM_FLASH_COUNT_RESULT

    // The clearing wait window while it is open.
    CWaitingDlg* waitingWindow() const { return m_waiting; }

private:
    void onClockQuery();
    void onClockSet();
    void onCountQuery();
    void onClearCache();
    void onExport();
    void onSetTagFilter();
    void onSetFilterTime();
    void onSetFlashCache();
    void onTagFilterToggled();
    // Starts body on a worker of its own (one per click).
    void startWorker(std::function<void()> body);
    void showClock(const stored::ReaderClock& clock);
    void message(int textId);

    std::unique_ptr<Ui::CFlash> m_ui;
    std::vector<std::unique_ptr<WorkerThread>> m_workers;
    CWaitingDlg* m_waiting = nullptr;  // while its exec runs
    bool m_destroying = false;
    bool m_features = false;
    int m_filterTime = 1;
};
