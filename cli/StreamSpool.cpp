/*
 * Keeps one reader's records in a folder of numbered segment files until they are acknowledged.
 * open() rebuilds the state from the files, append() writes to the last segment, read() moves a
 * read position ahead, and acknowledge() moves the head behind it, deleting segments once they are
 * passed. Two small files sit beside the segments: head, the acknowledged position, and seq, the
 * report number to go on from. m_segments and m_sizes run in parallel. open() has to succeed
 * before the other calls, since append() relies on a last segment.
 */
#include "cli/StreamSpool.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace orvel::cli {

namespace {

// A record: its length and checksum (little-endian 32 bits each), then its bytes.
constexpr size_t kHeader = 8;
constexpr uint32_t kMaxRecord = 16 * 1024 * 1024;
// A new segment is begun when the next record would take the last one past this size; a larger
// record still fits, alone in its own segment.
constexpr int64_t kSegmentBytes = 8 * 1024 * 1024;
// Up to this much is rewritten to put older records first.
constexpr int64_t kRewriteBytes = 32 * 1024 * 1024;
// Numbers written ahead of use, so that a crash skips some but never reuses one.
constexpr uint64_t kSeqAhead = 100000;

uint32_t checksum(const char* data, size_t size) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < size; ++i) {
        h = (h ^ static_cast<unsigned char>(data[i])) * 16777619u;
    }
    return h;
}

void put32(char* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

uint32_t get32(const char* in) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // Through unsigned char first: where char is signed, a byte such as 0xff would widen to
        // 0xffffffff and overwrite the bytes above it.
        value |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    }
    return value;
}

