// The report of a verification run that a verifier signs: a PDF of one or two
// pages (the box, the site, the plan, the table of points, the error plot
// with its MPE band, the repeatability, the verdict and the signature lines)
// and the points as CSV. Qt GUI without widgets, so kq3-cli can write it
// under an offscreen QGuiApplication.
#pragma once

#include "rules/VerificationPlan.h"
#include "rules/VerificationResults.h"
#include "verification/VerificationTexts.h"

#include "protocol/expected.h"
#include <QDateTime>

#include <QString>

namespace kq3::verification {

// What the report says about the box and its site, as read from it before
// the run (empty texts print as "-").
struct BoxIdentity {
    QString hardwareId; // __WegrixLastHardwareId
    QString version;    // version text and date
    QString sealRecord; // the last seal record, as the status report words it
    QString capacity;   // for example "30 kg"
    QString precision;  // the precision row's text
    QString gravity;    // m/s2, as the box reports it
    QString site;       // city or latitude/altitude
};

struct ReportContent {
    BoxIdentity box;
    Plan plan;
    Results results;
    QDateTime when;
};

// Success, or why a report file could not be written.
using ReportWritten = wire::Expected<void, QString>;

// Writes the PDF; an error says why the file could not be written (the
// system's reason; the caller names the file). A failure leaves no partial
// file, and a file of that name as it was.
ReportWritten writePdfReport(const QString& path, const ReportContent& content,
                             const VerificationTexts& texts);
// Writes pointsCsv() to a file, with errors as writePdfReport's.
ReportWritten writeCsvReport(const QString& path, const ReportContent& content);

} // namespace kq3::verification
