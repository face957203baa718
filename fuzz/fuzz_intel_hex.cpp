// libFuzzer target: any text as a firmware file. The reader must accept or
// refuse it with a reason, never crash, and never hand out an image larger
// than its limit.
#include "intel_hex.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto image =
        wegrix::parseIntelHex(std::string_view(reinterpret_cast<const char*>(data), size));
    if (image && image.value().bytes.size() > wegrix::kMaxImageBytes)
        std::abort();
    return 0;
}
