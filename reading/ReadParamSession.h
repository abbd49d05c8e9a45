// The read-parameter page's reader calls without any window: the clock query and set, the tag
// filter and its filter time, the flash cache, the stored-records count and clear, and the page
// refresh with its failure tail. Every input is checked whole first (a refusal sends nothing);
// every fixed-length reply is checked for its length. Each outcome goes to the sink as it
// happens, so that the page logs it and the command-line tool prints it. Runs on any thread; the
// caller holds the operation lock where the page does.
#pragma once

#include <optional>

#include "connection/SessionCalls.h"
#include "reading/StoredRecords.h"

class ReaderLibrary;

namespace stored {

// What the page refresh brought back: each value only when its query succeeded.
struct PageValues {
    std::optional<bool> tagFilter;
    std::optional<int> filterTime;
    std::optional<ReaderClock> clock;
    std::optional<bool> flashCache;
};

class ReadParamSession {
public:
    explicit ReadParamSession(ReaderLibrary& lib) : m_lib(lib) {}
    // On the process's reader library.
    ReadParamSession();

    // The reader's clock; with logSuccess its success line too (the page refresh logs one, the
    // clock query button none).
    std::optional<ReaderClock> queryClock(ReaderHandle handle, const orvel::OutcomeSink& sink,
                                          bool logSuccess = false);
    // The input checked first (checkClock), then sent with the day of the week of its date.
    // Both outcomes are normal lines on the page.
    bool setClock(ReaderHandle handle, const ClockInput& input, const orvel::OutcomeSink& sink);

    bool setTagFilter(ReaderHandle handle, bool on, const orvel::OutcomeSink& sink);
    // The filter time's text checked whole first ("请输入一个整数。", then 1..255).
    bool setFilterTime(ReaderHandle handle, const QString& text, const orvel::OutcomeSink& sink);
    bool setFlashCache(ReaderHandle handle, bool on, const orvel::OutcomeSink& sink);
    // The flash cache's state (parameter table byte 0xF9 is 1).
    std::optional<bool> queryFlashCache(ReaderHandle handle, const orvel::OutcomeSink& sink);
    std::optional<bool> queryTagFilter(ReaderHandle handle, const orvel::OutcomeSink& sink);
    std::optional<int> queryFilterTime(ReaderHandle handle, const orvel::OutcomeSink& sink);

    // The stored-records count: bytes 0..3 of the reply; a reply shorter than that fails. Only
    // its failure is reported (the page logs the success once the count is shown).
    std::optional<uint32_t> queryCount(ReaderHandle handle, const orvel::OutcomeSink& sink);
    bool clear(ReaderHandle handle, const orvel::OutcomeSink& sink);

    // The page refresh after its gates and lock: the query byte, tag filter, filter time, and
    // with stored-records features the clock and the flash cache, with the page's failure tail.
    PageValues refresh(ReaderHandle handle, bool features, const orvel::OutcomeSink& sink);

private:
    // A tag-filter parameter's one byte; why says why there is none.
    std::optional<uint8_t> queryParamByte(ReaderHandle handle, uint8_t param, orvel::Reason* why);

    ReaderLibrary& m_lib;
};

}  // namespace stored
