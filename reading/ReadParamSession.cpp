#include "reading/ReadParamSession.h"

#include <QDateTime>
#include <array>
#include <cstdlib>

#include "connection/ReaderLibrary.h"
#include "connection/SettingsRecheck.h"
#include "foundation/Clock.h"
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

// ---- what this run read or set, for the check after a reconnection --------------------------

// The reader's clock as seconds ahead of the computer's (negative: behind).
int64_t clockOffset(const ReaderClock& clock) {
    const QDateTime reader(QDate(clock.year, clock.month, clock.day),
                           QTime(clock.hours, clock.minutes, clock.seconds));
    return Clock::instance().localTime().secsTo(reader);
}

QString offsetText(int64_t seconds) {
    return FormatText(IDS_SETTING_SECONDS, {QString::asprintf("%+lld", (long long)seconds)});
}

// A clock that drifted no more than this since it was last read or set is unchanged.
constexpr int64_t kClockToleranceSeconds = 2;

void rememberOnOff(ReaderLibrary& lib, orvel::SettingsGroup group, bool on);
void rememberFilterTime(ReaderLibrary& lib, int value);
void rememberClockOffset(ReaderLibrary& lib, int64_t offset);

orvel::RememberedValues onOffValues(orvel::SettingsGroup group, bool on) {
    const int label =
        group == orvel::SettingsGroup::TagFilter ? IDS_SETTING_TAG_FILTER : IDS_SETTING_FLASH_CACHE;
    return {{label, {}, orvel::SettingsRecheck::onOffText(on)}};
}

void rememberOnOff(ReaderLibrary& lib, orvel::SettingsGroup group, bool on) {
    ReaderLibrary* library = &lib;
    orvel::RememberedGroup remembered;
    remembered.values = onOffValues(group, on);
    remembered.readBack = [library,
                           group](ReaderHandle handle) -> std::optional<orvel::RememberedValues> {
        ReadParamSession session(*library);
        const std::optional<bool> now = group == orvel::SettingsGroup::TagFilter
                                            ? session.queryTagFilter(handle, {})
                                            : session.queryFlashCache(handle, {});
        if (!now) {
            return std::nullopt;
        }
        return onOffValues(group, *now);
    };
    remembered.apply = [library, group, on](ReaderHandle handle) {
        ReadParamSession session(*library);
        return group == orvel::SettingsGroup::TagFilter
                   ? session.setTagFilter(handle, on, orvel::logOutcome)
                   : session.setFlashCache(handle, on, orvel::logOutcome);
    };
    orvel::SettingsMemory::instance().remember(group, std::move(remembered));
}

void rememberFilterTime(ReaderLibrary& lib, int value) {
    ReaderLibrary* library = &lib;
    const auto values = [](int v) {
        return orvel::RememberedValues{{IDS_SETTING_FILTER_TIME, {}, QString::number(v)}};
    };
    orvel::RememberedGroup remembered;
    remembered.values = values(value);
    remembered.readBack = [library,
                           values](ReaderHandle handle) -> std::optional<orvel::RememberedValues> {
        const std::optional<int> now = ReadParamSession(*library).queryFilterTime(handle, {});
        if (!now) {
            return std::nullopt;
        }
        return values(*now);
    };
    remembered.apply = [library, value](ReaderHandle handle) {
        return ReadParamSession(*library).setFilterTime(handle, QString::number(value),
                                                        orvel::logOutcome);
    };
    orvel::SettingsMemory::instance().remember(orvel::SettingsGroup::FilterTime,
                                               std::move(remembered));
}

