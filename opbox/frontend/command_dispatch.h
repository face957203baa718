// The model call behind each request: the one place where the simulator binds
// a command of the table (protocol/commands.h) to the box. The front end has
// already read the request's fields and checked its password by the table.
#pragma once

#include "opbox/model/opbox_model.h"
#include "protocol/command_codec.h"

#include <utility>

namespace opbox {

struct CommandOutcome {
    CommandOutcome(wire::Status s = wire::Status::Ok) : status(s) {}
    CommandOutcome(wire::Status s, wire::AnswerValue d) : status(s), data(std::move(d)) {}

    wire::Status status;
    wire::AnswerValue data; // what the answer carries on success
};

CommandOutcome runCommand(OpBoxModel& box, wire::Command command, const wire::Request& request);

} // namespace opbox
