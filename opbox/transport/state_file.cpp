/*
 * Loads and saves the EEPROM image as a JSON document. The whole document that was read is kept,
 * so save can write back keys the box does not know. A missing file starts from an empty object
 * and the factory defaults, with existed() false.
 */
#include "opbox/transport/state_file.h"

#include "opbox/model/state_json.h"
#include "opbox/transport/file_replace.h"

#include <stdexcept>

namespace opbox {

namespace {

// A state file is a few KiB; anything far larger is not one.
constexpr std::size_t kMaxStateFileBytes = 1 << 20;

} // namespace

wire::Expected<StateFile> StateFile::open(const std::string& path) {
    auto file = readSmallFile(path, kMaxStateFileBytes);
    if (!file)
        return file.error();
    if (file->missing)
        return StateFile(path, nlohmann::json::object(), factoryDefaults(), false);
    try {
        auto document = nlohmann::json::parse(file->text);
        NonVolatile nv = nonVolatileFromJson(document);
        return StateFile(path, std::move(document), std::move(nv), true);
    } catch (const std::exception& e) {
        return wire::Failure{path + " is not a usable state file: " + e.what()};
    }
}

bool StateFile::save(const NonVolatile& nv, std::string& why) {
    nlohmann::json document = document_;
    // update overlays the known keys onto the copy. document_ takes the copy only after the file
    // is replaced, so a failed save keeps the last saved document.
    document.update(toJson(nv));
    const std::string text =
        document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (!replaceFile(path_, text, LinkPolicy::WriteTarget, why))
        return false;
    document_ = std::move(document);
    return true;
}

} // namespace opbox
