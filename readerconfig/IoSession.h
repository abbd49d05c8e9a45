// The application page's reader calls without any window: the input query, the two outputs, the
// buzzer set and the buzzer query of the page's refresh. Each outcome goes to the sink as it
// happens, so that the page logs it and the command-line tool prints it. Runs on any thread.
#pragma once

#include <optional>

#include "connection/SessionCalls.h"
#include "readerconfig/IoPorts.h"

class ReaderLibrary;

namespace io {

class IoSession {
public:
    explicit IoSession(ReaderLibrary& lib) : m_lib(lib) {}
    // On the process's reader library.
    IoSession();

    // The state byte of the inputs (bit 0 port 0, bit 1 port 1).
    std::optional<uint8_t> queryInputs(ReaderHandle handle, const orvel::OutcomeSink& sink);
    // Output port 1 or 2, an action of the list (0-3); anything else is refused unsent.
    bool output(ReaderHandle handle, int port, int action, const orvel::OutcomeSink& sink);
    bool setBuzzer(ReaderHandle handle, bool on, const orvel::OutcomeSink& sink);
    // The query byte, then the buzzer's setting as the reader gives it (0 off, 1 on); nothing
    // when the call failed. The page's refresh reports nothing; a sink gets the failure.
    std::optional<uint8_t> queryBuzzer(ReaderHandle handle, const orvel::OutcomeSink& sink = {});

    // Whether the reader can tell what the outputs are driven to: it cannot (the state query
    // carries the inputs only).
    static constexpr bool kOutputsReadable = false;

private:
    ReaderLibrary& m_lib;
};

}  // namespace io
