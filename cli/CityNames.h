// The city table as kq3-cli takes it: each row's default name and the name
// the English language file gives it, so a site can be named either way.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kq3::cli {

struct CityName {
    std::uint8_t code = 0;
    QString name;    // the table's default name, as the window lists it
    QString english; // the English language file's name for the row
};

// The 121 rows in table order.
const std::vector<CityName>& cityNames();

// The default name of the row named `given`: its default name exactly, or its
// English name in any case of letters; nullopt when no row is so named.
std::optional<QString> defaultCityName(const std::string& given);

} // namespace kq3::cli
