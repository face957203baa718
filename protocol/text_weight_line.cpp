/*
 * Formats and parses the fixed-column text weight line. split() checks the commas at columns 2, 5
 * and 8, the three two-letter codes, the sign and an 8-character value field, and returns views
 * into the line. parseTextWeight and parseTextWeightReport both build on split(), so they accept
 * exactly the same lines. formatTextWeight writes the same column layout, right-aligning the value
 * and putting OL in its place on a fault.
 */
#include "protocol/text_weight_line.h"

#include <array>
#include <cctype>

namespace wire {

namespace {

constexpr std::size_t kValueWidth = 8;
constexpr std::string_view kOverflowValue = "OL";

std::string_view stateCode(TextState s) {
    switch (s) {
    case TextState::Stable:
        return "ST";
    case TextState::Unstable:
        return "US";
    case TextState::Fault:
        return "OL";
    }
    return "OL";
}

std::optional<TextState> stateFromCode(std::string_view c) {
    if (c == "ST")
        return TextState::Stable;
    if (c == "US")
        return TextState::Unstable;
    if (c == "OL")
        return TextState::Fault;
    return std::nullopt;
}

// Only spaces are stripped; tabs and other whitespace are kept and then fail isDecimal.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Digits with at most one point inside them: "12.500" and "3" pass, ".5" and "5." fail; a sign
// never belongs to this field.
bool isDecimal(std::string_view s) {
    std::size_t digits = 0, points = 0;
    for (char c : s) {
        if (c == '.')
            ++points;
        else if (std::isdigit(static_cast<unsigned char>(c)))
            ++digits;
        else
            return false;
    }
    return digits > 0 && points <= 1 && s.front() != '.' && s.back() != '.';
}

struct Fields {
    TextState state;
    bool net;
    bool atZero;
    char sign;
    std::string_view valueField; // as sent, with its padding
    std::string_view unit;
};

// ST,NT,ZR,+  12.500kg
std::optional<Fields> split(std::string_view line) {
    constexpr std::size_t kValueStart = 10; // after "ST,NT,ZR,+"
    // Needs at least 18 characters, ten for codes and sign plus the whole value field; the unit
    // may be empty.
    if (line.size() < kValueStart + kValueWidth || line[2] != ',' || line[5] != ',' ||
        line[8] != ',')
        return std::nullopt;
    auto state = stateFromCode(line.substr(0, 2));
    const auto gross = line.substr(3, 2);
    const auto zero = line.substr(6, 2);
    const char sign = line[9];
    if (!state || (gross != "NT" && gross != "GS") || (zero != "ZR" && zero != "--") ||
        (sign != '+' && sign != '-'))
        return std::nullopt;
    const auto valueField = line.substr(kValueStart, kValueWidth);
    const auto value = trimBlanks(valueField);
    // Digits are accepted in every state, and "OL" only with the OL state code.
    if (!(isDecimal(value) || (*state == TextState::Fault && value == kOverflowValue)))
        return std::nullopt;
    // The unit is whatever follows the value field and is not checked.
    return Fields{*state, gross == "NT", zero == "ZR",
                  sign,   valueField,    line.substr(kValueStart + kValueWidth)};
}

} // namespace

std::string formatTextWeight(const TextWeight& w) {
    // On a fault the caller's value is ignored and OL is written.
    const std::string_view value = w.state == TextState::Fault ? kOverflowValue : w.value;
    // "12.500" gets two spaces; a value of 8 characters or more gets none and is written whole.
    const std::size_t pad = value.size() < kValueWidth ? kValueWidth - value.size() : 0;
    std::string out;
    out.reserve(10 + pad + value.size() + w.unit.size());
    out.append(stateCode(w.state))
        .append(w.net ? ",NT" : ",GS")
        .append(w.atZero ? ",ZR," : ",--,")
        .append(w.negative ? "-" : "+")
        .append(pad, ' ')
        .append(value)
        .append(w.unit);
    return out;
}

std::optional<TextWeight> parseTextWeight(std::string_view line) {
    auto f = split(line);
    if (!f)
        return std::nullopt;
    TextWeight w;
    w.state = f->state;
    w.net = f->net;
    w.atZero = f->atZero;
    w.negative = f->sign == '-';
    w.value = std::string(trimBlanks(f->valueField));
    w.unit = std::string(f->unit);
    // On a fault the value field's text is dropped, whether it read OL or digits.
    if (w.state == TextState::Fault)
        w.value.clear();
    return w;
}

std::optional<TextWeightReport> parseTextWeightReport(std::string_view line) {
    auto f = split(line);
    if (!f)
        return std::nullopt;
    TextWeightReport r;
    switch (f->state) {
    case TextState::Stable:
        r.stateText = std::string(1, 'S');
        break;
    case TextState::Unstable:
        r.stateText = std::string(1, 'U');
        break;
    case TextState::Fault:
        r.stateText = std::string(1, 'F');
        break;
    }
    r.headText = std::string(1, f->sign);
    // Without the field's padding, so the pieces join into "+1.235kg".
    r.valueText = std::string(trimBlanks(f->valueField));
    r.tailText = std::string(f->unit);
    // "ST,NT,ZR,+" gives 0x30 and "ST,GS,--,+" gives 0.
    r.indicators = (f->atZero ? 0x10 : 0) | (f->net ? 0x20 : 0);
    return r;
}

std::string_view unitSymbol(int unitIndex) {
    // Rows follow the same unit order as the factor table in protocol/weighing_units.cpp.
    static constexpr std::array<std::string_view, 16> kSymbols = {
        "g",     "kg",     "t",      "HKfen",   "HKqian",  "HKtael", "HKcatty", "HKpicul",
        "TWfen", "TWqian", "TWtael", "TWcatty", "TWpicul", "oz",     "lb",      "klb"};
    if (unitIndex < 0 || unitIndex >= static_cast<int>(kSymbols.size()))
        return "?";
    return kSymbols[static_cast<std::size_t>(unitIndex)];
}

} // namespace wire
