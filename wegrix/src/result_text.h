// Words for a result code, for progress texts and traces.
#pragma once

#include <cstdint>
#include <string>

namespace wegrix {

// "no answer within the time-out (50004)"
std::string describeResult(std::int32_t code);

} // namespace wegrix
