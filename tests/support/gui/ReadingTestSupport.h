// Helpers shared by the reading page tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "foundation/Settings.h"
#include "reading/TagTables.h"
#include "reading/ui/CShowFun.h"

namespace orvel::test {

// Reading settings for one test: test level, no automatic clear, no heartbeat, the record file
// every 5 s. A test changes what it needs on top.
inline Settings::Values readingSettings() {
    Settings::Values v;
    v.testLevel = 1;
    v.clearTime = -1;
    v.sendHeart = 0;
    v.heartInterval = 6000;
    v.recordTime = 5000;
    return v;
}

// The reads the page's tables have counted, taken under the tables lock.
inline int64_t tableTotal(CShowFun& page) {
    auto lock = page.tables().lock();
    return page.tables().totalReads();
}

// The read counts the record table still holds: reads not yet in a written block.
inline int64_t recordSum(CShowFun& page) {
    auto lock = page.tables().lock();
    return page.tables().records().readCountSum();
}

// What a read-record file holds: its blocks and the read counts of all their lines. A line
// that is not card number, tab, read count, tab, last read time makes it not well formed, and
// so does content not ending with a block's empty line.
struct RecordFileSummary {
    int blocks = 0;
    int64_t reads = 0;
    bool wellFormed = true;
};

inline RecordFileSummary summarizeRecordFile(const QByteArray& content) {
    const QByteArray countLabel = QStringLiteral("读取次数：").toUtf8();
    RecordFileSummary out;
    qsizetype at = 0;
    while (at < content.size()) {
        const qsizetype end = content.indexOf("\r\n", at);
        if (end < 0) {
            out.wellFormed = false;
            break;
        }
        const QByteArray line = content.mid(at, end - at);
        at = end + 2;
        if (line.isEmpty()) {
            ++out.blocks;
            continue;
        }
        const QList<QByteArray> parts = line.split('\t');
        bool ok = parts.size() == 3 && parts[1].startsWith(countLabel);
        const int64_t count = ok ? parts[1].mid(countLabel.size()).toLongLong(&ok) : 0;
        if (!ok) {
            out.wellFormed = false;
            break;
        }
        out.reads += count;
    }
    if (!content.isEmpty() && !content.endsWith("\r\n\r\n") && content != "\r\n") {
        out.wellFormed = false;
    }
    return out;
}

}  // namespace orvel::test
