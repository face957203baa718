// Setting a baud rate that has no B-constant (56700, say). Kept apart from
// serial_transport.cpp: the kernel's termios2 header clashes with <termios.h>.
#pragma once

#include <string>

namespace wegrix {

// Sets both directions of the open tty `fd` to `baud`; on failure fills `reason`.
bool setCustomBaudRate(int fd, int baud, std::string& reason);

} // namespace wegrix
