/*
 * Pins the default contents of TextTables: the numbered message rows, the unit, precision and
 * protocol lists, the error texts paired with result codes, and the city rows with their codes.
 * The last test ties each Message enumerator to its row through messageRow and checks that
 * message() returns that row's text, so the enum order and the table order must change together.
 * Each test builds its own default-constructed TextTables and only reads it.
 */
#include "text/TextTables.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A message row index together with the text the table must hold at that row.
struct Row {
    int row;
    QString text;
};

TEST(TextTables, MessagesHoldTheirDefaults) {
    const kq3::TextTables tables;
    // A sample spread from the first row to row 86 rather than every row; the MessageNames test
    // checks the full set by name.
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
    // Every row must have a default text, so a gap anywhere in the table fails here, even outside
    // the sampled rows.
    for (const QString& text : tables.messages()) {
        EXPECT_FALSE(text.isEmpty());
    }
}

// Checks only the ends and a few inner entries of each list, so reordering or dropping an entry at
// those places fails here.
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
    // The codes in the exact order the table stores them: row i must carry codes[i], so inserting
    // a code shifts every later row and this list must change with it.
    const std::vector<int> codes{-2, -1, 1, 2, 3, 4, 5, 6, 7, 50004, 50007, 50008};
    for (std::size_t row = 0; row < codes.size(); ++row) {
        EXPECT_EQ(tables.errorTexts()[row].code, codes[row]) << "row " << row;
    }
    EXPECT_EQ(tables.errorTexts()[0].text, u"串口打开失败"_s);
    // Row 8 pairs with code 7 in the list above; checking its text pins the pairing in the middle
    // of the table as well as at the ends.
    EXPECT_EQ(tables.errorTexts()[8].text, u"缓存已满,请稍候再试"_s);
    EXPECT_EQ(tables.errorTexts()[11].text, u"重试"_s);
}

TEST(TextTables, CityCodesFollowTheirRows) {
    const kq3::TextTables tables;
    for (int row = 0; row < kq3::kCityRows; ++row) {
        // Codes equal the row up to row 77 and then jump by 50, so row 78 carries code 128 and row
        // 120 carries 170.
        const int expected = row < 78 ? row : row + 50;
        EXPECT_EQ(tables.cities()[row].code, expected) << "row " << row;
        EXPECT_FALSE(tables.cities()[row].text.isEmpty()) << "row " << row;
    }
    // The texts on both sides of the jump, rows 77 and 78, and at row 120 fix where the second run
    // of codes begins.
    EXPECT_EQ(tables.cities()[0].text, u"厦门"_s);
    EXPECT_EQ(tables.cities()[77].text, u"台北"_s);
    EXPECT_EQ(tables.cities()[78].text, u"希腊.雅典"_s);
    EXPECT_EQ(tables.cities()[120].text, u"俄罗斯.莫斯科"_s);
}

