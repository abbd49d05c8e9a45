// The report time of the tool's outputs: local time as ISO 8601 with milliseconds and the offset
// from UTC. read and stream give it alike; the calendar part is made once a second.
#pragma once

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace orvel::cli {

class TimeStamp {
public:
    // Appends the time of now to out.
    void append(std::string& out) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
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
        out += m_date;
        const auto ms = static_cast<int>(ts.tv_nsec / 1000000);
        out += '.';
        out += static_cast<char>('0' + ms / 100);
        out += static_cast<char>('0' + ms / 10 % 10);
        out += static_cast<char>('0' + ms % 10);
        out += m_zone;
    }

private:
    time_t m_second = -1;
    std::string m_date;
    std::string m_zone;
};

}  // namespace orvel::cli
