#include "reading/TagTables.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "foundation/Clock.h"

void TagRow::assign(const TagTexts& texts) {
    second = texts.lastReadTime.secondOfDay();
    reportType = texts.reportType;
    valueA = texts.valueA;
    valueB = texts.valueB;
}

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Arrays from this size on live in large pages, made ahead: at a few hundred thousand keys and
// more, where lookups miss the address cache. Smaller ones come as untouched pages, written as
// keys arrive, and none is held ahead: a spare at 100 000 tags would be 40 bytes a tag.
constexpr size_t kLargeArray = size_t(8) << 20;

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

uint32_t TagIndex::hash(uint32_t tag) {
    return mix(tag);
}

size_t TagIndex::slotOf(const Slot* slots, size_t size, uint32_t tag, uint32_t hashed) {
    const size_t mask = size - 1;
    size_t i = hashed & mask;
    while (slots[i].ref != 0 && slots[i].tag != tag) {
        i = (i + 1) & mask;
    }
    return i;
}

TagIndex::Array TagIndex::makeArray(size_t slots) {
    return allocate(slots);
}

size_t TagIndex::spareWanted() const {
    const size_t wanted = std::max<size_t>(64, m_size * 2);
    return m_spare == nullptr && wanted * sizeof(Slot) >= kLargeArray && m_used * 5 >= m_size * 3
               ? wanted
               : 0;
}

void TagIndex::takeSpare(Array spare, size_t slots) {
    if (m_spare == nullptr && slots == std::max<size_t>(64, m_size * 2)) {
        m_spare = std::move(spare);
    }
}

TagIndex::Slots TagIndex::allocate(size_t size) {
    const size_t bytes = size * sizeof(Slot);
    if (bytes >= kLargeArray) {
        // A lookup lands anywhere in the array: with 4 KB pages nearly every one of a million
        // keys would also miss the processor's address cache. In 2 MB pages where the system
        // has them (the size is a multiple of 2 MB), zeroed here: every slot free.
        void* p = std::aligned_alloc(kHugePage, bytes);
        if (p == nullptr) {
            throw std::bad_alloc();
        }
#ifdef __linux__
        madvise(p, bytes, MADV_HUGEPAGE);
#endif
        std::memset(p, 0, bytes);
        return Slots(static_cast<Slot*>(p));
    }
    // Zeroed (every slot free) without writing it: a large block comes as untouched pages.
    Slot* p = static_cast<Slot*>(std::calloc(size, sizeof(Slot)));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return Slots(p);
}

void TagIndex::grow() {
    // A growth still under way is finished first (in use it has ended long before).
    moveSome(m_oldSize);
    const size_t size = std::max<size_t>(64, m_size * 2);
    Slots fresh = m_spare != nullptr ? std::move(m_spare) : allocate(size);
    m_old = std::move(m_slots);
    m_oldSize = m_old == nullptr ? 0 : m_size;
    m_moved = 0;
    m_slots = std::move(fresh);
    m_size = size;
    if (m_oldSize == 0) {
        m_old.reset();
    }
}

void TagIndex::moveSome(size_t count) {
    if (m_old == nullptr) {
        return;
    }
    const size_t end = std::min(m_oldSize, m_moved + count);
    for (; m_moved < end; ++m_moved) {
        const Slot& s = m_old[m_moved];
        if (s.ref != 0) {
            m_slots[slotOf(m_slots.get(), m_size, s.tag, mix(s.tag))] = s;
        }
    }
    if (m_moved == m_oldSize) {
        m_old.reset();
        m_oldSize = 0;
        m_moved = 0;
    }
}

