// Raw TCP links: serial device servers, and the simulator.
#pragma once

#include "expected.h"
#include "port_name.h"
#include "transport.h"

#include <memory>

namespace wegrix {

Expected<std::unique_ptr<Transport>> openTcp(const TcpPort& port,
                                             std::chrono::milliseconds connectTimeout);

} // namespace wegrix
