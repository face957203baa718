// Raw TCP links: serial device servers, and the simulator.
#pragma once

#include "port_name.h"
#include "protocol/expected.h"
#include "transport.h"

#include <memory>

namespace wegrix {

wire::Expected<std::unique_ptr<Transport>> openTcp(const TcpPort& port,
                                                   std::chrono::milliseconds connectTimeout);

} // namespace wegrix
