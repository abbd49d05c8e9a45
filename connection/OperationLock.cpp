#include "connection/OperationLock.h"

#include "foundation/OperationLog.h"
#include "foundation/Texts.h"
#include "foundation/WindowMessenger.h"

OperationLock& OperationLock::instance() {
    static OperationLock* lock = new OperationLock;  // never destroyed: workers may hold it
    return *lock;
}

OperationLock::OperationLock() : m_event(Event::Reset::Auto, true) {}

bool OperationLock::acquire() {
    if (tryAcquire(kWaitMs)) {
        return true;
    }
    OperationLog::instance().appendLog(Text(IDS_OPERATION_BUSY), false);
    return false;
}

bool OperationLock::tryAcquire(int timeoutMs) {
    // On the window thread a holder may be waiting for a sent message: keep serving them.
    return WindowMessenger::waitServing(m_event, timeoutMs);
}

void OperationLock::release() {
    m_event.set();
}
