// Serial devices (USB adapters, on-board ports, pseudo-terminals): raw 8N1,
// no flow control, at the asked rate.
#pragma once

#include "expected.h"
#include "transport.h"

#include <memory>

namespace wegrix {

Expected<std::unique_ptr<Transport>> openSerial(const std::string& path, int baud);

} // namespace wegrix
