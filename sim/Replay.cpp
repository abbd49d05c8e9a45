/*
 * Turns a recording of tag reports, one JSON object per line, into a script the reader can play.
 * loadReplay reads a regular file of limited size into memory and hands the text to parseReplay,
 * which cuts it into lines. For each line that is not blank, parseLine lets ObjectParser split the
 * object into text fields, then converts those a report needs. Times are read as absolute UTC
 * milliseconds and end up as offsets from the first report. The first bad line ends the whole
 * parse with an empty script, and its reason travels back up, gaining the line number and then the
 * path.
 */
#include "sim/Replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace orvel::sim {

namespace {

// One flat JSON object: its keys with their values as text (strings unescaped, numbers and
// literals as written). Nested values are not part of a report line and are refused.
using Fields = std::vector<std::pair<std::string, std::string>>;

// A single-pass parser: m_pos only moves forward, and each helper leaves it just behind what it
// accepted. Use one instance for one parse call. After a failure the fields read so far stay in
// the caller's list, so the result counts only when parse returns true.
class ObjectParser {
public:
    explicit ObjectParser(std::string_view text) : m_text(text) {}

    // False with the reason in why.
    bool parse(Fields& fields, std::string& why) {
        skipSpace();
        if (!take('{')) {
            why = "not a JSON object";
            return false;
        }
        skipSpace();
        if (take('}')) {
            return atEnd(why);
        }
        // Each round reads one key and its value. A comma leads back to the key check, so a
        // trailing comma as in {"a":1,} is refused there.
        while (true) {
            std::string key;
            std::string value;
            skipSpace();
            if (!string(key)) {
                why = "a key is not a string";
                return false;
            }
            skipSpace();
            if (!take(':')) {
                why = "no ':' after \"" + key + "\"";
                return false;
            }
            skipSpace();
            // Quoted and bare values end up as the same kind of text, so "tag":"17" and "tag":17
            // are equal to the callers.
            if (peek() == '"') {
                if (!string(value)) {
                    why = "the value of \"" + key + "\" is not a valid string";
                    return false;
                }
            } else if (!scalar(value)) {
                why = "the value of \"" + key + "\" is not a string or a number";
                return false;
            }
            fields.emplace_back(std::move(key), std::move(value));
            skipSpace();
            if (take('}')) {
                return atEnd(why);
            }
            if (!take(',')) {
                why = "no ',' or '}' after a value";
                return false;
            }
        }
    }

private:
    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    bool take(char c) {
        // peek gives '\0' at the end as well as for a real NUL byte; the position check tells the
        // two apart and keeps m_pos from passing the end.
        if (peek() == c && m_pos < m_text.size()) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void skipSpace() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' ||
                                         m_text[m_pos] == '\r' || m_text[m_pos] == '\n')) {
            ++m_pos;
        }
    }
    bool atEnd(std::string& why) {
        skipSpace();
        if (m_pos != m_text.size()) {
            why = "text after the object";
            return false;
        }
        return true;
    }
    // Reads a quoted string and appends its content to out, which the caller passes in empty.
    // Running out of text before the closing quote is a failure.
    bool string(std::string& out) {
        if (!take('"')) {
            return false;
        }
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"') {
                return true;
            }
            // The cast matters where char is signed: without it the bytes of UTF-8 text from 0x80
            // up would be negative and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size()) {
                return false;
            }
            const char e = m_text[m_pos++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't':
                    // Control escapes become a plain space, so the stored text never gains a line
                    // break or a tab from them.
                    out += ' ';
                    break;
                case 'u':
                    // No report field holds other characters; keep the line's shape only.
                    if (m_pos + 4 > m_text.size()) {
                        return false;
                    }
                    for (int i = 0; i < 4; ++i) {
                        if (!std::isxdigit(static_cast<unsigned char>(m_text[m_pos + i]))) {
                            return false;
                        }
                    }
                    // Each escape gives one '?', so a surrogate pair gives two.
                    m_pos += 4;
                    out += '?';
                    break;
                default:
                    return false;
            }
        }
        return false;
    }
    // Takes the longest run of characters that numbers, true, false and null are made of, without
    // checking their order: 1-2 passes here and is refused by decimal if a report needs that
    // field. A nested object or array starts with a character outside the set, which leaves out
    // empty and fails.
    bool scalar(std::string& out) {
        const size_t begin = m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' ||
                c == 'E' || (c >= 'a' && c <= 'z')) {
                ++m_pos;
            } else {
                break;
            }
        }
        out.assign(m_text.substr(begin, m_pos - begin));
        return !out.empty();
    }

    // Only a view: the text has to outlive the parser.
    std::string_view m_text;
    size_t m_pos = 0;
};

