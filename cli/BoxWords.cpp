/*
 * Maps the box's table rows to English names for output, and typed names back to rows. Each name
 * lookup goes through one bounds check, so an unknown row prints as a bracketed tag and never
 * reads past its table.
 */
#include "cli/BoxWords.h"

#include <array>

namespace kq3::cli {

namespace {

constexpr std::array<const char*, 16> kWeighingUnits{
    "g",      "kg",      "t",       "HK fen",   "HK qian",  "HK tael", "HK catty", "HK picul",
    "TW fen", "TW qian", "TW tael", "TW catty", "TW picul", "oz",      "lb",       "klb"};

// Names without blanks, so they can be typed as `unit hk-catty`.
constexpr std::array<const char*, 8> kMainUnits{"kg",       "g",       "hk-catty", "hk-tael",
                                                "tw-catty", "tw-tael", "lb",       "oz"};

// Sized from kLastPrecisionRow, so the header's stated range and this table's length stay tied.
constexpr std::array<const char*, kLastPrecisionRow + 1> kPrecisionClasses{
    "2 ranges, 6000 divisions",     "single range, 3000 divisions",  "3 ranges, 3000 divisions",
    "2 ranges, 15000 divisions",    "single range, 15000 divisions", "single range, 6000 divisions",
    "4 ranges, 30000 divisions",    "3 ranges, 30000 divisions",     "2 ranges, 30000 divisions",
    "single range, 30000 divisions"};

template <std::size_t N>
std::string rowName(const std::array<const char*, N>& table, std::int32_t row, const char* what) {
    if (row >= 0 && static_cast<std::size_t>(row) < N) {
        return table[static_cast<std::size_t>(row)];
    }
    // Row 16 with "unit" gives "[unit 16]"; row -1 gives "[unit -1]".
    return std::string("[") + what + " " + std::to_string(row) + "]";
}

} // namespace

std::string weighingUnitName(std::int32_t row) {
    return rowName(kWeighingUnits, row, "unit");
}
std::string mainUnitName(std::int32_t row) {
    return rowName(kMainUnits, row, "unit");
}
std::string precisionClassName(std::int32_t row) {
    return rowName(kPrecisionClasses, row, "precision");
}

// An exact, case-sensitive match against the blank-free names, so "HK-Catty" finds no row.
std::optional<std::int32_t> mainUnitRow(const std::string& name) {
    for (std::size_t row = 0; row < kMainUnits.size(); ++row) {
        if (name == kMainUnits[row]) {
            return static_cast<std::int32_t>(row);
        }
    }
    return std::nullopt;
}

// Only these three lowercase words are known; anything else yields no number.
std::optional<std::int32_t> protocolNumber(const std::string& name) {
    if (name == "active") {
        return 1;
    }
    if (name == "passive") {
        return 2;
    }
    if (name == "digital") {
        return 3;
    }
    return std::nullopt;
}

} // namespace kq3::cli
