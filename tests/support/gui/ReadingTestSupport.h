// Helpers shared by the reading page tests.
#pragma once

#include <cstdint>

#include "app/Settings.h"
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
inline int32_t tableTotal(CShowFun& page) {
    auto lock = page.tables().lock();
    return page.tables().totalReads();
}

}  // namespace orvel::test
