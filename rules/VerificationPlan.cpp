/*
 * Builds, checks and expands verification plans. An Instrument comes from a single Max and e or
 * from a box's capacity and precision rows, and it answers which e and which maximum permissible
 * error apply to a load. Loads typed as text are parsed, and a whole plan is validated before
 * steps() expands it into the sequence a run follows. defaultPlan proposes loads rounded to whole
 * divisions. Comparisons with limits and band edges use a relative slack, so a decimal sum that
 * lands on an edge counts as on it.
 */
#include "rules/VerificationPlan.h"

#include "protocol/capacities.h"
#include "protocol/scale_tables.h"
#include "protocol/weighing_units.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace kq3::verification {

namespace {

// Each name's index is cast straight to AccuracyClass in accuracyClassNamed, so this order must
// match the enum's values 0..3.
constexpr std::array<std::string_view, 4> kClassNames{"I", "II", "III", "IIII"};

// Loads and limits come from sums and products of decimal fractions: a load on
// a band's or range's edge may miss it by a rounding error.
constexpr double kSlack = 1e-9;

// validatePlan also accepts a count of 0, which means no repeatability test.
constexpr int kMinRepeatCount = 2;
constexpr int kMaxRepeatCount = 10;

bool atMost(double a, double b) {
    // The slack is relative for limits above 1 g and absolute below; for b = 15000 g a load up to
    // 15000.000015 g still counts as at most b.
    return a <= b + kSlack * std::max(1.0, std::fabs(b));
}

// A number as a person reads it: shortest form, no exponent for loads.
std::string grams(double value) {
    char buffer[64];
    // A negative return from snprintf leaves only the " g" suffix. %.10g prints 7500 as "7500" and
    // the sum 0.1 + 0.2 as "0.3".
    const int n = std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return std::string(buffer, static_cast<std::size_t>(std::max(n, 0))) + " g";
}

// The load, snapped to a whole number of divisions when it is one but for
// rounding, so that a band edge counts as on the edge.
double divisionsOf(double loadGrams, double divisionGrams) {
    // Only called with e above 0. For example, 15000.0000000001 / 5 lies within the slack of 3000
    // and becomes exactly 3000, so a load on a band edge such as 500 e is judged as on it.
    const double n = std::fabs(loadGrams) / divisionGrams;
    const double whole = std::round(n);
    return std::fabs(n - whole) <= kSlack * std::max(1.0, whole) ? whole : n;
}

// x rounded to a whole number of e, without the rounding error of the product.
double wholeDivisions(double x, double e) {
    const double v = std::round(x / e) * e;
    // The second rounding, to a millionth of a gram, removes the product's error: x = 0.3 and e =
    // 0.1 give 3 * 0.1 = 0.30000000000000004, which becomes 0.3.
    return std::round(v * 1e6) / 1e6;
}

std::string_view trimmed(std::string_view text) {
    // Only spaces and tabs are stripped; other whitespace stays and makes a name or load invalid.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

Result<AccuracyClass> accuracyClassNamed(std::string_view name) {
    std::string upper(trimmed(name));
    for (char& c : upper)
        c = c == 'i' ? 'I' : c;
    for (std::size_t i = 0; i < kClassNames.size(); ++i) {
        if (upper == kClassNames[i])
            return static_cast<AccuracyClass>(i);
    }
    // The message quotes the name as given, blanks included.
    return std::string("unknown accuracy class \"") + std::string(name) +
           "\": use I, II, III or IIII";
}

std::string_view accuracyClassName(AccuracyClass accuracy) {
    const auto i = static_cast<std::size_t>(accuracy);
    // A value outside the four known classes yields "?" instead of reading past the table.
    return i < kClassNames.size() ? kClassNames[i] : std::string_view("?");
}

double Instrument::divisionFor(double loadGrams) const {
    if (ranges.empty())
        return 0;
    const double load = std::fabs(loadGrams);
    // Ranges are scanned lowest first, and the first whose limit covers |load| wins. With ranges
    // (6000 g, 2 g) and (15000 g, 5 g), 6000 g gets 2 g and 7500 g gets 5 g.
    for (const auto& range : ranges) {
        if (atMost(load, range.limitGrams))
            return range.divisionGrams;
    }
    return ranges.back().divisionGrams;
}

Result<Instrument> singleRange(AccuracyClass accuracy, double capacityGrams, double divisionGrams) {
    // isfinite rejects NaN and infinities before the comparison. An e equal to Max passes.
    if (!std::isfinite(capacityGrams) || capacityGrams <= 0)
        return std::string("the capacity Max must be above 0 g");
    if (!std::isfinite(divisionGrams) || divisionGrams <= 0)
        return std::string("the interval e must be above 0 g");
    if (divisionGrams > capacityGrams)
        return "the interval e (" + grams(divisionGrams) + ") is larger than Max (" +
               grams(capacityGrams) + ")";
    return Instrument{accuracy, {{capacityGrams, divisionGrams}}};
}

Result<Instrument> boxInstrument(int capacityRow, int precisionRow) {
    const auto capacity = wire::capacityGrams(capacityRow);
    if (!capacity)
        return "capacity row " + std::to_string(capacityRow) + " is outside 0.." +
               std::to_string(wire::kCapacityCount - 1);
    const auto precision = wire::precisionClass(precisionRow);
    if (!precision)
        return "precision row " + std::to_string(precisionRow) + " is outside 0.." +
               std::to_string(wire::kPrecisionClassCount - 1);
    // The range split and the class come from the protocol's RangePlan; they are copied into the
    // verification types here.
    const wire::RangePlan plan(*capacity, *precision);
    Instrument instrument{plan.accuracy(), {}};
    for (const auto& range : plan.ranges())
        instrument.ranges.push_back({range.limitGrams, range.divisionGrams});
    return instrument;
}

std::optional<CoarseUnit> coarserThanE(const Instrument& instrument, int unitRow) {
    const auto perUnit = wire::gramsPerUnit(unitRow);
    if (!perUnit)
        return std::nullopt;
    for (const PartialRange& range : instrument.ranges) {
        // The unit's step for this range's e, times grams per unit, gives the shown interval in
        // grams, which is compared with e under the same slack as the load limits.
        const double interval = wire::unitDivision(range.divisionGrams, unitRow).step * *perUnit;
        if (!atMost(interval, range.divisionGrams))
            return CoarseUnit{interval, range.divisionGrams};
    }
    return std::nullopt;
}

double maximumPermissibleErrorGrams(const Instrument& instrument, double loadGrams) {
    const double e = instrument.divisionFor(loadGrams);
    // e is 0 only for an instrument without ranges, and then no error is allowed.
    if (e <= 0)
        return 0;
    return wire::maximumPermissibleErrorDivisions(instrument.accuracy, divisionsOf(loadGrams, e)) *
           e;
}

std::vector<Step> Plan::steps() const {
    std::vector<Step> steps;
    for (double load : loadsGrams)
        steps.push_back({StepKind::Up, load, 0});
    if (upAndDown && loadsGrams.size() > 1) {
        // Starting at rbegin() + 1 skips the top load. For loads 0, 7500 and 15000 with up and
        // down and two repeats the steps are Up 0, Up 7500, Up 15000, Down 7500, Down 0, then
        // Unload and Repeatable 1, then Unload and Repeatable 2.
        for (auto it = loadsGrams.rbegin() + 1; it != loadsGrams.rend(); ++it)
            steps.push_back({StepKind::Down, *it, 0});
    }
    for (int r = 1; r <= repeatCount; ++r) {
        steps.push_back({StepKind::Unload, 0, 0});
        steps.push_back({StepKind::Repeatable, repeatLoadGrams, r});
    }
    return steps;
}

Result<void> validatePlan(const Plan& plan) {
    // Ranges are checked first, because Max, used by the load checks, is the last range's limit.
    const auto& ranges = plan.instrument.ranges;
    if (ranges.empty())
        return std::string("the instrument has no weighing range");
    // Starting both at 0 forces the first range's limit and e above 0.
    double previousLimit = 0;
    double previousDivision = 0;
    for (const auto& range : ranges) {
        if (!std::isfinite(range.limitGrams) || !std::isfinite(range.divisionGrams) ||
            range.divisionGrams <= 0 || range.limitGrams <= previousLimit ||
            range.divisionGrams <= previousDivision)
            return std::string(
                "the partial ranges must go up in both limit and interval, each above 0 g");
        previousLimit = range.limitGrams;
        previousDivision = range.divisionGrams;
    }
    const double max = plan.instrument.capacityGrams();
    if (plan.loadsGrams.empty())
        return std::string("the plan has no test loads");
    for (std::size_t i = 0; i < plan.loadsGrams.size(); ++i) {
        const double load = plan.loadsGrams[i];
        if (!std::isfinite(load))
            return "test load " + std::to_string(i + 1) + " is not a number";
        if (load < 0)
            return "test load " + grams(load) + " is below zero";
        if (!atMost(load, max))
            return "test load " + grams(load) + " is above Max (" + grams(max) + ")";
        // An equal load counts as out of order, so duplicates are refused.
        if (i > 0 && load <= plan.loadsGrams[i - 1])
            return "the test loads must go up: " + grams(load) + " follows " +
                   grams(plan.loadsGrams[i - 1]);
    }
    if (plan.repeatCount != 0 &&
        (plan.repeatCount < kMinRepeatCount || plan.repeatCount > kMaxRepeatCount))
        return "the repeatability test takes " + std::to_string(kMinRepeatCount) + " to " +
               std::to_string(kMaxRepeatCount) + " loadings, not " +
               std::to_string(plan.repeatCount);
    // The repeatability load is only checked when a test is planned.
    if (plan.repeatCount != 0 && (!std::isfinite(plan.repeatLoadGrams) ||
                                  plan.repeatLoadGrams < 0 || !atMost(plan.repeatLoadGrams, max)))
        return "the repeatability load " + grams(plan.repeatLoadGrams) +
               " is outside 0 g to Max (" + grams(max) + ")";
    return {};
}

Result<std::vector<double>> parseLoads(std::string_view text) {
    if (trimmed(text).empty())
        return std::string("no test loads given");
    std::vector<double> loads;
    std::size_t position = 1;
    for (;;) {
        // Each pass takes the text up to the next comma. An empty item, as in "0,,5" or a trailing
        // comma, names its 1-based position.
        const std::size_t comma = text.find(',');
        const std::string_view item = trimmed(text.substr(0, comma));
        if (item.empty())
            return "test load " + std::to_string(position) + " is empty";
        double value = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
        // The item must be consumed whole, so "5g" or "5 0" is refused. from_chars accepts "inf"
        // and "nan", which the isfinite test then refuses. Order and range are left to
        // validatePlan.
        if (error != std::errc() || end != item.data() + item.size() || !std::isfinite(value))
            return "test load " + std::to_string(position) + " (\"" + std::string(item) +
                   "\") is not a number of grams";
        loads.push_back(value);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        ++position;
    }
    return loads;
}

Plan defaultPlan(const Instrument& instrument) {
    Plan plan;
    plan.instrument = instrument;
    if (instrument.ranges.empty())
        return plan;
    const double max = instrument.capacityGrams();
    // Each share is rounded to the e of the range the unrounded load falls in. Loads that round
    // onto the previous one are dropped: Max 10 g with e 5 g gives 0, 5 (from 2.5), 5 again
    // (skipped) and 10 (from 7.5), and Max is then not added again.
    for (double share : {0.0, 0.25, 0.5, 0.75}) {
        const double load = share * max;
        const double rounded = wholeDivisions(load, instrument.divisionFor(load));
        if (plan.loadsGrams.empty() || rounded > plan.loadsGrams.back())
            plan.loadsGrams.push_back(rounded);
    }
    if (max > plan.loadsGrams.back())
        plan.loadsGrams.push_back(max);
    plan.upAndDown = true;
    // With no ranges the plan returned above has no loads, so validatePlan refuses it.
    plan.repeatLoadGrams = wholeDivisions(0.5 * max, instrument.divisionFor(0.5 * max));
    plan.repeatCount = 3;
    return plan;
}

} // namespace kq3::verification
