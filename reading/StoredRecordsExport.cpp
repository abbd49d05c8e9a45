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
                             const std::atomic<bool>& cancel, const ExportCallbacks& callbacks) {
    OperationLog& log = OperationLog::instance();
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
    std::array<uint8_t, kBatchBufferBytes> buffer{};
    while (allowance > 0) {
        if (cancel.load()) {
            return ExportEnd::Cancelled;
        }
        buffer.fill(0);
        u8 length = kBatchBufferBytes;
        if (!lib.flashDataQuery(handle, cont, buffer.data(), &length)) {
            cont = 0;
            continue;
        }
        const auto records = parseBatch(buffer.data(), length);
        if (!records) {
            cont = 0;
            continue;
        }
        if (records->empty()) {
            log.appendLog(Text(IDS_EXPORT_COMPLETE));
            return ExportEnd::Complete;
        }
        if (callbacks.batch) {
            callbacks.batch(*records);
        }
        --allowance;
        cont = 1;
    }
    return ExportEnd::AllowanceUsed;
}

}  // namespace stored
