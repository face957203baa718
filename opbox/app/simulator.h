// opbox-sim as a process: one thread, one poll() loop over the host link
// (TCP listener and client, or the pty master), the control channel on stdin,
// and the box's clock.
#pragma once

#include "opbox/app/sim_options.h"

namespace opbox {

// Runs until `quit`, end of stdin, SIGTERM, SIGINT or SIGHUP; returns the exit code.
int runSimulator(const SimOptions& options);

} // namespace opbox
