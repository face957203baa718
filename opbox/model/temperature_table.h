// The temperature-compensation table: up to 15 learnt points of (temperature,
// zero AD, span). Zero and full-weight learning each record a point at the
// temperature of the moment; with compensation on and two points or more the
// box interpolates zero and span at the present temperature.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace opbox {

inline constexpr int kTemperaturePoints = 15;

struct TemperaturePoint {
    std::int32_t temperatureC = 0;
    std::int32_t zeroAd = 0;
    double span = 0; // full-weight AD minus zero AD
    bool operator==(const TemperaturePoint&) const = default;
};

class TemperatureTable {
public:
    // Records (or replaces) the point at temperatureC. When all 15 are taken
    // the point nearest in temperature is replaced.
    void learn(std::int32_t temperatureC, std::int32_t zeroAd, double span);
    void clear() { points_.clear(); }
    // Shifts every learnt zero, as the anti-drop repair does.
    void shiftZero(std::int32_t counts);

    const std::vector<TemperaturePoint>& points() const { return points_; }
    void setPoints(std::vector<TemperaturePoint> points);
    int count() const { return static_cast<int>(points_.size()); }
    // 0 = nothing learnt, 1 = one point (no temperature slope), 2 = two or more.
    int level() const { return count() >= 2 ? 2 : count(); }
    bool canCompensate() const { return count() >= 2; }
    // Linear interpolation between neighbouring points, extrapolated from the
    // outermost pair beyond them. Needs canCompensate().
    double zeroAt(double temperatureC) const;
    double spanAt(double temperatureC) const;

private:
    template <typename Field> double interpolate(double t, Field field) const;
    std::vector<TemperaturePoint> points_; // sorted by temperature
};

} // namespace opbox
