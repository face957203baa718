#include "text/TextTables.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Row {
    int row;
    QString text;
};

TEST(TextTables, MessagesHoldTheirDefaults) {
    const kq3::TextTables tables;
    const std::vector<Row> rows{{0, u"当前是否在温度补偿状态度:"_s},
                                {5, u"满重－零重:"_s},
                                {19, u"重量不稳定"_s},
                                {20, u"重量稳定"_s},
                                {38, u"串口打开成功"_s},
                                {73, u"成功"_s},
                                {74, u"失败"_s},
                                {77, u"读取OP盒国别"_s},
                                {86, u"重力加速度:"_s}};
    for (const Row& r : rows) {
        EXPECT_EQ(tables.messages().at(static_cast<std::size_t>(r.row)), r.text)
            << "message " << r.row;
    }
    for (const QString& text : tables.messages()) {
        EXPECT_FALSE(text.isEmpty());
    }
}

TEST(TextTables, ListTablesHoldTheirDefaults) {
    const kq3::TextTables tables;
    EXPECT_EQ(tables.weighingUnits().front(), u"公克"_s);
    EXPECT_EQ(tables.weighingUnits()[1], u"公斤"_s);
    EXPECT_EQ(tables.weighingUnits().back(), u"千磅"_s);
    EXPECT_EQ(tables.mainUnits().front(), u"公斤"_s);
    EXPECT_EQ(tables.mainUnits().back(), u"盎司"_s);
    EXPECT_EQ(tables.precisionClasses()[2], u"3量程"_s);
    EXPECT_EQ(tables.precisionClasses().back(), u"单量程超高精度"_s);
    EXPECT_EQ(tables.protocolTitles()[0], u"主动协议"_s);
    EXPECT_EQ(tables.protocolTitles()[2], u"Qelvo数字OP盒协议"_s);
}

TEST(TextTables, ErrorTextsPairTheLibrarysResultCodes) {
    const kq3::TextTables tables;
    const std::vector<int> codes{-2, -1, 1, 2, 3, 4, 5, 6, 7, 50004, 50007, 50008};
    for (std::size_t row = 0; row < codes.size(); ++row) {
        EXPECT_EQ(tables.errorTexts()[row].code, codes[row]) << "row " << row;
    }
    EXPECT_EQ(tables.errorTexts()[0].text, u"串口打开失败"_s);
    EXPECT_EQ(tables.errorTexts()[8].text, u"缓存已满,请稍候再试"_s);
    EXPECT_EQ(tables.errorTexts()[11].text, u"重试"_s);
}

TEST(TextTables, CityCodesFollowTheirRows) {
    const kq3::TextTables tables;
    for (int row = 0; row < kq3::kCityRows; ++row) {
        const int expected = row < 78 ? row : row + 50;
        EXPECT_EQ(tables.cities()[row].code, expected) << "row " << row;
        EXPECT_FALSE(tables.cities()[row].text.isEmpty()) << "row " << row;
    }
    EXPECT_EQ(tables.cities()[0].text, u"厦门"_s);
    EXPECT_EQ(tables.cities()[77].text, u"台北"_s);
    EXPECT_EQ(tables.cities()[78].text, u"希腊.雅典"_s);
    EXPECT_EQ(tables.cities()[120].text, u"俄罗斯.莫斯科"_s);
}

} // namespace
