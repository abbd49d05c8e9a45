#include "reading/TagTables.h"

#include "app/Clock.h"

void TagRow::assign(const TagTexts& texts) {
    lastReadTime = texts.lastReadTime;
    std::memcpy(temperature, texts.temperature, sizeof temperature);
    std::memcpy(fieldStrength, texts.fieldStrength, sizeof fieldStrength);
    std::memcpy(address, texts.address, sizeof address);
    reportType = texts.reportType;
}

std::pair<TagTable::Entry*, bool> TagTable::upsert(const TagTexts& texts) {
    // lower_bound then a hinted insert: one descent for a known key and no node made for it.
    auto it = m_map.lower_bound(texts.key);
    if (it != m_map.end() && it->first == texts.key) {
        TagRow& row = it->second;
        // The counter is 32-bit signed; wrap instead of overflowing after 2^31 reports.
        row.readCount = int32_t(uint32_t(row.readCount) + 1u);
        row.assign(texts);
        return {&*it, false};
    }
    TagRow row;
    row.assign(texts);
    row.readCount = 1;
    it = m_map.emplace_hint(it, texts.key, row);
    return {&*it, true};
}

const TagRow* TagTable::find(const TagKey& key) const {
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : &it->second;
}

TagRow* TagTable::find(const TagKey& key) {
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : &it->second;
}

bool DisplayTable::upsert(const TagTexts& texts) {
    auto [entry, isNew] = TagTable::upsert(texts);
    if (isNew && m_changed.capacity() < m_map.size()) {
        // Grow the changed set with the keys, so that queueing a known key never allocates.
        m_changed.reserve(std::max<size_t>(64, m_map.size() * 2));
    }
    if (!entry->second.queued) {
        entry->second.queued = true;
        m_changed.push_back(entry);
    }
    return isNew;
}

void DisplayTable::clear() {
    m_map.clear();
    m_changed.clear();
}

void DisplayTable::takeChanged() {
    for (const Entry* entry : m_changed) {
        const_cast<Entry*>(entry)->second.queued = false;
    }
    m_changed.clear();
}

TagTables::TagTables() = default;

TimeText TagTables::now() {
    Clock& clock = Clock::instance();
    std::lock_guard<std::mutex> guard(m_timeMutex);
    const uint32_t tick = clock.tickCount();
    // Signed distance so that the check stays right across the tick counter's wrap.
    if (!m_timeValid || int32_t(tick - m_timeValidUntil) >= 0) {
        const QTime time = clock.localTime().time();
        m_timeText = TimeText::fromClock(time.hour(), time.minute(), time.second());
        // Valid until the next whole second of the local time.
        m_timeValidUntil = tick + uint32_t(1000 - time.msec());
        m_timeValid = true;
    }
    return m_timeText;
}

void TagTables::fileReport(const TagReport& report) {
    const TagTexts texts = makeTexts(report, now());
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_display.upsert(texts)) {
        m_distinctTags = int32_t(uint32_t(m_distinctTags) + 1u);
    }
    m_totalReads = int32_t(uint32_t(m_totalReads) + 1u);
    m_records.upsert(texts);
}

void TagTables::clearDisplay() {
    m_display.clear();
    m_distinctTags = 0;
    m_totalReads = 0;
}
