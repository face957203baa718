#include "download.h"

#include "protocol/crc32.h"
#include "protocol/payload.h"
#include "result_text.h"
#include "wegrix.h"

#include <algorithm>
#include <cstdio>

namespace wegrix {

namespace {

// BootWrite's own fields before the data.
constexpr std::size_t kWriteHeader = 4;

std::string hex32(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
    return buf;
}

} // namespace

std::int32_t downloadImage(Session& session, const FirmwareImage& image,
                           const ProgressFn& progress) {
    const auto total = static_cast<std::int32_t>(image.bytes.size());
    auto fail = [&](std::int32_t done, std::int32_t code, const std::string& why) {
        progress(done, total, kProgressFailed, why + ": " + describeResult(code));
        return code;
    };

    const auto enter = session.request(wire::Command::BootEnter, {});
    if (enter.code != WG_RESULT_OK)
        return fail(0, enter.code, "the box did not enter its bootloader");
    wire::PayloadReader answer(enter.data);
    const auto offered = answer.u16();
    if (!offered || *offered == 0)
        return fail(0, WG_RESULT_INVALID_DATA, "the bootloader named no block size");
    const std::size_t block = std::min<std::size_t>(*offered, wire::kMaxPayload - kWriteHeader);
    const std::size_t blocks = (image.bytes.size() + block - 1) / block;
    progress(0, total, kProgressRunning,
             "bootloader ready: " + std::to_string(blocks) + " blocks of up to " +
                 std::to_string(block) + " bytes");

    for (std::size_t i = 0; i < blocks; ++i) {
        const std::size_t offset = i * block;
        const std::size_t size = std::min(block, image.bytes.size() - offset);
        wire::PayloadWriter out;
        out.u32(static_cast<std::uint32_t>(offset));
        out.bytes(std::span(image.bytes).subspan(offset, size));
        const auto written = session.request(wire::Command::BootWrite, out.data());
        const auto done = static_cast<std::int32_t>(offset + size);
        if (written.code != WG_RESULT_OK)
            return fail(static_cast<std::int32_t>(offset), written.code,
                        "block " + std::to_string(i + 1) + " at " +
                            hex32(static_cast<std::uint32_t>(offset)) + " failed");
        progress(done, total, kProgressRunning,
                 "block " + std::to_string(i + 1) + "/" + std::to_string(blocks) + " at " +
                     hex32(static_cast<std::uint32_t>(offset)) + " written");
    }

    wire::PayloadWriter finish;
    finish.u32(static_cast<std::uint32_t>(image.bytes.size())).u32(wire::crc32(image.bytes));
    const auto finished = session.request(wire::Command::BootFinish, finish.data());
    if (finished.code != WG_RESULT_OK)
        return fail(total, finished.code, "the box did not accept the image");
    progress(total, total, kProgressDone, "download complete; the box restarts");
    return WG_RESULT_OK;
}

} // namespace wegrix
