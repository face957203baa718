// CRC-32/ISO-HDLC (the zip and Ethernet CRC): reflected polynomial 0xEDB88320,
// initial value and final XOR 0xFFFFFFFF. Check value: crc32("123456789") == 0xCBF43926.
// The box checks a downloaded firmware image with it (BootFinish).
#pragma once

#include <cstdint>
#include <span>

namespace wire {

std::uint32_t crc32(std::span<const std::uint8_t> bytes);

} // namespace wire
