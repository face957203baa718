// The error plot on screen: a widget that draws ErrorPlot.h's drawing.
#pragma once

#include "rules/VerificationPlan.h"
#include "rules/VerificationResults.h"
#include "verification/VerificationTexts.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace kq3::verification {

class ErrorPlotView : public QWidget {
public:
    explicit ErrorPlotView(QWidget* parent = nullptr);

    void setTexts(const VerificationTexts& texts);
    // Draws the band of `plan` and the points; no plan, no plot.
    void show(const Plan& plan, const std::vector<PointResult>& points);
    const std::vector<PointResult>& points() const { return points_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VerificationTexts texts_;
    std::optional<Plan> plan_;
    std::vector<PointResult> points_;
};

} // namespace kq3::verification
