// Fetching the reader's stored reads: the record count and the batch loop of the export, with
// its continuation flag, its batch allowance and its log lines. Runs on the caller's thread (a
// worker of the export dialog, or the command-line tool); what it fetched goes to the callbacks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "connection/SessionCalls.h"
#include "reading/StoredRecords.h"
#include "rfidapi/rfidapi.h"

class ReaderLibrary;

namespace stored {

// VELT_FlashTotalCountQuery: the record count, or nullopt when the call failed or its reply
// held fewer than the count's four bytes (why, when given, says which).
std::optional<uint32_t> queryRecordCount(ReaderLibrary& lib, ReaderHandle handle,
                                         orvel::Reason* why = nullptr);

enum class ExportEnd {
    CountFailed,    // "查询标签总数失败" logged as a failure line
    NothingToDo,    // total 0: "当前标签总数为0,不需要导出" logged
    Complete,       // the reader's empty batch: "导出完成" logged
    AllowanceUsed,  // as many good batches as records and still no end
    Cancelled,      // the cancel flag was seen before a batch
    Failed,         // kMaxFailedBatches failed or malformed batches in a row: the link is gone
};

// A failed or malformed batch is asked for again; this many in a row end the export as Failed
// (about three seconds of the library's reply time-out with a reader that no longer answers).
inline constexpr int kMaxFailedBatches = 3;

// The export did not end with the reader's empty batch.
inline bool exportIncomplete(ExportEnd end) {
    return end == ExportEnd::AllowanceUsed || end == ExportEnd::Cancelled ||
           end == ExportEnd::Failed;
}

struct ExportCallbacks {
    // The total, before the first batch (not called for CountFailed and NothingToDo).
    std::function<void(uint32_t total)> started;
    // The records of one good batch, in order.
    std::function<void(const std::vector<StoredRecord>& records)> batch;
};

// The export's read loop: the count, then batches while cancel is clear and the allowance (one
// batch per record of the total) lasts; a good batch is followed by a request with the
// continuation flag 1. A failed or malformed batch lists nothing and costs no allowance. Before
// anything was handed over it is asked for again with flag 0; after, the reader's place is not
// known, so the count is queried again (which puts the reader back at its first record) and the
// batches are read from flag 0 again: the records handed over already must come back the same
// and in order (else the batch counts as malformed) and are not handed over again, so that each
// record reaches the callback once. kMaxFailedBatches failures in a row (a failed count query
// among them), or the allowance used up without the reader's end, end it with the failure line
// "导出未完成" naming the records handed over and the total. records, when given, gets the
// number of records handed to the batch callback.
ExportEnd fetchStoredRecords(ReaderLibrary& lib, ReaderHandle handle,
                             const std::atomic<bool>& cancel, const ExportCallbacks& callbacks,
                             uint64_t* records = nullptr);
// The same over the program's reader library.
ExportEnd fetchStoredRecords(ReaderHandle handle, const std::atomic<bool>& cancel,
                             const ExportCallbacks& callbacks, uint64_t* records = nullptr);

}  // namespace stored
