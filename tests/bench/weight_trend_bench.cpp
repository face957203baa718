// The weight trend at the box's highest rate. One hour of reports at 100 a
// second (time stamps simulated, nothing waits) goes into the trend window's
// history, and the chart's series are rebuilt at the window's redraw rate
// (every 100 ms of simulated time); the resident memory is read at the start,
// after 10 and after 60 minutes. Then the cost of one redraw painted at a full
// history, and of one CSV row written through to the file.
// Prints figures only; asserts nothing.
//
//   weight_trend_bench [--benchmark_filter=Hour]
#include "proc_status.h"
#include "weighing/CsvLogFile.h"
#include "weighing/WeightCsv.h"
#include "weighing/WeightTrendWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace Qt::StringLiterals;

namespace {

constexpr int kReportsPerSecond = 100;
constexpr int kReportsPerRedraw =
    kReportsPerSecond * kq3::WeightTrendWindow::kRedrawIntervalMs / 1000;
constexpr long kReportsPerHour = 3600L * kReportsPerSecond;
const QString kUnit = u"公斤"_s;

using kq3::bench::statusKiB;

// Report `i` of a scale loaded and unloaded every 20 s: a step to a new load,
// a decaying swing (unstable) while it settles, a little noise.
kq3::WeightReport report(long i) {
    const double t = static_cast<double>(i) / kReportsPerSecond;
    const long step = static_cast<long>(t / 20);
    const double since = t - static_cast<double>(step) * 20;
    const double load = static_cast<double>((step * 7919) % 150) / 10.0;
    const double swing = 0.8 * std::exp(-since * 1.5) * std::sin(since * 9);
    const bool stable = std::abs(swing) < 0.02;
    return {.net = load + swing + 0.003 * std::sin(static_cast<double>(i) * 1.3),
            .tare = 0.0,
            .gross = load,
            .kind = 1,
            .decimals = 3,
            .unitIndex = 1,
            .rawAd = static_cast<std::int32_t>(i),
            .status = stable ? 0x01 : 0x00};
}

// The window as a technician has it: shown, laid out, the span chosen.
struct ShownTrend {
    explicit ShownTrend(int spanMinutes) {
        window.show();
        // Without the plot module there is no drawing to measure.
        if (auto* failure = qobject_cast<QLabel*>(window.plotWidget())) {
            std::fprintf(stderr, "%s\n", qPrintable(failure->text()));
            std::exit(1);
        }
        auto* span = window.findChild<QComboBox*>(u"cbxSpan"_s);
        span->setCurrentIndex(span->findData(spanMinutes));
        QApplication::processEvents();
    }
    ~ShownTrend() { window.close(); }
    kq3::WeightTrendWindow window;
};

void BM_HourAt100Reports(benchmark::State& state) {
    const int spanMinutes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ShownTrend trend(spanMinutes);
        const QDateTime arrival = QDateTime::currentDateTime();
        // VmRSS at the start and after every 10 minutes.
        std::vector<long> rss{statusKiB("VmRSS:")};
        Clock::duration inReports{};
        Clock::duration inRedraws{};
        long redraws = 0;
        for (long i = 0; i < kReportsPerHour; ++i) {
            const double seconds = static_cast<double>(i) / kReportsPerSecond;
            const auto before = Clock::now();
            trend.window.addReportAt(report(i), kUnit, seconds, arrival);
            const auto between = Clock::now();
            inReports += between - before;
            if ((i + 1) % kReportsPerRedraw == 0) {
                trend.window.redrawAt(seconds);
                inRedraws += Clock::now() - between;
                ++redraws;
            }
            if ((i + 1) % (600L * kReportsPerSecond) == 0)
                rss.push_back(statusKiB("VmRSS:"));
        }
        using us = std::chrono::duration<double, std::micro>;
        const double perReportUs = us(inReports).count() / kReportsPerHour;
        const double perRedrawUs = us(inRedraws).count() / static_cast<double>(redraws);
        state.counters["report_us"] = perReportUs;
        state.counters["redraw_us"] = perRedrawUs;
        state.counters["points"] = static_cast<double>(trend.window.history().size());
        state.counters["rss_start_KiB"] = static_cast<double>(rss.front());
        state.counters["rss_10min_KiB"] = static_cast<double>(rss[1]);
        state.counters["rss_60min_KiB"] = static_cast<double>(rss.back());
        std::printf("span %d min: %ld reports, %ld redraws; %.2f us per report, %.1f us per "
                    "redraw (series rebuilt, not painted); %.1f%% of one core at 100/s\n",
                    spanMinutes, kReportsPerHour, redraws, perReportUs, perRedrawUs,
                    (perReportUs * kReportsPerSecond +
                     perRedrawUs * 1000.0 / kq3::WeightTrendWindow::kRedrawIntervalMs) /
                        1e4);
        std::printf("  VmRSS KiB at 0, 10, 20, 30, 40, 50, 60 min:");
        for (const long kib : rss)
            std::printf(" %ld", kib);
        std::printf("\n");
    }
}
BENCHMARK(BM_HourAt100Reports)->Arg(10)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// One frame as the screen gets it: the series rebuilt from a full history and
// the window painted (offscreen, 900 x 540).
void BM_RedrawPainted(benchmark::State& state) {
    const int spanMinutes = static_cast<int>(state.range(0));
    ShownTrend trend(spanMinutes);
    const QDateTime arrival = QDateTime::currentDateTime();
    long i = 0;
    for (; i < 60L * spanMinutes * kReportsPerSecond; ++i)
        trend.window.addReportAt(report(i), kUnit, static_cast<double>(i) / kReportsPerSecond,
                                 arrival);
    QImage image(trend.window.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (int r = 0; r < kReportsPerRedraw; ++r, ++i)
            trend.window.addReportAt(report(i), kUnit, static_cast<double>(i) / kReportsPerSecond,
                                     arrival);
        trend.window.redrawAt(static_cast<double>(i - 1) / kReportsPerSecond);
        QPainter painter(&image);
        trend.window.render(&painter);
    }
    state.counters["history"] = static_cast<double>(trend.window.history().size());
}
BENCHMARK(BM_RedrawPainted)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);

// One report's CSV row made and written through to the file.
void BM_CsvRowWritten(benchmark::State& state) {
    QTemporaryDir dir;
    kq3::CsvLogFile log;
    if (log.open(dir.filePath(u"bench.csv"_s), kq3::weightCsvHeader())) {
        state.SkipWithError("cannot create the log file");
        return;
    }
    long i = 0;
    for (auto _ : state) {
        const QDateTime arrival = QDateTime::currentDateTime();
        if (log.append(kq3::weightCsvRow(arrival, report(i++), kUnit))) {
            state.SkipWithError("write failed");
            return;
        }
    }
}
BENCHMARK(BM_CsvRowWritten)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
