// What a verification run found: each judged reading against its maximum
// permissible error, the repeatability spread, and the verdict.
#pragma once

#include "rules/VerificationPlan.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kq3::verification {

struct PointResult {
    Step step;               // the step it was taken at (Up, Down or Repeatable)
    double readingGrams = 0; // the box's shown gross
    double errorGrams = 0;   // reading - nominal
    double mpeGrams = 0;     // maximum permissible error at the nominal (positive)
    bool passed() const;     // |error| <= MPE
};

struct Repeatability {
    double loadGrams = 0;
    std::vector<double> readingsGrams;
    double spreadGrams = 0; // largest minus smallest reading
    double mpeGrams = 0;    // the spread may be at most the MPE at that load
    bool passed() const;
};

enum class Verdict {
    Passed,     // every step done, every point and the repeatability within limits
    Failed,     // every step done, some point or the repeatability outside
    Incomplete, // the run ended early (see Results::endReason)
};

struct Results {
    std::vector<PointResult> points; // in the order taken
    std::string endReason;           // why the run ended early; empty otherwise

    // Computed from the repeatability points; none without any.
    std::optional<Repeatability> repeatability(const Plan& plan) const;
    // Incomplete while steps remain or after end(); else passed or failed.
    Verdict verdict(const Plan& plan) const;
};

// The points as CSV: a header line, then one line per point with step kind,
// nominal, reading, error and MPE in grams and the point's verdict
// (RFC 4180, '.' as decimal point, CRLF line ends):
//   step,nominal_g,reading_g,error_g,mpe_g,verdict
//   up,15000,15005,5,7.5,pass
// The step is up, down or repeat, the verdict pass or fail; numbers have at
// most six decimals and no trailing zeros.
std::string pointsCsv(const Results& results);

// A step kind as the CSV and kq3-cli name it: up, down, repeat, unload.
std::string_view stepKindName(StepKind kind);

// Grams as people write them: no trailing zeros, no exponent, never "-0", at
// most `decimals` places (0..9; "7500", "7.5", "-0.02").
std::string gramsText(double grams, int decimals = 6);

} // namespace kq3::verification
