// The tool under a weight stream: the real window and library against a real
// opbox-sim. Prints reports handled per second, the hand-off delay from the
// library's reader thread to the updated labels, CPU and memory over the run,
// and the most reports per second the window's hand-off takes in a flood.
// Prints figures only; asserts nothing.
//
//   tool_stream_bench [--seconds 600] [--baud 115200] [--rate 100] [--flood 200000]
#include "app/StartupFiles.h"
#include "app/Unit1.h"
#include "device/ReportCallbacks.h"
#include "proc_status.h"
#include "tests/support/sim_process.h"
#include "wegrix/include/wegrix.h"

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace Qt::StringLiterals;

namespace {

TForm1* window = nullptr;
std::atomic<long> arrived{0}; // reached the tool's callback on the reader thread
long handled = 0;             // written to the window's labels; GUI thread only
std::vector<double> delaysUs; // GUI thread only

// The tool's window, counting the weight reports the hand-off gives it. A
// report queued behind a newer one that is already shown is dropped, so fewer
// may be handled than arrived.
class CountingWindow final : public TForm1 {
public:
    using TForm1::TForm1;
    void OnWeightReport(const kq3::WeightReport& report) override {
        ++handled;
        TForm1::OnWeightReport(report);
    }
};

// Forwards to the tool's own callback, then queues a marker behind it: the
// marker runs right after the window has written the report to its labels.
void timedWeightReport(double net, double tare, double gross, std::int32_t kind,
                       std::int32_t decimals, std::int32_t unit, std::int32_t raw,
                       std::int32_t filtered, std::int32_t zero, std::int32_t weightAd,
                       std::int32_t status) {
    const auto at = Clock::now();
    ++arrived;
    OnWeightReport(net, tare, gross, kind, decimals, unit, raw, filtered, zero, weightAd, status);
    QMetaObject::invokeMethod(
        window,
        [at] {
            delaysUs.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - at).count());
        },
        Qt::QueuedConnection);
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

using kq3::bench::statusKiB;

long residentKiB() {
    return statusKiB("VmRSS:");
}
long peakKiB() {
    return statusKiB("VmHWM:");
}

// Runs the window's event loop, idle between events as the tool is.
void runEventsFor(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// Language and settings files for a window in `dir`.
kq3::StartupFiles filesIn(const QTemporaryDir& dir) {
    QFile::copy(QStringLiteral(KQ3_SHIPPED_SETTINGS), dir.filePath(u"KQ3.ini"_s));
    return {dir.filePath(u"KQ3.LNG"_s), dir.filePath(u"KQ3.ini"_s)};
}

void streamRun(int seconds, int baud, int rate) {
    QTemporaryDir dir;
    qputenv("WEGRIX_ALIAS_DIR", dir.filePath(u"ports"_s).toLocal8Bit());
    opbox::testing::SimProcess sim(
        {"--tcp", "127.0.0.1:0", "--alias", "COM1", "--baud", std::to_string(baud)});
    CountingWindow form(filesIn(dir));
    window = &form;
    form.show();
    __Config(5, 2000, 1, OnIgnoredReport, timedWeightReport, OnOpBoxInfoReport, OnVersionReport,
             OnTextWeightReport, OnTemperatureReport);
    form.findChild<QPushButton*>(u"btn1"_s)->click();
    __Frequency(rate, "480913");
    runEventsFor(std::chrono::milliseconds(500)); // settle, then measure
    arrived = 0;
    handled = 0;
    delaysUs.clear();

    const double cpu0 = cpuSeconds();
    const long rss0 = residentKiB();
    const auto t0 = Clock::now();
    sim.command("load 1500");
    for (int s = 0; s < seconds; ++s) {
        sim.command(s % 2 ? "load 1500" : "load 2750");
        runEventsFor(std::chrono::milliseconds(1000));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = cpuSeconds() - cpu0;
    const long rss1 = residentKiB();
    __Close();
    window = nullptr;

    const double frameBits = (6 + 45 + 2) * 10.0;
    const double wireLimit = baud > 0 ? baud / frameBits : 0;
    std::printf("stream  baud %-7d rate asked %3d/s  run %6.1f s\n", baud, rate, wall);
    std::printf("  reports arrived      %8.1f /s  (box rate %d/s", arrived / wall, rate);
    if (baud > 0)
        std::printf(", wire limit %.0f/s", wireLimit);
    std::printf(")\n");
    std::printf(
        "  reports handled      %8.1f /s  (%ld of %ld; the rest dropped behind a newer one)\n",
        static_cast<double>(handled) / wall, handled, arrived.load());
    std::printf("  reader -> labels     median %7.1f us  p99 %7.1f us  max %7.1f us  (n=%zu)\n",
                percentile(delaysUs, 0.5), percentile(delaysUs, 0.99), percentile(delaysUs, 1.0),
                delaysUs.size());
    if (baud > 0)
        std::printf("  wire time of one report frame %.2f ms\n", frameBits / baud * 1000);
    std::printf("  CPU (tool + library) %6.2f %%  RSS %ld -> %ld KiB  peak %ld KiB\n",
                100.0 * cpu / wall, rss0, rss1, peakKiB());
}

// The window's hand-off alone: a thread fires reports as fast as it can.
void floodRun(long reports) {
    QTemporaryDir dir;
    CountingWindow form(filesIn(dir));
    window = &form;
    form.show();
    handled = 0;
    auto* net = form.findChild<QLabel*>(u"lbl3"_s);
    const auto t0 = Clock::now();
    std::thread reader([reports] {
        for (long i = 0; i < reports; ++i)
            OnWeightReport(static_cast<double>(i), 0, static_cast<double>(i), 1, 0, 0, 0, 0, 0, 0,
                           WG_STATUS_STABLE);
    });
    const QString last = QString::number(reports - 1) + form.texts().weighingUnits()[0];
    while (net->text() != last)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    reader.join();
    window = nullptr;
    std::printf("flood   %ld reports from a reader thread in %.2f s: %.0f reports/s arrived, "
                "%ld handled (%.0f/s), peak %ld KiB\n",
                reports, wall, static_cast<double>(reports) / wall, handled,
                static_cast<double>(handled) / wall, peakKiB());
}

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"KQ3 under a weight stream"};
    int seconds = 600;
    int rate = 100;
    long flood = 200000;
    std::vector<int> bauds{115200, 0};
    cli.add_option("--seconds", seconds, "length of each stream run");
    cli.add_option("--rate", rate, "reports per second asked of the box");
    cli.add_option("--baud", bauds, "line speeds to run (0 = unpaced loopback)");
    cli.add_option("--flood", flood, "reports in the hand-off flood (0 skips it)");
    CLI11_PARSE(cli, argc, argv);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (int baud : bauds)
        streamRun(seconds, baud, rate);
    if (flood > 0)
        floodRun(flood);
    return 0;
}
