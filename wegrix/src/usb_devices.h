// USB serial adapters the system knows: the /dev/ttyUSB* and /dev/ttyACM*
// devices whose tty class entry under sysfs leads to a device on the usb bus.
#pragma once

#include "port_name.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace wegrix {

// Device paths ("/dev/ttyUSB0"), in natural order. `sysfsRoot` stands for /sys.
std::vector<std::string> listUsbSerialDevices(const std::filesystem::path& sysfsRoot);

// ${WEGRIX_SYSFS_ROOT:-/sys}
std::filesystem::path sysfsRoot(const EnvLookup& env);

// The stable names udev gives the adapters, by device path: the links of
// `byIdFolder` (/dev/serial/by-id), each to "../../ttyUSB0", give
// {"/dev/ttyUSB0", "<byIdFolder>/usb-FTDI_FT232R_USB_UART_A10K5T2Q-if00-port0"}.
// Of two links to one device the first in name order counts.
std::map<std::string, std::string> stableNames(const std::filesystem::path& byIdFolder);

// ${WEGRIX_SERIAL_BY_ID:-/dev/serial/by-id}
std::filesystem::path serialByIdFolder(const EnvLookup& env);

// Each device with its stable name beside it after a blank, where it has one:
// "/dev/ttyUSB0 /dev/serial/by-id/usb-...". Either name opens the device.
std::vector<std::string> withStableNames(const std::vector<std::string>& devices,
                                         const std::map<std::string, std::string>& stable);

// The list as __EnumUsbDeviceStr hands it out: one name per line, LF between.
std::string joinLines(const std::vector<std::string>& names);

} // namespace wegrix
