// The recent net weights the trend plots: a ring of fixed capacity that drops
// the oldest sample first, so an hour-long stream keeps its memory flat.
#pragma once

#include <cstddef>
#include <vector>

namespace kq3 {

struct TrendSample {
    double seconds = 0.0; // arrival on the trend's monotonic clock
    double net = 0.0;
    bool stable = false;
};

class WeightHistory {
public:
    // Ten minutes at the box's highest rate, 100 reports a second.
    static constexpr std::size_t kDefaultCapacity = 60'000;

    // The whole ring is allocated here, once; capacity 0 is taken as 1.
    explicit WeightHistory(std::size_t capacity = kDefaultCapacity);

    // Appends a sample, dropping the oldest when full. A sample stamped before
    // the newest one takes the newest one's time: the ring stays in time order.
    void push(TrendSample sample);
    void clear();

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return ring_.size(); }
    bool empty() const { return size_ == 0; }
    // Sample `index` counted from the oldest (0) to the newest (size() - 1).
    const TrendSample& operator[](std::size_t index) const;
    const TrendSample& newest() const { return (*this)[size_ - 1]; }

    // Index of the oldest sample stamped at or after `seconds`; size() if none.
    std::size_t firstAtOrAfter(double seconds) const;

private:
    std::vector<TrendSample> ring_;
    std::size_t oldest_ = 0;
    std::size_t size_ = 0;
};

} // namespace kq3