void rememberClockOffset(ReaderLibrary& lib, int64_t offset) {
    ReaderLibrary* library = &lib;
    const auto values = [](int64_t seconds) {
        return orvel::RememberedValues{{IDS_SETTING_CLOCK, {}, offsetText(seconds)}};
    };
    orvel::RememberedGroup remembered;
    remembered.values = values(offset);
    remembered.readBack = [library, values,
                           offset](ReaderHandle handle) -> std::optional<orvel::RememberedValues> {
        // queryClock remembers the new offset; within the tolerance the old one stays.
        const std::optional<ReaderClock> now = ReadParamSession(*library).queryClock(handle, {});
        if (!now) {
            return std::nullopt;
        }
        const int64_t seconds = clockOffset(*now);
        if (std::llabs(seconds - offset) <= kClockToleranceSeconds) {
            rememberClockOffset(*library, offset);
            return values(offset);
        }
        return values(seconds);
    };
    remembered.apply = [library, offset](ReaderHandle handle) {
        const ClockInput input = clockInputAt(Clock::instance().localTime().addSecs(offset));
        return ReadParamSession(*library).setClock(handle, input, orvel::logOutcome);
    };
    orvel::SettingsMemory::instance().remember(orvel::SettingsGroup::Clock, std::move(remembered));
}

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
    const ReaderClock clock = ReaderClock::fromBytes(buffer.data());
    rememberClockOffset(m_lib, clockOffset(clock));
    return clock;
}

bool ReadParamSession::setClock(ReaderHandle handle, const ClockInput& input,
                                const orvel::OutcomeSink& sink) {
    if (const std::optional<int> refusal = checkClock(input)) {
        report(sink, outcomeRefused(*refusal, Text(*refusal)));
        return false;
    }
    const ClockBytes bytes = clockBytes(input);
    const bool ok = m_lib.setReaderTime(handle, bytes.data(), kClockReplyBytes) != 0;
    if (ok) {
        rememberClockOffset(m_lib, clockOffset(ReaderClock::fromBytes(bytes.data())));
    }
    return reportCall(sink, m_lib, handle, ok, IDS_SET_READER_TIME_DONE,
                      IDS_SET_READER_TIME_FAILED);
}

bool ReadParamSession::setTagFilter(ReaderHandle handle, bool on, const orvel::OutcomeSink& sink) {
    const uint8_t data[] = {static_cast<uint8_t>(on ? 1 : 0)};
    const bool ok = m_lib.tagOpParaSet(handle, kTagFilterParam, data, 1) != 0;
    if (ok) {
        rememberOnOff(m_lib, orvel::SettingsGroup::TagFilter, on);
    }
    return reportCall(sink, m_lib, handle, ok, IDS_SET_TAG_FILTER_DONE, IDS_SET_TAG_FILTER_FAILED);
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
    const bool ok = m_lib.tagOpParaSet(handle, kFilterTimeParam, data, 1) != 0;
    if (ok) {
        rememberFilterTime(m_lib, *value);
    }
    return reportCall(sink, m_lib, handle, ok, IDS_SET_FILTER_TIME_DONE,
                      IDS_SET_FILTER_TIME_FAILED);
}

bool ReadParamSession::setFlashCache(ReaderHandle handle, bool on, const orvel::OutcomeSink& sink) {
    std::array<uint8_t, kFlashCacheSetBytes> data{};
    data[0] = on ? 1 : 0;
    uint8_t length = kFlashCacheSetBytes;
    const bool ok =
        m_lib.parmOp(handle, kParamSet, kFlashCacheAddress, 1, data.data(), &length) != 0;
    if (ok) {
        rememberOnOff(m_lib, orvel::SettingsGroup::FlashCache, on);
    }
    return reportCall(sink, m_lib, handle, ok, IDS_SET_FLASH_CACHE_DONE,
                      IDS_SET_FLASH_CACHE_FAILED);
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
    rememberOnOff(m_lib, orvel::SettingsGroup::FlashCache, byte == 1);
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
    if (param == kTagFilterParam) {
        rememberOnOff(m_lib, orvel::SettingsGroup::TagFilter, byte != 0);
    } else if (param == kFilterTimeParam) {
        rememberFilterTime(m_lib, byte);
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
