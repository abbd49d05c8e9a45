/*
 * Runs the connect and close procedures on the handle held by ReaderConnection, keeping no state
 * of its own; discard clears that handle whatever the close says, while close clears it only on
 * success.
 */
#include "connection/ConnectionSession.h"

#include "connection/ReaderConnection.h"
#include "connection/ReaderLibrary.h"

namespace orvel {

bool ConnectionSession::connect(const ConnectPanel& panel, int* modelCode) {
    return connectReader(panel, modelCode);
}

void ConnectionSession::discard() {
    ReaderConnection& connection = ReaderConnection::instance();
    closeReader(connection.handle());
    connection.setHandle(VELT_INVALID_HANDLE);
}

void ConnectionSession::discardHeld() {
    if (ReaderConnection::instance().isConnected()) {
        discard();
    }
}

bool ConnectionSession::close() {
    ReaderConnection& connection = ReaderConnection::instance();
    if (!connection.isConnected()) {
        return true;
    }
    if (!closeReader(connection.handle())) {
        return false;
    }
    // Reached only after a successful close, so a refused one can be tried again with the same
    // handle.
    connection.setHandle(VELT_INVALID_HANDLE);
    return true;
}

bool ConnectionSession::setLanguage(ReaderHandle handle, uint8_t code) {
    return ReaderLibrary::instance().setLangId(handle, code) != 0;
}

}  // namespace orvel
