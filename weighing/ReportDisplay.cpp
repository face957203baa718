// The live display: what the box's weight, text weight, temperature and
// country reports show on the main window. The texts come from
// weighing/ReportFormats; these handlers only write them.
#include "app/Unit1.h"
#include "ui_OtherSettingsPage.h"
#include "ui_Unit1.h"
#include "weighing/ReportFormats.h"
#include "weighing/WeightTrend.h"

#include <QApplication>

using namespace Qt::StringLiterals;
using kq3::Message;

namespace {

// Zero and tare panels take this colour when their indicator bit is set. Otherwise they take the
// palette's button colour, so they look unlit.
const QColor kIndicatorOn(0, 128, 0);

QColor buttonFace() {
    return QApplication::palette().color(QPalette::Button);
}

} // namespace

// Brings Panel4 to the front and marks the report as arrived, which refreshes the stale-weight
// greying. It then fills the status panels, the labels chosen by the report's kind, the overflow
// dashes, the trend and the verification.
void TForm1::OnWeightReport(const kq3::WeightReport& report) {
    const auto& [net, tare, gross, kind, decimals, unitIndex, rawAd, filteredAd, zeroAd, weightAd,
                 status] = report;
    ui->Panel4->show();
    ui->Panel4->raise();
    weightReportArrived();

    // An index outside the table, for example 17 with five units, shows as "[unit 17]" rather than
    // failing.
    const auto& units = texts_.weighingUnits();
    const QString unit = unitIndex >= 0 && unitIndex < static_cast<int>(units.size())
                             ? units[static_cast<std::size_t>(unitIndex)]
                             : kq3::unknownUnitTitle(unitIndex);
    auto format = [&](double value) { return kq3::formatWeight(value, decimals, unit); };

    // The caption is reset on every report, so a preset-tare caption set by an earlier kind-2
    // report does not stay after a kind-1 report.
    ui->lbl6->setText(texts_.message(Message::TareCaption));

    const kq3::StatusPanels panels = kq3::statusPanels(status);
    for (std::size_t i = 0; i < panels.messages.size(); ++i) {
        statusPanel(static_cast<int>(i))->setText(texts_.message(panels.messages[i]));
    }
    readings_.weightReported(report);

    switch (kind) {
    case 0:
        ui->lbl3->setText(format(net));
        // For kind 0 only the net is taken from the report. Tare and gross show zero in the
        // report's decimals.
        ui->lbl5->setText(format(0.0));
        ui->lbl7->setText(format(0.0));
        break;
    case 1:
    case 2:
        ui->lbl3->setText(format(net));
        ui->lbl5->setText(format(tare));
        ui->lbl7->setText(format(gross));
        if (kind == 2) {
            ui->lbl6->setText(texts_.message(Message::PresetTareCaption));
        }
        break;
    // Kind 127 leaves the weight labels alone and logs the four AD counts as one comma-separated
    // line.
    case 127:
        appendLine(texts_.message(Message::RawAdLabel) + QString::number(rawAd) + u',' +
                   texts_.message(Message::FilteredAdLabel) + QString::number(filteredAd) + u',' +
                   texts_.message(Message::ZeroAdLabel) + QString::number(zeroAd) + u',' +
                   texts_.message(Message::WeightAdLabel) + QString::number(weightAd));
        break;
    default:
        break;
    }

    // This comes after the switch, so the dashes overwrite whatever the kind wrote, including the
    // zeros of kind 0.
    if (panels.overflow) {
        for (QLabel* value : {ui->lbl3, ui->lbl5, ui->lbl7}) {
            value->setText(kq3::kOverflowDashes);
        }
    }

    // The trend receives the same unit title as the labels, including the "[unit N]" fallback.
    weightTrend_->addReport(report, unit);
    verificationReport(report);
}

// Brings pnl5 to the front and marks the report as arrived. The caption changes only for states F,
// S and U.
void TForm1::OnTextWeightReport(const QString& stateText, const QString& headText,
                                const QString& valueText, const QString& tailText,
                                std::int32_t indicators) {
    ui->pnl5->show();
    ui->pnl5->raise();
    weightReportArrived();

    if (const auto message = kq3::weightStatusMessage(stateText)) {
        ui->weightStatus->setCaption(texts_.message(*message));
    }
    ui->NeoNumLED->setText(kq3::ledText(stateText, headText, valueText, tailText));

    ui->zeroPan->setColor((indicators & WG_INDICATOR_ZERO) ? kIndicatorOn : buttonFace());
    ui->flayPan->setColor((indicators & WG_INDICATOR_TARE) ? kIndicatorOn : buttonFace());
    // The flag is updated only when the tare indicator is on. btndeTareClick reads it at click
    // time.
    if (const auto allowed = kq3::tareAllowedAfter(indicators, stateText, valueText)) {
        tareAllowed_ = *allowed;
    }
}

void TForm1::OnTemperatureReport(std::int32_t compensating, std::int32_t compensationLevel,
                                 std::int32_t pointCount, const WgTemperaturePoints& points) {
    appendLine(texts_.message(Message::CompensatingNow) + QString::number(compensating));
    appendLine(texts_.message(Message::CompensationLevel) + QString::number(compensationLevel));
    // Always all fifteen records, whatever the count says.
    appendLine(texts_.message(Message::LearntPointCount) + QString::number(pointCount));
    // Each span is printed in general format, so very large or very small spans appear in E
    // notation.
    for (const WgTemperaturePoint& point : points.points) {
        appendLine(texts_.message(Message::PointTemperature) + QString::number(point.temperature) +
                   u"  "_s + texts_.message(Message::PointZeroAd) + QString::number(point.zeroAd) +
                   u"  "_s + texts_.message(Message::PointSpan) + kq3::formatGeneral(point.span));
    }
}

void TForm1::OnCountryCodeReport(std::int32_t countryCode) {
    appendLine(texts_.message(Message::ReadCountry) + texts_.message(Message::Success) + u':' +
               QString::number(countryCode));
    // A code beyond the combo box's rows is only logged and does not change the selection.
    if (countryCode >= 0 && countryCode < otherSettingsPage().cbxOpBoxCountryCode->count()) {
        otherSettingsPage().cbxOpBoxCountryCode->setCurrentIndex(countryCode);
    }
}

// The box sends this report with nothing the tool shows.
void TForm1::OnIgnoredReport(std::int32_t) {}
