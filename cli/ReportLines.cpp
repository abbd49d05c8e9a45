#include "cli/ReportLines.h"

namespace orvel::cli {

namespace {

void appendJsonText(std::string& out, const char* text) {
    // The texts are digits, '.', '-': nothing to escape.
    out += '"';
    out += text;
    out += '"';
}

}  // namespace

void appendReportMembers(TimeStamp& clock, const TagReport& report, const TagTexts& texts,
                         std::string& out) {
    out += "\"time\":\"";
    clock.append(out);
    out += "\",\"tag\":";
    out += texts.key.view();
    out += ",\"report_type\":";
    out += std::to_string(report.reportType);
    out += ",\"temperature\":";
    appendJsonText(out, texts.temperature);
    out += ",\"address\":";
    appendJsonText(out, texts.address);
    out += ",\"field_strength\":";
    appendJsonText(out, texts.fieldStrength);
}

void appendReportLine(ReportFormat format, TimeStamp& clock, const TagReport& report,
                      const TagTexts& texts, std::string& out) {
    const std::string_view tag = texts.key.view();
    switch (format) {
        case ReportFormat::Csv:
            clock.append(out);
            out += ',';
            out += tag;
            out += ',';
            out += std::to_string(report.reportType);
            out += ',';
            out += texts.temperature;
            out += ',';
            out += texts.address;
            out += ',';
            out += texts.fieldStrength;
            break;
        case ReportFormat::Json:
            out += '{';
            appendReportMembers(clock, report, texts, out);
            out += '}';
            break;
        case ReportFormat::Text:
            clock.append(out);
            out += "  tag ";
            out += tag;
            out += "  type ";
            out += std::to_string(report.reportType);
            out += "  temperature ";
            out += texts.temperature;
            out += "  address ";
            out += texts.address;
            out += "  field strength ";
            out += texts.fieldStrength;
            break;
    }
}

}  // namespace orvel::cli
