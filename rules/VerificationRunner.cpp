/*
 * Drives a plan one weight report at a time with no clock of its own. start() prompts for the
 * first step, and feed() gathers stable reports near the nominal into a hold. After kHoldReports
 * such reports, takeReading records a point and stores the following Prompt or Finished for the
 * next feed() to return. started_, ended_ and finished_ gate every call, and end() stops a run
 * early with its reason.
 */
#include "rules/VerificationRunner.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kq3::verification {

namespace {

// The band is the larger of 10 % of the nominal and 20 e. At 15000 g with e = 5 g that is 1500 g;
// at 0 g it is 100 g.
constexpr double kBandShare = 0.10;
constexpr double kBandDivisions = 20;
// A shown reading is a whole number of intervals; a slack keeps the rounding
// of decimal grams from moving it across half an e.
constexpr double kSlack = 1e-9;

} // namespace

// plan_ is declared before steps_, so it is already moved in when steps() is called.
Runner::Runner(Plan plan) : plan_(std::move(plan)), steps_(plan_.steps()) {}

std::optional<Step> Runner::currentStep() const {
    if (!running() || stepIndex_ >= steps_.size())
        return std::nullopt;
    return steps_[stepIndex_];
}

bool Runner::running() const {
    return started_ && !ended_ && !finished_;
}

Event Runner::start() {
    if (started_)
        return Event::None;
    started_ = true;
    // A plan without steps finishes at once, with no points.
    if (steps_.empty()) {
        finished_ = true;
        return Event::Finished;
    }
    return Event::Prompt;
}

double Runner::acceptanceBandGrams(const Instrument& instrument, double nominalGrams) {
    return std::max(kBandShare * std::fabs(nominalGrams),
                    kBandDivisions * instrument.divisionFor(nominalGrams));
}

Event Runner::feed(const Reading& reading) {
    if (!running())
        return Event::None;
    // The step after a taken point begins with the report after it, so that
    // every event has one meaning for the person at the platform.
    if (pending_ != Event::None) {
        // The report that delivers the stored event is not added to the next step's hold.
        const Event event = std::exchange(pending_, Event::None);
        finished_ = event == Event::Finished;
        return event;
    }

    const Step step = steps_[stepIndex_];
    const double e = plan_.instrument.divisionFor(step.nominalGrams);
    // For example, with e = 5 g and a hold started at 15005 g, a report of 15010 g is 5 g away,
    // beyond 2.5 g, so the hold restarts from 15010 g.
    const double halfE = 0.5 * e * (1 + kSlack);
    const bool inBand = std::fabs(reading.grossGrams - step.nominalGrams) <=
                        acceptanceBandGrams(plan_.instrument, step.nominalGrams) * (1 + kSlack);
    const bool settled = reading.stable && !reading.overflow && std::isfinite(reading.grossGrams);

    if (!settled || inBand)
        wrongReported_ = false; // the load is being moved, or the right one is on
    if (!hold_.empty() &&
        (!settled || !inBand || std::fabs(reading.grossGrams - hold_.front()) > halfE)) {
        hold_.clear();
        // The report that broke the hold starts the new one when it is itself settled and in band.
        if (settled && inBand)
            hold_.push_back(reading.grossGrams);
        return Event::Restarted;
    }
    if (!settled)
        return Event::None;
    // The flag is cleared above once the load moves or the right one is on, so one wrong load is
    // reported only once.
    if (!inBand) {
        if (wrongReported_)
            return Event::None;
        wrongReported_ = true;
        lastWrongGrams_ = reading.grossGrams;
        return Event::WrongWeight;
    }
    hold_.push_back(reading.grossGrams);
    if (static_cast<int>(hold_.size()) < kHoldReports)
        return Event::None;
    return takeReading(step, hold_.back());
}

Event Runner::takeReading(const Step& step, double readingGrams) {
    hold_.clear();
    wrongReported_ = false;
    ++stepIndex_;
    const bool last = stepIndex_ >= steps_.size();
    // An emptied platform records nothing and needs no PointTaken, so its Prompt or Finished comes
    // straight away.
    if (step.kind == StepKind::Unload) {
        if (last) {
            finished_ = true;
            return Event::Finished;
        }
        return Event::Prompt;
    }
    PointResult point;
    point.step = step;
    point.readingGrams = readingGrams;
    point.errorGrams = readingGrams - step.nominalGrams;
    point.mpeGrams = maximumPermissibleErrorGrams(plan_.instrument, step.nominalGrams);
    results_.points.push_back(point);
    pending_ = last ? Event::Finished : Event::Prompt;
    return Event::PointTaken;
}

void Runner::end(std::string reason) {
    // Once every step is taken but Finished is still stored, end() changes nothing and the next
    // report still brings Finished.
    if (ended_ || finished_ || (started_ && stepIndex_ >= steps_.size()))
        return;
    ended_ = true;
    hold_.clear();
    pending_ = Event::None;
    // A run ended before start() is also marked ended, so verdict() reports it as incomplete.
    results_.endReason = reason.empty() ? std::string("the run was ended") : std::move(reason);
}

} // namespace kq3::verification
