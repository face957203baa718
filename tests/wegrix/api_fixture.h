// What the integration tests share: callbacks that record every report with
// its thread, and a fixture that configures the library, runs a simulator and
// closes the link after each test (the library is one per process).
#pragma once

#include "tests/support/sim_process.h"
#include "wegrix.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace wegrix::testing {

using opbox::testing::SimProcess;

inline const char* const kPassword = "480913";

// Indexes into a weight report's numbers.
enum WeightField {
    kNet,
    kTare,
    kGross,
    kKind,
    kDecimals,
    kUnit,
    kRawAd,
    kFilteredAd,
    kZeroAd,
    kWeightAd,
    kStatus
};

enum class ReportKind { Ignored, Weight, OpBoxInfo, Version, TextWeight, Temperature, Country };

struct Report {
    ReportKind kind;
    std::thread::id thread;
    std::chrono::steady_clock::time_point at;
    std::vector<double> numbers;    // the numeric arguments in order
    std::vector<std::string> texts; // the text arguments in order
};

// The report callbacks' log. The callbacks are plain functions, so the log is global.
class Reports {
public:
    static Reports& log();
    void add(Report r);
    void clear();
    std::vector<Report> all() const;
    std::vector<Report> of(ReportKind kind) const;
    // Waits until `count` reports of `kind` are logged.
    bool waitFor(ReportKind kind, std::size_t count,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits until a report of `kind` satisfies `test`.
    bool waitUntil(ReportKind kind, const std::function<bool(const Report&)>& test,
                   std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Set inside a callback to run a nested call there; it gets the callback's kind.
    void onNext(ReportKind kind, std::function<void()> action);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Report> reports_;
    std::optional<ReportKind> actionKind_;
    std::function<void()> action_;
};

// __Config with `timeoutMs` and the recording callbacks, and the country callback.
void configureLibrary(int byteGapMs, int timeoutMs, int attempts);

class ApiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts a simulator on loopback TCP (unpaced unless `extra` says otherwise)
    // and opens the library's link to it.
    void openSim(std::vector<std::string> extra = {"--baud", "0"});
    // The same with the box on its manual clock (an unpaced line): its
    // physics move only when a test moves them, with settleAt() for one.
    void openSimOnManualClock() { openSim({"--clock", "manual"}); }
    // Stops the stream so that every report seen after it was provoked.
    void quietStream();
    // The one weight report __Weight provokes, taken on the calling thread.
    Report weigh();
    // Puts `grams` on the scale (without noise), lets the box come to rest
    // and waits for the stream to bring the stable reading; the stream is
    // stopped again afterwards.
    void settleAt(double grams);

    std::optional<SimProcess> sim_;
};

} // namespace wegrix::testing
