#include "opbox/transport/state_file.h"

#include "opbox/model/state_json.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace opbox {

wire::Expected<NonVolatile> loadStateFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec)
        return factoryDefaults();
    std::ifstream in(path);
    if (!in) {
        return wire::Failure{"cannot read " + path + ": " + std::strerror(errno)};
    }
    try {
        return nonVolatileFromJson(nlohmann::json::parse(in));
    } catch (const std::exception& e) {
        return wire::Failure{path + " is not a usable state file: " + e.what()};
    }
}

bool saveStateFile(const std::string& path, const NonVolatile& nv, std::string& why) {
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << toJson(nv).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        if (!out.flush()) {
            why = "cannot write " + tmp;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        why = "cannot replace " + path + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace opbox
