// The error plot of a verification run: each reading's error, in e of the
// partial range its load falls in, against the load, inside the stepped band
// of the maximum permissible error. Drawn with QPainter into any rectangle, so
// the window's plot and the PDF report are the same drawing.
#pragma once

#include "rules/VerificationPlan.h"
#include "rules/VerificationResults.h"
#include "verification/VerificationTexts.h"

#include <QRectF>

#include <vector>

class QPainter;

namespace kq3::verification {

// One flat piece of the MPE band: loads from..to (grams) allow ±mpe e.
struct BandStep {
    double fromGrams = 0;
    double toGrams = 0;
    double mpeDivisions = 0;
};

// The band from no load to Max, one step per stretch of equal MPE in e, its
// edges where the MPE changes (found to well below a gram).
std::vector<BandStep> mpeBand(const Instrument& instrument);

// A point's error in e of the range its nominal load falls in.
double errorInDivisions(const Instrument& instrument, const PointResult& point);

// Draws the frame, the axes with their titles, the band, the points (shape by
// up, down or repeatability; filled green when within the MPE, red when not)
// and a legend into `rect`. Sizes follow the painter's font, so the same call
// suits a screen and a printed page.
void drawErrorPlot(QPainter& painter, const QRectF& rect, const Plan& plan,
                   const std::vector<PointResult>& points, const VerificationTexts& texts);

} // namespace kq3::verification
