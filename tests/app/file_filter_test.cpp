/*
 * Checks toQtFileFilter, which pairs the '|'-separated description and pattern fields into Qt
 * filter entries joined by ";;", with ';' in patterns turned into spaces.
 */
#include "app/FileFilter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(FileFilter, TurnsDescriptionPatternPairsIntoQtFilters) {
    EXPECT_EQ(kq3::toQtFileFilter(u"programme file(*.hex;*.bin)|*.hex;*.bin"_s),
              u"programme file(*.hex;*.bin) (*.hex *.bin)"_s);
    EXPECT_EQ(kq3::toQtFileFilter(u"HEX|*.hex|All|*.*"_s), u"HEX (*.hex);;All (*.*)"_s);
    // An empty string gives an empty filter rather than a lone " ()" entry.
    EXPECT_EQ(kq3::toQtFileFilter(u""_s), u""_s);
}

} // namespace
