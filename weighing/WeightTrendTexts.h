// The texts of the weight trend window that are no control's caption: the
// legend, the axis titles and the log's state line. The language file
// replaces them by row number in the section "WeightTrend Titles"; the
// window's captions and hints come from its section "frmWeightTrend".
#pragma once

#include <QString>

#include <array>
#include <cstddef>

namespace kq3 {

enum class TrendText : std::size_t {
    NetLegend,      // the net weight line
    UnstableLegend, // the marks on unstable reports
    TimeAxis,
    NetAxis,     // %1: the unit title of the reports
    Logging,     // %1: file, %2: lines written
    OpenFailed,  // %1: file, %2: the system's reason
    WriteFailed, // %1: file, %2: the system's reason, %3: lines written
    Stopped,     // %1: file, %2: lines written
    FileFilter,  // the file dialog's type filter
    PlotFailed,  // %1: why the plot module could not be loaded
};

struct WeightTrendTexts {
    static constexpr char kWindowSection[] = "frmWeightTrend";
    static constexpr char kTableSection[] = "WeightTrend Titles";

    std::array<QString, 10> rows{
        QStringLiteral("净重"),
        QStringLiteral("不稳定"),
        QStringLiteral("时间 (秒)"),
        QStringLiteral("净重 (%1)"),
        QStringLiteral("正在记录到 %1：已写 %2 行"),
        QStringLiteral("无法创建记录文件 %1：%2"),
        QStringLiteral("写入记录文件 %1 失败：%2。记录已停止，文件中有 %3 行。"),
        QStringLiteral("记录已停止：%1，共 %2 行"),
        QStringLiteral("CSV 文件 (*.csv)"),
        QStringLiteral("无法加载画趋势图的模块（历史和记录文件照常记录）：%1"),
    };

    const QString& operator[](TrendText text) const { return rows[static_cast<std::size_t>(text)]; }
};

} // namespace kq3
