// A seal record in words.
#include "calibration/SealRecordText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The kind chooses the prefix: certification, actual, or just "铅封" for any other kind such as 7. A
// count of 0 switches to the "never changed" wording with the record date, and dates are
// zero-padded, with the year padded to four digits (999 gives 0999).
TEST(SealRecordText, NamesTheSealTheCountAndTheDateOfTheLastChange) {
    const struct {
        WgSealRecord record;
        QString words;
    } cases[] = {
        {{WG_SEAL_CERTIFICATION, 3, 2025, 6, 30},
         u"认证铅封：计量参数已变更 3 次，最后一次变更于 2025-06-30"_s},
        {{WG_SEAL_ACTUAL, 1, 2026, 12, 1},
         u"真实铅封：计量参数已变更 1 次，最后一次变更于 2026-12-01"_s},
        {{WG_SEAL_ACTUAL, 0, 2024, 1, 1}, u"真实铅封：计量参数未曾变更，记录日期 2024-01-01"_s},
        {{WG_SEAL_CERTIFICATION, 2147483647, 999, 2, 9},
         u"认证铅封：计量参数已变更 2147483647 次，最后一次变更于 0999-02-09"_s},
        {{7, 2, 2025, 3, 4}, u"铅封：计量参数已变更 2 次，最后一次变更于 2025-03-04"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kq3::describeSealRecord(c.record), c.words) << c.words.toStdString();
}

} // namespace
