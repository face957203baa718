// The box's time under `--clock manual`: it stands still until a control
// command moves it, so a test decides exactly how much time the box has seen.
// Conversions, filter, ringing, creep, thermal lag, the box's own time-outs
// and the report stream all follow it. The time moves from event to event:
// every conversion, report and held answer falls due at its own moment, so a
// long step does what the same time on the wall clock would have done.
#pragma once

#include <cstdint>
#include <functional>

namespace opbox {

class ManualClock {
public:
    // Lets the box do what falls due at a moment and hands its output on.
    using Serve = std::function<void(std::int64_t nowUs)>;
    // When the box next has something to do, seen at nowUs.
    using NextEvent = std::function<std::int64_t(std::int64_t nowUs)>;

    ManualClock(Serve serve, NextEvent nextEvent, std::int64_t startUs = 0)
        : serve_(std::move(serve)), nextEvent_(std::move(nextEvent)), nowUs_(startUs) {}

    std::int64_t nowUs() const { return nowUs_; }
    // Moves the time on to the box's next event, at most to limitUs, and
    // serves that moment. Returns the new time.
    std::int64_t step(std::int64_t limitUs);
    // Steps until the time is untilUs.
    void runTo(std::int64_t untilUs);

private:
    Serve serve_;
    NextEvent nextEvent_;
    std::int64_t nowUs_;
};

} // namespace opbox
