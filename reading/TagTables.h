// The two keyed tag tables that the read loop fills: the display table behind the live tag
// list (cleared often) and the record table behind the read-record file (never cleared), with
// the two counters and the one lock that guards all of them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "reading/TagReport.h"

// One row per key. The texts are fixed buffers: an update for a known key copies bytes only.
struct TagRow {
    TimeText lastReadTime;
    char temperature[8] = "-";
    char fieldStrength[4] = "-";
    char address[4] = "-";
    uint8_t reportType = 0xFF;
    bool queued = false;  // display table: listed among the rows changed since the last refresh
    int32_t readCount = 0;

    void assign(const TagTexts& texts);
};

// A keyed table of rows. Keys are ordered byte-wise by their texts; inKeyOrder() gives that
// order. Rows are stored in the order their keys were first seen, contiguously, with a hash
// index on the tag number: a lookup is one probe, and a walk over every row (the record
// writer's, under the lock) reads memory in sequence. Callers hold the tables lock.
class TagTable {
public:
    using Entry = std::pair<TagKey, TagRow>;
    using Storage = std::deque<Entry>;  // addresses stay valid as rows are added

    // Adds one report: a known key counts up and takes the report's texts, an unknown key gets
    // a row with read count 1. Gives the entry's index and whether it is new.
    struct Upserted {
        uint32_t index;
        bool isNew;
    };
    Upserted upsert(const TagTexts& texts);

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
    // Open addressing on the tag number; ref is the row's index + 1, 0 for a free slot.
    struct Slot {
        uint32_t tag = 0;
        uint32_t ref = 0;
    };
    size_t slotOf(uint32_t tag) const;
    void grow();

    Storage m_entries;
    std::vector<Slot> m_slots;
};

// Keeps the set of rows changed since the list last took them, so a refresh costs what changed
// and not what is there. The set holds entry indexes; its storage grows with new keys only: an
// update of a known key never allocates.
class DisplayTable : public TagTable {
public:
    bool upsert(const TagTexts& texts);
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
    std::vector<uint32_t> m_changed;
};

// Never cleared: keys stay from their first report for the life of the page. The record writer
// sets the read counts back to 0 after each block.
class RecordTable : public TagTable {
public:
    bool upsert(const TagTexts& texts) { return TagTable::upsert(texts).isNew; }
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

    // The tables lock: guards both tables and both counters.
    std::mutex& mutex() { return m_mutex; }
    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(m_mutex); }

    // The accessors below want the lock held by the caller.
    DisplayTable& display() { return m_display; }
    const DisplayTable& display() const { return m_display; }
    RecordTable& records() { return m_records; }
    const RecordTable& records() const { return m_records; }
    int32_t distinctTags() const { return m_distinctTags; }
    int32_t totalReads() const { return m_totalReads; }
    // Empties the display table and zeroes both counters; the record table stays.
    void clearDisplay();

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
    std::atomic<int> m_filingWaits{0};  // filings waiting for the lock
    std::atomic<int64_t> m_longestFilingWaitNs{0};
    DisplayTable m_display;
    RecordTable m_records;
    int32_t m_distinctTags = 0;
    int32_t m_totalReads = 0;

    // The time text of tick; the caller holds the tables lock, which guards the text too.
    TimeText timeTextAt(uint32_t tick);

    TimeText m_timeText;
    uint32_t m_timeValidUntil = 0;
    bool m_timeValid = false;
};
