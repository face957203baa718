// Serial devices (USB adapters, on-board ports, pseudo-terminals): raw 8N1,
// no flow control, at the asked rate.
#pragma once

#include "protocol/expected.h"
#include "transport.h"

#include <memory>

namespace wegrix {

wire::Expected<std::unique_ptr<Transport>> openSerial(const std::string& path, int baud);

} // namespace wegrix
