// Full-scale capacities the OP box offers, in grams. Row i is item i of the
// capacity list; the status report looks capacities up by the same row.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace kq3 {

inline constexpr std::array<std::int32_t, 21> kCapacityGrams{
    150,     300,      600,      1500,     3000,      6000,      15000,
    30000,   60000,    150000,   300000,   600000,    1500000,   3000000,
    6000000, 15000000, 30000000, 60000000, 150000000, 300000000, 600000000};

// The label of a capacity: grams below 1000 ("150g"), kilograms below 1000000
// ("1.5Kg"), tonnes above ("600T"), each number in its shortest decimal form.
QString capacityLabel(std::int32_t grams);

} // namespace kq3
