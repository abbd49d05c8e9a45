// The two keyed tag tables that the read loop fills: the display table behind the live tag
// list (cleared often) and the record table behind the read-record file (never cleared), with
// the two counters and the one lock that guards all of them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "reading/TagReport.h"

// One row per key: the latest report's type and values as the reader sent them and its time, the
// texts made when shown. 16 bytes: a report for a known key writes a few bytes of one line.
struct TagRow {
    ReadCount readCount;
    uint32_t second = 0;  // the last read time, seconds since midnight
    uint8_t reportType = 0xFF;
    uint8_t valueA = 0;
    uint8_t valueB = 0;
    bool queued = false;  // display table: listed among the rows changed since the last refresh

    void assign(const TagTexts& texts);
    void take(const TagReport& report, uint32_t secondOfDay) {
        reportType = report.reportType;
        valueA = report.valueA;
        valueB = report.valueB;
        second = secondOfDay;
    }
    TimeText lastReadTime() const { return TimeText::fromSecondOfDay(second); }
    ValueTexts texts() const { return ValueTexts::of(reportType, valueA, valueB); }
};

// The hash index of a keyed table on the tag number: one probe per lookup. Open addressing, at
// most four fifths full: with the mixed numbers probes stay short, and the slots take 10 to 20
// bytes a key instead of 16 to 32. Growing moves the keys over a little at a time: each insert
// (and each moveSome()) moves some slots of the old array into the new one, and lookups look in
// both until it is done, so that no single insert rehashes a million keys under the tables
// lock. Small slot arrays come zeroed from the system (their pages written when first used),
// large ones (8 MB on) in 2 MB pages where the system has them, zeroed in full when made: those are
// made ahead (spareWanted(), makeArray(), takeSpare()) without the tables lock, which a growth then
// only swaps in.
class TagIndex {
    struct Slot;
    struct Free {
        void operator()(Slot* p) const { std::free(p); }
    };

public:
    static constexpr uint32_t kNone = UINT32_MAX;
    using Array = std::unique_ptr<Slot[], Free>;

    TagIndex() = default;
    TagIndex(const TagIndex&) = delete;
    TagIndex& operator=(const TagIndex&) = delete;

    // The row index of tag, or kNone.
    uint32_t find(uint32_t tag) const { return find(tag, hash(tag)); }
    // The same with hash(tag) made already (both tables' indexes spread keys alike).
    uint32_t find(uint32_t tag, uint32_t hashed) const;
    static uint32_t hash(uint32_t tag);
    // Adds tag (not there yet) with its row index.
    void insert(uint32_t tag, uint32_t index);
    void clear();
    // Moves up to count slots of a growth still under way.
    void moveSome(size_t count);
    bool growing() const { return m_old != nullptr; }
    size_t size() const { return m_used; }
    // Asks for the slot that a lookup of the tag of hash(tag) hashed starts at, so that the
    // lookup a little later does not wait for memory.
    void prefetch(uint32_t hashed) const {
        if (m_slots != nullptr) {
            __builtin_prefetch(&m_slots[hashed & (m_size - 1)]);
        }
    }

    // The slots of the array the next growth wants made ahead, once the index is three fifths
    // full (a growth comes at four fifths); 0 when none is wanted or one is held.
    size_t spareWanted() const;
    // An array of slots free slots, zeroed; throws on a failure to allocate.
    static Array makeArray(size_t slots);
    // Keeps spare (made for spareWanted() slots) for the next growth, unless that no longer
    // wants it (a clear since, or one already held).
    void takeSpare(Array spare, size_t slots);

    // Slots moved a growth per insert: the old array is empty long before the new one is full.
    static constexpr size_t kMovedPerInsert = 8;

private:
    // ref is the row's index + 1, 0 for a free slot.
    struct Slot {
        uint32_t tag;
        uint32_t ref;
    };
    using Slots = Array;

    // The slot of tag in slots (size a power of 2): its own, or the free one a lookup stops at.
    static size_t slotOf(const Slot* slots, size_t size, uint32_t tag, uint32_t hashed);
    static Slots allocate(size_t size);
    void grow();

    Slots m_slots;
    size_t m_size = 0;  // slots in m_slots
    size_t m_used = 0;  // keys, in either array
    // The array being moved out of, from m_moved on (before that, its keys are in m_slots too).
    Slots m_old;
    size_t m_oldSize = 0;
    size_t m_moved = 0;
    Slots m_spare;  // made ahead for the next growth: 2 * m_size slots
};

