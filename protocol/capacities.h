// The full-scale capacities a box offers, in grams: what capacity row i means
// on the wire (the capacity command's field, the status report's scale type).
// One table for the box and the tool.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace wire {

inline constexpr std::array<std::int32_t, 21> kCapacityGrams{
    150,     300,      600,      1500,     3000,      6000,      15000,
    30000,   60000,    150000,   300000,   600000,    1500000,   3000000,
    6000000, 15000000, 30000000, 60000000, 150000000, 300000000, 600000000};

inline constexpr int kCapacityCount = static_cast<int>(kCapacityGrams.size());

// Capacity of row 0..20 in grams; none outside the table.
constexpr std::optional<std::int32_t> capacityGrams(std::int32_t row) {
    if (row < 0 || row >= kCapacityCount)
        return std::nullopt;
    return kCapacityGrams[static_cast<std::size_t>(row)];
}

// The row of a capacity in grams; none for a capacity the table lacks.
constexpr std::optional<std::int32_t> capacityRow(std::int32_t grams) {
    for (std::size_t row = 0; row < kCapacityGrams.size(); ++row) {
        if (kCapacityGrams[row] == grams)
            return static_cast<std::int32_t>(row);
    }
    return std::nullopt;
}

} // namespace wire
