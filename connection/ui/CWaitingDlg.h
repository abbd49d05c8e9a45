// The waiting window shown while the reader clears its stored records: a gradient bar that runs
// until the owner ends the window with finish().
#pragma once

#include <QDialog>
#include <QTimer>
#include <cstdint>

class CGradientProgressCtrl;
class QLabel;

class CWaitingDlg : public QDialog {
    Q_OBJECT
public:
    explicit CWaitingDlg(QWidget* parent = nullptr);

    // The owner's end of the window (OK).
    void finish();

    int position() const { return m_position; }
    bool progressTimerActive() const { return m_timer.isActive(); }
    CGradientProgressCtrl* bar() const { return m_bar; }
    QLabel* label() const { return m_label; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onWaitTimer(bool start);  // WM_WAIT_TIMER
    void onWaitPos(int position);  // WM_WAIT_POS
    void onTick();

    CGradientProgressCtrl* m_bar;
    QLabel* m_label;
    QTimer m_timer;
    uint16_t m_position = 0;
    bool m_started = false;
    bool m_closeRequested = false;
};