// A keyed table of rows. Keys are ordered byte-wise by their texts; inKeyOrder() gives that
// order. Rows are stored in the order their keys were first seen, contiguously, with a hash
// index on the tag number: a lookup is one probe, and a walk over every row (a refill of the
// list, under the lock) reads memory in sequence. Callers hold the tables lock.
class TagTable {
public:
    using Entry = std::pair<TagKey, TagRow>;
    using Storage = std::deque<Entry>;  // addresses stay valid as rows are added

    // Adds reports (one unless told) of one key: a known key counts up and takes the report's
    // texts, an unknown key gets a row with that read count. Gives the entry's index and whether
    // it is new.
    struct Upserted {
        uint32_t index;
        bool isNew;
    };
    Upserted upsert(const TagTexts& texts, int64_t reads = 1);
    // The same with the lookup done: found is indexOf(texts.tagNumber) as of now or kNone (the
    // key is then looked up again: it may have come since).
    Upserted upsertFound(uint32_t found, const TagTexts& texts, int64_t reads = 1);

    // One more read of the known key at index, by report at secondOfDay.
    TagRow& countAt(uint32_t index, const TagReport& report, uint32_t secondOfDay) {
        TagRow& row = m_entries[index].second;
        ++row.readCount;
        row.take(report, secondOfDay);
        return row;
    }

    // The entry index of tag, or TagIndex::kNone; hashed is TagIndex::hash(tag).
    uint32_t indexOf(uint32_t tag) const { return m_index.find(tag); }
    uint32_t indexOf(uint32_t tag, uint32_t hashed) const { return m_index.find(tag, hashed); }
    void prefetchSlot(uint32_t hashed) const { m_index.prefetch(hashed); }
    void prefetchEntry(uint32_t index) const { __builtin_prefetch(&m_entries[index], 1); }
    // Moves some slots of a growth of the index under way (TagIndex::moveSome()).
    void moveIndexSome(size_t count) { m_index.moveSome(count); }
    TagIndex& index() { return m_index; }

    // Entries by index: the order their keys were first seen. An index stays valid until the
    // table is cleared.
    const Entry& entry(uint32_t index) const { return m_entries[index]; }
    Entry& entry(uint32_t index) { return m_entries[index]; }
    const TagRow* find(const TagKey& key) const;
    TagRow* find(const TagKey& key);
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    // In the order the keys were first seen.
    Storage::const_iterator begin() const { return m_entries.begin(); }
    Storage::const_iterator end() const { return m_entries.end(); }
    Storage::iterator begin() { return m_entries.begin(); }
    Storage::iterator end() { return m_entries.end(); }

    // Every entry in key order (a sort: for the occasional full walk).
    std::vector<const Entry*> inKeyOrder() const;

protected:
    void clearRows();

private:
    Storage m_entries;
    TagIndex m_index;
};

// Keeps the set of rows changed since the list last took them, so a refresh costs what changed
// and not what is there. The set holds entry indexes; its storage grows with new keys only: an
// update of a known key never allocates.
class DisplayTable : public TagTable {
public:
    bool upsert(const TagTexts& texts, int64_t reads = 1);
    bool upsertFound(uint32_t found, const TagTexts& texts, int64_t reads = 1);
    void countAt(uint32_t index, const TagReport& report, uint32_t secondOfDay) {
        queue(index, TagTable::countAt(index, report, secondOfDay));
    }
    void clear();

    // The indexes of the rows changed since the last takeChanged(), in no particular order.
    const std::vector<uint32_t>& changed() const { return m_changed; }
    // Forgets the changed set (the list has taken it).
    void takeChanged();
    // Calls take(index, entry) for each changed row, in no particular order, and forgets the
    // set: one pass for the list's refresh. When most rows changed, the rows are walked in
    // storage order instead of the set's, so that memory is read in sequence.
    template <class Take>
    void takeChanged(Take&& take) {
        if (m_changed.size() > size() / 4) {
            uint32_t index = 0;
            for (Entry& e : *this) {
                if (e.second.queued) {
                    e.second.queued = false;
                    take(index, static_cast<const Entry&>(e));
                }
                ++index;
            }
        } else {
            for (const uint32_t index : m_changed) {
                Entry& e = entry(index);
                e.second.queued = false;
                take(index, static_cast<const Entry&>(e));
            }
        }
        m_changed.clear();
    }

private:
    void queue(uint32_t index, TagRow& row) {
        if (!row.queued) {
            row.queued = true;
            m_changed.push_back(index);
        }
    }

    std::vector<uint32_t> m_changed;
};

