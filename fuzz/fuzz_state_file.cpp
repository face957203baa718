// libFuzzer target: any bytes as the simulator's state file. A file is either
// refused with a reason or gives parameters that the box can run on and that
// write back to the same parameters.
#include "opbox/model/opbox_model.h"
#include "opbox/model/state_json.h"

#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace opbox;
    NonVolatile nv;
    try {
        nv = nonVolatileFromJson(nlohmann::json::parse(data, data + size));
    } catch (const nlohmann::json::exception&) {
        return 0;
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (validate(nv) || nonVolatileFromJson(nlohmann::json::parse(toJson(nv).dump())) != nv)
        std::abort();
    OpBoxModel box(nv, 1);
    box.powerOn();
    box.setLoadGrams(1000);
    box.tick(500);
    (void)describe(box).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
}
