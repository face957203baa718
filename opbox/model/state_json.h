// JSON forms of the box's state: the non-volatile parameters (the EEPROM image
// that --state keeps in a file) and a full snapshot for the control channel.
#pragma once

#include "opbox/model/nonvolatile.h"

#include <nlohmann/json.hpp>

namespace opbox {

class OpBoxModel;

nlohmann::json toJson(const NonVolatile& nv);
// Missing keys keep their factory defaults; unknown keys are ignored. Throws
// std::invalid_argument naming the field for a wrong type or a value outside
// its range; nothing is converted that does not fit.
NonVolatile nonVolatileFromJson(const nlohmann::json& j);

// Everything the box is and shows at this moment.
nlohmann::json describe(const OpBoxModel& box);

} // namespace opbox
