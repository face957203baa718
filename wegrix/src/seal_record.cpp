/*
 * Parses the box's seal record text into a WgSealRecord. readSealRecord walks the ';'-separated
 * fields and hands COUNT to readDigits and DATE to readDate. It fills the record only when both
 * keys appeared exactly once and each one parsed.
 */
#include "seal_record.h"

#include <charconv>
#include <chrono>
#include <limits>

namespace wegrix {

namespace {

// Only decimal digits, the whole text, within 0..max.
std::optional<std::int64_t> readDigits(std::string_view text, std::int64_t max) {
    // Ten digits at most keeps the value far inside int64. Once every character is known to be a
    // digit, from_chars cannot fail and its result need not be checked. Signs and spaces, as in
    // "+5" or " 5", are refused.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value > max)
        return std::nullopt;
    return value;
}

std::optional<std::chrono::year_month_day> readDate(std::string_view text) {
    // Only the fixed form yyyy-mm-dd passes: "2025-6-30" fails on length. Below, date.ok() refuses
    // days the month lacks, such as 2025-02-30.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const auto year = readDigits(text.substr(0, 4), 9999);
    const auto month = readDigits(text.substr(5, 2), 12);
    const auto day = readDigits(text.substr(8, 2), 31);
    if (!year || !month || !day)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok())
        return std::nullopt;
    return date;
}

} // namespace

std::optional<WgSealRecord> readSealRecord(std::string_view text, std::int32_t seal) {
    std::optional<std::int64_t> count;
    std::optional<std::chrono::year_month_day> date;
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        const std::string_view field = text.substr(0, end);
        // A trailing ';' just ends the loop. An empty field between two ';' has no '=' and rejects
        // the whole record.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        // The key is everything before the first '=', so a value may itself hold '='. Unknown keys
        // are skipped but must still have one.
        const std::string_view key = field.substr(0, equals);
        const std::string_view value = field.substr(equals + 1);
        if (key == "COUNT") {
            if (count)
                return std::nullopt;
            count = readDigits(value, std::numeric_limits<std::int32_t>::max());
            if (!count)
                return std::nullopt;
        } else if (key == "DATE") {
            if (date)
                return std::nullopt;
            date = readDate(value);
            if (!date)
                return std::nullopt;
        }
    }
    if (!count || !date)
        return std::nullopt;
    WgSealRecord record{};
    record.seal = seal;
    record.changeCount = static_cast<std::int32_t>(*count);
    record.year = static_cast<int>(date->year());
    record.month = static_cast<std::int32_t>(static_cast<unsigned>(date->month()));
    record.day = static_cast<std::int32_t>(static_cast<unsigned>(date->day()));
    return record;
}

} // namespace wegrix
