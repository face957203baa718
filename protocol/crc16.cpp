/*
 * Computes CRC-16/MODBUS byte by byte, shifting right and folding in 0xA001 whenever the dropped
 * bit is 1.
 */
#include "protocol/crc16.h"

namespace wire {

std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc) {
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001u)
                             : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

} // namespace wire
