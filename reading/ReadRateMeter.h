// How fast the reader is reading: reports a second and new tags a second over the last second,
// and both as one point a second over the last ten minutes, with the moments the link came back
// after a reconnection. Fed with the running totals the read loop already keeps, at whatever
// ticks the caller has (the page's refresh, the command-line tool's second), so it costs nothing
// per report.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

class ReadRateMeter {
public:
    static constexpr int kSeriesSeconds = 600;

    struct Point {
        int64_t second = 0;  // whole seconds of the clock given to sample()
        uint64_t reports = 0;
        uint64_t newTags = 0;
    };

    // Forgets everything: a new session of reading.
    void reset();
    // The totals at nowMs (a steady clock in milliseconds): every report filed so far, and the
    // distinct tags seen so far. A total that falls (the list was cleared) starts counting again
    // from its new value.
    void sample(int64_t nowMs, uint64_t reports, uint64_t distinctTags);
    // The link was restored by a reconnection at nowMs.
    void markReconnection(int64_t nowMs);

    // Over the last second up to the latest sample; 0 until a second has been seen.
    double reportsPerSecond() const;
    double newTagsPerSecond() const;
    // One point for every whole second of the last ten minutes that has ended, oldest first;
    // a second with no sample (nothing was reading) counts nothing.
    const std::deque<Point>& series() const { return m_series; }
    // The reconnections within the series' span, in milliseconds of the same clock.
    const std::deque<int64_t>& reconnections() const { return m_reconnections; }
    // Changes whenever series() or reconnections() change, so a view redraws only then.
    uint64_t version() const { return m_version; }

private:
    struct Sample {
        int64_t ms;
        uint64_t reports;
        uint64_t tags;
    };
    double perSecond(uint64_t Sample::*total) const;
    void closeSecondsBefore(int64_t second);
    void trim();

    std::deque<Sample> m_recent;  // the samples of about the last second, oldest first
    std::deque<Point> m_series;
    std::deque<int64_t> m_reconnections;
    // Totals as counted here (a total that fell is rebased onto them).
    uint64_t m_reports = 0;
    uint64_t m_tags = 0;
    uint64_t m_lastReports = 0;  // the caller's totals at the last sample
    uint64_t m_lastTags = 0;
    bool m_started = false;
    int64_t m_currentSecond = 0;   // the second being counted
    uint64_t m_secondReports = 0;  // this module's totals when that second began
    uint64_t m_secondTags = 0;
    uint64_t m_version = 0;
};
