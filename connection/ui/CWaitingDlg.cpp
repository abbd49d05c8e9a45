/*
 * Shows a modal, frameless window whose bar moves by timer and not by measured progress. The first
 * show sets the text and queues the timer start; each tick then advances m_position and hands it
 * to the bar. finish() ends the window as accepted, while a close request ends it through
 * closeEvent() and reject().
 */
#include "connection/ui/CWaitingDlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "connection/ui/WaitBar.h"
#include "foundation/Texts.h"
#include "widgets/AccessibleNames.h"
#include "widgets/CGradientProgressCtrl.h"

CWaitingDlg::CWaitingDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_bar(waitbar::create(this)),
      m_label(new QLabel(this)) {
    setObjectName(QStringLiteral("CWaitingDlg"));
    setModal(true);
    m_label->setProperty("controlId", 1379);
    m_label->setAlignment(Qt::AlignCenter);
    // The text under the bar says what is being waited for.
    m_label->setBuddy(m_bar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_label);
    m_timer.setInterval(waitbar::kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &CWaitingDlg::onTick);
}

void CWaitingDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_started) {
        return;
    }
    m_started = true;
    m_label->setText(Text(IDS_CLEARING_FLASH_CACHE));
    accessible::nameControls(this);
    // Queued, so the timer starts once control is back in the event loop, after this show event.
    QMetaObject::invokeMethod(
        this, [this] { onWaitTimer(true); }, Qt::QueuedConnection);
}

void CWaitingDlg::onWaitTimer(bool start) {
    if (start) {
        m_timer.start();
    } else {
        m_timer.stop();
    }
}

void CWaitingDlg::onWaitPos(int position) {
    m_bar->setPos(position);
}

void CWaitingDlg::onTick() {
    m_position = waitbar::nextPosition(m_position);
    onWaitPos(m_position);
}

void CWaitingDlg::finish() {
    // done() hides the window but does not stop the timer.
    m_timer.stop();
    done(QDialog::Accepted);
}

void CWaitingDlg::closeEvent(QCloseEvent* event) {
    // Alt+F4: the timer stops and the window closes.
    QMetaObject::invokeMethod(
        this, [this] { onWaitTimer(false); }, Qt::QueuedConnection);
    // QDialog::closeEvent() calls the virtual reject() on a visible dialog and ignores the close
    // if the dialog is still visible afterwards. The flag must therefore be set around that call.
    m_closeRequested = true;
    QDialog::closeEvent(event);
    m_closeRequested = false;
}

void CWaitingDlg::reject() {
    // The owner ends this window, so Esc does nothing; a close request (Alt+F4) arrives here
    // through closeEvent and ends it.
    if (m_closeRequested) {
        QDialog::reject();
    }
}

void CWaitingDlg::keyPressEvent(QKeyEvent* event) {
    // Consumed here because QDialog would click a default button on Enter and call reject() on
    // Esc.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}
