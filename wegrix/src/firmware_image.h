// A firmware file as the download sends it: "*.hex" (Intel HEX, any case of
// the extension) is decoded, any other file is taken as the raw image.
#pragma once

#include "intel_hex.h"

#include <string>

namespace wegrix {

wire::Expected<FirmwareImage> loadFirmwareFile(const std::string& path);

} // namespace wegrix
