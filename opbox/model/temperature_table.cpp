/*
 * Keeps learnt compensation points sorted by temperature, one per temperature value, and reads
 * zero and span back by linear interpolation. Points enter only through learn. setPoints feeds
 * each given point through it, so an imported list is deduplicated, capped at 15 and sorted the
 * same way.
 */
#include "opbox/model/temperature_table.h"

#include <algorithm>
#include <cstdlib>

namespace opbox {

void TemperatureTable::learn(std::int32_t temperatureC, std::int32_t zeroAd, double span) {
    const TemperaturePoint p{temperatureC, zeroAd, span};
    auto same = std::find_if(points_.begin(), points_.end(),
                             [&](const auto& q) { return q.temperatureC == temperatureC; });
    if (same != points_.end()) {
        *same = p;
        return;
    }
    // When the table is full, the entry nearest in temperature gives way, and the lower one wins a
    // tie; with points at 20 and 25, learning 23 removes 25.
    if (count() >= kTemperaturePoints) {
        auto nearest = std::min_element(points_.begin(), points_.end(), [&](auto& a, auto& b) {
            return std::abs(a.temperatureC - temperatureC) <
                   std::abs(b.temperatureC - temperatureC);
        });
        points_.erase(nearest);
    }
    points_.push_back(p);
    std::sort(points_.begin(), points_.end(),
              [](auto& a, auto& b) { return a.temperatureC < b.temperatureC; });
}

void TemperatureTable::shiftZero(std::int32_t counts) {
    for (auto& p : points_)
        p.zeroAd += counts;
}

void TemperatureTable::setPoints(std::vector<TemperaturePoint> points) {
    points_.clear();
    for (const auto& p : points)
        learn(p.temperatureC, p.zeroAd, p.span);
}

template <typename Field> double TemperatureTable::interpolate(double t, Field field) const {
    std::size_t hi = 1;
    // With points at 0, 20 and 40, t = 30 stops at hi = 2 and uses the pair 20..40, while t = -10
    // stays at hi = 1 and extrapolates from 0..20.
    while (hi + 1 < points_.size() && points_[hi].temperatureC < t)
        ++hi;
    const auto& a = points_[hi - 1];
    const auto& b = points_[hi];
    const double fa = field(a);
    const double fb = field(b);
    return fa + (fb - fa) * (t - a.temperatureC) / (b.temperatureC - a.temperatureC);
}

double TemperatureTable::zeroAt(double temperatureC) const {
    return interpolate(temperatureC, [](const TemperaturePoint& p) { return double(p.zeroAd); });
}

double TemperatureTable::spanAt(double temperatureC) const {
    return interpolate(temperatureC, [](const TemperaturePoint& p) { return p.span; });
}

} // namespace opbox