TEST(MessageNames, EachNameIsItsRowsDefaultText) {
    using kq3::Message;
    // One entry per Message enumerator in row order, each with its expected default text.
    const struct {
        Message name;
        QString text;
    } rows[] = {
        {Message::CompensatingNow, u"当前是否在温度补偿状态度:"_s},
        {Message::CompensationLevel, u"已有温度补偿值标志级:"_s},
        {Message::LearntPointCount, u"学习点的个数:"_s},
        {Message::PointTemperature, u"温度:"_s},
        {Message::PointZeroAd, u"当前温度零点AD:"_s},
        {Message::PointSpan, u"满重－零重:"_s},
        {Message::TextOverflowOrNotZeroed, u"重量溢出或没有开机归零"_s},
        {Message::TextStable, u"重量稳定"_s},
        {Message::TextUnstable, u"重量不稳定"_s},
        {Message::SoftUnlocked, u"OP盒被软件解锁"_s},
        {Message::NotSoftUnlocked, u"OP盒没有被软件解锁"_s},
        {Message::HardUnlocked, u"OP盒被硬件解锁"_s},
        {Message::NotHardUnlocked, u"OP盒没有被硬件解锁"_s},
        {Message::MainUnitLabel, u"主单位:"_s},
        {Message::ScaleTypeLabel, u"称类型:"_s},
        {Message::PrecisionLabel, u"精度:"_s},
        {Message::VersionLabel, u"版本:"_s},
        {Message::DateLabel, u"日期:"_s},
        {Message::TareCaption, u"皮重:"_s},
        {Message::Unstable, u"重量不稳定"_s},
        {Message::Stable, u"重量稳定"_s},
        {Message::Overflow, u"重量溢出"_s},
        {Message::NoOverflow, u"重量没有溢出"_s},
        {Message::NotZeroedAtPowerOn, u"没有开机归零"_s},
        {Message::ZeroedAtPowerOn, u"开机归零"_s},
        {Message::BelowMinimumRange, u"当前重量小于最小称量范围"_s},
        {Message::AboveMinimumRange, u"当前重量大于最小称量范围"_s},
        {Message::SoftUnlockedNow, u"当前OP盒被软解锁"_s},
        {Message::NotSoftUnlockedNow, u"当前OP盒没有软解锁"_s},
        {Message::HardUnlockedNow, u"当前OP盒硬件解锁"_s},
        {Message::NotHardUnlockedNow, u"当前OP盒硬件没解锁"_s},
        {Message::LowestDigitAlwaysZero, u"结果的最低位永远为零"_s},
        {Message::LowestDigitMayBeNonZero, u"结果的最低位可能非零"_s},
        {Message::PresetTareCaption, u"预制皮重:"_s},
        {Message::RawAdLabel, u"原始AD:"_s},
        {Message::FilteredAdLabel, u"滤波后AD:"_s},
        {Message::ZeroAdLabel, u"零点AD:"_s},
        {Message::WeightAdLabel, u"重量AD:"_s},
        {Message::PortOpened, u"串口打开成功"_s},
        {Message::PortOpenFailed, u"串口打开失败"_s},
        {Message::PortClosed, u"串口关闭成功"_s},
        {Message::PortCloseFailed, u"串口关闭失败"_s},
        {Message::Connected, u"连接成功"_s},
        {Message::ConnectFailed, u"连接失败"_s},
        {Message::RateSet, u"设置测量结果发送频率成功"_s},
        {Message::RateSetFailed, u"设置测量结果发送频率失败"_s},
        {Message::WeightReadFailed, u"读取测量结果失败"_s},
        {Message::ZeroSent, u"归零命令发送成功"_s},
        {Message::ZeroFailed, u"归零命令发送失败"_s},
        {Message::TareSent, u"去皮发送成功"_s},
        {Message::TareFailed, u"去皮发送失败"_s},
        {Message::PresetTareSwitched, u"启动或停止预制去皮装置成功"_s},
        {Message::PresetTareSwitchFailed, u"启动或停止预制去皮装置失败"_s},
        {Message::Calibrated, u"校准成功"_s},
        {Message::CalibrationFailed, u"校准失败"_s},
        {Message::ZeroLearnt, u"零重学习成功"_s},
        {Message::ZeroLearningFailed, u"零重学习失败"_s},
        {Message::FullWeightLearnt, u"满重学习成功"_s},
        {Message::FullWeightLearningFailed, u"满重学习失败"_s},
        {Message::CapacitySelected, u"满量程选择成功"_s},
        {Message::CapacitySelectFailed, u"满量程选择失败"_s},
        {Message::PrecisionSelected, u"精度选择成功"_s},
        {Message::PrecisionSelectFailed, u"精度选择失败"_s},
        {Message::TemperatureValuesCleared, u"清空温度学习值成功"_s},
        {Message::TemperatureValuesClearFailed, u"清空温度学习值失败"_s},
        {Message::CompensationSwitched, u"开启或关闭温度补偿成功"_s},
        {Message::CompensationSwitchFailed, u"开启或关闭温度补偿失败"_s},
        {Message::UnitSet, u"设置计量单位成功"_s},
        {Message::UnitSetFailed, u"设置计量单位失败"_s},
        {Message::FactoryModeEntered, u"进入工厂模式成功"_s},
        {Message::FactoryModeEnterFailed, u"进入工厂模式失败"_s},
        {Message::FactoryModeLeft, u"离开工厂模式成功"_s},
        {Message::FactoryModeLeaveFailed, u"离开工厂模式失败"_s},
        {Message::Success, u"成功"_s},
        {Message::Failure, u"失败"_s},
        {Message::EnterPassword, u"请输入密码"_s},
        {Message::Password, u"密码"_s},
        {Message::ReadCountry, u"读取OP盒国别"_s},
        {Message::SetCountry, u"设置OP盒国别"_s},
        {Message::WindLevelSet, u"设置抗风等级成功"_s},
        {Message::WindLevelSetFailed, u"设置抗风等级失败"_s},
        {Message::ProtocolSet, u"设置协议成功"_s},
        {Message::ProtocolSetFailed, u"设置协议失败"_s},
        {Message::GravityCorrection, u"重力加速度修正"_s},
        {Message::GravityCorrected, u"重力加速度修正成功"_s},
        {Message::GravityCorrectionFailed, u"重力加速度修正失败"_s},
        {Message::GravityLabel, u"重力加速度:"_s},
    };
    const kq3::TextTables tables;
    // Asserted first, so that a Message added without an entry here, or an entry dropped, stops
    // the test before the loop compares against a table of a different length.
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(kq3::kMessageRows));
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        // Entries are listed in enum order, so the index must equal messageRow, and the text check
        // then confirms that message() reads that row. Some texts repeat, such as the stable and
        // unstable wording, so matching by text alone could not tell those rows apart.
        EXPECT_EQ(kq3::messageRow(rows[row].name), static_cast<int>(row));
        EXPECT_EQ(tables.message(rows[row].name), rows[row].text) << "row " << row;
    }
}

} // namespace
