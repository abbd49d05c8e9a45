#include "reading/TagTables.h"

#include <chrono>
#include <thread>

#include "foundation/Clock.h"

void TagRow::assign(const TagTexts& texts) {
    lastReadTime = texts.lastReadTime;
    std::memcpy(temperature, texts.temperature, sizeof temperature);
    std::memcpy(fieldStrength, texts.fieldStrength, sizeof fieldStrength);
    std::memcpy(address, texts.address, sizeof address);
    reportType = texts.reportType;
}

namespace {

// Spreads tag numbers over the slots (numbers often differ in their low bits only).
uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

}  // namespace

size_t TagTable::slotOf(uint32_t tag) const {
    const size_t mask = m_slots.size() - 1;
    size_t i = mix(tag) & mask;
    while (m_slots[i].ref != 0 && m_slots[i].tag != tag) {
        i = (i + 1) & mask;
    }
    return i;
}

void TagTable::grow() {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(std::max<size_t>(64, old.size() * 2), Slot{});
    for (const Slot& s : old) {
        if (s.ref != 0) {
            m_slots[slotOf(s.tag)] = s;
        }
    }
}

TagTable::Upserted TagTable::upsert(const TagTexts& texts) {
    if (!m_slots.empty()) {
        const Slot& slot = m_slots[slotOf(texts.tagNumber)];
        if (slot.ref != 0) {
            TagRow& row = m_entries[slot.ref - 1].second;
            // The counter is 32-bit signed; wrap instead of overflowing after 2^31 reports.
            row.readCount = int32_t(uint32_t(row.readCount) + 1u);
            row.assign(texts);
            return {slot.ref - 1, false};
        }
    }
    // At most four fifths full: with the mixed numbers probes stay short, and the slots take
    // 10 to 20 bytes a key instead of 16 to 32.
    if ((m_entries.size() + 1) * 5 > m_slots.size() * 4) {
        grow();
    }
    TagRow row;
    row.assign(texts);
    row.readCount = 1;
    m_entries.emplace_back(texts.key, row);
    m_slots[slotOf(texts.tagNumber)] = Slot{texts.tagNumber, uint32_t(m_entries.size())};
    return {uint32_t(m_entries.size() - 1), true};
}

const TagRow* TagTable::find(const TagKey& key) const {
    if (m_slots.empty()) {
        return nullptr;
    }
    const Slot& slot = m_slots[slotOf(key.number())];
    return slot.ref == 0 ? nullptr : &m_entries[slot.ref - 1].second;
}

TagRow* TagTable::find(const TagKey& key) {
    return const_cast<TagRow*>(static_cast<const TagTable*>(this)->find(key));
}

std::vector<const TagTable::Entry*> TagTable::inKeyOrder() const {
    std::vector<const Entry*> order;
    order.reserve(m_entries.size());
    for (const Entry& entry : m_entries) {
        order.push_back(&entry);
    }
    std::sort(order.begin(), order.end(),
              [](const Entry* a, const Entry* b) { return a->first < b->first; });
    return order;
}

void TagTable::clearRows() {
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_slots.clear();
    m_slots.shrink_to_fit();
}

bool DisplayTable::upsert(const TagTexts& texts) {
    const auto [index, isNew] = TagTable::upsert(texts);
    if (isNew && m_changed.capacity() < size()) {
        // Grow the changed set with the keys, so that queueing a known key never allocates.
        m_changed.reserve(std::max<size_t>(64, size() + size() / 2));
    }
    TagRow& row = entry(index).second;
    if (!row.queued) {
        row.queued = true;
        m_changed.push_back(index);
    }
    return isNew;
}

void DisplayTable::clear() {
    clearRows();
    m_changed.clear();
    m_changed.shrink_to_fit();
}

void DisplayTable::takeChanged() {
    takeChanged([](uint32_t, const Entry&) {});
}

TagTables::TagTables() = default;

TimeText TagTables::timeTextAt(uint32_t tick) {
    // Signed distance so that the check stays right across the tick counter's wrap.
    if (!m_timeValid || int32_t(tick - m_timeValidUntil) >= 0) {
        const QTime time = Clock::instance().localTime().time();
        m_timeText = TimeText::fromClock(time.hour(), time.minute(), time.second());
        // Valid until the next whole second of the local time.
        m_timeValidUntil = tick + uint32_t(1000 - time.msec());
        m_timeValid = true;
    }
    return m_timeText;
}

TimeText TagTables::now() {
    const uint32_t tick = Clock::instance().tickCount();
    std::lock_guard<std::mutex> guard(m_mutex);
    return timeTextAt(tick);
}

void TagTables::fileReport(const TagReport& report) {
    fileReport(report, Clock::instance().tickCount());
}

void TagTables::fileReport(const TagReport& report, uint32_t tick) {
    TagTexts texts = makeTexts(report, TimeText{});
    std::unique_lock<std::mutex> guard(m_mutex, std::try_to_lock);
    if (!guard.owns_lock()) {
        const auto start = std::chrono::steady_clock::now();
        m_filingWaits.fetch_add(1);
        guard.lock();
        m_filingWaits.fetch_sub(1);
        const int64_t waited = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
        if (waited > m_longestFilingWaitNs.load(std::memory_order_relaxed)) {
            m_longestFilingWaitNs.store(waited, std::memory_order_relaxed);
        }
    }
    // The time under the tables lock: no second lock per report.
    texts.lastReadTime = timeTextAt(tick);
    if (m_display.upsert(texts)) {
        m_distinctTags = int32_t(uint32_t(m_distinctTags) + 1u);
    }
    m_totalReads = int32_t(uint32_t(m_totalReads) + 1u);
    m_records.upsert(texts);
}

void TagTables::letFilingIn() {
    // Bounded: a filing that does not get scheduled must not hold the walk up for long.
    for (int i = 0; i < 2000 && m_filingWaits.load() > 0; ++i) {
        std::this_thread::yield();
    }
}

void TagTables::clearDisplay() {
    m_display.clear();
    m_distinctTags = 0;
    m_totalReads = 0;
}
