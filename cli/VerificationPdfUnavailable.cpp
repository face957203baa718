// kq3-cli without the verification report's PDF writer: --report is refused
// before a run starts, and the CSV of the points still works.
#include "cli/VerificationPdf.h"

namespace kq3::cli {

bool pdfReportAvailable() {
    return false;
}

std::optional<std::string> writeVerificationPdf(const std::string&, const BoxIdentityText&,
                                                const verification::Plan&,
                                                const verification::Results&,
                                                std::chrono::system_clock::time_point) {
    return "this kq3-cli was built without the PDF report";
}

} // namespace kq3::cli
