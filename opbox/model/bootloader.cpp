/*
 * Builds a programme image in memory from blocks written at given addresses, then checks it in
 * finish(). enter() starts an empty image and write() places blocks into it, padding gaps with the
 * erased value. finish() or abandon() then leaves the bootloader and discards the buffer.
 * findVersionMarker() pulls the version and date out of an accepted image.
 */
#include "opbox/model/bootloader.h"

#include "protocol/crc32.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace opbox {

namespace {

std::optional<int> number(std::string_view s) {
    int v = 0;
    // The whole text must parse as a number; trailing characters make it nullopt.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

bool allDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::optional<FirmwareVersion> findVersionMarker(std::span<const std::uint8_t> image) {
    constexpr std::string_view kHead = "OPBOX-VERSION=";
    constexpr std::string_view kDate = ";DATE=";
    const std::string_view text(reinterpret_cast<const char*>(image.data()), image.size());
    for (std::size_t at = text.find(kHead); at != std::string_view::npos;
         at = text.find(kHead, at + 1)) {
        const auto rest = text.substr(at + kHead.size());
        // dddd;DATE=yyyy-mm-dd
        if (rest.size() < 4 + kDate.size() + 10)
            continue;
        const auto version = rest.substr(0, 4);
        const auto date = rest.substr(4 + kDate.size(), 10);
        if (!allDigits(version) || rest.substr(4, kDate.size()) != kDate || date[4] != '-' ||
            date[7] != '-')
            continue;
        const auto y = number(date.substr(0, 4));
        const auto m = number(date.substr(5, 2));
        const auto d = number(date.substr(8, 2));
        // A date of the right shape that is not a real day, such as 2023-02-29, skips this marker.
        if (!y || !m || !d || !CivilDate{*y, *m, *d}.valid())
            continue;
        return FirmwareVersion{std::string(version), CivilDate{*y, *m, *d}};
    }
    return std::nullopt;
}

void Bootloader::enter() {
    active_ = true;
    image_.clear();
    bytesWritten_ = 0;
    blocks_ = 0;
}

wire::Status Bootloader::write(std::uint32_t address, std::span<const std::uint8_t> data) {
    if (data.empty() || data.size() > kMaxBlock)
        return wire::Status::LengthError;
    // The sum is taken in size_t, so an address near the top of the 32-bit range cannot wrap round
    // and pass the 1 MiB check.
    if (std::size_t(address) + data.size() > kMaxImage)
        return wire::Status::InvalidData;
    // Bytes between the old end and this block read as erased flash (0xFF). An overwritten block
    // replaces the old bytes, and both writes count towards the totals.
    if (image_.size() < address + data.size())
        image_.resize(address + data.size(), kErased);
    std::copy(data.begin(), data.end(), image_.begin() + address);
    bytesWritten_ += data.size();
    ++blocks_;
    return wire::Status::Ok;
}

void Bootloader::abandon() {
    active_ = false;
    // The byte and block counts stay as they were until the next enter().
    image_.clear();
}

Bootloader::Outcome Bootloader::finish(std::uint32_t length, std::uint32_t crc) {
    active_ = false;
    // The programme is in flash now; the bootloader keeps no copy of it.
    std::vector<std::uint8_t> image = std::exchange(image_, {});
    if (length > kMaxImage)
        return {wire::Status::InvalidData, std::nullopt};
    // A length shorter than the data written cuts the image; a longer one pads it with erased
    // bytes, and the CRC covers exactly length bytes.
    image.resize(length, kErased);
    if (wire::crc32(image) != crc)
        return {wire::Status::ChecksumError, std::nullopt};
    return {wire::Status::Ok, findVersionMarker(image)};
}

} // namespace opbox
