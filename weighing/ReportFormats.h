// Texts the live display builds from the box's reports. Pure functions: the
// report handlers of the main window only look texts up and write them.
#pragma once

#include "text/Messages.h"

#include <QString>

#include <array>
#include <optional>

namespace kq3 {

// Highest number of decimals shown digit by digit. The wire carries the count
// in one byte (at most 255), and a double has no non-zero digit beyond the
// 1074th after the point; a larger count, or one below 0, is a damaged report
// and the value is shown in general format instead.
inline constexpr int kMaxDecimals = 4096;

// The value in fixed point with `decimals` digits after the point, no
// thousands separators, followed directly by the unit title: 1.500公斤.
QString formatWeight(double value, int decimals, const QString& unitTitle);

// Title shown for a weighing-unit row outside the table, e.g. "[unit 17]".
QString unknownUnitTitle(int unitIndex);

// General float format: shortest text with at most 15 significant digits;
// scientific (1.5E20, 1E-6) only beyond 15 integer digits or below 0.00001.
QString formatGeneral(double value);

// Status bar panels 0..6 of a weight report: the message each shows.
struct StatusPanels {
    std::array<Message, 7> messages{};
    bool stable = false;
    bool overflow = false;
};
StatusPanels statusPanels(int status);

// "----" in all three weight labels when the box reports an overflow.
inline const QString kOverflowDashes = QStringLiteral("----");
// The single-figure display's text for a fault ("F") report.
inline const QString kFaultDashes = QStringLiteral("----------");

// The single-figure display: the three pieces joined, blanks and control
// characters trimmed at both ends; dashes for state "F".
QString ledText(const QString& stateText, const QString& headText, const QString& valueText,
                const QString& tailText);

// Whether the text protocol's tare may be sent after a text weight report.
// nullopt: the report leaves the flag as it was (tare indicator off).
// A value that is not a number counts as positive while unstable: the box
// is not known to be empty, so taring stays refused.
std::optional<bool> tareAllowedAfter(int indicators, const QString& stateText,
                                     const QString& valueText);

// Message of the weight-status panel, or nullopt to keep the caption.
std::optional<Message> weightStatusMessage(const QString& stateText);

} // namespace kq3
