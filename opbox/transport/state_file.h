// The box's EEPROM image on disk (--state FILE), as JSON.
#pragma once

#include "opbox/model/nonvolatile.h"
#include "protocol/expected.h"

#include <string>

namespace opbox {

// A missing file gives the factory defaults; an unreadable or invalid one an error.
wire::Expected<NonVolatile> loadStateFile(const std::string& path);
// Writes through a temporary file and a rename, so a crash never leaves half a file.
bool saveStateFile(const std::string& path, const NonVolatile& nv, std::string& why);

} // namespace opbox
