// Seeded, portable Gaussian noise: the same seed gives the same AD samples on
// every platform (the standard distributions are implementation-defined).
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <random>

namespace opbox {

class NoiseSource {
public:
    explicit NoiseSource(std::uint32_t seed) : rng_(seed) {}

    // Standard normal value (Box-Muller).
    double gaussian() {
        if (spare_) {
            const double v = *spare_;
            spare_.reset();
            return v;
        }
        const double u1 = uniform();
        const double u2 = uniform();
        const double r = std::sqrt(-2.0 * std::log(u1));
        spare_ = r * std::sin(2 * std::numbers::pi * u2);
        return r * std::cos(2 * std::numbers::pi * u2);
    }

    std::uint32_t bits() { return static_cast<std::uint32_t>(rng_()); }

private:
    // Uniform in (0, 1), never 0 so that the logarithm stays finite.
    double uniform() { return (static_cast<double>(rng_()) + 0.5) / 4294967296.0; }

    std::mt19937 rng_;
    std::optional<double> spare_;
};

} // namespace opbox
