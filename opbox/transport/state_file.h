// The box's EEPROM image on disk (--state FILE), as JSON.
#pragma once

#include "opbox/model/nonvolatile.h"
#include "protocol/expected.h"

#include <nlohmann/json.hpp>
#include <string>

namespace opbox {

class StateFile {
public:
    // Reads the file. A missing one gives the factory defaults; one that is
    // unreadable, not a regular file, not JSON or holds a value outside its
    // range is refused with a reason and left untouched.
    static wire::Expected<StateFile> open(const std::string& path);

    const NonVolatile& loaded() const { return loaded_; }
    bool existed() const { return existed_; }

    // Writes the parameters through a fresh temporary file (mode 0600) and a
    // rename. Keys this box does not know are kept as they were read, and a
    // symlink at the path keeps pointing at the (replaced) file.
    bool save(const NonVolatile& nv, std::string& why);

private:
    StateFile(std::string path, nlohmann::json document, NonVolatile nv, bool existed)
        : path_(std::move(path)), document_(std::move(document)), loaded_(std::move(nv)),
          existed_(existed) {}

    std::string path_;
    nlohmann::json document_;
    NonVolatile loaded_;
    bool existed_;
};

} // namespace opbox
