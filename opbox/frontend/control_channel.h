// The simulator's control channel: one text command in, one line out
// ("ok ..." or "error <reason>"). It sets the world around the box (load,
// temperature, noise, gravity, shocks), the hardware jumper, the faults, and
// reads the whole state. docs/simulator.md lists the commands.
#pragma once

#include "opbox/frontend/fault_injector.h"
#include "opbox/frontend/front_end.h"
#include "opbox/model/opbox_model.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace opbox {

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

private:
    Result fault(const std::vector<std::string>& words, std::int64_t nowUs);

    OpBoxModel& box_;
    FrontEnd& frontEnd_;
    FaultInjector& faults_;
    nlohmann::json linkInfo_ = nlohmann::json::object();
};

} // namespace opbox
