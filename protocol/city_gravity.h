// Local gravity: the formula a box uses, and the cities it knows by code
// (the city table of the protocol document). One table for the box and the tool.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace wire {

inline constexpr std::uint8_t kNoCity = 255;
inline constexpr std::int32_t kNoGravity = 0;

struct City {
    std::uint8_t code; // rows 0..77 have code = row, rows 78..120 code = row + 50
    std::string_view name;
    double latitudeDeg;
    double altitudeM;
};

// The 121 cities in table order.
std::span<const City> cities();
std::optional<City> cityByCode(int code);

// g = 9.780318 (1 + 0.0053024 sin^2 phi - 0.0000058 sin^2 2phi) - 0.000003085 h, in m/s^2.
double localGravity(double latitudeDeg, double altitudeM);
// The same in millionths of m/s^2, rounded.
std::int32_t localGravityMicro(double latitudeDeg, double altitudeM);
std::optional<std::int32_t> cityGravityMicro(int code);

// The factory calibrates every box in the first city of the table.
inline constexpr std::uint8_t kFactoryCity = 0;
std::int32_t factoryGravityMicro();

// Gravity values the box accepts for a site, in millionths of m/s^2.
inline constexpr std::int32_t kMinSiteGravity = 9700000;
inline constexpr std::int32_t kMaxSiteGravity = 9900000;

} // namespace wire
