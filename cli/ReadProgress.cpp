/*
 * Samples the meter at most once a second and formats its rates with the totals, leaving the
 * writing to the caller.
 */
#include "cli/ReadProgress.h"

#include <cmath>

#include "cli/CliTexts.h"

namespace orvel::cli {

std::string ReadProgress::poll(int64_t nowMs, uint64_t reports, uint64_t distinctTags) {
    if (m_next == INT64_MIN) {
        m_meter.sample(nowMs, reports, distinctTags);
        m_next = nowMs + 1000;
        return {};
    }
    if (nowMs < m_next) {
        return {};
    }
    // Counted from this call, not from the missed time: due at 1000 but polled at 1700, the next
    // is due at 2700, so late polls cause no burst.
    m_next = nowMs + 1000;
    m_meter.sample(nowMs, reports, distinctTags);
    const std::string text = cliText(CliText::ReadProgress)
                                 .arg(std::llround(m_meter.reportsPerSecond()))
                                 .arg(std::llround(m_meter.newTagsPerSecond()))
                                 .arg(reports)
                                 .arg(distinctTags)
                                 .toStdString();
    if (!m_terminal) {
        return text + '\n';
    }
    // Back to the line's start, over the old text: blanks where the new one is shorter.
    std::string out = '\r' + text;
    // A 37-byte text over a 40-byte one gets 3 blanks, which m_shown leaves out.
    if (text.size() < m_shown) {
        out.append(m_shown - text.size(), ' ');
    }
    m_shown = text.size();
    return out;
}

std::string ReadProgress::finish() {
    if (!m_terminal || m_shown == 0) {
        return {};
    }
    m_shown = 0;
    return "\n";
}

}  // namespace orvel::cli
