// The conformance run: the checks of docs/wire-protocol.md, section by
// section, against a box on a raw link.
#pragma once

#include "raw_link.h"
#include "rules.h"

#include <iosfwd>
#include <string>

namespace conformance {

struct RunOptions {
    std::string password = "480913";
    // Learning, factory settings and download change the box: only when asked.
    bool destructive = false;
};

// Runs every check; progress lines go to `log`.
void runChecks(RawLink& link, Verdicts& verdicts, const RunOptions& options, std::ostream& log);

} // namespace conformance
