// The streamer's on-disk spool: one reader's reports that the broker could not take yet, in the
// order they were read, in segment files under DIR/r-<reader>/. Records are read oldest first
// and stay on disk until the broker has taken them (acknowledge()), so a streamer that stops or
// dies sends them at its next start; the reader's report numbering goes on from where the last
// run left it. All readers' spools together are bounded by one budget. Not thread-safe: the
// streamer calls it under the reader's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::cli {

// Bytes of all spool segments together.
class SpoolBudget {
public:
    explicit SpoolBudget(int64_t limit) : m_limit(limit) {}
    bool take(int64_t bytes);
    void give(int64_t bytes) { m_used -= bytes; }
    void add(int64_t bytes) { m_used += bytes; }  // found at open: counted even when over
    int64_t used() const { return m_used.load(); }
    int64_t limit() const { return m_limit; }

private:
    std::atomic<int64_t> m_used{0};
    int64_t m_limit;
};

class ReaderSpool {
public:
    struct Position {
        uint64_t segment = 0;
        uint64_t offset = 0;
        bool operator==(const Position&) const = default;
    };

    ReaderSpool(std::string folder, SpoolBudget& budget);
    ~ReaderSpool();
    ReaderSpool(const ReaderSpool&) = delete;
    ReaderSpool& operator=(const ReaderSpool&) = delete;

    // Creates the folder or takes what it holds: a record cut short by a crash, and what follows
    // it in its segment, is dropped. False with the reason.
    bool open(std::string* error);

    // Appends one record; false when the budget is spent or the write failed (why says which).
    bool append(std::string_view record, std::string* why = nullptr);
    // Records after the read position, and after the acknowledged position.
    uint64_t unread() const { return m_unread; }
    uint64_t held() const { return m_held; }
    // Up to n records from the read position, which moves past them; end is where it now is.
    size_t read(size_t n, std::vector<std::string>& out, Position& end);
    Position readPosition() const { return m_read; }
    // The last read() is undone: reading starts at from again (a message that could not be
    // handed to the broker).
    void giveBack(Position from, uint64_t records) {
        m_read = from;
        m_unread += records;
    }
    // The broker took everything before end: finished segments are removed.
    void acknowledge(Position end, uint64_t records);
    // Puts records before everything the spool holds (messages that were on their way when the
    // broker went, older than what was spooled since); false when they could not be written.
    bool prepend(const std::vector<std::string>& records);

    // The reader's report numbers: the next run starts after nextSeq(). reserve() is told each
    // number used and writes ahead now and then, so that even a crash never reuses a number.
    uint64_t firstSeq() const { return m_seqStart; }
    void reserve(uint64_t seq);
    // Writes the exact next number and the acknowledged position, and flushes to disk.
    bool sync(uint64_t lastSeq);

    const std::string& folder() const { return m_folder; }

private:
    std::string segmentPath(uint64_t segment) const;
    bool openTail(std::string* why);
    void writeHead();
    void writeSeq(uint64_t next);

    std::string m_folder;
    SpoolBudget& m_budget;
    std::vector<uint64_t> m_segments;  // oldest first
    std::vector<int64_t> m_sizes;
    Position m_head;  // acknowledged up to
    Position m_read;
    uint64_t m_unread = 0;
    uint64_t m_held = 0;
    int m_tailFd = -1;
    int m_readFd = -1;
    uint64_t m_readFdSegment = 0;
    uint64_t m_seqStart = 0;     // numbers up to this were used before
    uint64_t m_seqReserved = 0;  // written ahead up to this
};

}  // namespace orvel::cli