// With duplicate keys the first one wins. The pointer leads into fields and holds only while that
// list is alive and unchanged.
const std::string* field(const Fields& fields, std::string_view key) {
    for (const auto& [k, v] : fields) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

// Whole unsigned decimal text, at most max.
std::optional<uint64_t> decimal(std::string_view text, uint64_t max) {
    // 20 digits are enough for the largest 64-bit value; longer text is refused even when it is
    // only leading zeros.
    if (text.empty() || text.size() > 20) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so value can neither pass max nor overflow. With max 255 and
        // the text 256, value is 25 at the digit 6 and (255 - 6) / 10 is 24, so it is refused; 255
        // passes because (255 - 5) / 10 is 25. max must be at least 9, or max - digit could wrap.
        if (value > (max - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end. 1970-01-01 becomes year
    // 1969 with era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    // Rounds down for negative years too: January of year 0 becomes year -1, which belongs to era
    // -1 with yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// "YYYY-MM-DDTHH:MM:SS[.fff][Z|+HH:MM|-HH:MM]" as milliseconds since the epoch (UTC).
std::optional<int64_t> timeMs(std::string_view t) {
    const auto num = [&](size_t at, size_t len, uint64_t max) -> std::optional<uint64_t> {
        if (at + len > t.size()) {
            return std::nullopt;
        }
        return decimal(t.substr(at, len), max);
    };
    // The length test has to come first, as the fixed positions after it are read unchecked.
    if (t.size() < 19 || t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != ' ') ||
        t[13] != ':' || t[16] != ':') {
        return std::nullopt;
    }
    const auto year = num(0, 4, 9999);
    const auto month = num(5, 2, 12);
    const auto day = num(8, 2, 31);
    const auto hour = num(11, 2, 23);
    const auto minute = num(14, 2, 59);
    // 60 admits a leap second; it counts as the first second of the next minute.
    const auto second = num(17, 2, 60);
    if (!year || !month || !day || !hour || !minute || !second || *month == 0 || *day == 0) {
        return std::nullopt;
    }
    size_t pos = 19;
    int64_t ms = 0;
    if (pos < t.size() && t[pos] == '.') {
        ++pos;
        const size_t begin = pos;
        while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
            ++pos;
        }
        if (pos == begin) {
            return std::nullopt;
        }
        // Milliseconds from the first three digits; finer digits are below the timing kept.
        int64_t scale = 100;
        // The first digit is worth 100 ms: ".5" gives 500, ".1239" gives 123.
        for (size_t i = begin; i < pos && i < begin + 3; ++i, scale /= 10) {
            ms += (t[i] - '0') * scale;
        }
    }
    int64_t offsetMinutes = 0;
    if (pos < t.size()) {
        // A zone must end the text, so anything behind it is refused. Without a zone the time is
        // taken as UTC.
        if (t[pos] == 'Z' && pos + 1 == t.size()) {
            ++pos;
        } else if ((t[pos] == '+' || t[pos] == '-') && pos + 6 == t.size() && t[pos + 3] == ':') {
            const auto oh = num(pos + 1, 2, 23);
            const auto om = num(pos + 4, 2, 59);
            if (!oh || !om) {
                return std::nullopt;
            }
            offsetMinutes = static_cast<int64_t>(*oh * 60 + *om) * (t[pos] == '-' ? -1 : 1);
            pos = t.size();
        } else {
            return std::nullopt;
        }
    }
    const int64_t days = daysFromCivil(static_cast<int64_t>(*year), static_cast<unsigned>(*month),
                                       static_cast<unsigned>(*day));
    // Local time is ahead of UTC by the offset, so it is subtracted: 12:00+02:00 becomes 10:00
    // UTC.
    const int64_t seconds = days * 86400 + static_cast<int64_t>(*hour * 3600 + *minute * 60) +
                            static_cast<int64_t>(*second) - offsetMinutes * 60;
    return seconds * 1000 + ms;
}

// The tool writes "-" for a value the report does not carry.
bool valueText(const std::string* text, uint8_t& out) {
    if (!text) {
        return false;
    }
    // A "-" is not decimal, so it ends as false with out unchanged.
    const auto v = decimal(*text, 255);
    if (!v) {
        return false;
    }
    out = static_cast<uint8_t>(*v);
    return true;
}

// "%d.%02d" of value A and value B, as the tool writes a temperature ("25.05", "25.100").
bool temperatureText(const std::string* text, uint8_t& a, uint8_t& b) {
    if (!text) {
        return false;
    }
    const size_t dot = text->find('.');
    // At least two digits must follow the dot. They are value B as a whole number, not a fraction:
    // "25.05" gives 25 and 5, "25.100" gives 25 and 100, and "25.5" is refused.
    if (dot == std::string::npos || text->size() - dot - 1 < 2) {
        return false;
    }
    const auto whole = decimal(std::string_view(*text).substr(0, dot), 255);
    const auto hundredths = decimal(std::string_view(*text).substr(dot + 1), 255);
    if (!whole || !hundredths) {
        return false;
    }
    a = static_cast<uint8_t>(*whole);
    b = static_cast<uint8_t>(*hundredths);
    return true;
}

// True with isReport false means a valid object to skip; report is then untouched. False means the
// line is bad and why says how. Fields that are not looked up here are ignored, whatever they
// hold.
bool parseLine(std::string_view line, ReplayReport& report, bool& isReport, std::string& why) {
    Fields fields;
    if (!ObjectParser(line).parse(fields, why)) {
        return false;
    }
    const std::string* tag = field(fields, "tag");
    isReport = tag != nullptr;
    if (!isReport) {
        return true;  // a summary or another object of the tool: not a report
    }
    const auto number = decimal(*tag, 0xFFFFFFFFu);
    if (!number) {
        why = "\"tag\" is not a tag number";
        return false;
    }
    report.tag = static_cast<uint32_t>(*number);
    const std::string* type = field(fields, "report_type");
    const auto typeValue = type ? decimal(*type, 255) : std::nullopt;
    if (!typeValue) {
        why = "\"report_type\" is missing or not 0..255";
        return false;
    }
    report.reportType = static_cast<uint8_t>(*typeValue);
    const std::string* time = field(fields, "time");
    const auto ms = time ? timeMs(*time) : std::nullopt;
    if (!ms) {
        why = "\"time\" is missing or not a time";
        return false;
    }
    report.atMs = *ms;
    // Types other than 1 and 2 keep these zeros, and their value fields are not looked at.
    report.valueA = report.valueB = 0;
    if (report.reportType == 1) {
        if (!temperatureText(field(fields, "temperature"), report.valueA, report.valueB)) {
            why = "\"temperature\" of a type 1 report is not a temperature";
            return false;
        }
    } else if (report.reportType == 2) {
        if (!valueText(field(fields, "address"), report.valueA) ||
            !valueText(field(fields, "field_strength"), report.valueB)) {
            why = "\"address\" or \"field_strength\" of a type 2 report is not 0..255";
            return false;
        }
    }
    return true;
}

}  // namespace

// Fills script from the whole text; on failure it is left empty. error may be null.
bool parseReplay(std::string_view text, ReplayScript& script, std::string* error) {
    script = {};
    size_t lineNumber = 0;
    size_t pos = 0;
    int64_t first = 0;
    int64_t last = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        // For a last line without a line break this goes one past the end, which also stops the
        // loop.
        pos = end + 1;
        // Counted before blank lines are skipped, so the number in a message matches the one an
        // editor shows.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            continue;
        }
        ReplayReport report;
        bool isReport = false;
        std::string why;
        if (!parseLine(line, report, isReport, why)) {
            if (error) {
                *error = "line " + std::to_string(lineNumber) + ": " + why;
            }
            script = {};
            return false;
        }
        if (!isReport) {
            continue;
        }
        if (script.reports.empty()) {
            first = report.atMs;
        }
        // A clock set back while recording must not send the rest at once: keep the order.
        last = std::max(last, report.atMs - first);
        // Offsets never decrease: 0, 5000 and 3000 ms are stored as 0, 5000 and 5000.
        report.atMs = last;
        script.reports.push_back(report);
    }
    if (script.reports.empty()) {
        if (error) {
            *error = "no tag report in the recording";
        }
        return false;
    }
    const size_t n = script.reports.size();
    const int64_t span = script.reports.back().atMs;
    // The period is the span plus the mean gap, which leaves a pause after the last report.
    // Reports at 0, 1000 and 4000 ms have a gap of 2000 and a period of 6000; a single report gets
    // 1000. When all share one time the gap is 0, and the minimum of 1 keeps the period above
    // zero.
    const int64_t gap = n > 1 ? span / static_cast<int64_t>(n - 1) : 1000;
    script.periodMs = span + std::max<int64_t>(gap, 1);
    return true;
}

// A failure before parsing leaves script as it was; a failure in parsing leaves it empty.
bool loadReplay(const std::string& path, ReplayScript& script, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error) {
            *error = path + ": " + why;
        }
        return false;
    };
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the type is checked on the open file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return fail(std::strerror(errno));
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return fail(std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return fail("not a regular file");
    }
    // Checked before the buffer is sized, so an oversized file costs no memory.
    if (static_cast<uint64_t>(st.st_size) > kMaxReplayFileBytes) {
        return fail("larger than the limit of " + std::to_string(kMaxReplayFileBytes >> 20) +
                    " MiB");
    }
    std::string text;
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < text.size()) {
        // A read may deliver less than asked for, so the loop goes on behind what it already has.
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return fail(std::strerror(errno));
        }
        if (n == 0) {
            break;  // shrank while read: take what is there
        }
        got += static_cast<size_t>(n);
    }
    // A file that grew while read is taken as it was at the size seen: the limit holds.
    text.resize(got);
    std::string why;
    if (!parseReplay(text, script, &why)) {
        return fail(why);
    }
    return true;
}

}  // namespace orvel::sim