// Reads exactly size bytes or fails. pread() may return less than asked, so the loop goes on from
// there; the end of the file counts as failure.
bool preadAll(int fd, char* buf, size_t size, uint64_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, buf, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        buf += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool writeAll(int fd, const char* buf, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, buf, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        buf += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A small file replaced whole: written aside, then renamed over.
bool replaceFile(const std::string& path, const std::string& text, bool flush) {
    // In the same folder as the target, so that rename() stays within one filesystem and swaps in
    // one step: path holds the old text or the new, not half of it.
    const std::string temp = path + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = writeAll(fd, text.data(), text.size());
    if (ok && flush) {
        ok = ::fsync(fd) == 0;
    }
    ok = ::close(fd) == 0 && ok;
    return ok && ::rename(temp.c_str(), path.c_str()) == 0;
}

// A small text file of at most 64 bytes; empty when absent.
std::string readSmall(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO of this name would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= 64) {
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            text.assign(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return text;
}

}  // namespace

// Claims all the bytes or none. When another reader changed m_used in between,
// compare_exchange_weak() loads the new value into used and the limit is tested again, so two
// readers cannot both take the last free bytes. With a limit of 1000 and 900 used, 100 is granted
// and 101 refused.
bool SpoolBudget::take(int64_t bytes) {
    int64_t used = m_used.load();
    do {
        if (used + bytes > m_limit) {
            return false;
        }
    } while (!m_used.compare_exchange_weak(used, used + bytes));
    return true;
}

ReaderSpool::ReaderSpool(std::string folder, SpoolBudget& budget)
    : m_folder(std::move(folder)), m_budget(budget) {}

ReaderSpool::~ReaderSpool() {
    if (m_tailFd >= 0) {
        ::close(m_tailFd);
    }
    if (m_readFd >= 0) {
        ::close(m_readFd);
    }
}

std::string ReaderSpool::segmentPath(uint64_t segment) const {
    char name[32];
    std::snprintf(name, sizeof name, "/%016" PRIx64 ".seg", segment);
    return m_folder + name;
}

bool ReaderSpool::open(std::string* error) {
    if (::mkdir(m_folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = m_folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::stat(m_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = m_folder + ": not a folder";
        return false;
    }
    DIR* dir = ::opendir(m_folder.c_str());
    if (dir == nullptr) {
        *error = m_folder + ": " + std::strerror(errno);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() == 20 && name.compare(16, 4, ".seg") == 0 &&
            name.find_first_not_of("0123456789abcdef") == 16) {
            m_segments.push_back(std::strtoull(name.substr(0, 16).c_str(), nullptr, 16));
        }
    }
    ::closedir(dir);
    std::sort(m_segments.begin(), m_segments.end());

    if (const std::string head = readSmall(m_folder + "/head"); !head.empty()) {
        unsigned long long segment = 0;
        unsigned long long offset = 0;
        // A head that cannot be parsed leaves position 0 in segment 0, which the check below moves
        // to the oldest segment: records may be sent again, but none is skipped.
        if (std::sscanf(head.c_str(), "%llx %llu", &segment, &offset) == 2) {
            m_head = {segment, offset};
        }
    }
    if (const std::string seq = readSmall(m_folder + "/seq"); !seq.empty()) {
        m_seqStart = std::strtoull(seq.c_str(), nullptr, 10);
    }
    m_seqReserved = m_seqStart;
    // acknowledge() deletes segments before it writes the head, so a crash in between leaves a
    // head that names a deleted segment.
    if (m_segments.empty() || m_head.segment < m_segments.front()) {
        m_head = {m_segments.empty() ? 0 : m_segments.front(), 0};
    }

    // Every segment checked record by record; a torn or damaged record ends its segment.
    std::vector<uint64_t> kept;
    for (const uint64_t segment : m_segments) {
        const std::string path = segmentPath(segment);
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0) {
                ::close(fd);
            }
            continue;
        }
        uint64_t offset = 0;
        const auto size = static_cast<uint64_t>(st.st_size);
        std::string record;
        while (offset + kHeader <= size) {
            char header[kHeader];
            if (!preadAll(fd, header, kHeader, offset)) {
                break;
            }
            const uint32_t length = get32(header);
            // Checked before the buffer grows to this length, so that a damaged header cannot ask
            // for gigabytes. A zero length, as in a tail filled with zeros, ends the segment too.
            if (length == 0 || length > kMaxRecord || offset + kHeader + length > size) {
                break;
            }
            record.resize(length);
            if (!preadAll(fd, record.data(), length, offset + kHeader) ||
                checksum(record.data(), length) != get32(header + 4)) {
                break;
            }
            offset += kHeader + length;
            // offset is now the record's end. With the head at offset 40 in this segment, a record
            // ending at 40 was acknowledged and one ending at 60 is still held.
            const bool after =
                segment > m_head.segment || (segment == m_head.segment && offset > m_head.offset);
            if (after) {
                ++m_held;
            }
        }
        // Later appends go to the end of the file, so a bad tail left there would hide them from
        // the next open().
        if (offset < size) {
            (void)::ftruncate(fd, static_cast<off_t>(offset));
        }
        ::close(fd);
        // The head's segment goes too when it was acknowledged to its end, unless it is the last
        // one, which openTail() goes on writing to.
        if (segment < m_head.segment || (segment == m_head.segment && offset <= m_head.offset &&
                                         segment != m_segments.back())) {
            ::unlink(path.c_str());  // taken by the broker before
            continue;
        }
        kept.push_back(segment);
        m_sizes.push_back(static_cast<int64_t>(offset));
        m_budget.add(static_cast<int64_t>(offset));
    }
    m_segments = std::move(kept);
    if (!m_segments.empty() && m_head.segment < m_segments.front()) {
        m_head = {m_segments.front(), 0};
    }
    m_read = m_head;
    m_unread = m_held;
    return openTail(error);
}

bool ReaderSpool::openTail(std::string* why) {
    if (m_tailFd >= 0) {
        ::close(m_tailFd);
        m_tailFd = -1;
    }
    if (m_segments.empty()) {
        m_segments.push_back(m_head.segment);
        m_sizes.push_back(0);
    }
    const std::string path = segmentPath(m_segments.back());
    m_tailFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_tailFd < 0) {
        if (why != nullptr) {
            *why = path + ": " + std::strerror(errno);
        }
        return false;
    }
    return true;
}

