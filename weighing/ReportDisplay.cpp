// The live display: what the box's weight, text weight, temperature and
// country reports show on the main window. The texts come from
// weighing/ReportFormats; these handlers only write them.
#include "app/Unit1.h"
#include "ui_Unit1.h"
#include "weighing/ReportFormats.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTareCaption = 18;
constexpr int kPresetTareCaption = 33;
constexpr int kRawAd = 34;
constexpr int kFilteredAd = 35;
constexpr int kZeroAd = 36;
constexpr int kWeightAd = 37;
constexpr int kCompensating = 0;
constexpr int kCompensationLevel = 1;
constexpr int kPointCount = 2;
constexpr int kTemperature = 3;
constexpr int kPointZeroAd = 4;
constexpr int kSpan = 5;
constexpr int kReadCountry = 77;
constexpr int kSuccess = 73;

const QColor kIndicatorOn(0, 128, 0);

QColor buttonFace() {
    return QApplication::palette().color(QPalette::Button);
}

} // namespace

void TForm1::OnWeightReport(double net, double tare, double gross, std::int32_t kind,
                            std::int32_t decimals, std::int32_t unitIndex, std::int32_t rawAd,
                            std::int32_t filteredAd, std::int32_t zeroAd, std::int32_t weightAd,
                            std::int32_t status) {
    ui->Panel4->show();
    ui->Panel4->raise();

    const auto& units = texts_.weighingUnits();
    const QString unit = unitIndex >= 0 && unitIndex < static_cast<int>(units.size())
                             ? units[static_cast<std::size_t>(unitIndex)]
                             : weighing::unknownUnitTitle(unitIndex);
    auto format = [&](double value) { return weighing::formatWeight(value, decimals, unit); };

    ui->lbl6->setText(texts_.message(kTareCaption));

    const weighing::StatusPanels panels = weighing::statusPanels(status);
    for (std::size_t i = 0; i < panels.messages.size(); ++i) {
        statusPanel(static_cast<int>(i))->setText(texts_.message(panels.messages[i]));
    }
    if (panels.stable && !panels.overflow) {
        lastStableWeightAd_ = weightAd;
    }

    switch (kind) {
    case 0:
        ui->lbl3->setText(format(net));
        ui->lbl5->setText(format(0.0));
        ui->lbl7->setText(format(0.0));
        break;
    case 1:
    case 2:
        ui->lbl3->setText(format(net));
        ui->lbl5->setText(format(tare));
        ui->lbl7->setText(format(gross));
        if (kind == 2) {
            ui->lbl6->setText(texts_.message(kPresetTareCaption));
        }
        break;
    case 127:
        appendLine(texts_.message(kRawAd) + QString::number(rawAd) + u',' +
                   texts_.message(kFilteredAd) + QString::number(filteredAd) + u',' +
                   texts_.message(kZeroAd) + QString::number(zeroAd) + u',' +
                   texts_.message(kWeightAd) + QString::number(weightAd));
        break;
    default:
        break;
    }

    if (panels.overflow) {
        for (QLabel* value : {ui->lbl3, ui->lbl5, ui->lbl7}) {
            value->setText(weighing::kOverflowDashes);
        }
    }
}

void TForm1::OnTextWeightReport(const QString& stateText, const QString& headText,
                                const QString& valueText, const QString& tailText,
                                std::int32_t indicators) {
    ui->pnl5->show();
    ui->pnl5->raise();

    if (const auto message = weighing::weightStatusMessage(stateText)) {
        ui->weightStatus->setCaption(texts_.message(*message));
    }
    ui->NeoNumLED->setText(weighing::ledText(stateText, headText, valueText, tailText));

    ui->zeroPan->setColor((indicators & 0x10) ? kIndicatorOn : buttonFace());
    ui->flayPan->setColor((indicators & 0x20) ? kIndicatorOn : buttonFace());
    if (const auto allowed = weighing::tareAllowedAfter(indicators, stateText, valueText)) {
        tareAllowed_ = *allowed;
    }
}

void TForm1::OnTemperatureReport(std::int32_t compensating, std::int32_t compensationLevel,
                                 std::int32_t pointCount, const WgTemperaturePoints& points) {
    appendLine(texts_.message(kCompensating) + QString::number(compensating));
    appendLine(texts_.message(kCompensationLevel) + QString::number(compensationLevel));
    // Always all fifteen records, whatever the count says.
    appendLine(texts_.message(kPointCount) + QString::number(pointCount));
    for (const WgTemperaturePoint& point : points.points) {
        appendLine(texts_.message(kTemperature) + QString::number(point.temperature) + u"  "_s +
                   texts_.message(kPointZeroAd) + QString::number(point.zeroAd) + u"  "_s +
                   texts_.message(kSpan) + weighing::formatGeneral(point.span));
    }
}

void TForm1::OnCountryCodeReport(std::int32_t countryCode) {
    appendLine(texts_.message(kReadCountry) + texts_.message(kSuccess) + u':' +
               QString::number(countryCode));
    if (countryCode >= 0 && countryCode < ui->cbxOpBoxCountryCode->count()) {
        ui->cbxOpBoxCountryCode->setCurrentIndex(countryCode);
    }
}
