// The capacities the OP box offers as the tool shows them. Row i of the
// protocol's capacity table is item i of the capacity list; the status report
// looks capacities up by the same row.
#pragma once

#include "protocol/capacities.h"

#include <QString>

#include <cstdint>

namespace kq3 {

using wire::kCapacityGrams;

// The label of a capacity: grams below 1000 ("150g"), kilograms below 1000000
// ("1.5Kg"), tonnes above ("600T"), each number in its shortest decimal form.
QString capacityLabel(std::int32_t grams);

} // namespace kq3
