// Reading the seal record the box answers into the record the caller gets.
#include "seal_record.h"

#include <gtest/gtest.h>

#include <string>

namespace wegrix {
namespace {

// Compares the record field by field, which the equality checks below need.
bool operator==(const WgSealRecord& a, const WgSealRecord& b) {
    return a.seal == b.seal && a.changeCount == b.changeCount && a.year == b.year &&
           a.month == b.month && a.day == b.day;
}

// The text is semicolon-separated KEY=VALUE pairs in any order. Unknown keys such as SITE and a
// trailing semicolon are ignored, and a count may reach the int32 maximum.
TEST(SealRecord, ReadsCountAndDate) {
    const struct {
        std::string text;
        WgSealRecord record;
    } cases[] = {
        {"COUNT=3;DATE=2025-06-30", {WG_SEAL_ACTUAL, 3, 2025, 6, 30}},
        {"COUNT=0;DATE=2024-01-01", {WG_SEAL_ACTUAL, 0, 2024, 1, 1}},
        {"DATE=2024-02-29;COUNT=12", {WG_SEAL_ACTUAL, 12, 2024, 2, 29}},
        {"COUNT=2147483647;DATE=9999-12-31", {WG_SEAL_ACTUAL, 2147483647, 9999, 12, 31}},
        {"COUNT=5;SITE=7;DATE=2026-12-13;", {WG_SEAL_ACTUAL, 5, 2026, 12, 13}},
    };
    for (const auto& c : cases) {
        const auto read = readSealRecord(c.text, WG_SEAL_ACTUAL);
        ASSERT_TRUE(read.has_value()) << c.text;
        EXPECT_TRUE(*read == c.record) << c.text;
    }
    // The seal kind does not appear in the text; it is taken from the second argument.
    EXPECT_EQ(readSealRecord("COUNT=1;DATE=2025-01-02", WG_SEAL_CERTIFICATION)->seal,
              WG_SEAL_CERTIFICATION);
}

// COUNT and DATE must each appear exactly once, keys are case-sensitive, and dates must be real
// calendar days, zero-padded. Counts must be whole int32 values that are not negative, so
// 2147483648 fails.
TEST(SealRecord, RefusesWhatIsNoRecord) {
    for (const char* text : {
             "",
             "COUNT=3",
             "DATE=2025-06-30",
             "COUNT=3;DATE=2025-06-31",  // no such day
             "COUNT=3;DATE=2023-02-29",  // not a leap year
             "COUNT=3;DATE=2025-13-01",  // no such month
             "COUNT=3;DATE=2025-6-30",   // not zero-padded
             "COUNT=-1;DATE=2025-06-30", // a count is never negative
             "COUNT=2147483648;DATE=2025-06-30",
             "COUNT=3x;DATE=2025-06-30",
             "COUNT=;DATE=2025-06-30",
             "COUNT=3;COUNT=4;DATE=2025-06-30",
             "COUNT=3;DATE=2025-06-30;DATE=2025-07-01",
             "count=3;date=2025-06-30",
             "COUNT 3;DATE 2025-06-30",
             "\xff\xfe",
         }) {
        // Text that is not valid UTF-8 is refused like any other malformed input.
        EXPECT_FALSE(readSealRecord(text, WG_SEAL_ACTUAL).has_value()) << text;
    }
}

} // namespace
} // namespace wegrix