// Claims the budget first, then begins a new segment if needed, then writes. A failure undoes the
// steps before it, so that the sizes, the counters and the budget stay in step.
bool ReaderSpool::append(std::string_view record, std::string* why) {
    if (record.empty() || record.size() > kMaxRecord) {
        return false;
    }
    const auto bytes = static_cast<int64_t>(kHeader + record.size());
    if (!m_budget.take(bytes)) {
        if (why != nullptr) {
            *why = "the spool is full";
        }
        return false;
    }
    // A segment of 8388500 bytes takes a record of 108 bytes with its header, but not one of 109.
    // The second test keeps an empty segment in use when a single record is over the limit.
    if (m_sizes.back() + bytes > kSegmentBytes && m_sizes.back() > 0) {
        m_segments.push_back(m_segments.back() + 1);
        m_sizes.push_back(0);
        if (!openTail(why)) {
            m_segments.pop_back();
            m_sizes.pop_back();
            m_budget.give(bytes);
            // Back to the old segment, which openTail() closed, so that later records can still be
            // written.
            openTail(nullptr);
            return false;
        }
    }
    std::string buf(kHeader, '\0');
    put32(buf.data(), static_cast<uint32_t>(record.size()));
    put32(buf.data() + 4, checksum(record.data(), record.size()));
    buf.append(record);
    if (m_tailFd < 0 || !writeAll(m_tailFd, buf.data(), buf.size())) {
        if (why != nullptr) {
            *why = m_folder + ": " + std::strerror(errno);
        }
        // What a failed write left is cut away, so that the segment stays whole.
        if (m_tailFd >= 0) {
            (void)::ftruncate(m_tailFd, static_cast<off_t>(m_sizes.back()));
        }
        m_budget.give(bytes);
        return false;
    }
    // Raised only now: read() stops at this size and so does not run into a half-written record.
    m_sizes.back() += bytes;
    ++m_unread;
    ++m_held;
    return true;
}

// Moves m_read over the records it returns but leaves m_held and the files alone, so that a
// message not yet confirmed can be given back or found again at the next start. Anything
// unreadable ends the loop early with what was read so far.
size_t ReaderSpool::read(size_t n, std::vector<std::string>& out, Position& end) {
    size_t taken = 0;
    while (taken < n && m_unread > 0) {
        auto it = std::find(m_segments.begin(), m_segments.end(), m_read.segment);
        if (it == m_segments.end()) {
            break;
        }
        const size_t index = static_cast<size_t>(it - m_segments.begin());
        if (static_cast<int64_t>(m_read.offset) >= m_sizes[index]) {
            if (index + 1 >= m_segments.size()) {
                break;
            }
            m_read = {m_segments[index + 1], 0};
            continue;
        }
        if (m_readFd < 0 || m_readFdSegment != m_read.segment) {
            if (m_readFd >= 0) {
                ::close(m_readFd);
            }
            m_readFd = ::open(segmentPath(m_read.segment).c_str(), O_RDONLY | O_CLOEXEC);
            m_readFdSegment = m_read.segment;
            if (m_readFd < 0) {
                break;
            }
        }
        char header[kHeader];
        if (!preadAll(m_readFd, header, kHeader, m_read.offset)) {
            break;
        }
        const uint32_t length = get32(header);
        std::string record(length, '\0');
        if (length == 0 || length > kMaxRecord ||
            !preadAll(m_readFd, record.data(), length, m_read.offset + kHeader)) {
            break;
        }
        out.push_back(std::move(record));
        m_read.offset += kHeader + length;
        --m_unread;
        ++taken;
    }
    end = m_read;
    return taken;
}

