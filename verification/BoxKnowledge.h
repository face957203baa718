// What the tool knows of the box when the verification window opens.
#pragma once

#include "verification/VerificationReport.h"

#include <optional>

namespace kq3::verification {

struct BoxKnowledge {
    BoxIdentity identity;
    std::optional<int> capacityRow;  // of the last status report
    std::optional<int> precisionRow; // of the last status report
};

} // namespace kq3::verification
