// Ctrl+C: the handler only raises a flag. Commands look at it between device
// calls, so a factory command still closes its bracket before the tool exits.
#pragma once

namespace kq3::cli {

void installInterruptHandler();
bool interrupted();

} // namespace kq3::cli
