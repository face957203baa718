/*
 * Drives a firmware transfer over a Session. It enters the bootloader, takes the block size the
 * box offers, writes the image block by block at each block's offset, then finishes with the
 * image's length and CRC-32. Each step is reported through the progress callback, and the first
 * failure stops the transfer with that step's code. downloadImageInBackground runs the same
 * transfer on its own thread. Its ProgressRelay queues the reports, so the caller's thread
 * delivers them in order and gets the final code once the worker is done.
 */
#include "download.h"

#include "protocol/command_codec.h"
#include "protocol/crc32.h"
#include "result_text.h"
#include "wegrix.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace wegrix {

namespace {

// BootWrite's own fields before the data: the address.
constexpr std::size_t kWriteHeader = 4;

// An encoding error comes back as a Reply with the error's code and no data, so a caller checks
// one code for both encoding and link failures.
Reply call(Session& session, wire::Command command, const wire::Request& fields) {
    const auto payload = wire::encodeRequest(command, fields);
    if (!payload)
        return {static_cast<std::int32_t>(payload.error()), {}};
    return session.request(command, *payload);
}

// Formats a value as eight upper-case hex digits: offset 4096 becomes 0x00001000.
std::string hex32(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
    return buf;
}

// Carries progress from the transfer's thread to the caller's, and at the end
// the transfer's result code.
class ProgressRelay {
public:
    void push(std::int32_t current, std::int32_t total, std::int32_t state, std::string text) {
        std::lock_guard lock(mutex_);
        reports_.push_back({current, total, state, std::move(text)});
        changed_.notify_one();
    }

    void finish(std::int32_t code) {
        std::lock_guard lock(mutex_);
        code_ = code;
        finished_ = true;
        changed_.notify_one();
    }

    // Hands each report to `progress` as it comes, until the transfer has
    // finished and nothing is left; gives the transfer's result code.
    std::int32_t handOver(const ProgressFn& progress) {
        for (;;) {
            std::deque<Report> batch;
            {
                std::unique_lock lock(mutex_);
                // Wakes on a new report or on finish. If finish arrives with reports still queued,
                // those are drained first.
                changed_.wait(lock, [this] { return !reports_.empty() || finished_; });
                // An empty queue here means finished_ is set, so the code is final and every
                // report has been handed on.
                if (reports_.empty())
                    return code_;
                // Takes the whole queue at once, so progress runs without the lock held and the
                // transfer can keep pushing meanwhile.
                batch.swap(reports_);
            }
            for (const Report& r : batch)
                progress(r.current, r.total, r.state, r.text);
        }
    }

private:
    struct Report {
        std::int32_t current, total, state;
        std::string text;
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Report> reports_;
    bool finished_ = false;
    std::int32_t code_ = WG_RESULT_OK;
};

} // namespace

std::int32_t downloadImage(Session& session, const FirmwareImage& image,
                           const ProgressFn& progress) {
    const auto total = static_cast<std::int32_t>(image.bytes.size());
    // Reports state 0 with the reason and the code's description, then returns the code unchanged.
    auto fail = [&](std::int32_t done, std::int32_t code, const std::string& why) {
        progress(done, total, kProgressFailed, why + ": " + describeResult(code));
        return code;
    };

    const auto enter = call(session, wire::Command::BootEnter, {});
    if (enter.code != WG_RESULT_OK)
        return fail(0, enter.code, "the box did not enter its bootloader");
    const auto answer = wire::decodeAnswer(wire::Command::BootEnter, enter.data);
    // An answer that does not decode counts as an offer of 0 bytes and fails just below.
    const std::uint16_t offered = answer ? std::get<std::uint16_t>(*answer) : 0;
    if (offered == 0)
        return fail(0, WG_RESULT_INVALID_DATA, "the bootloader named no block size");
    // Capped so the four-byte offset and the data fit one payload: if kMaxPayload were 260, an
    // offer of 1024 would give blocks of 256.
    const std::size_t block = std::min<std::size_t>(offered, wire::kMaxPayload - kWriteHeader);
    // Rounded up: 1000 bytes in blocks of 256 make 4 blocks, the last holding 232. An empty image
    // makes 0 blocks and goes straight to BootFinish.
    const std::size_t blocks = (image.bytes.size() + block - 1) / block;
    progress(0, total, kProgressRunning,
             "bootloader ready: " + std::to_string(blocks) + " blocks of up to " +
                 std::to_string(block) + " bytes");

    for (std::size_t i = 0; i < blocks; ++i) {
        const std::size_t offset = i * block;
        // Only the last block can be shorter than `block`.
        const std::size_t size = std::min(block, image.bytes.size() - offset);
        const auto bytes = std::span(image.bytes).subspan(offset, size);
        const auto written =
            call(session, wire::Command::BootWrite,
                 {{static_cast<std::int64_t>(offset)}, {bytes.begin(), bytes.end()}, {}});
        const auto done = static_cast<std::int32_t>(offset + size);
        // A failed block reports its start offset as the bytes done, since none of it was
        // accepted.
        if (written.code != WG_RESULT_OK)
            return fail(static_cast<std::int32_t>(offset), written.code,
                        "block " + std::to_string(i + 1) + " at " +
                            hex32(static_cast<std::uint32_t>(offset)) + " failed");
        progress(done, total, kProgressRunning,
                 "block " + std::to_string(i + 1) + "/" + std::to_string(blocks) + " at " +
                     hex32(static_cast<std::uint32_t>(offset)) + " written");
    }

    // The length and CRC-32 of the whole image let the box check what it received.
    const auto finished =
        call(session, wire::Command::BootFinish,
             {{static_cast<std::int64_t>(image.bytes.size()), wire::crc32(image.bytes)}, {}, {}});
    if (finished.code != WG_RESULT_OK)
        return fail(total, finished.code, "the box did not accept the image");
    progress(total, total, kProgressDone, "download complete; the box restarts");
    return WG_RESULT_OK;
}

std::int32_t downloadImageInBackground(Session& session, const FirmwareImage& image,
                                       const ProgressFn& progress) {
    // The relay outlives the jthread declared after it, which is joined first, so the worker never
    // touches a destroyed relay.
    ProgressRelay relay;
    // Joined when this returns or throws: the transfer never outlives the
    // session and image it uses.
    const std::jthread transfer([&] {
        // Stays BUSY if downloadImage throws, because the catch below swallows the exception.
        std::int32_t code = WG_RESULT_BUSY; // a failure inside the library
        try {
            code = downloadImage(
                session, image,
                [&](std::int32_t current, std::int32_t total, std::int32_t state,
                    const std::string& text) { relay.push(current, total, state, text); });
        } catch (...) {
        }
        // Reached after success and after a caught exception, which lets handOver stop waiting.
        relay.finish(code);
    });
    // Delivers the progress reports on this thread until the worker finishes. The jthread then
    // joins as this scope ends.
    return relay.handOver(progress);
}

} // namespace wegrix
