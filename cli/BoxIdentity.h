// The box under test and its site as a verification run records them: read
// from the box before the first prompt, so a run the link ends still has them.
#pragma once

#include <string>

namespace kq3::cli {

// Empty texts print as "-" in the report.
struct BoxIdentityText {
    std::string hardwareId;
    std::string version;    // version text and date
    std::string sealRecord; // the actual seal record in words
    std::string capacity;   // as the window labels it, for example "30Kg"
    std::string precision;  // the precision row's words
    std::string gravity;    // m/s2, as the box reports it
    std::string site;       // city, or as the technician names it
};

} // namespace kq3::cli
