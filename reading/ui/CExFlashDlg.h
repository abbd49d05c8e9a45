// The stored-records export dialog: fetches every read the reader stored, lists one row per tag
// with its read count, and exports the list to a text file.
#pragma once

#include <QDialog>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/CThread.h"
#include "foundation/Event.h"
#include "reading/StoredRecords.h"

class StoredRecordList;
class WorkerThread;

namespace Ui {
class CExFlashDlg;
}

class CExFlashDlg : public QDialog, public CThread {
    Q_OBJECT
public:
    explicit CExFlashDlg(QWidget* parent = nullptr);
    ~CExFlashDlg() override;

    StoredRecordList* list() const { return m_list; }
    uint32_t total() const { return m_total; }
    uint32_t exported() const { return m_exported; }
    bool exporting() const { return m_reading.load(); }
    // The last export was given up (the reader stopped answering) before it was complete.
    bool incomplete() const { return m_incomplete; }

    // The messages the workers send (run on the window thread).
    void onExportState(int state, uint32_t total);                           // WM_EXPORT_STATE
    void onStoredRecords(const std::vector<stored::StoredRecord>& records);  // WM_STORED_RECORD

protected:
    void run() override;  // the read worker
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void onStart();
    void onCancel();
    void onExportList();
    void reloadTexts();

    std::unique_ptr<Ui::CExFlashDlg> m_ui;
    StoredRecordList* m_list;
    std::unique_ptr<WorkerThread> m_cancelWorker;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_reading{false};
    std::atomic<bool> m_cancelling{false};  // a cancel worker has not sent its end yet
    Event m_readDone{Event::Reset::Auto};
    uint32_t m_total = 0;
    uint32_t m_exported = 0;
    // The last export ended before the reader's end: the state label keeps saying so.
    bool m_incomplete = false;
    bool m_closeWhenIdle = false;
    bool m_closing = false;
};
