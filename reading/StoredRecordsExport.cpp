#include "reading/StoredRecordsExport.h"

#include <array>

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
    uint64_t read = 0;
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
    u8 cont = 0;
    uint64_t allowance = *total;
    int failedInARow = 0;
    std::array<uint8_t, kBatchBufferBytes> buffer{};
    while (allowance > 0) {
        if (cancel.load()) {
            return ExportEnd::Cancelled;
        }
        buffer.fill(0);
        u8 length = kBatchBufferBytes;
        const bool answered = lib.flashDataQuery(handle, cont, buffer.data(), &length) != 0;
        const auto batch = answered ? parseBatch(buffer.data(), length)
                                    : std::optional<std::vector<StoredRecord>>{};
        if (!batch) {
            cont = 0;
            if (++failedInARow >= kMaxFailedBatches) {
                // A failed call leaves the library's code and text for the line; a malformed
                // answer has none of its own.
                const QString text =
                    FormatText(IDS_EXPORT_INCOMPLETE, {static_cast<long long>(read), *total});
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
        if (batch->empty()) {
            log.appendLog(Text(IDS_EXPORT_COMPLETE));
            return ExportEnd::Complete;
        }
        if (callbacks.batch) {
            callbacks.batch(*batch);
        }
        read += batch->size();
        if (records != nullptr) {
            *records = read;
        }
        --allowance;
        cont = 1;
    }
    // A reader that never sends its end: no more batches than records, and not complete.
    log.appendFailure(FormatText(IDS_EXPORT_INCOMPLETE, {static_cast<long long>(read), *total}));
    return ExportEnd::AllowanceUsed;
}

ExportEnd fetchStoredRecords(ReaderHandle handle, const std::atomic<bool>& cancel,
                             const ExportCallbacks& callbacks, uint64_t* records) {
    return fetchStoredRecords(ReaderLibrary::instance(), handle, cancel, callbacks, records);
}

}  // namespace stored
