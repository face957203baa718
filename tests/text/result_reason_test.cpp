/*
 * Checks that resultReason gives the error table's text for each listed library result code, and
 * gives the code's decimal number for codes the table lacks, such as 8, -3 and 50005.
 */
#include "text/ResultReason.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ResultReason, TheErrorTextTableWordsTheCodeAndAnUnknownCodeReadsAsItsNumber) {
    const kq3::TextTables tables;
    const struct {
        std::int32_t code;
        QString reason;
    } cases[] = {
        {-2, u"串口打开失败"_s}, {-1, u"串口未打开"_s}, {6, u"非法数据"_s}, {50004, u"超时"_s},
        {50008, u"重试"_s},      {8, u"8"_s},           {-3, u"-3"_s},      {50005, u"50005"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kq3::resultReason(tables, c.code), c.reason) << c.code;
}

} // namespace
