// The verdicts for people (one block per rule, the bytes seen with every
// failure) and for test servers (JUnit XML).
#pragma once

#include "rules.h"

#include <iosfwd>
#include <string>

namespace conformance {

struct RunSummary {
    std::string port;
    double seconds = 0;
    bool destructive = false;
};

void writeTextReport(std::ostream& out, const Verdicts& verdicts, const RunSummary& run);
void writeJUnit(std::ostream& out, const Verdicts& verdicts, const RunSummary& run);

} // namespace conformance
