// A tag report as the tool writes it, for read (text, CSV or JSON lines) and stream (the same
// JSON with the reader's name and report number first), and the report time of every output:
// local time as ISO 8601 with milliseconds and the offset from UTC, the calendar part made once
// a second.
#pragma once

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "reading/TagReport.h"
#include "reading/TagTables.h"

namespace orvel::cli {

class TimeStamp {
public:
    // The longest text put() writes.
    static constexpr size_t kMaxText = 48;

    // Lines made back to back, a few hundred nanoseconds apart, may share one reading of the
    // clock: it is read again after uses times (1: every time) and after renew().
    explicit TimeStamp(int uses = 1) : m_uses(uses) {}
    void renew() { m_left = 0; }

    // Appends the time of now to out.
    void append(std::string& out) {
        char text[kMaxText];
        out.append(text, size_t(put(text) - text));
    }

    // Writes the time of now at out (at most kMaxText bytes, no terminator); gives the end.
    char* put(char* out) {
        if (m_left == 0) {
            clock_gettime(CLOCK_REALTIME, &m_now);
            m_left = m_uses;
        }
        --m_left;
        const timespec& ts = m_now;
        if (ts.tv_sec != m_second) {
            m_second = ts.tv_sec;
            tm local{};
            localtime_r(&ts.tv_sec, &local);
            char date[32];
            const size_t n = std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
            m_date.assign(date, n);
            const int offset = static_cast<int>(local.tm_gmtoff / 60) % (24 * 60);
            char zone[16];
            std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+',
                          std::abs(offset) / 60, std::abs(offset) % 60);
            m_zone = zone;
        }
        std::memcpy(out, m_date.data(), m_date.size());
        out += m_date.size();
        const auto ms = static_cast<int>(ts.tv_nsec / 1000000);
        *out++ = '.';
        *out++ = static_cast<char>('0' + ms / 100);
        *out++ = static_cast<char>('0' + ms / 10 % 10);
        *out++ = static_cast<char>('0' + ms % 10);
        std::memcpy(out, m_zone.data(), m_zone.size());
        return out + m_zone.size();
    }

private:
    int m_uses;
    int m_left = 0;
    timespec m_now{};
    time_t m_second = -1;
    std::string m_date;
    std::string m_zone;
};

enum class ReportFormat { Text, Csv, Json };

// The CSV header line, without its line end.
inline constexpr const char* kReportCsvHeader =
    "time,tag,report_type,temperature,address,field_strength";

// Appends the line of one report, without its line end, with the time of now.
void appendReportLine(ReportFormat format, TimeStamp& clock, const TagReport& report,
                      const TagTexts& texts, std::string& out);

// Appends the report's JSON members from "time" to "field_strength", without braces: read's
// object holds them alone, stream's after "reader" and "seq".
void appendReportMembers(TimeStamp& clock, const TagReport& report, const TagTexts& texts,
                         std::string& out);

}  // namespace orvel::cli
