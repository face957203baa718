// The accuracy classes a weighing instrument can be approved in: which class a
// division count needs, the minimum capacity it allows and its maximum
// permissible errors at initial verification.
#pragma once

namespace opbox {

// Class II (special) takes up to 100 000 divisions, class III (medium) up to
// 10 000; the box's precision rows fall into one of the two.
enum class AccuracyClass { Special, Medium };

// The class an instrument of n divisions per range needs.
AccuracyClass accuracyClassFor(int divisionsPerRange);

// Minimum capacity in divisions of the first range: class III 20 e; class II
// 20 e for e up to 50 mg and 50 e above.
double minimumDivisions(AccuracyClass accuracy, double firstDivisionGrams);

// Maximum permissible error at initial verification, in divisions, for a load
// of `loadDivisions` divisions (class III: 0.5 e to 500 e, 1 e to 2000 e,
// 1.5 e above; class II: 0.5 e to 5000 e, 1 e to 20 000 e, 1.5 e above).
double maximumPermissibleErrorDivisions(AccuracyClass accuracy, double loadDivisions);

// Share of the instrument's error that its load cell may take.
inline constexpr double kLoadCellErrorShare = 0.7;

} // namespace opbox
