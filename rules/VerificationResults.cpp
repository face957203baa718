/*
 * Judges what a run collected. A point passes when its error is within its maximum permissible
 * error. Repeatability is recomputed from the Repeatable points each time it is asked for, and the
 * verdict combines both once the run has a point for every judged step. The grams formatting and
 * CSV output are shared by the export and the command-line tool.
 */
#include "rules/VerificationResults.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kq3::verification {

namespace {

// An error exactly on the limit passes, whatever rounding the subtraction did.
constexpr double kSlack = 1e-9;

bool withinLimit(double value, double limit) {
    // With a limit of 0 (an instrument without ranges) only an error within 1e-9 g passes.
    return std::fabs(value) <= limit + kSlack * std::max(1.0, limit);
}

// Unload steps record no point, so they are left out of the count that verdict() compares with the
// points taken.
std::size_t judgedStepCount(const Plan& plan) {
    const auto steps = plan.steps();
    return static_cast<std::size_t>(std::count_if(
        steps.begin(), steps.end(), [](const Step& s) { return s.kind != StepKind::Unload; }));
}

} // namespace

bool PointResult::passed() const {
    return withinLimit(errorGrams, mpeGrams);
}

bool Repeatability::passed() const {
    return withinLimit(spreadGrams, mpeGrams);
}

// The plan must be the run's own, since the load and its MPE come from it and not from the
// readings. A single loading gives a spread of 0.
std::optional<Repeatability> Results::repeatability(const Plan& plan) const {
    Repeatability r;
    r.loadGrams = plan.repeatLoadGrams;
    for (const auto& point : points) {
        if (point.step.kind == StepKind::Repeatable)
            r.readingsGrams.push_back(point.readingGrams);
    }
    if (r.readingsGrams.empty())
        return std::nullopt;
    const auto [low, high] = std::minmax_element(r.readingsGrams.begin(), r.readingsGrams.end());
    r.spreadGrams = *high - *low;
    r.mpeGrams = maximumPermissibleErrorGrams(plan.instrument, r.loadGrams);
    return r;
}

Verdict Results::verdict(const Plan& plan) const {
    // An end reason makes the run incomplete even when every point was taken. Without
    // repeatability points, the points alone decide.
    if (!endReason.empty() || points.size() < judgedStepCount(plan))
        return Verdict::Incomplete;
    const bool pointsPass =
        std::all_of(points.begin(), points.end(), [](const PointResult& p) { return p.passed(); });
    const auto spread = repeatability(plan);
    return pointsPass && (!spread || spread->passed()) ? Verdict::Passed : Verdict::Failed;
}

std::string_view stepKindName(StepKind kind) {
    switch (kind) {
    case StepKind::Up:
        return "up";
    case StepKind::Down:
        return "down";
    case StepKind::Unload:
        return "unload";
    case StepKind::Repeatable:
        return "repeat";
    }
    return "?";
}

std::string gramsText(double grams, int decimals) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, grams,
                                            std::chars_format::fixed, std::clamp(decimals, 0, 9));
    if (error != std::errc())
        return "0";
    std::string text(buffer, end);
    // Zeros are trimmed only after a decimal point, so "7500" keeps its zeros while "7.500000"
    // becomes "7.5" and "3.000000" becomes "3".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    // A value just below zero rounds to "-0".
    return text == "-0" ? "0" : text;
}

std::string pointsCsv(const Results& results) {
    // No field can hold a comma or a quote, so nothing is quoted.
    std::string csv = "step,nominal_g,reading_g,error_g,mpe_g,verdict\r\n";
    for (const auto& p : results.points) {
        csv += std::string(stepKindName(p.step.kind)) + ',' + gramsText(p.step.nominalGrams) + ',' +
               gramsText(p.readingGrams) + ',' + gramsText(p.errorGrams) + ',' +
               gramsText(p.mpeGrams) + ',' + (p.passed() ? "pass" : "fail") + "\r\n";
    }
    return csv;
}

} // namespace kq3::verification
