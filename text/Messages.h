// The rows of the message table by name. A handler names the text it writes;
// the row number is the text's key in the language file and never changes.
#pragma once

namespace kq3 {

enum class Message : int {
    // Temperature-compensation report
    CompensatingNow = 0,   // 当前是否在温度补偿状态度:
    CompensationLevel = 1, // 已有温度补偿值标志级:
    LearntPointCount = 2,  // 学习点的个数:
    PointTemperature = 3,  // 温度:
    PointZeroAd = 4,       // 当前温度零点AD:
    PointSpan = 5,         // 满重－零重:
    // Single-figure display's state panel
    TextOverflowOrNotZeroed = 6, // 重量溢出或没有开机归零
    TextStable = 7,              // 重量稳定
    TextUnstable = 8,            // 重量不稳定
    // Status report
    SoftUnlocked = 9,     // OP盒被软件解锁
    NotSoftUnlocked = 10, // OP盒没有被软件解锁
    HardUnlocked = 11,    // OP盒被硬件解锁
    NotHardUnlocked = 12, // OP盒没有被硬件解锁
    MainUnitLabel = 13,   // 主单位:
    ScaleTypeLabel = 14,  // 称类型:
    PrecisionLabel = 15,  // 精度:
    VersionLabel = 16,    // 版本:
    DateLabel = 17,       // 日期:
    // Weight panel and status bar
    TareCaption = 18,             // 皮重:
    Unstable = 19,                // 重量不稳定
    Stable = 20,                  // 重量稳定
    Overflow = 21,                // 重量溢出
    NoOverflow = 22,              // 重量没有溢出
    NotZeroedAtPowerOn = 23,      // 没有开机归零
    ZeroedAtPowerOn = 24,         // 开机归零
    BelowMinimumRange = 25,       // 当前重量小于最小称量范围
    AboveMinimumRange = 26,       // 当前重量大于最小称量范围
    SoftUnlockedNow = 27,         // 当前OP盒被软解锁
    NotSoftUnlockedNow = 28,      // 当前OP盒没有软解锁
    HardUnlockedNow = 29,         // 当前OP盒硬件解锁
    NotHardUnlockedNow = 30,      // 当前OP盒硬件没解锁
    LowestDigitAlwaysZero = 31,   // 结果的最低位永远为零
    LowestDigitMayBeNonZero = 32, // 结果的最低位可能非零
    PresetTareCaption = 33,       // 预制皮重:
    // AD diagnostic line
    RawAdLabel = 34,      // 原始AD:
    FilteredAdLabel = 35, // 滤波后AD:
    ZeroAdLabel = 36,     // 零点AD:
    WeightAdLabel = 37,   // 重量AD:
    // Link
    PortOpened = 38,      // 串口打开成功
    PortOpenFailed = 39,  // 串口打开失败
    PortClosed = 40,      // 串口关闭成功
    PortCloseFailed = 41, // 串口关闭失败
    Connected = 42,       // 连接成功
    ConnectFailed = 43,   // 连接失败
    // Weighing commands
    RateSet = 44,                // 设置测量结果发送频率成功
    RateSetFailed = 45,          // 设置测量结果发送频率失败
    WeightReadFailed = 46,       // 读取测量结果失败
    ZeroSent = 47,               // 归零命令发送成功
    ZeroFailed = 48,             // 归零命令发送失败
    TareSent = 49,               // 去皮发送成功
    TareFailed = 50,             // 去皮发送失败
    PresetTareSwitched = 51,     // 启动或停止预制去皮装置成功
    PresetTareSwitchFailed = 52, // 启动或停止预制去皮装置失败
    // Calibration, factory learning and settings
    Calibrated = 53,                   // 校准成功
    CalibrationFailed = 54,            // 校准失败
    ZeroLearnt = 55,                   // 零重学习成功
    ZeroLearningFailed = 56,           // 零重学习失败
    FullWeightLearnt = 57,             // 满重学习成功
    FullWeightLearningFailed = 58,     // 满重学习失败
    CapacitySelected = 59,             // 满量程选择成功
    CapacitySelectFailed = 60,         // 满量程选择失败
    PrecisionSelected = 61,            // 精度选择成功
    PrecisionSelectFailed = 62,        // 精度选择失败
    TemperatureValuesCleared = 63,     // 清空温度学习值成功
    TemperatureValuesClearFailed = 64, // 清空温度学习值失败
    CompensationSwitched = 65,         // 开启或关闭温度补偿成功
    CompensationSwitchFailed = 66,     // 开启或关闭温度补偿失败
    UnitSet = 67,                      // 设置计量单位成功
    UnitSetFailed = 68,                // 设置计量单位失败
    FactoryModeEntered = 69,           // 进入工厂模式成功
    FactoryModeEnterFailed = 70,       // 进入工厂模式失败
    FactoryModeLeft = 71,              // 离开工厂模式成功
    FactoryModeLeaveFailed = 72,       // 离开工厂模式失败
    // Appended to a button's caption
    Success = 73, // 成功
    Failure = 74, // 失败
    // Access-code dialog
    EnterPassword = 75, // 请输入密码
    Password = 76,      // 密码
    // Country code, wind level, protocol, gravity
    ReadCountry = 77,             // 读取OP盒国别
    SetCountry = 78,              // 设置OP盒国别
    WindLevelSet = 79,            // 设置抗风等级成功
    WindLevelSetFailed = 80,      // 设置抗风等级失败
    ProtocolSet = 81,             // 设置协议成功
    ProtocolSetFailed = 82,       // 设置协议失败
    GravityCorrection = 83,       // 重力加速度修正
    GravityCorrected = 84,        // 重力加速度修正成功
    GravityCorrectionFailed = 85, // 重力加速度修正失败
    GravityLabel = 86,            // 重力加速度:
};

// Row of `message` in the message table.
constexpr int messageRow(Message message) {
    return static_cast<int>(message);
}

} // namespace kq3
