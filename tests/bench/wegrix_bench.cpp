// libwegrix over a real opbox-sim: how many weight reports a second reach the
// callback, and how long a __Weight round trip takes, on a paced pty at 9600
// and 115200 baud and on unpaced loopback TCP. Each figure is printed beside
// the link's own limit (frame bytes x 10 bits / baud). Peak RSS at the end.
// The simulator paces both directions; paced_part_ms is the share of the
// round trip that the box's own output takes on the wire.
//
//   build-lib/bin/wegrix_bench     (--benchmark_min_time=5 for steadier figures,
//                                   WEGRIX_TRACE=FILE to see dropped frames)
#include "protocol/commands.h"
#include "protocol/frame_codec.h"
#include "protocol/payload.h"
#include "temp_dir.h"
#include "tests/support/sim_process.h"
#include "wegrix.h"

#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <sys/resource.h>

namespace {

using opbox::testing::SimProcess;
using wegrix::testing::TempDir;

const char* const kPassword = "480913";
// The box streams at most this many reports a second.
constexpr int kBoxMaxRate = 100;

std::mutex reportMutex;
std::condition_variable reportArrived;
long long weightReports = 0;

void onWeight(double, double, double, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
              int32_t) {
    std::lock_guard lock(reportMutex);
    ++weightReports;
    reportArrived.notify_all();
}

long long reportsSoFar() {
    std::lock_guard lock(reportMutex);
    return weightReports;
}

// Waits for `count` more weight reports; false when they stop coming.
bool awaitReports(long long count) {
    std::unique_lock lock(reportMutex);
    const long long target = weightReports + count;
    return reportArrived.wait_for(lock, std::chrono::seconds(5),
                                  [&] { return weightReports >= target; });
}

std::size_t frameBytes(wire::Command cmd, const std::vector<std::uint8_t>& payload) {
    return wire::encodeFrame({1, static_cast<std::uint8_t>(cmd), payload}).size();
}

// On-wire size of a weight report and of a whole __Weight exchange.
std::size_t weightReportBytes() {
    wire::PayloadWriter w;
    w.f64(0).f64(0).f64(0).u8(0).u8(0).u8(0).i32(0).i32(0).i32(0).i32(0).u16(0);
    return wire::encodeFrame({0, static_cast<std::uint8_t>(wire::Report::Weight), w.take()}).size();
}

std::size_t weightExchangeBytes() {
    wire::PayloadWriter pw;
    pw.text(kPassword);
    const std::size_t request = frameBytes(wire::Command::Weight, pw.data());
    const std::size_t answer = frameBytes(wire::Command::Weight, {0});
    return request + weightReportBytes() + answer;
}

// A simulator and the library's link to it: a paced pty at `baud`, or
// unpaced loopback TCP for baud 0.
class Link {
public:
    explicit Link(int baud, int byteGapMs = 5) {
        __Config(byteGapMs, 2000, 1, nullptr, onWeight, nullptr, nullptr, nullptr, nullptr);
        if (baud > 0) {
            const auto pty = (dir_.path() / "ttyOP").string();
            sim_.emplace(std::vector<std::string>{"--pty", pty, "--baud", std::to_string(baud)});
        } else {
            sim_.emplace(std::vector<std::string>{"--tcp", "127.0.0.1:0", "--baud", "0"});
        }
        opened_ = __Open(sim_->endpoint().c_str(), baud > 0 ? baud : 115200);
    }
    ~Link() { __Close(); }
    bool opened() const { return opened_; }

private:
    TempDir dir_;
    std::optional<SimProcess> sim_;
    bool opened_ = false;
};

void linkLabel(benchmark::State& state, int baud) {
    state.SetLabel(baud > 0 ? "pty paced at " + std::to_string(baud) + " baud"
                            : "loopback TCP, unpaced");
}

// The answer and the report: the box's output on the wire.
std::size_t boxToHostBytes() {
    return weightReportBytes() + frameBytes(wire::Command::Weight, {0});
}

// Arguments: baud (0: unpaced TCP), byte gap in ms (the tool passes 5).
void BM_WeightStream(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    Link link(baud, static_cast<int>(state.range(1)));
    if (!link.opened() || !__Frequency(kBoxMaxRate, kPassword) || !awaitReports(3)) {
        state.SkipWithError("no link to the simulator");
        return;
    }
    // One wake-up may find several reports: count what the library delivered.
    const long long first = reportsSoFar();
    for (auto _ : state) {
        if (!awaitReports(1)) {
            state.SkipWithError("the stream stopped");
            break;
        }
    }
    const long long arrived = reportsSoFar() - first;
    linkLabel(state, baud);
    state.counters["reports/s"] =
        benchmark::Counter(static_cast<double>(arrived), benchmark::Counter::kIsRate);
    const double wireLimit = baud > 0 ? baud / (10.0 * weightReportBytes()) : 0;
    state.counters["wire_limit/s"] = wireLimit;
    state.counters["box_rate/s"] = kBoxMaxRate;
}

// Arguments as for the stream. A failed call is counted, not fatal: with the
// tool's 5 ms gap a paced line on a busy machine loses the odd frame, and each
// loss costs the 2 s answer time-out.
void BM_WeightRoundTrip(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    Link link(baud, static_cast<int>(state.range(1)));
    if (!link.opened() || !__Frequency(0, kPassword)) {
        state.SkipWithError("no link to the simulator");
        return;
    }
    int failed = 0;
    for (auto _ : state) {
        if (!__Weight(kPassword))
            ++failed;
    }
    linkLabel(state, baud);
    state.counters["failed"] = failed;
    state.counters["wire_limit_ms"] = baud > 0 ? 1000.0 * 10.0 * weightExchangeBytes() / baud : 0;
    state.counters["paced_part_ms"] = baud > 0 ? 1000.0 * 10.0 * boxToHostBytes() / baud : 0;
}

BENCHMARK(BM_WeightStream)
    ->ArgNames({"baud", "gap_ms"})
    ->Args({9600, 5})
    ->Args({9600, 50})
    ->Args({115200, 5})
    ->Args({0, 5})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_WeightRoundTrip)
    ->ArgNames({"baud", "gap_ms"})
    ->Args({9600, 5})
    ->Args({9600, 50})
    ->Args({115200, 5})
    ->Args({0, 5})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS of the benchmark process (library, test harness, Google Benchmark): "
                "%ld KiB\n",
                usage.ru_maxrss);
    return 0;
}
