// The reconnection window: a gradient bar that runs while a worker retries the connect procedure
// once a second, until it succeeds (the window ends with OK) or the operator confirms stopping
// (the window ends with 0 once the worker has finished).
#pragma once

#include <QDialog>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "foundation/Event.h"

class CGradientProgressCtrl;

class CConnectingDlg : public QDialog {
    Q_OBJECT
public:
    // attempt: one connect procedure (reads the panel through the window thread); true when the
    // reader answered. Runs on the worker thread.
    explicit CConnectingDlg(std::function<bool()> attempt, QWidget* parent = nullptr);
    ~CConnectingDlg() override;

    bool cancelRequested() const { return m_cancel.load(); }
    int position() const { return m_position; }
    bool progressTimerActive() const { return m_timer.isActive(); }
    CGradientProgressCtrl* bar() const { return m_bar; }
    // Attempts run so far (for the operator's patience and for tests).
    int attempts() const { return m_attempts.load(); }
    bool workerStarted() const { return m_worker.joinable(); }

    // Stands in for the thread facility refusing to start the worker (tests).
    static void setWorkerStartFails(bool fails);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void workerBody();
    void onReconnectTimer(bool start);  // WM_RECONNECT_TIMER
    void onReconnectPos(int position);  // WM_RECONNECT_POS
    void onReconnectDone();             // WM_RECONNECT_DONE
    void onTick();
    // Ends the window once: later done events and close requests find it ended.
    void end(int result);
    void waitForWorker();

    std::function<bool()> m_attempt;
    CGradientProgressCtrl* m_bar;
    QTimer m_timer;
    std::atomic<bool> m_cancel{false};
    Event m_done{Event::Reset::Auto, false};
    Event m_wake{Event::Reset::Manual, false};    // cuts the pause short after a cancel
    Event m_exited{Event::Reset::Manual, false};  // the worker has returned
    std::thread m_worker;
    std::atomic<int> m_attempts{0};
    uint16_t m_position = 0;
    bool m_started = false;
    bool m_ended = false;
    bool m_cancelling = false;  // a confirmed cancel waits for the worker
};