uint32_t TagIndex::find(uint32_t tag, uint32_t hashed) const {
    if (m_slots == nullptr) {
        return kNone;
    }
    const Slot& slot = m_slots[slotOf(m_slots.get(), m_size, tag, hashed)];
    if (slot.ref != 0) {
        return slot.ref - 1;
    }
    if (m_old != nullptr) {
        // Not moved yet (a key the old array had before m_moved is in the new one).
        const Slot& was = m_old[slotOf(m_old.get(), m_oldSize, tag, hashed)];
        if (was.ref != 0) {
            return was.ref - 1;
        }
    }
    return kNone;
}

void TagIndex::insert(uint32_t tag, uint32_t index) {
    if ((m_used + 1) * 5 > m_size * 4) {
        grow();
    }
    m_slots[slotOf(m_slots.get(), m_size, tag, mix(tag))] = Slot{tag, index + 1};
    ++m_used;
    moveSome(kMovedPerInsert);
}

void TagIndex::clear() {
    m_slots.reset();
    m_old.reset();
    m_spare.reset();
    m_size = m_oldSize = m_moved = 0;
    m_used = 0;
}

TagTable::Upserted TagTable::upsert(const TagTexts& texts, int64_t reads) {
    return upsertFound(m_index.find(texts.tagNumber), texts, reads);
}

TagTable::Upserted TagTable::upsertFound(uint32_t found, const TagTexts& texts, int64_t reads) {
    if (found == TagIndex::kNone) {
        found = m_index.find(texts.tagNumber);
    }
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
    return upsertFound(indexOf(texts.tagNumber), texts, reads);
}

bool DisplayTable::upsertFound(uint32_t found, const TagTexts& texts, int64_t reads) {
    const auto [index, isNew] = TagTable::upsertFound(found, texts, reads);
    if (isNew && m_changed.capacity() < size()) {
        // Grow the changed set with the keys, so that queueing a known key never allocates.
        m_changed.reserve(std::max<size_t>(64, size() + size() / 2));
    }
    queue(index, entry(index).second);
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
    return upsertFound(m_index.find(texts.tagNumber), texts, reads);
}

