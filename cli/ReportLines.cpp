#include "cli/ReportLines.h"

#include <charconv>

namespace orvel::cli {

namespace {

// One report's text, built in place and appended whole: a line costs a few copies, not a string
// operation per piece (millions of lines a second at full rate).
class LineText {
public:
    LineText& operator<<(std::string_view text) {
        std::memcpy(m_end, text.data(), text.size());
        m_end += text.size();
        return *this;
    }
    LineText& operator<<(char c) {
        *m_end++ = c;
        return *this;
    }
    LineText& operator<<(TimeStamp& clock) {
        m_end = clock.put(m_end);
        return *this;
    }
    void appendTo(std::string& out) const { out.append(m_text, size_t(m_end - m_text)); }

private:
    // Bounded: a time, a key of ten digits, a type of three digits, texts of at most seven
    // characters and the format's fixed parts.
    char m_text[256];
    char* m_end = m_text;
};

// A text of the tag tables: "-", or digits and '.'; nothing to escape in JSON.
std::string_view shortText(const char* text, size_t capacity) {
    return std::string_view(text, strnlen(text, capacity));
}

struct Pieces {
    std::string_view tag, type, temperature, address, strength;
    char typeDigits[4];

    Pieces(const TagReport& report, const TagTexts& texts)
        : tag(texts.key.view()),
          temperature(shortText(texts.temperature, sizeof texts.temperature)),
          address(shortText(texts.address, sizeof texts.address)),
          strength(shortText(texts.fieldStrength, sizeof texts.fieldStrength)) {
        const char* end = std::to_chars(typeDigits, typeDigits + 3, report.reportType).ptr;
        type = std::string_view(typeDigits, size_t(end - typeDigits));
    }
};

void putMembers(LineText& line, TimeStamp& clock, const Pieces& p) {
    line << "\"time\":\"" << clock << "\",\"tag\":" << p.tag << ",\"report_type\":" << p.type
         << ",\"temperature\":\"" << p.temperature << "\",\"address\":\"" << p.address
         << "\",\"field_strength\":\"" << p.strength << '"';
}

}  // namespace

void appendReportMembers(TimeStamp& clock, const TagReport& report, const TagTexts& texts,
                         std::string& out) {
    LineText line;
    putMembers(line, clock, Pieces(report, texts));
    line.appendTo(out);
}

void appendReportLine(ReportFormat format, TimeStamp& clock, const TagReport& report,
                      const TagTexts& texts, std::string& out) {
    const Pieces p(report, texts);
    LineText line;
    switch (format) {
        case ReportFormat::Csv:
            line << clock << ',' << p.tag << ',' << p.type << ',' << p.temperature << ','
                 << p.address << ',' << p.strength;
            break;
        case ReportFormat::Json:
            line << '{';
            putMembers(line, clock, p);
            line << '}';
            break;
        case ReportFormat::Text:
            line << clock << "  tag " << p.tag << "  type " << p.type << "  temperature "
                 << p.temperature << "  address " << p.address << "  field strength " << p.strength;
            break;
    }
    line.appendTo(out);
}

}  // namespace orvel::cli
