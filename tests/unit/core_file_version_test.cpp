/*
 * Checks how a version text is cut to its leading fields, and the program's own version.
 */
#include <gtest/gtest.h>

#include "foundation/FileVersion.h"

namespace {

// The text is cut before the n-th separator, with commas turned into dots and blanks dropped:
// "3,1,4,1" with 3 gives "3.1.4". Counts 0 and 9 act like 3.
TEST(CoreFileVersion, FieldsOfTheVersionText) {
    struct Case {
        const char* version;
        int n;
        const char* expected;
    } cases[] = {
        {"2.0.0.0", 2, "2.0"},   {"2, 0, 0, 0", 2, "2.0"},
        {"2.0.0.0", 1, "2"},     {"2.0.0.0", 3, "2.0.0"},
        {"2.0.0.0", 0, "2.0.0"}, {"2.0.0.0", 9, "2.0.0"},
        {"2.0.0.0", 4, ""},  // fewer than n dots
        {"2.0", 2, ""},          {"", 2, ""},
        {"3,1,4,1", 3, "3.1.4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileVersionOf(c.version, c.n), QString::fromUtf8(c.expected))
            << c.version << " n=" << c.n;
    }
}

TEST(CoreFileVersion, ProgramVersion) {
    EXPECT_EQ(FileVersion(2), "2.0");
    EXPECT_EQ(FileVersion(3), "2.0.0");
}

}  // namespace
