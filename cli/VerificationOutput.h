// A verification run on the command line: the prompts and messages the
// technician reads on stderr, and the results as a table or one JSON object.
// Pure text, tested without a box.
#pragma once

#include "cli/BoxIdentity.h"
#include "rules/VerificationPlan.h"
#include "rules/VerificationResults.h"

#include <QJsonObject>

#include <string>

namespace kq3::cli {

using verification::gramsText;

// Digits after the point that show every e of the instrument (0 for e of 1 g
// or more).
int gramDecimals(const verification::Instrument& instrument);

// "put 7500 g on the platform", or "take everything off the platform" for an
// empty platform.
std::string promptText(const verification::Step& step);
// What the technician hears after a point was taken, for example
// "7500 g up: reads 7510 g, error +10 g, MPE 10 g: passed".
std::string pointTakenText(const verification::Instrument& instrument,
                           const verification::PointResult& point);

// "class III, Max 30000 g, e 10 g", or with partial ranges
// "class III, Max 6000 g, e 1 g up to 3000 g, 2 g up to 6000 g".
std::string instrumentText(const verification::Instrument& instrument);
// "loads 0, 7500, 15000 g up and down; repeatability 3 x 7500 g".
std::string planText(const verification::Plan& plan);

// "box OPBOX-1, version 1203 of 2024-03-18, actual seal: 0 changes, ...":
// the box under test and its site, on one line.
std::string boxText(const BoxIdentityText& box);
// The same as verify's "box" member: hardware_id, version, seal_record,
// capacity, precision, gravity, site.
QJsonObject boxJson(const BoxIdentityText& box);

// "passed", "failed" or "incomplete".
std::string verdictName(verification::Verdict verdict);

// The results for people: instrument, plan, a table of the points, the
// repeatability and the verdict (with the reason a run ended early).
std::string resultsText(const verification::Plan& plan, const verification::Results& results);

// The results as the members of verify's JSON object: "instrument", "plan",
// "points", "repeatability" (null without loadings), "verdict" and
// "end_reason" (null unless the run ended early).
QJsonObject resultsJson(const verification::Plan& plan, const verification::Results& results);

} // namespace kq3::cli
