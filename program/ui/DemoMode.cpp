/*
 * Owns the emulator behind the demo: start() must run before prepare(), which reads the ports the
 * emulator was given or reports why there are none.
 */
#include "program/ui/DemoMode.h"

#include "foundation/OperationLog.h"
#include "foundation/Texts.h"
#include "mainwindow/ui/COrvelDlg.h"
#include "sim/Emulator.h"

DemoMode::DemoMode() = default;

DemoMode::~DemoMode() {
    // Null when start() was not called or failed.
    if (m_emulator) {
        m_emulator->stop();
    }
}

bool DemoMode::start() {
    orvel::sim::EmulatorOptions options;
    options.bind = kHost;
    options.tcpPort = 0;
    options.udpPort = 0;
    m_emulator = std::make_unique<orvel::sim::Emulator>(options);
    m_error.clear();
    if (!m_emulator->start(&m_error)) {
        // prepare() takes a null emulator as the sign of failure; m_error keeps the reason.
        m_emulator.reset();
        return false;
    }
    return true;
}

void DemoMode::prepare(COrvelDlg& window) const {
    if (!m_emulator) {
        OperationLog::instance().alert(
            FormatText(IDS_DEMO_START_FAILED, {QString::fromStdString(m_error)}), false);
        return;
    }
    window.prepareDemo(QString::fromLatin1(kHost), m_emulator->tcpPort(), m_emulator->udpPort());
}
