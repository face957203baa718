// A seal record as the box answers it, "COUNT=3;DATE=2025-06-30", read into
// the record the library hands to its caller.
#pragma once

#include "wegrix.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace wegrix {

// Fields are KEY=VALUE separated by ';'. COUNT (decimal, 0..2^31-1) and DATE
// (yyyy-mm-dd, a real calendar day) must each appear once; other keys are
// left for later boxes and skipped. nullopt when the text is not a record.
std::optional<WgSealRecord> readSealRecord(std::string_view text, std::int32_t seal);

} // namespace wegrix
