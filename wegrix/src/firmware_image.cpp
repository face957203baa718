/*
 * Reads a firmware file for the download into a FirmwareImage. Files ending ".hex", in any letter
 * case, go through parseIntelHex. Every other file becomes the image byte for byte, with base
 * address 0. The size is checked from the file system before anything is read, and every failure
 * comes back as a reason that names the path.
 */
#include "firmware_image.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace wegrix {

namespace {

bool hasHexExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".hex";
}

} // namespace

wire::Expected<FirmwareImage> loadFirmwareFile(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return wire::Failure{"cannot read " + path + ": " + ec.message()};
    // A HEX file takes a little over twice its image in text.
    if (size > 3 * kMaxImageBytes)
        return wire::Failure{path + " is too large for a firmware file"};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return wire::Failure{"cannot read " + path + ": " + std::strerror(errno)};
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return wire::Failure{"cannot read " + path};
    if (content.empty())
        return wire::Failure{path + " is empty"};

    if (hasHexExtension(path)) {
        auto image = parseIntelHex(content);
        if (!image)
            return wire::Failure{path + ": " + image.reason()};
        return image;
    }
    // A raw file is its own image, so its limit is kMaxImageBytes itself (16 MiB). That is tighter
    // than the 48 MiB the HEX text may take.
    if (content.size() > kMaxImageBytes)
        return wire::Failure{path + " is larger than a box holds"};
    FirmwareImage image;
    image.bytes.assign(content.begin(), content.end());
    return image;
}

} // namespace wegrix
