// The message table: every row's number, its name in the code and its
// default text, in one list. A handler names the text it writes; the row
// number is the text's key in the language file and never changes. The
// language file may replace the texts (TextTables), never the rows.
#pragma once

#include <array>
#include <string_view>

namespace kq3 {

// X(row, name, default text) for each row, in row order.
// clang-format off
#define KQ3_MESSAGE_TABLE(X) \
    /* Temperature-compensation report */ \
    X( 0, CompensatingNow, u"当前是否在温度补偿状态度:") \
    X( 1, CompensationLevel, u"已有温度补偿值标志级:") \
    X( 2, LearntPointCount, u"学习点的个数:") \
    X( 3, PointTemperature, u"温度:") \
    X( 4, PointZeroAd, u"当前温度零点AD:") \
    X( 5, PointSpan, u"满重－零重:") \
    /* Single-figure display's state panel */ \
    X( 6, TextOverflowOrNotZeroed, u"重量溢出或没有开机归零") \
    X( 7, TextStable, u"重量稳定") \
    X( 8, TextUnstable, u"重量不稳定") \
    /* Status report */ \
    X( 9, SoftUnlocked, u"OP盒被软件解锁") \
    X(10, NotSoftUnlocked, u"OP盒没有被软件解锁") \
    X(11, HardUnlocked, u"OP盒被硬件解锁") \
    X(12, NotHardUnlocked, u"OP盒没有被硬件解锁") \
    X(13, MainUnitLabel, u"主单位:") \
    X(14, ScaleTypeLabel, u"称类型:") \
    X(15, PrecisionLabel, u"精度:") \
    X(16, VersionLabel, u"版本:") \
    X(17, DateLabel, u"日期:") \
    /* Weight panel and status bar */ \
    X(18, TareCaption, u"皮重:") \
    X(19, Unstable, u"重量不稳定") \
    X(20, Stable, u"重量稳定") \
    X(21, Overflow, u"重量溢出") \
    X(22, NoOverflow, u"重量没有溢出") \
    X(23, NotZeroedAtPowerOn, u"没有开机归零") \
    X(24, ZeroedAtPowerOn, u"开机归零") \
    X(25, BelowMinimumRange, u"当前重量小于最小称量范围") \
    X(26, AboveMinimumRange, u"当前重量大于最小称量范围") \
    X(27, SoftUnlockedNow, u"当前OP盒被软解锁") \
    X(28, NotSoftUnlockedNow, u"当前OP盒没有软解锁") \
    X(29, HardUnlockedNow, u"当前OP盒硬件解锁") \
    X(30, NotHardUnlockedNow, u"当前OP盒硬件没解锁") \
    X(31, LowestDigitAlwaysZero, u"结果的最低位永远为零") \
    X(32, LowestDigitMayBeNonZero, u"结果的最低位可能非零") \
    X(33, PresetTareCaption, u"预制皮重:") \
    /* AD diagnostic line */ \
    X(34, RawAdLabel, u"原始AD:") \
    X(35, FilteredAdLabel, u"滤波后AD:") \
    X(36, ZeroAdLabel, u"零点AD:") \
    X(37, WeightAdLabel, u"重量AD:") \
    /* Link */ \
    X(38, PortOpened, u"串口打开成功") \
    X(39, PortOpenFailed, u"串口打开失败") \
    X(40, PortClosed, u"串口关闭成功") \
    X(41, PortCloseFailed, u"串口关闭失败") \
    X(42, Connected, u"连接成功") \
    X(43, ConnectFailed, u"连接失败") \
    /* Weighing commands */ \
    X(44, RateSet, u"设置测量结果发送频率成功") \
    X(45, RateSetFailed, u"设置测量结果发送频率失败") \
    X(46, WeightReadFailed, u"读取测量结果失败") \
    X(47, ZeroSent, u"归零命令发送成功") \
    X(48, ZeroFailed, u"归零命令发送失败") \
    X(49, TareSent, u"去皮发送成功") \
    X(50, TareFailed, u"去皮发送失败") \
    X(51, PresetTareSwitched, u"启动或停止预制去皮装置成功") \
    X(52, PresetTareSwitchFailed, u"启动或停止预制去皮装置失败") \
    /* Calibration, factory learning and settings */ \
    X(53, Calibrated, u"校准成功") \
    X(54, CalibrationFailed, u"校准失败") \
    X(55, ZeroLearnt, u"零重学习成功") \
    X(56, ZeroLearningFailed, u"零重学习失败") \
    X(57, FullWeightLearnt, u"满重学习成功") \
    X(58, FullWeightLearningFailed, u"满重学习失败") \
    X(59, CapacitySelected, u"满量程选择成功") \
    X(60, CapacitySelectFailed, u"满量程选择失败") \
    X(61, PrecisionSelected, u"精度选择成功") \
    X(62, PrecisionSelectFailed, u"精度选择失败") \
    X(63, TemperatureValuesCleared, u"清空温度学习值成功") \
    X(64, TemperatureValuesClearFailed, u"清空温度学习值失败") \
    X(65, CompensationSwitched, u"开启或关闭温度补偿成功") \
    X(66, CompensationSwitchFailed, u"开启或关闭温度补偿失败") \
    X(67, UnitSet, u"设置计量单位成功") \
    X(68, UnitSetFailed, u"设置计量单位失败") \
    X(69, FactoryModeEntered, u"进入工厂模式成功") \
    X(70, FactoryModeEnterFailed, u"进入工厂模式失败") \
    X(71, FactoryModeLeft, u"离开工厂模式成功") \
    X(72, FactoryModeLeaveFailed, u"离开工厂模式失败") \
    /* Appended to a button's caption */ \
    X(73, Success, u"成功") \
    X(74, Failure, u"失败") \
    /* Access-code dialog */ \
    X(75, EnterPassword, u"请输入密码") \
    X(76, Password, u"密码") \
    /* Country code, wind level, protocol, gravity */ \
    X(77, ReadCountry, u"读取OP盒国别") \
    X(78, SetCountry, u"设置OP盒国别") \
    X(79, WindLevelSet, u"设置抗风等级成功") \
    X(80, WindLevelSetFailed, u"设置抗风等级失败") \
    X(81, ProtocolSet, u"设置协议成功") \
    X(82, ProtocolSetFailed, u"设置协议失败") \
    X(83, GravityCorrection, u"重力加速度修正") \
    X(84, GravityCorrected, u"重力加速度修正成功") \
    X(85, GravityCorrectionFailed, u"重力加速度修正失败") \
    X(86, GravityLabel, u"重力加速度:")
// clang-format on

enum class Message : int {
#define KQ3_MESSAGE_NAME(row, name, text) name = row,
    KQ3_MESSAGE_TABLE(KQ3_MESSAGE_NAME)
#undef KQ3_MESSAGE_NAME
};

// Row of `message` in the message table.
constexpr int messageRow(Message message) {
    return static_cast<int>(message);
}

// The default texts by row.
inline constexpr std::array kMessageDefaults{
#define KQ3_MESSAGE_TEXT(row, name, text) std::u16string_view(text),
    KQ3_MESSAGE_TABLE(KQ3_MESSAGE_TEXT)
#undef KQ3_MESSAGE_TEXT
};

namespace detail {
// The rows are numbered 0, 1, 2, ... in the order they are listed.
constexpr bool messageRowsInOrder() {
    int next = 0;
    bool inOrder = true;
#define KQ3_MESSAGE_ROW(row, name, text) inOrder = inOrder && (row) == next++;
    KQ3_MESSAGE_TABLE(KQ3_MESSAGE_ROW)
#undef KQ3_MESSAGE_ROW
    return inOrder;
}
} // namespace detail
static_assert(detail::messageRowsInOrder(), "message rows are numbered in list order");

} // namespace kq3
