/*
 * Builds the weight log's CSV text: the header, the quoting of one field, and one row per report
 * holding the arrival time, the formatted weights and the raw numbers, joined by commas. Line ends
 * are left to the caller, which appends kCsvLineEnd.
 */
#include "weighing/WeightCsv.h"

#include "weighing/ReportFormats.h"

#include <QStringList>

namespace kq3 {

QString weightCsvHeader() {
    return QStringLiteral("time,net,tare,gross,unit,decimals,kind,status,stable,overflow,"
                          "raw_ad,filtered_ad,zero_ad,weight_ad");
}

QString csvField(const QString& text) {
    const bool quote =
        text.contains(u',') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!quote)
        return text;
    // Only the text is changed, so a"b,c becomes "a""b,c" in quotes.
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString weightCsvRow(const QDateTime& arrival, const WeightReport& report,
                     const QString& unitTitle) {
    // The panel's own number format, which never uses the locale's separators.
    const auto weight = [&](double value) { return formatWeight(value, report.decimals, {}); };
    // Every field except the unit is a number or the time, so none needs quoting. The field order
    // must match weightCsvHeader.
    const QStringList fields{
        arrival.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
        weight(report.net),
        weight(report.tare),
        weight(report.gross),
        csvField(unitTitle),
        QString::number(report.decimals),
        QString::number(report.kind),
        QString::number(report.status),
        QString::number(report.stable() ? 1 : 0),
        QString::number(report.overflow() ? 1 : 0),
        QString::number(report.rawAd),
        QString::number(report.filteredAd),
        QString::number(report.zeroAd),
        QString::number(report.weightAd),
    };
    return fields.join(u',');
}

} // namespace kq3
