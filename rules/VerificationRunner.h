// Runs a verification plan against the box's weight reports. It asks for one
// load at a time and takes the reading when the box reports a stable weight
// near the nominal load and keeps it for a short hold; a stable weight far
// from the nominal is a wrong test weight (it asks again); a reading that
// moves or turns unstable during the hold restarts the step. An emptied
// platform is taken the same way at zero, and records no point. The runner
// has no clock and no I/O: the window and kq3-cli feed it reports and show
// what it says.
#pragma once

#include "rules/VerificationPlan.h"
#include "rules/VerificationResults.h"

#include <optional>
#include <string>
#include <vector>

namespace kq3::verification {

// A weight report as the runner needs it: the gross weight in grams as the
// box shows it (rounded to its interval), and its state bits.
struct Reading {
    double grossGrams = 0;
    bool stable = false;
    bool overflow = false;
};

// What the runner tells the person at the platform after a report; one event
// per report.
enum class Event {
    None,        // nothing new: keep waiting
    Prompt,      // a new step begins: ask for currentStep() (put a load on / empty the platform)
    WrongWeight, // a stable weight far from the nominal: the wrong load is on (once per
                 // wrong load: again only after the load moved or the right one was on)
    Restarted,   // the load moved or turned unstable during the hold: the step starts again
    PointTaken,  // the step's reading is taken: results().points.back(); the next
                 // report brings the next step's Prompt, or Finished after the last
    Finished,    // every step done: results() holds the verdict
};

class Runner {
public:
    // Stable, non-overflow reports in a row, each within half an e of the
    // first and within the acceptance band, that make a reading (at the usual
    // 10 reports a second, about half a second).
    static constexpr int kHoldReports = 5;

    explicit Runner(Plan plan);

    const Plan& plan() const { return plan_; }
    // The step asked for now; none once finished or ended.
    std::optional<Step> currentStep() const;
    std::size_t stepIndex() const { return stepIndex_; }
    std::size_t stepCount() const { return steps_.size(); }

    // Call once to begin: returns Event::Prompt for the first step.
    Event start();
    // One weight report from the box; Event::None before start() and after
    // the run.
    Event feed(const Reading& reading);
    // Ends the run early (cancelled, a refused command, a lost link); the
    // results keep the points so far and say why (a text of its own for an
    // empty reason). Only the first call counts; a finished run stays finished.
    void end(std::string reason);

    // Started, and neither finished nor ended.
    bool running() const;
    const Results& results() const { return results_; }
    // The last wrong-weight reading, for the message.
    double lastWrongGrams() const { return lastWrongGrams_; }

    // How far a stable reading may be from the nominal load and still count as
    // the right test weight: 10 % of the nominal, at least 20 e of the range.
    static double acceptanceBandGrams(const Instrument& instrument, double nominalGrams);

private:
    Event takeReading(const Step& step, double readingGrams);

    Plan plan_;
    std::vector<Step> steps_;
    std::size_t stepIndex_ = 0;
    Results results_;
    double lastWrongGrams_ = 0;
    std::vector<double> hold_; // the readings of the hold so far
    Event pending_ = Event::None;
    bool started_ = false;
    bool ended_ = false;
    bool finished_ = false;
    bool wrongReported_ = false;
};

} // namespace kq3::verification
