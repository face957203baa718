// Two transports joined back to back in memory, for tests without a device:
// what one end writes, the other reads. Closing either end is a pulled cable:
// the other end reads what was already sent, then Closed.
#pragma once

#include "transport.h"

#include <memory>
#include <utility>

namespace wegrix {

std::pair<std::unique_ptr<Transport>, std::unique_ptr<Transport>> makeMemoryPair();

} // namespace wegrix
