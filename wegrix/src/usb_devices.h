// USB serial adapters the system knows: the /dev/ttyUSB* and /dev/ttyACM*
// devices whose tty class entry under sysfs leads to a device on the usb bus.
#pragma once

#include "port_name.h"

#include <filesystem>
#include <string>
#include <vector>

namespace wegrix {

// Device paths ("/dev/ttyUSB0"), in natural order. `sysfsRoot` stands for /sys.
std::vector<std::string> listUsbSerialDevices(const std::filesystem::path& sysfsRoot);

// ${WEGRIX_SYSFS_ROOT:-/sys}
std::filesystem::path sysfsRoot(const EnvLookup& env);

// The list as __EnumUsbDeviceStr hands it out: one name per line, LF between.
std::string joinLines(const std::vector<std::string>& names);

} // namespace wegrix
