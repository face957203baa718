// Reader for Intel HEX firmware files: data (00), end of file (01), extended
// segment (02) and extended linear (04) address records; the start-address
// records (03, 05) are checked and skipped, since the box starts its programme
// itself. Every record's checksum is verified; any fault rejects the file with
// a reason naming its line.
#pragma once

#include "protocol/expected.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace wegrix {

struct FirmwareImage {
    std::uint32_t baseAddress = 0;   // address of bytes[0] in the file's address space
    std::vector<std::uint8_t> bytes; // contiguous; gaps between records read 0xFF (erased flash)
};

// The largest image the reader accepts, from lowest to highest address.
inline constexpr std::size_t kMaxImageBytes = 16u << 20;

wire::Expected<FirmwareImage> parseIntelHex(std::string_view text);

} // namespace wegrix
