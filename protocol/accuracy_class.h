// The accuracy classes a non-automatic weighing instrument can be approved in
// (I special, II high, III medium, IIII ordinary): which class a box's division
// count needs, the minimum capacity a class allows and its maximum permissible
// errors at initial verification. One table for the box and the tool.
#pragma once

namespace wire {

enum class AccuracyClass { I, II, III, IIII };

// The class a box's precision row needs for n divisions per range: class III
// up to 10 000, class II above (the box's rows never need I or IIII).
AccuracyClass accuracyClassFor(int divisionsPerRange);

// Minimum capacity in divisions of the first range: class I 100 e; class II
// 20 e for e up to 50 mg and 50 e above; class III 20 e; class IIII 10 e.
double minimumDivisions(AccuracyClass accuracy, double firstDivisionGrams);

// Where the maximum permissible error steps up, in divisions: up to `half` it
// is 0.5 e, up to `one` 1 e, above 1.5 e.
struct ErrorBands {
    double half;
    double one;
};
// Class I: 50 000 / 200 000 e; II: 5 000 / 20 000 e; III: 500 / 2 000 e;
// IIII: 50 / 200 e.
ErrorBands errorBands(AccuracyClass accuracy);

// Maximum permissible error at initial verification, in divisions, for a load
// of `loadDivisions` divisions (either sign): 0.5, 1 or 1.5 by the class's
// bands, a load on a band's edge taking the smaller error.
double maximumPermissibleErrorDivisions(AccuracyClass accuracy, double loadDivisions);

} // namespace wire