// end is expected to come from read() and to move forward only. records is clamped so that m_held
// cannot wrap below zero.
void ReaderSpool::acknowledge(Position end, uint64_t records) {
    m_head = end;
    m_held -= std::min(m_held, records);
    // Whole segments before the acknowledged one are done with; the last one is kept for
    // appending.
    while (m_segments.size() > 1 && m_segments.front() < m_head.segment) {
        ::unlink(segmentPath(m_segments.front()).c_str());
        // The budget gets a segment's bytes back only as a whole; acknowledged records in a
        // segment still on disk go on counting.
        m_budget.give(m_sizes.front());
        m_segments.erase(m_segments.begin());
        m_sizes.erase(m_sizes.begin());
    }
    if (m_held == 0 && m_segments.size() == 1 && m_sizes.front() > 0 &&
        static_cast<int64_t>(m_head.offset) >= m_sizes.front()) {
        // All taken: the next segment starts empty.
        ::unlink(segmentPath(m_segments.front()).c_str());
        m_budget.give(m_sizes.front());
        // A higher number, so that read() sees a descriptor still open on the deleted file as
        // belonging to another segment.
        const uint64_t next = m_segments.front() + 1;
        m_segments = {next};
        m_sizes = {0};
        m_head = m_read = {next, 0};
        openTail(nullptr);
    }
    writeHead();
}

bool ReaderSpool::prepend(const std::vector<std::string>& records) {
    int64_t bytes = 0;
    for (const int64_t size : m_sizes) {
        bytes += size;
    }
    // Written anew, these first, when what the spool holds is small enough to be read whole;
    // else (and when it holds nothing) after it: each record is still sent once, by its number.
    if (m_held == 0 || bytes - static_cast<int64_t>(m_head.offset) > kRewriteBytes) {
        bool ok = true;
        for (const std::string& record : records) {
            // append() stands first so that the remaining records are tried after one has failed.
            ok = append(record) && ok;
        }
        return ok;
    }
    std::vector<std::string> rest;
    // Back to the head: records read but not acknowledged have to be carried over too.
    m_read = m_head;
    m_unread = m_held;
    Position end;
    read(m_held, rest, end);
    const std::vector<uint64_t> oldSegments = m_segments;
    // Given back before the copies are made, so that the rewrite is not refused for bytes counted
    // twice; for a while the disk holds both.
    for (const int64_t size : m_sizes) {
        m_budget.give(size);
    }
    const uint64_t first = m_segments.back() + 1;
    m_segments = {first};
    m_sizes = {0};
    m_unread = m_held = 0;
    if (m_readFd >= 0) {
        ::close(m_readFd);
        m_readFd = -1;
    }
    m_head = m_read = {first, 0};
    bool ok = openTail(nullptr);
    const std::vector<std::string>* parts[] = {&records, &rest};
    for (const std::vector<std::string>* part : parts) {
        for (const std::string& record : *part) {
            ok = append(record) && ok;
        }
    }
    for (const uint64_t segment : oldSegments) {
        ::unlink(segmentPath(segment).c_str());
    }
    writeHead();
    return ok;
}

// Not flushed: after a crash an older head may be found, and records acknowledged since are sent
// again under their old numbers.
void ReaderSpool::writeHead() {
    char text[48];
    std::snprintf(text, sizeof text, "%" PRIx64 " %" PRIu64 "\n", m_head.segment, m_head.offset);
    replaceFile(m_folder + "/head", text, false);
}

void ReaderSpool::writeSeq(uint64_t next) {
    replaceFile(m_folder + "/seq", std::to_string(next) + "\n", false);
}

// With nothing reserved, seq 1 writes 100001, and the file is not touched again until seq 100001
// writes 200001. After a crash in between, the next run goes on from 100001, so its first number
// is 100002.
void ReaderSpool::reserve(uint64_t seq) {
    if (seq >= m_seqReserved) {
        m_seqReserved = seq + kSeqAhead;
        writeSeq(m_seqReserved);
    }
}

// lastSeq replaces the number written ahead, so that a regular stop leaves no gap. The last
// segment is flushed even when writing the number failed.
bool ReaderSpool::sync(uint64_t lastSeq) {
    writeHead();
    const bool ok = replaceFile(m_folder + "/seq", std::to_string(lastSeq) + "\n", true);
    return (m_tailFd < 0 || ::fsync(m_tailFd) == 0) && ok;
}

}  // namespace orvel::cli
