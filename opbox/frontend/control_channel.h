// The simulator's control channel: one text command in, one line out
// ("ok ..." or "error <reason>"). It sets the world around the box (load,
// temperature, noise, gravity, shocks), the hardware jumper, the faults, and
// reads the whole state. docs/simulator.md lists the commands.
#pragma once

#include "opbox/frontend/fault_injector.h"
#include "opbox/frontend/front_end.h"
#include "opbox/frontend/manual_clock.h"
#include "opbox/model/opbox_model.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace opbox {

// `advance MS` moves the manual clock by at most this much (a day) at once.
inline constexpr std::int64_t kMaxAdvanceMs = 86'400'000;
// `settle` gives up when the reading is not stable after this much box time.
inline constexpr std::int64_t kSettleLimitMs = 60'000;

class ControlChannel {
public:
    ControlChannel(OpBoxModel& box, FrontEnd& frontEnd, FaultInjector& faults)
        : box_(box), frontEnd_(frontEnd), faults_(faults) {}

    struct Result {
        std::string reply; // one line, without the newline
        bool quit = false;
    };
    Result execute(std::string_view line, std::int64_t nowUs);

    // Transport facts the `state` command shows (address, baud).
    void setLinkInfo(nlohmann::json info) { linkInfo_ = std::move(info); }

    // The box runs on this manual clock, which `advance` and `settle` move;
    // without one (the wall clock) they are refused.
    void useManualClock(ManualClock& clock) { clock_ = &clock; }

private:
    Result fault(const std::vector<std::string>& words, std::int64_t nowUs);
    Result advance(const std::string& ms);
    Result settle();

    OpBoxModel& box_;
    FrontEnd& frontEnd_;
    FaultInjector& faults_;
    ManualClock* clock_ = nullptr;
    nlohmann::json linkInfo_ = nlohmann::json::object();
};

} // namespace opbox
