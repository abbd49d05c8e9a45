#include "reading/StoredRecordsExport.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "connection/ReaderLibrary.h"
#include "foundation/OperationLog.h"
#include "foundation/Texts.h"

namespace stored {

std::optional<uint32_t> queryRecordCount(ReaderLibrary& lib, ReaderHandle handle,
                                         orvel::Reason* why) {
    std::array<uint8_t, kCountBufferBytes> buffer{};
    u8 length = kCountBufferBytes;
    if (!lib.flashTotalCountQuery(handle, buffer.data(), &length)) {
        if (why != nullptr) {
            *why = orvel::libraryReason(lib, handle);
        }
        return std::nullopt;
    }
    // The count is four bytes: a shorter reply is no count (00 01 is not 65 536).
    if (length < kCountReplyBytes) {
        if (why != nullptr) {
            *why = orvel::shortReply(length, kCountReplyBytes);
        }
        return std::nullopt;
    }
    return recordCount(buffer.data());
}

ExportEnd fetchStoredRecords(ReaderLibrary& lib, ReaderHandle handle,
                             const std::atomic<bool>& cancel, const ExportCallbacks& callbacks,
                             uint64_t* records) {
    OperationLog& log = OperationLog::instance();
    if (records != nullptr) {
        *records = 0;
    }
    const std::optional<uint32_t> total = queryRecordCount(lib, handle);
    if (!total) {
        log.appendLog(Text(IDS_QUERY_TAG_TOTAL_FAILED), true);
        return ExportEnd::CountFailed;
    }
    if (*total == 0) {
        log.appendLog(Text(IDS_NOTHING_TO_EXPORT));
        return ExportEnd::NothingToDo;
    }
    if (callbacks.started) {
        callbacks.started(*total);
    }
    // After a failed batch the reader's place is not known: the request may have moved it past
    // the last good batch or never have reached it, and a repeated batch looks like a new one.
    // So the export starts again from the first record (the count query puts the reader there),
    // and the records handed over already are read again, checked against what was handed over
    // and not handed over twice.
    std::vector<StoredRecord> delivered;
    size_t replayed = 0;  // of the pass under way, the records found equal to delivered ones
    bool restart = false;
    u8 cont = 0;
    uint64_t allowance = *total;
    int failedInARow = 0;
    std::array<uint8_t, kBatchBufferBytes> buffer{};
    while (allowance > 0) {
        if (cancel.load()) {
            return ExportEnd::Cancelled;
        }
        bool answered = false;
        bool good = false;
        std::vector<StoredRecord> batch;
        if (restart) {
            answered = queryRecordCount(lib, handle).has_value();
            if (answered) {
                restart = false;
                replayed = 0;
                cont = 0;
                continue;
            }
        } else {
            buffer.fill(0);
            u8 length = kBatchBufferBytes;
            answered = lib.flashDataQuery(handle, cont, buffer.data(), &length) != 0;
            if (answered) {
                if (auto parsed = parseBatch(buffer.data(), length)) {
                    batch = std::move(*parsed);
                    good = true;
                }
            }
        }
        // A pass read again must bring back what was handed over, in the same order, before
        // anything new: otherwise the store changed under the export, and the batch is no good.
        size_t known = 0;
        if (good && replayed < delivered.size()) {
            known = std::min(batch.size(), delivered.size() - replayed);
            good = !batch.empty() &&
                   std::equal(batch.begin(), batch.begin() + static_cast<ptrdiff_t>(known),
                              delivered.begin() + static_cast<ptrdiff_t>(replayed));
        }
        if (!good) {
            cont = 0;
            restart = restart || !delivered.empty();
            if (++failedInARow >= kMaxFailedBatches) {
                // A failed call leaves the library's code and text for the line; a malformed
                // answer has none of its own.
                const QString text = FormatText(IDS_EXPORT_INCOMPLETE,
                                                {static_cast<long long>(delivered.size()), *total});
                if (answered) {
                    log.appendFailure(text);
                } else {
                    log.appendLog(text, true);
                }
                return ExportEnd::Failed;
            }
            continue;
        }
        failedInARow = 0;
        if (batch.empty()) {
            log.appendLog(Text(IDS_EXPORT_COMPLETE));
            return ExportEnd::Complete;
        }
        replayed += known;
        if (known < batch.size()) {
            batch.erase(batch.begin(), batch.begin() + static_cast<ptrdiff_t>(known));
            if (callbacks.batch) {
                callbacks.batch(batch);
            }
            delivered.insert(delivered.end(), batch.begin(), batch.end());
            replayed = delivered.size();
            if (records != nullptr) {
                *records = delivered.size();
            }
        }
        --allowance;
        cont = 1;
    }
    // A reader that never sends its end: no more batches than records, and not complete.
    log.appendFailure(
        FormatText(IDS_EXPORT_INCOMPLETE, {static_cast<long long>(delivered.size()), *total}));
    return ExportEnd::AllowanceUsed;
}

ExportEnd fetchStoredRecords(ReaderHandle handle, const std::atomic<bool>& cancel,
                             const ExportCallbacks& callbacks, uint64_t* records) {
    return fetchStoredRecords(ReaderLibrary::instance(), handle, cancel, callbacks, records);
}

}  // namespace stored
