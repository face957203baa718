#include "opbox/frontend/manual_clock.h"

#include <algorithm>

namespace opbox {

namespace {

// An event already due (a partial frame's gap, judged only when the next
// byte comes) is no reason to stand still: the time then moves a millisecond,
// the model's unit of time.
constexpr std::int64_t kShortestStepUs = 1000;

} // namespace

std::int64_t ManualClock::step(std::int64_t limitUs) {
    if (limitUs <= nowUs_)
        return nowUs_;
    std::int64_t next = nextEvent_(nowUs_);
    if (next <= nowUs_)
        next = nowUs_ + kShortestStepUs;
    nowUs_ = std::min(next, limitUs);
    serve_(nowUs_);
    return nowUs_;
}

void ManualClock::runTo(std::int64_t untilUs) {
    while (nowUs_ < untilUs)
        step(untilUs);
}

} // namespace opbox
