// CRC-16/MODBUS: polynomial 0x8005 reflected (0xA001), initial value 0xFFFF,
// no final XOR. Check value: crc16("123456789") == 0x4B37.
#pragma once

#include <cstdint>
#include <span>

namespace wire {

std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0xFFFF);

} // namespace wire
