#include "weighing/NetAxisTicks.h"

#include <algorithm>
#include <cmath>

namespace kq3 {

NetAxisTicks netAxisTicks(double lowest, double highest, int decimals, int mostTicks) {
    if (highest < lowest) {
        std::swap(lowest, highest);
    }
    mostTicks = std::max(mostTicks, 2);
    const double display = std::pow(10.0, -std::clamp(decimals, 0, 9));
    // Counted in display steps, so every tick is a whole number of them.
    const double low = lowest / display;
    const double high = highest / display;
    // A hair of slack, so a bound that is a whole step already stays one.
    constexpr double kSlack = 1e-9;
    for (double decade = 1;; decade *= 10) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            const double step = factor * decade;
            const double first = std::floor(low / step + kSlack);
            double last = std::ceil(high / step - kSlack);
            if (last <= first) {
                last = first + 1;
            }
            const double count = last - first + 1;
            if (count <= mostTicks || !std::isfinite(count)) {
                return {first * step * display, last * step * display,
                        static_cast<int>(std::min<double>(count, mostTicks))};
            }
        }
    }
}

} // namespace kq3
