#include "connection/OperationLock.h"

#include "connection/RunAside.h"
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
    if (m_event.wait(0)) {
        return true;
    }
    if (timeoutMs == 0 || !WindowMessenger::onWindowThread()) {
        return m_event.wait(timeoutMs);
    }
    // On the window thread the wait runs aside, input held, so the window keeps painting and a
    // holder waiting for a sent message is served.
    return orvel::runAside([this, timeoutMs] { return m_event.wait(timeoutMs); });
}

void OperationLock::release() {
    m_event.set();
}
