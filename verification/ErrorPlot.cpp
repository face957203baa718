/*
 * Draws a verification error chart: load in kilograms across, error in divisions up, the band of
 * maximum permissible error shaded around zero, and one marker per test point coloured by its
 * verdict. mpeBand samples that error along the capacity and finds each step by bisection.
 * drawErrorPlot sizes both axes from the band and the points, sets its margins from the font
 * metrics, and then paints the grid, tick labels, band, joined up and down paths, markers, axis
 * titles and legend. The painter state is saved and restored, so the caller's pen, brush and
 * transform are left unchanged.
 */
#include "verification/ErrorPlot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace kq3::verification {
namespace {

const QColor kBandFill(46, 160, 67, 40);
const QColor kBandEdge(26, 127, 55);
const QColor kPassed(26, 127, 55);
const QColor kFailed(207, 34, 46);
const QColor kGrid(0, 0, 0, 28);
const QColor kUpLine(60, 60, 60);

constexpr int kBandSamples = 400;
constexpr int kBisections = 40;

// The error limit in grams divided by the division at that load. For example 10 g with a 5 g
// division gives 2.
double mpeInDivisions(const Instrument& instrument, double load) {
    return maximumPermissibleErrorGrams(instrument, load) / instrument.divisionFor(load);
}

// A step for the axis of about `wanted` ticks over `span`: 1, 2 or 5 × 10^n.
double niceStep(double span, int wanted) {
    // Worked example: span 12 with 4 wanted ticks gives raw 3 and power 1. Factors 1 and 2 are too
    // small, so the step is 5.
    const double raw = span / std::max(wanted, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0})
        if (raw <= factor * power)
            return factor * power;
    return 10 * power;
}

QString tickText(double value, double step) {
    // The decimals follow the step: 0.5 gives 1, and 5 or 10 give 0. The 1e-9 nudge keeps a log10
    // computed just below a whole number, such as for 0.1, from adding a decimal.
    const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 6);
    QString text = QString::number(value, 'f', decimals);
    // Steps added up in floating point can leave a tiny negative value near zero that would print
    // as "-0.0". Any value within half a step of zero loses its sign.
    if (text.startsWith(u'-') && std::abs(value) < step / 2)
        text.remove(0, 1);
    return text;
}

enum class Marker { Circle, TriangleDown, Diamond };

// Up and every kind not listed get the circle.
Marker markerOf(StepKind kind) {
    switch (kind) {
    case StepKind::Down:
        return Marker::TriangleDown;
    case StepKind::Repeatable:
        return Marker::Diamond;
    default:
        return Marker::Circle;
    }
}

// Each shape is scaled by radius around the point. The triangle's apex lies 1.2 radii below the
// point and its base 0.8 radii above.
void drawMarker(QPainter& painter, Marker marker, QPointF at, double radius) {
    switch (marker) {
    case Marker::Circle:
        painter.drawEllipse(at, radius, radius);
        break;
    case Marker::TriangleDown:
        painter.drawPolygon(QPolygonF{{at.x() - radius * 1.15, at.y() - radius * 0.8},
                                      {at.x() + radius * 1.15, at.y() - radius * 0.8},
                                      {at.x(), at.y() + radius * 1.2}});
        break;
    case Marker::Diamond:
        painter.drawPolygon(QPolygonF{{at.x(), at.y() - radius * 1.25},
                                      {at.x() + radius * 1.25, at.y()},
                                      {at.x(), at.y() + radius * 1.25},
                                      {at.x() - radius * 1.25, at.y()}});
        break;
    }
}

} // namespace

// Returns nothing when there are no ranges. With 60 000 g capacity the error limit is sampled
// every 150 g, and each change is placed between the previous sample and this one.
std::vector<BandStep> mpeBand(const Instrument& instrument) {
    std::vector<BandStep> steps;
    if (instrument.ranges.empty())
        return steps;
    const double top = instrument.capacityGrams();
    double from = 0;
    double mpe = mpeInDivisions(instrument, 0);
    for (int i = 1; i <= kBandSamples; ++i) {
        const double load = top * i / kBandSamples;
        const double next = mpeInDivisions(instrument, load);
        if (next == mpe)
            continue;
        // The edge lies between the last two samples: the last load with the
        // old MPE.
        double low = top * (i - 1) / kBandSamples;
        double high = load;
        // Forty halvings narrow that 150 g gap to about 150/2^40 g. Each middle point that still
        // has the old limit becomes low, so low ends as the last load known to keep it.
        for (int b = 0; b < kBisections; ++b) {
            const double middle = (low + high) / 2;
            (mpeInDivisions(instrument, middle) == mpe ? low : high) = middle;
        }
        steps.push_back({from, low, mpe});
        from = low;
        mpe = next;
    }
    // The last step always runs to the capacity.
    steps.push_back({from, top, mpe});
    return steps;
}

