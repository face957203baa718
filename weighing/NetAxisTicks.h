// The ticks of the trend's net axis. Labels show the weight with the report's
// decimals, so a step finer than one display step would print the same label
// twice (1.501, 1.501, 1.500): the step is a 1-2-5 multiple of the display
// step, and the axis runs from one whole step to another.
#pragma once

namespace kq3 {

struct NetAxisTicks {
    double lowest = 0;
    double highest = 0;
    int count = 2; // ticks, both ends included
};

inline constexpr int kMostNetTicks = 9;

// The axis that holds `lowest`..`highest` with at most `mostTicks` ticks, for
// labels with `decimals` digits after the point (0..9).
NetAxisTicks netAxisTicks(double lowest, double highest, int decimals,
                          int mostTicks = kMostNetTicks);

} // namespace kq3
