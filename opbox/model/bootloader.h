// The box's bootloader: takes a programme image block by block, checks the
// image's CRC-32 and adopts the version marker the image carries.
#pragma once

#include "opbox/model/civil_date.h"
#include "protocol/commands.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace opbox {

struct FirmwareVersion {
    std::string version; // digits, e.g. "1203"
    CivilDate date;
    bool operator==(const FirmwareVersion&) const = default;
};

// Finds "OPBOX-VERSION=dddd;DATE=yyyy-mm-dd" anywhere in an image.
std::optional<FirmwareVersion> findVersionMarker(std::span<const std::uint8_t> image);

class Bootloader {
public:
    static constexpr std::uint16_t kMaxBlock = 512;
    static constexpr std::size_t kMaxImage = 1 << 20; // flash size
    // Flash bytes never written read as erased.
    static constexpr std::uint8_t kErased = 0xFF;

    void enter();
    bool active() const { return active_; }
    // Status 2 for an empty or oversized block, 1 beyond the flash.
    wire::Status write(std::uint32_t address, std::span<const std::uint8_t> data);

    struct Outcome {
        wire::Status status;
        std::optional<FirmwareVersion> version; // on success, when the image carries one
    };
    // Checks the first `length` bytes against `crc` and leaves the bootloader
    // whatever the result: status 0, 4 (CRC mismatch) or 1 (length beyond flash).
    Outcome finish(std::uint32_t length, std::uint32_t crc);
    // Leaves the bootloader without installing anything: the blocks received
    // are thrown away and the programme in flash stays as it was.
    void abandon();

    std::size_t bytesWritten() const { return bytesWritten_; }
    std::size_t blocksWritten() const { return blocks_; }

private:
    bool active_ = false;
    std::vector<std::uint8_t> image_;
    std::size_t bytesWritten_ = 0;
    std::size_t blocks_ = 0;
};

} // namespace opbox
