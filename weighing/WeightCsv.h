// The rows of the weight log: CSV as RFC 4180 has it (comma separated, CRLF
// line ends, fields quoted only where needed), numbers with '.' whatever the
// system's locale, so a spreadsheet anywhere opens the file as written.
#pragma once

#include "rules/WeightReport.h"

#include <QDateTime>
#include <QString>

namespace kq3 {

inline constexpr char kCsvLineEnd[] = "\r\n";

// The header line, without its line end.
QString weightCsvHeader();

// `text` as one field: in double quotes, with its quotes doubled, when it
// holds a comma, a quote or a line break; as it stands otherwise.
QString csvField(const QString& text);

// One report as a row, without its line end: the local arrival time, ISO 8601
// date and time with milliseconds and a space between them (2026-12-13
// 14:49:17.123: spreadsheets take it for a time, the form with "T" for text);
// net, tare and gross with the report's decimals; the unit title, decimals,
// kind, the status bits as a number and the stable and overflow bits alone
// (1 or 0); then the four AD counts.
QString weightCsvRow(const QDateTime& arrival, const WeightReport& report,
                     const QString& unitTitle);

} // namespace kq3
