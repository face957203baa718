/*
 * Checks the simulated box's firmware download: finding and checking the version marker inside an
 * image, the limits on each written block, and the box adopting a downloaded image only when the
 * CRC-32 given at the end matches. The download runs as enter, then blocks written at their
 * offsets, then finish with the total size and CRC, after which the bootloader is left whether the
 * image was taken or not.
 */
#include "opbox/model/bootloader.h"
#include "opbox/model/opbox_model.h"
#include "protocol/crc32.h"

#include <gtest/gtest.h>

#include <string>

using namespace opbox;

namespace {

// Copies the characters as bytes, with no terminator added.
std::vector<std::uint8_t> bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

// The marker sits at offset 700 among 1500 filler bytes, so the search must scan the middle of the
// image, not only its start.
std::vector<std::uint8_t> imageWithMarker() {
    std::vector<std::uint8_t> image(1500, 0x11);
    const auto marker = bytesOf("OPBOX-VERSION=1307;DATE=2025-06-30");
    std::copy(marker.begin(), marker.end(), image.begin() + 700);
    return image;
}

} // namespace

TEST(Bootloader, VersionMarkerFoundAnywhereAndCheckedForShape) {
    EXPECT_EQ(findVersionMarker(imageWithMarker()), (FirmwareVersion{"1307", {2025, 6, 30}}));
    // A non-digit in the version, month 13, a missing day and a day that does not exist in that
    // year are each refused.
    EXPECT_FALSE(findVersionMarker(bytesOf("OPBOX-VERSION=13a7;DATE=2025-06-30")));
    EXPECT_FALSE(findVersionMarker(bytesOf("OPBOX-VERSION=1307;DATE=2025-13-30")));
    EXPECT_FALSE(findVersionMarker(bytesOf("OPBOX-VERSION=1307;DATE=2025-06")));
    // The state file must take back whatever date the box adopts.
    EXPECT_FALSE(findVersionMarker(bytesOf("OPBOX-VERSION=1307;DATE=2025-02-29")));
}

TEST(Bootloader, BlocksAreCheckedForSizeAndPlace) {
    Bootloader b;
    // Writes are only accepted after enter; once the bootloader is left they give InvalidCommand,
    // as the last test shows.
    b.enter();
    // An empty block or one a byte over kMaxBlock is a LengthError; a block starting at kMaxImage
    // - 1 with two bytes would end one byte past the image limit and is InvalidData.
    EXPECT_EQ(b.write(0, std::vector<std::uint8_t>(Bootloader::kMaxBlock + 1)),
              wire::Status::LengthError);
    EXPECT_EQ(b.write(0, {}), wire::Status::LengthError);
    EXPECT_EQ(b.write(Bootloader::kMaxImage - 1, std::vector<std::uint8_t>(2)),
              wire::Status::InvalidData);
    EXPECT_EQ(b.write(0, std::vector<std::uint8_t>(4)), wire::Status::Ok);
}

TEST(Bootloader, BoxAdoptsAVerifiedImageAndKeepsItsProgrammeOtherwise) {
    OpBoxModel box(factoryDefaults(), 1);
    const auto image = imageWithMarker();
    auto download = [&](std::uint32_t crc) {
        // Enter answers with the block size, and the loop below cuts the image into blocks of that
        // size, the last one shorter when 1500 is not a multiple of it.
        EXPECT_EQ(box.bootEnter(), Bootloader::kMaxBlock);
        for (std::size_t at = 0; at < image.size(); at += Bootloader::kMaxBlock) {
            const std::size_t n = std::min<std::size_t>(Bootloader::kMaxBlock, image.size() - at);
            EXPECT_EQ(
                box.bootWrite(static_cast<std::uint32_t>(at), std::span(image).subspan(at, n)),
                wire::Status::Ok);
        }
        return box.bootFinish(static_cast<std::uint32_t>(image.size()), crc).status;
    };
    // A CRC off in its lowest bit is refused, the box keeps its factory version and the bootloader
    // is left anyway.
    EXPECT_EQ(download(wire::crc32(image) ^ 1), wire::Status::ChecksumError);
    EXPECT_EQ(box.nonVolatile().firmware.version, "1203");
    EXPECT_FALSE(box.bootActive());
    // With the right CRC, the version and date from the marker become the box's stored firmware.
    EXPECT_EQ(download(wire::crc32(image)), wire::Status::Ok);
    EXPECT_EQ(box.nonVolatile().firmware, (FirmwareVersion{"1307", {2025, 6, 30}}));
    EXPECT_EQ(box.bootWrite(0, image), wire::Status::InvalidCommand) << "bootloader left";
}
