// An electronic lead seal: a counter of changes to the metrological parameters
// and the date of the last one. The box keeps the actual record, bumped on every
// such change, and the certification record, copied from the actual one when
// factory mode is left (the state the box was certified in). A difference
// between the two shows an uncertified change.
#pragma once

#include "opbox/model/civil_date.h"

#include <cstdint>
#include <string>

namespace opbox {

struct SealRecord {
    std::uint32_t count = 0;
    CivilDate date;
    bool operator==(const SealRecord&) const = default;

    // As the box answers it: "COUNT=3;DATE=2024-05-01".
    std::string text() const { return "COUNT=" + std::to_string(count) + ";DATE=" + date.text(); }
};

} // namespace opbox