// Never cleared: keys stay from their first report for the life of the page. It keeps what a
// block of the read-record file shows: per key the read count since the last block and the last
// read time. Each row counts on two sides: the read loop counts on the current one, and taking a
// block only switches sides under the lock, whatever the number of keys, so the read loop never
// waits for a walk over the rows. The block is then read from the side left behind without the
// lock (the rows never move and their keys never change), and that side is set back to 0, or
// added back to the current one when the block did not reach the file, before the next take.
class RecordTable {
public:
    RecordTable();
    ~RecordTable();
    RecordTable(const RecordTable&) = delete;
    RecordTable& operator=(const RecordTable&) = delete;

    // The calls up to the block side below want the tables lock held by the caller.

    // Counts reports (one unless told) on the current side; true when its key is new.
    bool upsert(const TagTexts& texts, int64_t reads = 1);
    // The same with the lookup done, as TagTable::upsertFound().
    bool upsertFound(uint32_t found, const TagTexts& texts, int64_t reads = 1);
    uint32_t indexOf(uint32_t tag) const { return m_index.find(tag); }
    uint32_t indexOf(uint32_t tag, uint32_t hashed) const { return m_index.find(tag, hashed); }
    void prefetchSlot(uint32_t hashed) const { m_index.prefetch(hashed); }
    void prefetchRow(uint32_t index) const { __builtin_prefetch(&row(index), 1); }
    // One more read of the known key at index, at secondOfDay.
    void countAt(uint32_t index, uint32_t secondOfDay) {
        Row& r = row(index);
        ++r.count[m_side];
        r.second[m_side] = secondOfDay;
    }
    void moveIndexSome(size_t count) { m_index.moveSome(count); }
    TagIndex& index() { return m_index; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // The reads of key since the last take (given back ones included); nothing for a key never
    // read.
    std::optional<int64_t> readCount(const TagKey& key) const;
    // The reads of all keys since the last take: those not in a block yet.
    int64_t readCountSum() const;

    // The block side, used by one taker at a time (the record writer). take() with the lock
    // held: the reads so far are the block's, later ones go to the next block. The other calls
    // without the lock, after take(); then clearTaken() or giveBack() over every taken row
    // before the next take.
    void take();
    // The rows there were at the take.
    size_t takenRows() const { return m_takenRows; }
    // Puts the taken rows in key order (new keys are merged into the order kept from the blocks
    // before). On a failure to allocate, throws and leaves the order as it was.
    void sortTaken();
    struct Line {
        uint32_t tag;  // the key's number
        int64_t readCount;
        uint32_t lastReadSecond;  // seconds since midnight
    };
    // The line of the taken row at position n of the key order (after sortTaken()).
    Line takenLine(size_t n);
    // The block reached the file: the taken counts are set back to 0.
    void clearTaken();
    // It did not: the taken counts of rows [from, to) (storage order) are added back on the
    // current side, to be in the next block. With the lock held: the caller gives back in
    // slices and lets the read loop in between.
    void giveBack(size_t from, size_t to);

private:
    // 32 bytes: the key is kept as its number, its text made when a block is.
    struct Row {
        uint32_t tag;
        ReadCount count[2];  // reads on each side
        uint32_t second[2];  // time of the latest read counted on each side
        uint32_t shown;      // the taker's: the last read time as of the last block walked
    };
    static constexpr size_t kChunkRows = 1024;

    Row& row(size_t index) { return m_chunks[index / kChunkRows][index % kChunkRows]; }
    const Row& row(size_t index) const { return m_chunks[index / kChunkRows][index % kChunkRows]; }
    Row& takenRow(size_t index) { return m_takenChunks[index / kChunkRows][index % kChunkRows]; }

    // Rows in chunks that never move: growing copies nothing, and the taker reads the taken
    // rows through its own copy of the chunk pointers while the read loop adds chunks.
    std::vector<std::unique_ptr<Row[]>> m_chunks;
    size_t m_size = 0;
    TagIndex m_index;
    int m_side = 0;  // the side the read loop counts on

    // The taker's.
    std::vector<Row*> m_takenChunks;
    size_t m_takenRows = 0;
    int m_takenSide = 1;
    std::vector<uint32_t> m_order;  // indexes of the rows sorted so far, in key order
};

class TagTables {
public:
    TagTables();
    TagTables(const TagTables&) = delete;
    TagTables& operator=(const TagTables&) = delete;

    // Files one report: texts made outside the lock, then both upserts and both counters under
    // it. The second form takes the tick count the caller has just read (the read loop reads
    // it once a pass for its heartbeat too), the first reads it.
    void fileReport(const TagReport& report);
    void fileReport(const TagReport& report, uint32_t tick);
    // Files reads reports of one tag at once, as that many fileReport() calls within one second
    // would: the counters' arithmetic far past 32 bits without billions of reports.
    void fileReports(const TagReport& report, uint32_t tick, int64_t reads);

