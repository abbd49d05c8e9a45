#include "reading/ReadRateMeter.h"

#include <algorithm>

namespace {

int64_t secondOf(int64_t ms) {
    return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
}

}  // namespace

void ReadRateMeter::reset() {
    const uint64_t version = m_version + 1;
    *this = ReadRateMeter();
    m_version = version;
}

void ReadRateMeter::sample(int64_t nowMs, uint64_t reports, uint64_t distinctTags) {
    // A total below the last one was cleared: what it counts from now on is new.
    m_reports += reports >= m_lastReports ? reports - m_lastReports : reports;
    m_tags += distinctTags >= m_lastTags ? distinctTags - m_lastTags : distinctTags;
    m_lastReports = reports;
    m_lastTags = distinctTags;
    const int64_t second = secondOf(nowMs);
    if (!m_started) {
        m_started = true;
        m_currentSecond = second;
        m_secondReports = m_reports;
        m_secondTags = m_tags;
    } else if (second > m_currentSecond) {
        closeSecondsBefore(second);
    }
    if (!m_recent.empty() && nowMs < m_recent.back().ms) {
        nowMs = m_recent.back().ms;  // a clock never runs back here
    }
    m_recent.push_back({nowMs, m_reports, m_tags});
    // Keep one sample at least a second old, as the start of the last second's window.
    while (m_recent.size() > 2 && m_recent[1].ms <= nowMs - 1000) {
        m_recent.pop_front();
    }
}

void ReadRateMeter::closeSecondsBefore(int64_t second) {
    // The second just ended gets what came in it (up to this sample, which opens the next one:
    // at a tick of 50 ms that is within a tick of the truth); seconds without samples get none.
    m_series.push_back({m_currentSecond, m_reports - m_secondReports, m_tags - m_secondTags});
    const int64_t gap = std::min<int64_t>(second - m_currentSecond - 1, kSeriesSeconds);
    for (int64_t s = second - gap; s < second; ++s) {
        m_series.push_back({s, 0, 0});
    }
    m_currentSecond = second;
    m_secondReports = m_reports;
    m_secondTags = m_tags;
    trim();
    ++m_version;
}

void ReadRateMeter::trim() {
    while (static_cast<int>(m_series.size()) > kSeriesSeconds) {
        m_series.pop_front();
    }
    const int64_t oldest = m_series.empty() ? m_currentSecond : m_series.front().second;
    while (!m_reconnections.empty() && secondOf(m_reconnections.front()) < oldest) {
        m_reconnections.pop_front();
    }
}

void ReadRateMeter::markReconnection(int64_t nowMs) {
    m_reconnections.push_back(nowMs);
    trim();
    ++m_version;
}

double ReadRateMeter::perSecond(uint64_t Sample::*total) const {
    if (m_recent.size() < 2) {
        return 0.0;
    }
    const Sample& first = m_recent.front();
    const Sample& last = m_recent.back();
    const int64_t span = last.ms - first.ms;
    if (span < 1000) {
        return 0.0;
    }
    return static_cast<double>(last.*total - first.*total) * 1000.0 / static_cast<double>(span);
}

double ReadRateMeter::reportsPerSecond() const {
    return perSecond(&Sample::reports);
}

double ReadRateMeter::newTagsPerSecond() const {
    return perSecond(&Sample::tags);
}
