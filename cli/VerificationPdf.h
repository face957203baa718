// The seam between kq3-cli and the verification report's PDF writer. kq3-cli
// gathers what the report says about the box in plain text; the writer lives
// in the verification folder (Qt GUI, drawn offscreen). A kq3-cli built
// without that folder says so when --report is asked for, before any run.
#pragma once

#include "cli/BoxIdentity.h"
#include "rules/VerificationPlan.h"
#include "rules/VerificationResults.h"

#include <chrono>
#include <optional>
#include <string>

namespace kq3::cli {

// False in a kq3-cli built without the PDF writer.
bool pdfReportAvailable();

// Writes the report of a run to `path`; none when written, else why not.
std::optional<std::string> writeVerificationPdf(const std::string& path, const BoxIdentityText& box,
                                                const verification::Plan& plan,
                                                const verification::Results& results,
                                                std::chrono::system_clock::time_point when);

} // namespace kq3::cli
