/*
 * Checks loadFirmwareFile. A .bin file is taken byte for byte with base address 0, and a file
 * whose name ends in .hex in any case is decoded as Intel HEX. Files that cannot be used are
 * refused with a reason naming the path and the cause, and a missing file gives "cannot read".
 */
#include "firmware_image.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

namespace wegrix {
namespace {

TEST(FirmwareFile, ABinFileIsTheImageAsItStands) {
    testing::TempDir dir;
    // The length is given because the bytes hold a NUL; the hex-like ":00" shows that a .bin file
    // is never parsed.
    const std::string bytes("\x00\x01\xFF:00\n", 7);
    const auto image = loadFirmwareFile(dir.write("fw.bin", bytes).string());
    ASSERT_TRUE(image) << image.reason();
    EXPECT_EQ(image->baseAddress, 0u);
    EXPECT_EQ(std::string(image->bytes.begin(), image->bytes.end()), bytes);
}

TEST(FirmwareFile, AHexFileIsDecodedWhateverTheCaseOfItsName) {
    testing::TempDir dir;
    const auto image =
        loadFirmwareFile(dir.write("FW.HeX", ":0100000041BE\n:00000001FF\n").string());
    ASSERT_TRUE(image) << image.reason();
    EXPECT_EQ(image->bytes, std::vector<std::uint8_t>{0x41});
}

TEST(FirmwareFile, RefusesWhatCannotBeSent) {
    testing::TempDir dir;
    for (const auto& [name, content, reason] :
         {std::tuple{"empty.bin", "", "is empty"},
          std::tuple{"bad.hex", ":0100000041BF\n:00000001FF\n", "line 1: checksum"}}) {
        const auto path = dir.write(name, content).string();
        const auto image = loadFirmwareFile(path);
        ASSERT_FALSE(image) << name;
        // The reason names the file's path as well as the cause.
        EXPECT_NE(image.reason().find(path), std::string::npos) << image.reason();
        EXPECT_NE(image.reason().find(reason), std::string::npos) << image.reason();
    }
    const auto missing = loadFirmwareFile((dir.path() / "none.hex").string());
    ASSERT_FALSE(missing);
    // A path that does not exist is refused with "cannot read".
    EXPECT_NE(missing.reason().find("cannot read"), std::string::npos) << missing.reason();
}

} // namespace
} // namespace wegrix