// The error is measured against the division at the nominal load. For example 3 g with a 2 g
// division gives 1.5.
double errorInDivisions(const Instrument& instrument, const PointResult& point) {
    return point.errorGrams / instrument.divisionFor(point.step.nominalGrams);
}

void drawErrorPlot(QPainter& painter, const QRectF& rect, const Plan& plan,
                   const std::vector<PointResult>& points, const VerificationTexts& texts) {
    const Instrument& instrument = plan.instrument;
    if (instrument.ranges.empty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double line = metrics.height();
    // The pen width grows with the font: a 28-pixel line height gives 2, and widths never go below
    // 1.
    const double thin = std::max(1.0, line / 14);
    const QString kg = texts[VerificationText::LoadUnit];

    // The scales: loads 0..Max in kilograms, errors symmetric around zero.
    const std::vector<BandStep> band = mpeBand(instrument);
    double highest = 0;
    for (const BandStep& step : band)
        highest = std::max(highest, step.mpeDivisions);
    for (const PointResult& point : points)
        highest = std::max(highest, std::abs(errorInDivisions(instrument, point)));
    // Worked example: if the largest limit or error is 1.5, niceStep(1.8, 4) gives 0.5 and yTop is
    // ceil(1.725 / 0.5) × 0.5 = 2.0. The error axis then runs from -2 to 2 in steps of 0.5.
    const double yStep = niceStep(highest * 1.2, 4);
    const double yTop = std::ceil(highest * 1.15 / yStep) * yStep;
    // The capacity in kilograms. 60 000 g gives 60, and niceStep(60, 6) gives a tick every 10 kg.
    const double xTop = instrument.capacityGrams() / 1000.0;
    const double xStep = niceStep(xTop, 6);

    // Room for the legend above, the tick labels and titles left and below.
    double yLabelWidth = 0;
    // The half-step slack keeps yTop itself in the loop despite rounding as the steps add up.
    for (double y = -yTop; y <= yTop + yStep / 2; y += yStep)
        yLabelWidth = std::max(yLabelWidth, metrics.horizontalAdvance(tickText(y, yStep)));
    // The left margin holds the rotated axis title, the widest tick label and a gap. The top keeps
    // 1.8 lines for the legend and the bottom 2.7 lines for the tick labels and the load-axis
    // title.
    const QRectF area(rect.left() + line * 1.6 + yLabelWidth + line * 0.4, rect.top() + line * 1.8,
                      rect.width() - (line * 2.0 + yLabelWidth + line * 0.4) - line * 0.8,
                      rect.height() - line * 1.8 - line * 2.7);
    if (area.width() <= 0 || area.height() <= 0) {
        painter.restore();
        return;
    }
    // The axis runs 3% past the capacity, so the last band edge does not sit on the frame.
    const double xMax = xTop * 1.03;
    auto px = [&](double kilograms) { return area.left() + area.width() * kilograms / xMax; };
    // Maps +yTop to the top edge, -yTop to the bottom edge and zero to the middle.
    auto py = [&](double divisions) {
        return area.top() + area.height() * (yTop - divisions) / (2 * yTop);
    };

    painter.fillRect(area, Qt::white);
    // Grid and ticks.
    painter.setPen(QPen(kGrid, thin));
    for (double y = -yTop; y <= yTop + yStep / 2; y += yStep)
        painter.drawLine(QPointF(area.left(), py(y)), QPointF(area.right(), py(y)));
    for (double x = 0; x <= xMax + 1e-9; x += xStep)
        painter.drawLine(QPointF(px(x), area.top()), QPointF(px(x), area.bottom()));
    painter.setPen(QPen(Qt::black, thin));
    for (double y = -yTop; y <= yTop + yStep / 2; y += yStep) {
        const QRectF label(rect.left(), py(y) - line / 2, area.left() - rect.left() - line * 0.3,
                           line);
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, tickText(y, yStep));
    }
    for (double x = 0; x <= xMax + 1e-9; x += xStep) {
        const QRectF label(px(x) - line * 3, area.bottom() + line * 0.2, line * 6, line);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, tickText(x, xStep));
    }

    // The band: filled, with its stepped edges.
    QPolygonF upper;
    // Each step adds two points at the same height, so neighbouring steps are joined by vertical
    // segments and the edge is stepped.
    for (const BandStep& step : band) {
        upper << QPointF(px(step.fromGrams / 1000), py(step.mpeDivisions))
              << QPointF(px(step.toGrams / 1000), py(step.mpeDivisions));
    }
    QPolygonF lower;
    // Mirroring about the zero line: the lower y is 2·py(0) minus the upper y.
    for (const QPointF& p : upper)
        lower << QPointF(p.x(), 2 * py(0) - p.y());
    QPolygonF fill = upper;
    // The upper edge forward, then the lower edge backward, closes one ring for the fill.
    for (auto it = lower.crbegin(); it != lower.crend(); ++it)
        fill << *it;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBandFill);
    painter.drawPolygon(fill);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kBandEdge, thin * 1.6));
    painter.drawPolyline(upper);
    painter.drawPolyline(lower);
    painter.setPen(QPen(Qt::black, thin));
    painter.drawLine(QPointF(area.left(), py(0)), QPointF(area.right(), py(0)));
    painter.drawRect(area);

    // The points, up and down joined in the order taken.
    auto pointAt = [&](const PointResult& point) {
        // Clamping to ±yTop keeps every marker inside the frame.
        return QPointF(px(point.step.nominalGrams / 1000),
                       py(std::clamp(errorInDivisions(instrument, point), -yTop, yTop)));
    };
    // Up points and down points are each joined in the order they appear in points, down ones
    // dashed. Repeatable points are never joined.
    for (const StepKind kind : {StepKind::Up, StepKind::Down}) {
        QPolygonF path;
        for (const PointResult& point : points)
            if (point.step.kind == kind)
                path << pointAt(point);
        painter.setPen(QPen(kUpLine, thin, kind == StepKind::Up ? Qt::SolidLine : Qt::DashLine));
        painter.drawPolyline(path);
    }
    const double radius = line * 0.28;
    // A failed point is drawn 1.3 times larger with a darker outline, so it stands out against
    // passed ones.
    for (const PointResult& point : points) {
        painter.setPen(QPen(point.passed() ? Qt::black : kFailed.darker(160), thin));
        painter.setBrush(point.passed() ? kPassed : kFailed);
        drawMarker(painter, markerOf(point.step.kind), pointAt(point),
                   point.passed() ? radius : radius * 1.3);
    }

    // Axis titles.
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawText(QRectF(area.left(), area.bottom() + line * 1.3, area.width(), line),
                     Qt::AlignHCenter | Qt::AlignTop, texts[VerificationText::LoadAxis].arg(kg));
    painter.save();
    // After the -90° turn the rectangle is centred on the origin along the vertical axis, so the
    // error title reads bottom to top beside the area.
    painter.translate(rect.left() + line * 0.1, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-area.height() / 2, 0, area.height(), line), Qt::AlignCenter,
                     texts[VerificationText::ErrorAxis]);
    painter.restore();

    // The legend: the band, the three kinds, the two verdicts.
    struct Entry {
        QString text;
        std::optional<Marker> marker;
        QColor colour;
    };
    // The repeat label takes an argument, which is filled with an empty string and trimmed, so
    // only the label is left.
    const std::vector<Entry> legend{
        {texts[VerificationText::BandLegend], std::nullopt, kBandFill},
        {texts[VerificationText::UpKind], Marker::Circle, Qt::white},
        {texts[VerificationText::DownKind], Marker::TriangleDown, Qt::white},
        {texts[VerificationText::RepeatKind].arg(QString()).trimmed(), Marker::Diamond, Qt::white},
        {texts[VerificationText::PointPassed], Marker::Circle, kPassed},
        {texts[VerificationText::PointFailed], Marker::Circle, kFailed},
    };
    // Entries are laid out left to right in one row from the area's left edge without wrapping.
    // Each one advances by its swatch, a gap, its text width and a wider gap.
    double x = area.left();
    const double y = rect.top() + line * 0.9;
    for (const Entry& entry : legend) {
        if (entry.marker) {
            painter.setPen(QPen(Qt::black, thin));
            painter.setBrush(entry.colour);
            drawMarker(painter, *entry.marker, QPointF(x + radius * 1.3, y), radius);
        } else {
            painter.setPen(QPen(kBandEdge, thin * 1.6));
            painter.setBrush(entry.colour);
            painter.drawRect(QRectF(x, y - line * 0.3, line * 1.2, line * 0.6));
        }
        x += (entry.marker ? radius * 2.6 : line * 1.2) + line * 0.3;
        painter.setPen(Qt::black);
        const double width = metrics.horizontalAdvance(entry.text);
        painter.drawText(QRectF(x, y - line / 2, width + 2, line), Qt::AlignLeft | Qt::AlignVCenter,
                         entry.text);
        x += width + line * 0.9;
    }
    painter.restore();
}

} // namespace kq3::verification
