/*
 * Drives downloadImage and downloadImageInBackground against a ScriptedBox that hands every frame
 * the library sends to a FakeBootloader. That loader answers BootEnter with its block size, stores
 * each BootWrite into a 4096-byte flash that starts as 0xFF, and at BootFinish compares a CRC32
 * over the flash with the one the host sent. DownloadTest::start must run before download, because
 * it wires the box, the session and a 500 ms answer timeout. Each progress callback is recorded in
 * progress_, so the tests can check the order, counts and positions of the reports as well as the
 * final result code.
 */
#include "download.h"

#include "protocol/crc32.h"
#include "recording_sink.h"
#include "scripted_box.h"
#include "wegrix.h"

#include <gtest/gtest.h>

namespace wegrix {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedBox;

// One progress callback as received: bytes done, bytes in all, the kProgress state and its text.
struct Progress {
    std::int32_t current, total, state;
    std::string text;
};

// A bootloader that takes blocks of up to `block` bytes into its flash.
struct FakeBootloader {
    // Sent to the host as the usable block size; 0 is what a box without a bootloader answers.
    std::uint16_t block = 64;
    std::size_t refuseWriteNumber = 0; // 1-based; 0 refuses none
    bool flashFlipsABit = false;       // a worn cell: the CRC check must catch it
    std::vector<std::uint8_t> flash = std::vector<std::uint8_t>(4096, 0xFF);
    std::size_t writes = 0;
    std::size_t largestWrite = 0;

    // Answers each frame by its command, as the box would, and keeps counters the tests read
    // afterwards.
    void operator()(const wire::Message& m, ScriptedBox& box) {
        const auto& request = std::get<wire::Frame>(m);
        wire::PayloadReader in(request.payload);
        switch (static_cast<wire::Command>(request.cmd)) {
        case wire::Command::BootEnter:
            // The block size goes out low byte first: 4000 (0x0FA0) is sent as {0xA0, 0x0F}.
            box.answer(request, wire::Status::Ok,
                       {static_cast<std::uint8_t>(block), static_cast<std::uint8_t>(block >> 8)});
            break;
        case wire::Command::BootWrite: {
            // The first four payload bytes are the address, which counts from the start of the
            // image; the rest is the data.
            const auto address = *in.u32();
            const auto data = in.rest();
            largestWrite = std::max(largestWrite, data.size());
            // The refused write is still counted, so refusing write 2 leaves writes at 2.
            if (++writes == refuseWriteNumber) {
                box.answer(request, wire::Status::InvalidData);
                break;
            }
            // The images these tests send stay within the 4096 bytes of flash.
            std::copy(data.begin(), data.end(), flash.begin() + address);
            if (flashFlipsABit)
                flash[address] ^= 0x10;
            box.answer(request, wire::Status::Ok);
            break;
        }
        case wire::Command::BootFinish: {
            const auto length = *in.u32();
            const auto crc = *in.u32();
            // Only the first `length` bytes count, so a flipped bit in any written block changes
            // the CRC and the answer becomes ChecksumError.
            const bool good = wire::crc32(std::span(flash).first(length)) == crc;
            box.answer(request, good ? wire::Status::Ok : wire::Status::ChecksumError);
            break;
        }
        default:
            // Any other command is refused, as an unknown command would be.
            box.answer(request, wire::Status::InvalidCommand);
        }
    }
};

class DownloadTest : public ::testing::Test {
protected:
    void start(FakeBootloader& loader) {
        std::unique_ptr<Transport> hostEnd;
        // The box fills hostEnd with the end the session talks through; std::ref makes it call the
        // test's own loader, so the counters stay readable here.
        box_ = std::make_unique<ScriptedBox>(hostEnd, std::ref(loader));
        // The session takes ownership of the host end; every report it raises goes to sink_.
        session_ = std::make_unique<Session>(std::move(hostEnd), sink_, nullptr, 0);
        Timing t;
        t.answerTimeout = 500ms;
        // Half a second bounds each wait for the box's answer.
        session_->setTiming(t);
    }
    std::int32_t download(const FirmwareImage& image) {
        return downloadImage(
            *session_, image,
            [this](std::int32_t c, std::int32_t t, std::int32_t s, const std::string& text) {
                // Every report is kept in the order it arrives.
                progress_.push_back({c, t, s, text});
            });
    }

    testing::RecordingSink sink_;
    std::unique_ptr<ScriptedBox> box_;
    std::unique_ptr<Session> session_;
    std::vector<Progress> progress_;
};

// Byte i is the low eight bits of i * 7 + 3 (i = 0 gives 3, i = 37 gives 262, kept as 6), so a
// block written at the wrong place shows up when the flash is compared.
FirmwareImage imageOf(std::size_t size) {
    FirmwareImage image;
    image.baseAddress = 0x08000000; // where the file put it; the box counts from its start
    for (std::size_t i = 0; i < size; ++i)
        image.bytes.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    return image;
}

TEST_F(DownloadTest, WritesTheImageBlockByBlockAndReportsEachStep) {
    FakeBootloader loader;
    start(loader);
    const auto image = imageOf(200);
    EXPECT_EQ(download(image), WG_RESULT_OK);
    // The session is destroyed before the loader's flash is compared, so its traffic with the box
    // has ended first.
    session_.reset();
    // The flash is compared from index 0, though the image says 0x08000000: the box counts from
    // the image's start.
    EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.end(), loader.flash.begin()));
    EXPECT_EQ(loader.writes, 4u); // 64 + 64 + 64 + 8
    EXPECT_EQ(loader.largestWrite, 64u);

    // One report before the first block at 0, one after each of the four writes, and one Done.
    ASSERT_EQ(progress_.size(), 6u);
    EXPECT_EQ(progress_[0].state, kProgressRunning);
    EXPECT_EQ(progress_[0].current, 0);
    for (std::size_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(progress_[i].state, kProgressRunning);
        // The count runs 64, 128, 192 and then 200, because the last block carries only 8 bytes.
        EXPECT_EQ(progress_[i].current, std::min<std::int32_t>(200, 64 * static_cast<int>(i)));
        EXPECT_EQ(progress_[i].total, 200);
        EXPECT_FALSE(progress_[i].text.empty());
    }
    EXPECT_EQ(progress_[5].state, kProgressDone);
    EXPECT_EQ(progress_[5].current, 200);
}