    // A report with the tick count it was taken at.
    struct Taken {
        TagReport report;
        uint32_t tick;
    };
    // Files n reports in their order, as that many fileReport() calls would, under one hold of
    // the lock. With many tags every report would wait for memory twice in each table (the index
    // slot, then the row); here the slots and rows of the reports a few places on are asked for
    // while one is filed.
    void fileReports(const Taken* reports, size_t n);

    // The tables lock: guards both tables and both counters.
    std::mutex& mutex() { return m_mutex; }
    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(m_mutex); }

    // The accessors below want the lock held by the caller.
    DisplayTable& display() { return m_display; }
    const DisplayTable& display() const { return m_display; }
    RecordTable& records() { return m_records; }
    const RecordTable& records() const { return m_records; }
    int64_t distinctTags() const { return m_distinctTags; }
    int64_t totalReads() const { return m_totalReads; }
    // Empties the display table and zeroes both counters; the record table stays.
    void clearDisplay();

    // The lock for a take on the window thread (the list's refresh, a clear): filings that come
    // while it waits let it in first. Without that the read loop, which takes the lock again a
    // few microseconds after it let it go, can keep the window thread waiting for tens of
    // milliseconds while many new keys are filed.
    std::unique_lock<std::mutex> lockForTaking();

    // Called between two holds of the lock by a long walk taken in slices: a filing that waits
    // for the lock gets it before the walk goes on (a mutex alone lets the walk take it back).
    void letFilingIn();
    // The longest a filing has waited for the lock since the last reset (clock read only when
    // it had to wait).
    int64_t longestFilingWaitNs() const { return m_longestFilingWaitNs.load(); }
    void resetFilingWait() { m_longestFilingWaitNs.store(0); }
    // Filings waiting for the lock right now.
    int filingsWaiting() const { return m_filingWaits.load(); }

    // The "%H:%M:%S" text of now, formatted at most once a second.
    TimeText now();

private:
    std::mutex m_mutex;
    std::atomic<int> m_filingWaits{0};   // filings waiting for the lock
    std::atomic<int> m_takesWaiting{0};  // takes waiting for the lock
    std::atomic<int64_t> m_longestFilingWaitNs{0};
    DisplayTable m_display;
    RecordTable m_records;
    int64_t m_distinctTags = 0;
    int64_t m_totalReads = 0;

    // The time text of tick; the caller holds the tables lock, which guards the text too.
    TimeText timeTextAt(uint32_t tick);
    // Takes the lock, noting how long a filing waited for it.
    std::unique_lock<std::mutex> lockForFiling();
    // fileReports() under the lock; gives the slots of the arrays the indexes want made ahead.
    void fileLocked(const Taken* reports, size_t n, size_t& displaySpare, size_t& recordSpare);

    TimeText m_timeText;
    uint32_t m_timeSecond = 0;  // m_timeText as seconds since midnight
    uint32_t m_timeValidUntil = 0;
    bool m_timeValid = false;
};

// The read loop's reports on their way to the tables: held until a batch is full, a
// millisecond has passed since the first held one, or a pass of the loop brings no report, and
// then filed together (TagTables::fileReports). At full rate that is one hold of the lock and one
// pass over memory a batch instead of a report; at a slow rate a report waits a millisecond at
// most, or the library's wait when it is the last of a burst. Used by the read loop's thread
// (one thread at a time); flush() before anything counts on the tables holding every report.
class ReportBatch {
public:
    static constexpr size_t kCapacity = 256;

    explicit ReportBatch(TagTables& tables) : m_tables(tables) {}
    ~ReportBatch() { flush(); }
    ReportBatch(const ReportBatch&) = delete;
    ReportBatch& operator=(const ReportBatch&) = delete;

    void add(const TagReport& report, uint32_t tick) {
        // Signed distance: right across the tick counter's wrap.
        if (m_count > 0 && int32_t(tick - m_held[0].tick) >= 1) {
            flush();
        }
        m_held[m_count++] = TagTables::Taken{report, tick};
        m_added = true;
        if (m_count == kCapacity) {
            flush();
        }
    }
    // Once a pass of the read loop: a pass since the last call that added nothing means the
    // library had nothing more, and what is held is filed.
    void passEnded() {
        if (!m_added) {
            flush();
        }
        m_added = false;
    }
    void flush() {
        if (m_count > 0) {
            m_tables.fileReports(m_held, m_count);
            m_count = 0;
        }
    }
    size_t held() const { return m_count; }

private:
    TagTables& m_tables;
    TagTables::Taken m_held[kCapacity];
    size_t m_count = 0;
    bool m_added = false;
};
