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

size_t TagIndex::slotOf(uint32_t tag) const {
    const size_t mask = m_slots.size() - 1;
    size_t i = mix(tag) & mask;
    while (m_slots[i].ref != 0 && m_slots[i].tag != tag) {
        i = (i + 1) & mask;
    }
    return i;
}

void TagIndex::grow() {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(std::max<size_t>(64, old.size() * 2), Slot{});
    for (const Slot& s : old) {
        if (s.ref != 0) {
            m_slots[slotOf(s.tag)] = s;
        }
    }
}

uint32_t TagIndex::find(uint32_t tag) const {
    if (m_slots.empty()) {
        return kNone;
    }
    const Slot& slot = m_slots[slotOf(tag)];
    return slot.ref == 0 ? kNone : slot.ref - 1;
}

void TagIndex::insert(uint32_t tag, uint32_t index) {
    if ((m_used + 1) * 5 > m_slots.size() * 4) {
        grow();
    }
    m_slots[slotOf(tag)] = Slot{tag, index + 1};
    ++m_used;
}

void TagIndex::clear() {
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_used = 0;
}

TagTable::Upserted TagTable::upsert(const TagTexts& texts, int64_t reads) {
    const uint32_t found = m_index.find(texts.tagNumber);
    if (found != TagIndex::kNone) {
        TagRow& row = m_entries[found].second;
        row.readCount += reads;
        row.assign(texts);
        return {found, false};
    }
    TagRow row;
    row.assign(texts);
    row.readCount = reads;
    m_entries.emplace_back(texts.key, row);
    const uint32_t index = uint32_t(m_entries.size() - 1);
    m_index.insert(texts.tagNumber, index);
    return {index, true};
}

const TagRow* TagTable::find(const TagKey& key) const {
    const uint32_t found = m_index.find(key.number());
    return found == TagIndex::kNone ? nullptr : &m_entries[found].second;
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
    m_index.clear();
}

bool DisplayTable::upsert(const TagTexts& texts, int64_t reads) {
    const auto [index, isNew] = TagTable::upsert(texts, reads);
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

RecordTable::RecordTable() = default;
RecordTable::~RecordTable() = default;

bool RecordTable::upsert(const TagTexts& texts, int64_t reads) {
    const uint32_t second = texts.lastReadTime.secondOfDay();
    const uint32_t found = m_index.find(texts.tagNumber);
    if (found != TagIndex::kNone) {
        Row& r = row(found);
        r.count[m_side] += reads;
        r.second[m_side] = second;
        return false;
    }
    if (m_size == m_chunks.size() * kChunkRows) {
        m_chunks.push_back(std::make_unique<Row[]>(kChunkRows));
    }
    Row& r = row(m_size);
    r.tag = texts.tagNumber;
    r.count[m_side] = reads;
    r.count[m_side ^ 1] = 0;
    r.second[0] = r.second[1] = r.shown = second;
    m_index.insert(texts.tagNumber, uint32_t(m_size));
    ++m_size;
    return true;
}

std::optional<int64_t> RecordTable::readCount(const TagKey& key) const {
    const uint32_t found = m_index.find(key.number());
    if (found == TagIndex::kNone) {
        return std::nullopt;
    }
    return row(found).count[m_side];
}

int64_t RecordTable::readCountSum() const {
    int64_t sum = 0;
    for (size_t i = 0; i < m_size; ++i) {
        sum += row(i).count[m_side];
    }
    return sum;
}

void RecordTable::take() {
    // The only allocation, a pointer per chunk, before anything changes.
    m_takenChunks.resize(m_chunks.size());
    for (size_t c = 0; c < m_chunks.size(); ++c) {
        m_takenChunks[c] = m_chunks[c].get();
    }
    m_takenRows = m_size;
    m_takenSide = m_side;
    m_side ^= 1;
}

void RecordTable::sortTaken() {
    const size_t sorted = m_order.size();
    if (sorted == m_takenRows) {
        return;
    }
    // The keys new since the last block are sorted on their own and merged in: a block without
    // new keys sorts nothing. The new keys are sorted as one array of numbers that order like
    // their texts, each with its place among them, rather than by looking rows up all over the
    // table for each comparison. The allocations come first.
    const size_t added = m_takenRows - sorted;
    if (m_order.capacity() < m_takenRows) {
        m_order.reserve(m_takenRows + m_takenRows / 8);
    }
    constexpr int kPlaceBits = 26;
    const auto middle = m_order.begin() + std::ptrdiff_t(sorted);
    if (added < (size_t(1) << kPlaceBits)) {
        std::vector<uint64_t> keys(added);
        for (size_t i = 0; i < added; ++i) {
            keys[i] = TagKey::orderOf(takenRow(sorted + i).tag) << kPlaceBits | i;
        }
        std::sort(keys.begin(), keys.end());
        for (const uint64_t key : keys) {
            m_order.push_back(uint32_t(sorted + (key & ((uint64_t(1) << kPlaceBits) - 1))));
        }
    } else {
        for (size_t i = sorted; i < m_takenRows; ++i) {
            m_order.push_back(uint32_t(i));
        }
        std::sort(middle, m_order.end(), [this](uint32_t a, uint32_t b) {
            return TagKey::orderOf(takenRow(a).tag) < TagKey::orderOf(takenRow(b).tag);
        });
    }
    std::inplace_merge(m_order.begin(), middle, m_order.end(), [this](uint32_t a, uint32_t b) {
        return TagKey::orderOf(takenRow(a).tag) < TagKey::orderOf(takenRow(b).tag);
    });
}

RecordTable::Line RecordTable::takenLine(size_t n) {
    // The rows are read in key order, all over the table: the row a few lines on is asked for
    // now, so that the walk does not wait for memory line by line.
    constexpr size_t kAhead = 16;
    if (n + kAhead < m_order.size()) {
        __builtin_prefetch(&takenRow(m_order[n + kAhead]), 1);
    }
    Row& r = takenRow(m_order[n]);
    const int64_t count = r.count[m_takenSide];
    if (count != 0) {
        r.shown = r.second[m_takenSide];
    }
    return {r.tag, count, r.shown};
}

void RecordTable::clearTaken() {
    for (size_t i = 0; i < m_takenRows; ++i) {
        takenRow(i).count[m_takenSide] = 0;
    }
}

void RecordTable::giveBack(size_t from, size_t to) {
    const int side = m_takenSide ^ 1;
    for (size_t i = from; i < std::min(to, m_takenRows); ++i) {
        Row& r = takenRow(i);
        const int64_t count = r.count[m_takenSide];
        if (count == 0) {
            continue;
        }
        // No read since the take: the time shown next is the taken one.
        if (r.count[side] == 0) {
            r.second[side] = r.second[m_takenSide];
        }
        r.count[side] += count;
        r.count[m_takenSide] = 0;
    }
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
    fileReports(report, tick, 1);
}

void TagTables::fileReports(const TagReport& report, uint32_t tick, int64_t reads) {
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
    if (m_display.upsert(texts, reads)) {
        ++m_distinctTags;
    }
    m_totalReads += reads;
    m_records.upsert(texts, reads);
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
