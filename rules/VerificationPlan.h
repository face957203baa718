// A verification run's plan: the instrument under test (its accuracy class and
// partial ranges), the test loads in the order they go on the platform, and
// the repeatability loadings. The maximum permissible errors at initial
// verification are the international recommendation's for non-automatic
// weighing instruments (classes I, II, III and IIII).
#pragma once

#include "protocol/accuracy_class.h"
#include "protocol/expected.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kq3::verification {

// A value, or the reason (a text for the person at the platform) there is none.
template <class T> using Result = wire::Expected<T, std::string>;

// The protocol's classes: I, II, III and IIII with their error bands.
using AccuracyClass = wire::AccuracyClass;

// "I", "II", "III", "IIII" (any case); none for anything else.
Result<AccuracyClass> accuracyClassNamed(std::string_view name);
std::string_view accuracyClassName(AccuracyClass accuracy);

// One partial range of a multi-interval instrument, or the only range.
struct PartialRange {
    double limitGrams = 0;    // covers loads up to this limit (Max_i)
    double divisionGrams = 0; // its verification interval e_i
};

struct Instrument {
    AccuracyClass accuracy = AccuracyClass::III;
    std::vector<PartialRange> ranges; // lowest first; the last ends at Max

    double capacityGrams() const { return ranges.empty() ? 0 : ranges.back().limitGrams; }
    // e of the partial range that holds |load| (the top range's above Max).
    double divisionFor(double loadGrams) const;
};

// A single-range instrument of class `accuracy`, capacity Max and interval e.
Result<Instrument> singleRange(AccuracyClass accuracy, double capacityGrams, double divisionGrams);
// The instrument a box describes: its capacity row 0..20 and precision row
// 0..9 give the partial ranges, their division count the class.
Result<Instrument> boxInstrument(int capacityRow, int precisionRow);

// Maximum permissible error at initial verification, in grams (positive), for
// a load: 0.5 e, 1 e or 1.5 e by the load in e of its partial range
// (class I: 50 000 / 200 000 e; II: 5 000 / 20 000 e; III: 500 / 2 000 e;
// IIII: 50 / 200 e).
double maximumPermissibleErrorGrams(const Instrument& instrument, double loadGrams);

// A partial range whose e the box cannot show in the unit it weighs in: the
// unit's interval is coarser than e (0.2 oz = 5.67 g for e = 5 g), so a
// reading rounded to it cannot be judged against an error of half an e.
struct CoarseUnit {
    double intervalGrams = 0; // the unit's shown interval for that range, in grams
    double divisionGrams = 0; // the range's e
};
// The first such range for weighing-unit row `unitRow`; none when every range
// shows in steps of e or finer (or the unit is unknown).
std::optional<CoarseUnit> coarserThanE(const Instrument& instrument, int unitRow);

enum class StepKind {
    Up,         // a test load on the way up
    Down,       // a test load on the way down
    Unload,     // empty the platform before a repeatability loading (not judged)
    Repeatable, // one repeatability loading
};

struct Step {
    StepKind kind = StepKind::Up;
    double nominalGrams = 0;
    int repetition = 0; // 1.. for repeatability loadings, else 0 (also on Unload)
};

struct Plan {
    Instrument instrument;
    std::vector<double> loadsGrams; // ascending test loads, 0 ... Max
    bool upAndDown = true;          // also back down from the top load to the first
    double repeatLoadGrams = 0;     // load of the repeatability loadings
    int repeatCount = 0;            // 0: no repeatability test

    // The steps in the order the technician does them: the loads up, then (up
    // and down) back down without repeating the top one, then for each
    // repeatability loading an emptied platform and the load again.
    std::vector<Step> steps() const;
};

// Checks a plan before a run: partial ranges going up, at least one load,
// loads strictly ascending, none negative, none above Max, a repeatability
// count of 0 or 2..10 and (with a count) its load within 0..Max. The reason
// names the first fault.
Result<void> validatePlan(const Plan& plan);

// "0,7500,15000" (grams, blanks allowed around commas) into loads; the reason
// names the first item that is not a number. The order is validatePlan's.
Result<std::vector<double>> parseLoads(std::string_view text);

// A default plan for an instrument: 0, 25 %, 50 %, 75 % and 100 % of Max (each
// rounded to a whole e of its range), up and down, three loadings at 50 %.
Plan defaultPlan(const Instrument& instrument);

} // namespace kq3::verification
