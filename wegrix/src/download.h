// Writing a firmware image into the box through its bootloader:
//   BootEnter            -> answer: u16 largest data block the box takes
//   BootWrite per block  -> u32 offset in the image, then the block's bytes
//   BootFinish           -> u32 image length, u32 CRC-32 of the image;
//                           the box answers 0, or 4 when the checksum is wrong,
//                           and restarts with the new programme.
// Offsets count from the image's first byte, whatever address the file gave it.
#pragma once

#include "intel_hex.h"
#include "session.h"

#include <functional>
#include <string>

namespace wegrix {

enum ProgressState : std::int32_t { kProgressFailed = 0, kProgressDone = 1, kProgressRunning = 2 };

// (bytes done, bytes in all, state, text)
using ProgressFn =
    std::function<void(std::int32_t, std::int32_t, std::int32_t, const std::string&)>;

// Returns the result code. Progress sees state 2 once the box is in its
// bootloader and after every block, then 1, or 0 with the reason.
std::int32_t downloadImage(Session& session, const FirmwareImage& image,
                           const ProgressFn& progress);

// downloadImage on a thread of its own. Its progress reaches `progress` on the
// calling thread, in order, and all of it before this returns. A `progress`
// that takes its time (a window whose message pump runs a modal dialog)
// delays the reports, never the transfer, so the box's bootloader is never
// left waiting for the next block.
std::int32_t downloadImageInBackground(Session& session, const FirmwareImage& image,
                                       const ProgressFn& progress);

} // namespace wegrix
