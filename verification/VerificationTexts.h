// The texts of a verification run that are no control's caption: the prompts
// at the platform, the verdicts, the table and plot headings, and the report's
// headings and signature lines. The language file replaces them by row number
// in the section "Verification Titles"; the window's captions and hints come
// from its section "frmVerification".
#pragma once

#include <QString>

#include <array>
#include <cstddef>

namespace kq3::verification {

enum class VerificationText : std::size_t {
    PutLoad,       // %1: the load ("7.50 kg")
    EmptyPlatform, // before a repeatability loading, and for a load of zero
    WrongWeight,   // %1: what the platform holds, %2: the load asked for
    Restarted,     // the load moved during the hold
    Waiting,       // a step asked for, no reading taken yet
    StepOf,        // %1: step number, %2: steps in all
    Passed,        // the verdict
    Failed,        // the verdict
    Incomplete,    // %1: why the run ended early
    Cancelled,     // the reason a cancelled run ends with
    LinkLost,      // the reason a lost link ends a run with
    NoReports,     // %1: seconds without a weight report
    Overflow,      // the box reports an overload
    StepColumn,    // table headings
    LoadColumn,    // %1: the unit
    ReadingColumn, // %1: the unit
    ErrorColumn,   // %1: the unit
    MpeColumn,     // %1: the unit
    VerdictColumn, //
    UpKind,        // step kinds, in the table and the plot's legend
    DownKind,      //
    RepeatKind,    // %1: the loading's number
    PointPassed,   // a point's verdict
    PointFailed,   //
    LoadAxis,      // %1: the unit
    ErrorAxis,     // error in e of the load's range
    BandLegend,    // the MPE band
    ReportTitle,   //
    InstrumentHeading,
    HardwareIdLabel,
    VersionLabel,
    SealLabel,
    CapacityLabel,
    DivisionLabel,
    ClassLabel,
    GravityLabel,
    SiteLabel,
    WhenLabel,
    PrecisionLabel,
    PlanHeading,
    PlanLoads,      // %1: the loads, %2: up and down or up only
    UpAndDown,      //
    UpOnly,         //
    PlanRepeat,     // %1: count, %2: load
    NoRepeat,       //
    ResultsHeading, //
    PlotHeading,    //
    Repeatability,  // %1: count, %2: load, %3: spread, %4: allowed
    VerdictHeading, //
    TechnicianSign, //
    VerifierSign,   //
    SignDate,       //
    PageOf,         // %1: page, %2: pages
    WriteFailed,    // %1: file, %2: the system's reason
    PdfFilter,      // the file dialog's type filter
    Saved,          // %1: the PDF, %2: the CSV
    NoStatus,       // no status report read yet: the plan's class and e are typed
    LoadUnit,       // the unit loads are shown in
    PlanInvalid,    // %1: what is wrong with the plan
    RangeText,      // %1: e, %2: upper limit of its range
    UnitTooCoarse,  // %1: the unit's interval in g, %2: e in g
};

struct VerificationTexts {
    static constexpr char kWindowSection[] = "frmVerification";
    static constexpr char kTableSection[] = "Verification Titles";

    std::array<QString, 61> rows{
        QStringLiteral("请把 %1 放上秤台"),
        QStringLiteral("请把秤台上的东西全部拿走"),
        QStringLiteral("秤台上是 %1，不是 %2：请换上正确的砝码"),
        QStringLiteral("重量有变动：本步重新开始"),
        QStringLiteral("等待稳定的读数…"),
        QStringLiteral("第 %1 步，共 %2 步"),
        QStringLiteral("检定合格"),
        QStringLiteral("检定不合格"),
        QStringLiteral("检定未完成：%1"),
        QStringLiteral("已取消"),
        QStringLiteral("与OP盒的连接已断开"),
        QStringLiteral("OP盒 %1 秒没有发送重量"),
        QStringLiteral("秤台超载"),
        QStringLiteral("步骤"),
        QStringLiteral("载荷 (%1)"),
        QStringLiteral("示值 (%1)"),
        QStringLiteral("误差 (%1)"),
        QStringLiteral("最大允许误差 (%1)"),
        QStringLiteral("结论"),
        QStringLiteral("加载"),
        QStringLiteral("卸载"),
        QStringLiteral("重复性 %1"),
        QStringLiteral("合格"),
        QStringLiteral("不合格"),
        QStringLiteral("载荷 (%1)"),
        QStringLiteral("误差 (e)"),
        QStringLiteral("最大允许误差"),
        QStringLiteral("非自动衡器检定报告"),
        QStringLiteral("被检衡器"),
        QStringLiteral("硬件编号"),
        QStringLiteral("软件版本"),
        QStringLiteral("铅封记录"),
        QStringLiteral("最大称量"),
        QStringLiteral("检定分度值 e"),
        QStringLiteral("准确度等级"),
        QStringLiteral("重力加速度 (m/s²)"),
        QStringLiteral("使用地点"),
        QStringLiteral("日期和时间"),
        QStringLiteral("精度"),
        QStringLiteral("检定计划"),
        QStringLiteral("载荷 %1；%2"),
        QStringLiteral("加载和卸载"),
        QStringLiteral("只加载"),
        QStringLiteral("重复性：%1 次，载荷 %2"),
        QStringLiteral("不做重复性测试"),
        QStringLiteral("检定结果"),
        QStringLiteral("误差图"),
        QStringLiteral("重复性：%1 次，载荷 %2，极差 %3，允许 %4"),
        QStringLiteral("结论"),
        QStringLiteral("技术人员签名："),
        QStringLiteral("检定员签名："),
        QStringLiteral("日期："),
        QStringLiteral("第 %1 页，共 %2 页"),
        QStringLiteral("无法写入 %1：%2"),
        QStringLiteral("PDF 文件 (*.pdf)"),
        QStringLiteral("报告已保存：%1 和 %2"),
        QStringLiteral("还没有读取OP盒状态：请填写准确度等级、最大称量和分度值，"
                       "或先在“其他设置”页读取OP盒状态"),
        QStringLiteral("kg"),
        QStringLiteral("检定计划有误：%1"),
        QStringLiteral("%1（至 %2）"),
        QStringLiteral("OP盒所用单位的示值间隔 %1 g 大于检定分度值 e = %2 g，读数无法判定："
                       "请先把主单位设为 kg 或 g"),
    };

    const QString& operator[](VerificationText text) const {
        return rows[static_cast<std::size_t>(text)];
    }
};

} // namespace kq3::verification
