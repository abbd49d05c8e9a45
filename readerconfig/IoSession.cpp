/*
 * Runs the input, output and buzzer calls on a reader handle and turns each library result into a
 * report for the caller's sink. Queries return nothing on failure, so a returned 0 is a real
 * state. The session keeps only a reference to the library, which must outlive it.
 */
#include "readerconfig/IoSession.h"

#include <array>

#include "connection/ReaderLibrary.h"
#include "foundation/Texts.h"

namespace io {

using orvel::Outcome;
using orvel::outcomeFailed;
using orvel::outcomeRefused;

std::optional<uint8_t> IoSession::queryInputs(ReaderHandle handle, const orvel::OutcomeSink& sink) {
    std::array<uint8_t, 2> state{};
    if (!orvel::reportCall(sink, m_lib, handle, m_lib.ioStateQuery(handle, state.data()) != 0,
                           IDS_QUERY_DONE, IDS_QUERY_FAILED)) {
        return std::nullopt;
    }
    return state[0];
}

bool IoSession::output(ReaderHandle handle, int port, int action, const orvel::OutcomeSink& sink) {
    // The range is tested before the casts to one byte, because port 257 would otherwise wrap to 1
    // and drive a real output. The refusal carries both numbers, such as "3 1".
    if (port < 1 || port > 2 || action < 0 || action >= kOutputActionCount) {
        orvel::report(sink, outcomeRefused(0, QStringLiteral("%1 %2").arg(port).arg(action)));
        return false;
    }
    return orvel::reportCall(
        sink, m_lib, handle,
        m_lib.ioOperate(handle, static_cast<uint8_t>(port), static_cast<uint8_t>(action)) != 0,
        IDS_SET_DONE, IDS_SET_FAILED);
}

bool IoSession::setBuzzer(ReaderHandle handle, bool on, const orvel::OutcomeSink& sink) {
    return orvel::reportCall(sink, m_lib, handle, m_lib.yBuzzerSet(handle, on ? 1 : 0) != 0,
                             IDS_SET_BUZZER_DONE, IDS_SET_BUZZER_FAILED);
}

std::optional<uint8_t> IoSession::queryBuzzer(ReaderHandle handle, const orvel::OutcomeSink& sink) {
    // The query byte goes out ahead of the buzzer query; its result is not looked at, and only the
    // query itself decides success.
    orvel::sendQueryByte(m_lib, handle);
    uint8_t on = 0;
    if (m_lib.yBuzzerQuery(handle, &on) == 0) {
        orvel::report(sink, outcomeFailed(IDS_QUERY_FAILED, orvel::libraryReason(m_lib, handle)));
        return std::nullopt;
    }
    return on;
}

IoSession::IoSession() : m_lib(ReaderLibrary::instance()) {}

}  // namespace io
