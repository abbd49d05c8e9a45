// The main window's reader calls on the process's one connection: connect, close, the language
// and what the reconnection window does before each attempt, over the program's reader library.
// The window runs each aside.
#pragma once

#include <cstdint>

#include "connection/ConnectProcedure.h"
#include "rfidapi/rfidapi.h"

namespace orvel {

class ConnectionSession {
public:
    // The connect procedure (connectReader) on the process's connection.
    bool connect(const ConnectPanel& panel, int* modelCode);
    // Closes what the connection holds, whatever it is (what a refused connect left), its
    // result not taken; the connection is then not connected.
    void discard();
    // The same when connected; nothing otherwise (before a reconnection attempt).
    void discardHeld();
    // Closes a connected reader: false when the close is refused, the handle then kept. Not
    // connected: true, no call.
    bool close();
    // The language code (LanguageTable::libraryCode) for the reader's texts; true when taken.
    bool setLanguage(ReaderHandle handle, uint8_t code);
};

}  // namespace orvel
