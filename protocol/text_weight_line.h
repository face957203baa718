// The text weight line of the active and passive protocols, as the box sends it:
//
//   ST,NT,ZR,+  12.500kg CR LF
//   |  |  |  |  |       +- unit symbol (unitSymbol of the weighing unit)
//   |  |  |  |  +--------- value: 8 characters, right-aligned, point as separator
//   |  |  |  +------------ sign: + or -
//   |  |  +--------------- ZR = at the centre of zero, -- = not
//   |  +------------------ NT = net (tare in use), GS = gross
//   +--------------------- ST stable, US unstable, OL overflow or no power-on zero
//
// With OL the value field reads "OL" right-aligned in its 8 characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wire {

enum class TextState { Stable, Unstable, Fault };

struct TextWeight {
    TextState state = TextState::Stable;
    bool net = false;    // tare in use: the tare indicator
    bool atZero = false; // the zero indicator
    bool negative = false;
    std::string value; // digits and point, as shown, e.g. "12.500"
    std::string unit;  // e.g. "kg"
    bool operator==(const TextWeight&) const = default;
};

std::string formatTextWeight(const TextWeight& w); // without CR LF
std::optional<TextWeight> parseTextWeight(std::string_view line);

// What the library hands to OnTextWeightReport for a parsed line.
struct TextWeightReport {
    std::string stateText;       // "S", "U" or "F"
    std::string headText;        // sign, "+" or "-"
    std::string valueText;       // value field without its padding, e.g. "12.500"
    std::string tailText;        // unit symbol
    std::int32_t indicators = 0; // 0x10 zero indicator, 0x20 tare indicator
};
// nullopt when the line is not a text weight line.
std::optional<TextWeightReport> parseTextWeightReport(std::string_view line);

// ASCII symbol of weighing-unit row 0..15 on text lines; "?" outside.
std::string_view unitSymbol(int unitIndex);

} // namespace wire
