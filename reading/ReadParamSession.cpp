#include "reading/ReadParamSession.h"

#include <array>

#include "connection/ReaderLibrary.h"
#include "foundation/Texts.h"
#include "reading/StoredRecordsExport.h"

namespace stored {

using orvel::Outcome;
using orvel::outcomeDone;
using orvel::outcomeFailed;
using orvel::outcomeRefused;
using orvel::Reason;
using orvel::report;
using orvel::reportCall;

namespace {

constexpr uint8_t kParamSet = 1;
constexpr uint8_t kParamQuery = 2;

}  // namespace

std::optional<ReaderClock> ReadParamSession::queryClock(ReaderHandle handle,
                                                        const orvel::OutcomeSink& sink,
                                                        bool logSuccess) {
    std::array<uint8_t, kClockBufferBytes> buffer{};
    uint8_t length = kClockBufferBytes;
    if (!m_lib.readerTimeQuery(handle, buffer.data(), &length)) {
        report(sink,
               outcomeFailed(IDS_QUERY_READER_TIME_FAILED, orvel::libraryReason(m_lib, handle)));
        return std::nullopt;
    }
    if (length < kClockReplyBytes) {
        report(sink, outcomeFailed(IDS_QUERY_READER_TIME_FAILED,
                                   orvel::shortReply(length, kClockReplyBytes)));
        return std::nullopt;
    }
    if (logSuccess) {
        report(sink, outcomeDone(IDS_QUERY_READER_TIME_DONE));
    }
    return ReaderClock::fromBytes(buffer.data());
}

bool ReadParamSession::setClock(ReaderHandle handle, const ClockInput& input,
                                const orvel::OutcomeSink& sink) {
    if (const std::optional<int> refusal = checkClock(input)) {
        report(sink, outcomeRefused(*refusal, Text(*refusal)));
        return false;
    }
    const ClockBytes bytes = clockBytes(input);
    return reportCall(sink, m_lib, handle,
                      m_lib.setReaderTime(handle, bytes.data(), kClockReplyBytes) != 0,
                      IDS_SET_READER_TIME_DONE, IDS_SET_READER_TIME_FAILED);
}

bool ReadParamSession::setTagFilter(ReaderHandle handle, bool on, const orvel::OutcomeSink& sink) {
    const uint8_t data[] = {static_cast<uint8_t>(on ? 1 : 0)};
    return reportCall(sink, m_lib, handle,
                      m_lib.tagOpParaSet(handle, kTagFilterParam, data, 1) != 0,
                      IDS_SET_TAG_FILTER_DONE, IDS_SET_TAG_FILTER_FAILED);
}

bool ReadParamSession::setFilterTime(ReaderHandle handle, const QString& text,
                                     const orvel::OutcomeSink& sink) {
    const std::optional<int> value = parseFilterTime(text);
    if (!value) {
        report(sink, outcomeRefused(IDS_ENTER_INTEGER, Text(IDS_ENTER_INTEGER)));
        return false;
    }
    if (const std::optional<int> refusal = checkFilterTime(*value)) {
        report(sink, outcomeRefused(*refusal, Text(*refusal)));
        return false;
    }
    const uint8_t data[] = {static_cast<uint8_t>(*value)};
    return reportCall(sink, m_lib, handle,
                      m_lib.tagOpParaSet(handle, kFilterTimeParam, data, 1) != 0,
                      IDS_SET_FILTER_TIME_DONE, IDS_SET_FILTER_TIME_FAILED);
}

bool ReadParamSession::setFlashCache(ReaderHandle handle, bool on, const orvel::OutcomeSink& sink) {
    std::array<uint8_t, kFlashCacheSetBytes> data{};
    data[0] = on ? 1 : 0;
    uint8_t length = kFlashCacheSetBytes;
    return reportCall(
        sink, m_lib, handle,
        m_lib.parmOp(handle, kParamSet, kFlashCacheAddress, 1, data.data(), &length) != 0,
        IDS_SET_FLASH_CACHE_DONE, IDS_SET_FLASH_CACHE_FAILED);
}

std::optional<bool> ReadParamSession::queryFlashCache(ReaderHandle handle,
                                                      const orvel::OutcomeSink& sink) {
    uint8_t byte = 0;
    uint8_t length = 1;
    if (!m_lib.parmOp(handle, kParamQuery, kFlashCacheAddress, 1, &byte, &length)) {
        report(sink,
               outcomeFailed(IDS_QUERY_FLASH_CACHE_FAILED, orvel::libraryReason(m_lib, handle)));
        return std::nullopt;
    }
    if (length < 1) {
        report(sink, outcomeFailed(IDS_QUERY_FLASH_CACHE_FAILED, orvel::shortReply(length, 1)));
        return std::nullopt;
    }
    report(sink, outcomeDone(IDS_QUERY_FLASH_CACHE_DONE));
    return byte == 1;
}

std::optional<uint8_t> ReadParamSession::queryParamByte(ReaderHandle handle, uint8_t param,
                                                        Reason* why) {
    uint8_t byte = 0;
    uint8_t length = 1;
    if (!m_lib.tagOpParaQuery(handle, param, &byte, &length)) {
        *why = orvel::libraryReason(m_lib, handle);
        return std::nullopt;
    }
    if (length < 1) {
        *why = orvel::shortReply(length, 1);
        return std::nullopt;
    }
    return byte;
}

std::optional<bool> ReadParamSession::queryTagFilter(ReaderHandle handle,
                                                     const orvel::OutcomeSink& sink) {
    Reason why;
    const auto byte = queryParamByte(handle, kTagFilterParam, &why);
    if (!byte) {
        report(sink, outcomeFailed(IDS_QUERY_TAG_FILTER_FAILED, why));
        return std::nullopt;
    }
    report(sink, outcomeDone(IDS_QUERY_TAG_FILTER_DONE));
    return *byte != 0;
}

std::optional<int> ReadParamSession::queryFilterTime(ReaderHandle handle,
                                                     const orvel::OutcomeSink& sink) {
    Reason why;
    const auto byte = queryParamByte(handle, kFilterTimeParam, &why);
    if (!byte) {
        report(sink, outcomeFailed(IDS_QUERY_FILTER_TIME_FAILED, why));
        return std::nullopt;
    }
    report(sink, outcomeDone(IDS_QUERY_FILTER_TIME_DONE));
    return *byte;
}

std::optional<uint32_t> ReadParamSession::queryCount(ReaderHandle handle,
                                                     const orvel::OutcomeSink& sink) {
    Reason why;
    const std::optional<uint32_t> count = queryRecordCount(m_lib, handle, &why);
    if (!count) {
        report(sink, outcomeFailed(IDS_QUERY_TAG_TOTAL_FAILED, why));
    }
    return count;
}

bool ReadParamSession::clear(ReaderHandle handle, const orvel::OutcomeSink& sink) {
    return reportCall(sink, m_lib, handle, m_lib.clearFlash(handle) != 0, IDS_CLEAR_DONE,
                      IDS_CLEAR_FAILED);
}

PageValues ReadParamSession::refresh(ReaderHandle handle, bool features,
                                     const orvel::OutcomeSink& sink) {
    PageValues values;
    orvel::sendQueryByte(m_lib, handle);
    // A failed filter query ends the refresh: its line, then those of what is left unread.
    const auto failureTail = [&](const Reason& why) {
        report(sink, outcomeFailed(IDS_QUERY_FILTER_TIME_FAILED, why));
        if (features) {
            report(sink, outcomeFailed(IDS_QUERY_READER_TIME_FAILED, why));
            report(sink, outcomeFailed(IDS_QUERY_FLASH_CACHE_FAILED, why));
        }
        return values;
    };
    Reason why;
    const auto filter = queryParamByte(handle, kTagFilterParam, &why);
    if (!filter) {
        report(sink, outcomeFailed(IDS_QUERY_TAG_FILTER_FAILED, why));
        return failureTail(why);
    }
    report(sink, outcomeDone(IDS_QUERY_TAG_FILTER_DONE));
    values.tagFilter = *filter != 0;
    const auto time = queryParamByte(handle, kFilterTimeParam, &why);
    if (!time) {
        return failureTail(why);
    }
    values.filterTime = *time;
    report(sink, outcomeDone(IDS_QUERY_FILTER_TIME_DONE));
    if (!features) {
        return values;
    }
    const orvel::OutcomeSink clockSink = [&](const Outcome& o) {
        report(sink, o);
        if (!o.ok) {
            report(sink, outcomeFailed(IDS_QUERY_FLASH_CACHE_FAILED, o.why));
        }
    };
    values.clock = queryClock(handle, clockSink, true);
    if (!values.clock) {
        return values;
    }
    values.flashCache = queryFlashCache(handle, sink);
    return values;
}

ReadParamSession::ReadParamSession() : m_lib(ReaderLibrary::instance()) {}

}  // namespace stored