// The box offers 4000, but each write carries only as much data as fits in one frame beside its
// four address bytes.
TEST_F(DownloadTest, KeepsBlocksWithinAFrameWhateverTheBoxOffers) {
    FakeBootloader loader;
    loader.block = 4000;
    start(loader);
    EXPECT_EQ(download(imageOf(3000)), WG_RESULT_OK);
    // kMaxPayload - 4 leaves room for the u32 address that BootWrite reads first.
    EXPECT_EQ(loader.largestWrite, wire::kMaxPayload - 4);
}

TEST_F(DownloadTest, ARefusedBlockEndsTheDownloadWithItsReason) {
    FakeBootloader loader;
    loader.refuseWriteNumber = 2;
    start(loader);
    // The box's InvalidData status comes back as WG_RESULT_INVALID_DATA.
    EXPECT_EQ(download(imageOf(200)), WG_RESULT_INVALID_DATA);
    EXPECT_EQ(loader.writes, 2u);
    ASSERT_FALSE(progress_.empty());
    const auto& last = progress_.back();
    EXPECT_EQ(last.state, kProgressFailed);
    // Only the first block had been accepted, so the failure reports 64 bytes done.
    EXPECT_EQ(last.current, 64);
    EXPECT_NE(last.text.find("block 2"), std::string::npos) << last.text;
}

TEST_F(DownloadTest, AChecksumTheBoxRejectsFailsTheDownload) {
    FakeBootloader loader;
    loader.flashFlipsABit = true;
    start(loader);
    // All 100 bytes were written; the failure comes only at BootFinish, when the CRCs differ.
    EXPECT_EQ(download(imageOf(100)), WG_RESULT_CHECKSUM_ERROR);
    EXPECT_EQ(progress_.back().state, kProgressFailed);
    EXPECT_EQ(progress_.back().current, 100);
    EXPECT_NE(progress_.back().text.find("checksum"), std::string::npos) << progress_.back().text;
}

TEST_F(DownloadTest, ABoxWithoutABootloaderFailsAtOnce) {
    FakeBootloader loader;
    // A block size of 0 ends the download right after BootEnter, before any write.
    loader.block = 0;
    start(loader);
    EXPECT_EQ(download(imageOf(10)), WG_RESULT_INVALID_DATA);
    ASSERT_EQ(progress_.size(), 1u);
    EXPECT_EQ(progress_[0].state, kProgressFailed);
    EXPECT_EQ(loader.writes, 0u);
}

// In the background the transfer goes on while the caller still handles an
// earlier report, and every report still reaches the caller, in order, on its
// own thread, before the call returns.
TEST_F(DownloadTest, InTheBackgroundTheTransferDoesNotWaitForTheProgress) {
    FakeBootloader loader;
    start(loader);
    const auto caller = std::this_thread::get_id();
    std::vector<std::thread::id> threads;
    bool boxHadAllBeforeTheFirstReportReturned = false;
    const auto code = downloadImageInBackground(
        *session_, imageOf(200),
        [&](std::int32_t c, std::int32_t t, std::int32_t s, const std::string& text) {
            // Six messages are awaited: enter, four writes, finish.
            if (progress_.empty()) // enter, four writes, finish
                boxHadAllBeforeTheFirstReportReturned = box_->waitForMessages(6, 5s);
            progress_.push_back({c, t, s, text});
            threads.push_back(std::this_thread::get_id());
        });
    EXPECT_EQ(code, WG_RESULT_OK);
    EXPECT_TRUE(boxHadAllBeforeTheFirstReportReturned);
    ASSERT_EQ(progress_.size(), 6u);
    for (std::size_t i = 0; i < progress_.size(); ++i) {
        // Only the last report is Done; all before it are Running.
        EXPECT_EQ(progress_[i].state, i + 1 < progress_.size() ? kProgressRunning : kProgressDone);
        EXPECT_EQ(progress_[i].current, std::min<std::int32_t>(200, 64 * static_cast<int>(i)));
    }
    // Every report arrives on the calling thread, although the transfer runs in the background.
    EXPECT_EQ(threads, std::vector<std::thread::id>(6, caller));
}

TEST_F(DownloadTest, InTheBackgroundAFailureComesBackWithItsCode) {
    FakeBootloader loader;
    loader.refuseWriteNumber = 3;
    start(loader);
    const auto code = downloadImageInBackground(
        *session_, imageOf(200),
        [&](std::int32_t c, std::int32_t t, std::int32_t s, const std::string& text) {
            progress_.push_back({c, t, s, text});
        });
    EXPECT_EQ(code, WG_RESULT_INVALID_DATA);
    // Write 3 is refused, so the last report still shows the 128 bytes of the first two blocks.
    ASSERT_EQ(progress_.size(), 4u); // ready, two blocks, the refusal
    EXPECT_EQ(progress_.back().state, kProgressFailed);
    EXPECT_EQ(progress_.back().current, 128);
}

} // namespace
} // namespace wegrix
