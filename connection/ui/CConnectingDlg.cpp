#include "connection/ui/CConnectingDlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <system_error>

#include "connection/ConnectionSession.h"
#include "connection/RunAside.h"
#include "connection/ui/WaitBar.h"
#include "foundation/Prompts.h"
#include "foundation/Texts.h"
#include "foundation/WindowMessenger.h"
#include "widgets/CGradientProgressCtrl.h"

namespace {
std::atomic<bool> g_workerStartFails{false};
constexpr int kRetryPauseMs = 1000;
}  // namespace

void CConnectingDlg::setWorkerStartFails(bool fails) {
    g_workerStartFails.store(fails);
}

CConnectingDlg::CConnectingDlg(std::function<bool()> attempt, QWidget* parent)
    : QDialog(parent), m_attempt(std::move(attempt)), m_bar(waitbar::create(this)) {
    setObjectName(QStringLiteral("CConnectingDlg"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    // The bar is the window's only control; it is named after the window's caption.
    m_bar->setAccessibleName(Text(IDS_RECONNECTING));
    m_timer.setInterval(waitbar::kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &CConnectingDlg::onTick);
}

CConnectingDlg::~CConnectingDlg() {
    // Never leave the worker running against a window that is gone.
    m_cancel.store(true);
    m_wake.set();
    waitForWorker();
}

void CConnectingDlg::waitForWorker() {
    if (!m_worker.joinable()) {
        return;
    }
    // The worker may be sending to this thread; keep serving while it finishes.
    while (!WindowMessenger::waitServing(m_exited, 50)) {
    }
    m_worker.join();
}

void CConnectingDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_started) {
        return;
    }
    m_started = true;
    setWindowTitle(Text(IDS_RECONNECTING));
    if (g_workerStartFails.load()) {
        return;  // the window stays open; the operator closes it
    }
    try {
        m_worker = std::thread([this] { workerBody(); });
    } catch (const std::system_error&) {
        // As above: no attempts, the operator closes the window.
    }
}

void CConnectingDlg::workerBody() {
    QMetaObject::invokeMethod(
        this, [this] { onReconnectTimer(true); }, Qt::QueuedConnection);
    bool reconnected = false;
    if (!m_cancel.load()) {
        for (;;) {
            orvel::ConnectionSession().discardHeld();
            m_attempts.fetch_add(1);
            if (m_attempt && m_attempt()) {
                reconnected = true;
                break;
            }
            m_wake.wait(kRetryPauseMs);
            if (m_cancel.load()) {
                break;
            }
        }
    }
    QMetaObject::invokeMethod(
        this, [this] { onReconnectTimer(false); }, Qt::QueuedConnection);
    m_done.set();
    if (reconnected) {
        QMetaObject::invokeMethod(
            this, [this] { onReconnectDone(); }, Qt::QueuedConnection);
    }
    m_exited.set();
}

void CConnectingDlg::onReconnectTimer(bool start) {
    if (start) {
        m_timer.start();
    } else {
        m_timer.stop();
    }
}

void CConnectingDlg::onReconnectPos(int position) {
    m_bar->setPos(position);
}

void CConnectingDlg::onTick() {
    m_position = waitbar::nextPosition(m_position);
    onReconnectPos(m_position);
}

void CConnectingDlg::onReconnectDone() {
    if (m_ended || m_cancelling) {
        return;  // a confirmed cancel consumes the done event and ends the window
    }
    WindowMessenger::waitServing(m_done, -1);
    end(QDialog::Accepted);
}

void CConnectingDlg::end(int result) {
    m_ended = true;
    m_timer.stop();
    done(result);
}

void CConnectingDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (m_ended || m_cancelling) {
        return;  // a second close while a confirmed cancel waits asks nothing again
    }
    if (!m_worker.joinable()) {
        // No worker to wait for: the window simply ends without a reconnection.
        end(QDialog::Rejected);
        return;
    }
    if (!Prompts::instance().question(this, Text(IDS_STOP_RECONNECT_QUESTION),
                                      Text(IDS_CONFIRM_CLOSE), Prompts::Answers::OkCancel)) {
        return;
    }
    if (m_ended) {
        // The reconnection succeeded while the question was open; the window already ended
        // with OK and that outcome stands.
        return;
    }
    m_cancel.store(true);
    m_wake.set();
    // The attempt under way may take a while against a reader that does not answer: the wait
    // runs aside, input held, so the window keeps painting; the done message it may serve
    // meanwhile leaves the end to this wait.
    m_cancelling = true;
    orvel::runAside([this] { return m_done.wait(-1); });
    end(QDialog::Rejected);
}

void CConnectingDlg::reject() {
    // Esc: the same as the title-bar close, never an unattended end.
    close();
}

void CConnectingDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