bool RecordTable::upsertFound(uint32_t found, const TagTexts& texts, int64_t reads) {
    const uint32_t second = texts.lastReadTime.secondOfDay();
    if (found == TagIndex::kNone) {
        found = m_index.find(texts.tagNumber);
    }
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
        m_timeSecond = m_timeText.secondOfDay();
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

std::unique_lock<std::mutex> TagTables::lockForTaking() {
    m_takesWaiting.fetch_add(1);
    std::unique_lock<std::mutex> guard(m_mutex);
    m_takesWaiting.fetch_sub(1);
    return guard;
}

std::unique_lock<std::mutex> TagTables::lockForFiling() {
    // A take waiting for the lock goes first; bounded, as in letFilingIn().
    for (int i = 0; i < 2000 && m_takesWaiting.load() > 0; ++i) {
        std::this_thread::yield();
    }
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
    return guard;
}

void TagTables::fileReports(const TagReport& report, uint32_t tick, int64_t reads) {
    TagTexts texts = makeTexts(report, TimeText{});
    const std::unique_lock<std::mutex> guard = lockForFiling();
    // The time under the tables lock: no second lock per report.
    texts.lastReadTime = timeTextAt(tick);
    if (m_display.upsert(texts, reads)) {
        ++m_distinctTags;
    }
    m_totalReads += reads;
    m_records.upsert(texts, reads);
}

void TagTables::fileReports(const Taken* reports, size_t n) {
    size_t displaySpare = 0;
    size_t recordSpare = 0;
    fileLocked(reports, n, displaySpare, recordSpare);
    // An index nearing a growth gets its next array made here, without the lock: zeroing a
    // large array in large pages takes milliseconds the window thread must not wait.
    if (displaySpare != 0 || recordSpare != 0) {
        TagIndex::Array forDisplay =
            displaySpare != 0 ? TagIndex::makeArray(displaySpare) : nullptr;
        TagIndex::Array forRecords = recordSpare != 0 ? TagIndex::makeArray(recordSpare) : nullptr;
        const std::unique_lock<std::mutex> guard = lockForFiling();
        if (forDisplay != nullptr) {
            m_display.index().takeSpare(std::move(forDisplay), displaySpare);
        }
        if (forRecords != nullptr) {
            m_records.index().takeSpare(std::move(forRecords), recordSpare);
        }
    }
}

void TagTables::fileLocked(const Taken* reports, size_t n, size_t& displaySpare,
                           size_t& recordSpare) {
    // A report's index slots are asked for kSlotsAhead reports before it is filed; kRowsAhead
    // before, the slots are read (in cache by then) and its rows asked for. Found indexes wait in
    // a ring; kNone is looked up again when filed (an earlier report of the batch may add it).
    constexpr size_t kSlotsAhead = 16;
    constexpr size_t kRowsAhead = 8;
    constexpr size_t kIndexSlotsPerBatch = 256;
    // Both indexes spread keys alike: one hash a report, made when its slots are asked for and
    // kept in a ring until they are read.
    uint32_t hashes[kSlotsAhead + 1];
    uint32_t display[kRowsAhead + 1];
    uint32_t record[kRowsAhead + 1];
    const auto ask = [&](size_t i) {
        const uint32_t hashed = TagIndex::hash(reports[i].report.tagNumber);
        hashes[i % (kSlotsAhead + 1)] = hashed;
        m_display.prefetchSlot(hashed);
        m_records.prefetchSlot(hashed);
    };
    const auto look = [&](size_t i) {
        const uint32_t tag = reports[i].report.tagNumber;
        const uint32_t hashed = hashes[i % (kSlotsAhead + 1)];
        const uint32_t d = m_display.indexOf(tag, hashed);
        const uint32_t r = m_records.indexOf(tag, hashed);
        if (d != TagIndex::kNone) {
            m_display.prefetchEntry(d);
        }
        if (r != TagIndex::kNone) {
            m_records.prefetchRow(r);
        }
        display[i % (kRowsAhead + 1)] = d;
        record[i % (kRowsAhead + 1)] = r;
    };
    const std::unique_lock<std::mutex> guard = lockForFiling();
    // A growth of an index goes on with every batch, new keys or not: lookups look in one array
    // again soon.
    m_display.moveIndexSome(kIndexSlotsPerBatch);
    m_records.moveIndexSome(kIndexSlotsPerBatch);
    for (size_t i = 0; i < std::min(n, kSlotsAhead); ++i) {
        ask(i);
    }
    for (size_t i = 0; i < std::min(n, kRowsAhead); ++i) {
        look(i);
    }
    for (size_t i = 0; i < n; ++i) {
        if (i + kSlotsAhead < n) {
            ask(i + kSlotsAhead);
        }
        if (i + kRowsAhead < n) {
            look(i + kRowsAhead);
        }
        const TagReport& report = reports[i].report;
        const TimeText time = timeTextAt(reports[i].tick);
        const uint32_t second = m_timeSecond;
        // A known key takes the report's values as they are; texts are made for a new key
        // only. An index not found may have come since, with an earlier report of the batch.
        uint32_t shown = display[i % (kRowsAhead + 1)];
        uint32_t kept = record[i % (kRowsAhead + 1)];
        if (shown == TagIndex::kNone) {
            shown = m_display.indexOf(report.tagNumber);
        }
        if (kept == TagIndex::kNone) {
            kept = m_records.indexOf(report.tagNumber);
        }
        if (shown != TagIndex::kNone && kept != TagIndex::kNone) {
            m_display.countAt(shown, report, second);
            m_records.countAt(kept, second);
        } else {
            const TagTexts texts = makeTexts(report, time);
            if (m_display.upsertFound(shown, texts)) {
                ++m_distinctTags;
            }
            m_records.upsertFound(kept, texts);
        }
        ++m_totalReads;
    }
    displaySpare = m_display.index().spareWanted();
    recordSpare = m_records.index().spareWanted();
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
