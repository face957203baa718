// Programme download through libwegrix.so into a real opbox-sim.
#include "api_fixture.h"
#include "temp_dir.h"

#include <cstdio>
#include <mutex>

namespace wegrix::testing {
namespace {

// One progress report as the callback received it, together with the thread it ran on, so tests
// can check that reports arrive on the calling thread.
struct Progress {
    std::int32_t current, total, state;
    std::string text;
    std::thread::id thread;
};

// Shared by the callback and the test body under progressMutex, since the tests do not assume
// which thread runs the callback.
std::mutex progressMutex;
std::vector<Progress> progressLog;
std::function<void()> insideProgress; // run once, in the first progress report

// Logs the report, then takes insideProgress out under the lock and clears it, so the action runs
// once and runs outside the lock, where it may take its time or call into the library.
void onProgress(int32_t current, int32_t total, int32_t state, const char* text) {
    std::function<void()> action;
    {
        std::lock_guard lock(progressMutex);
        progressLog.push_back(
            {current, total, state, text ? text : "", std::this_thread::get_id()});
        action = std::move(insideProgress);
        insideProgress = nullptr;
    }
    if (action)
        action();
}

// An image with the version marker the box adopts, and some code around it.
std::string firmwareWithVersion(const std::string& version, const std::string& date,
                                std::size_t size) {
    std::string image;
    // Filler for the first half, then the version marker, then filler up to size; the byte
    // formulas only keep the filler from being constant.
    for (std::size_t i = 0; image.size() < size / 2; ++i)
        image += static_cast<char>(i * 31 + 7);
    image += "OPBOX-VERSION=" + version + ";DATE=" + date;
    while (image.size() < size)
        image += static_cast<char>(image.size() * 13);
    return image;
}

// Intel HEX of `image` from address `base`, 16 bytes a record.
std::string toHex(const std::string& image, unsigned base) {
    std::string out;
    char buf[64];
    // A record is a colon, the byte count, a 16-bit address, the type, the data, and a checksum
    // that makes all of the record's bytes sum to 0 modulo 256; the end record, type 1 with no
    // data, sums to 1, so its checksum is FF.
    auto record = [&](int type, unsigned address, const unsigned char* data, std::size_t n) {
        int sum = static_cast<int>(n) + ((address >> 8) & 0xFF) + (address & 0xFF) + type;
        std::snprintf(buf, sizeof buf, ":%02X%04X%02X", static_cast<int>(n), address & 0xFFFF,
                      type);
        out += buf;
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(buf, sizeof buf, "%02X", data[i]);
            out += buf;
            sum += data[i];
        }
        std::snprintf(buf, sizeof buf, "%02X\r\n", (-sum) & 0xFF);
        out += buf;
    };
    // A type 4 record first gives the upper 16 bits of base; for 0x08000000 its bytes 02 00 00 04
    // 08 00 sum to 14, so its checksum is F2.
    const unsigned char upper[2] = {static_cast<unsigned char>(base >> 24),
                                    static_cast<unsigned char>(base >> 16)};
    record(4, 0, upper, 2);
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
    for (std::size_t at = 0; at < image.size(); at += 16)
        record(0, (base + at) & 0xFFFF, bytes + at, std::min<std::size_t>(16, image.size() - at));
    record(1, 0, nullptr, 0);
    return out;
}

class DownloadTest : public ApiTest {
protected:
    // Clears the shared log and any pending action, so nothing carries over from an earlier test.
    void SetUp() override {
        ApiTest::SetUp();
        std::lock_guard lock(progressMutex);
        progressLog.clear();
        insideProgress = nullptr;
    }
    std::vector<Progress> progress() {
        std::lock_guard lock(progressMutex);
        return progressLog;
    }
    void download(const std::filesystem::path& file, const std::string& port) {
        __DownloadProgramme(file.c_str(), port.c_str(), 115200, onProgress);
    }
    // The version the box reports now.
    std::string boxVersion() {
        Reports::log().clear();
        EXPECT_TRUE(__GetOpBoxInfo(kPassword)) << __WegrixLastResult();
        const auto v = Reports::log().of(ReportKind::Version);
        // Empty when no version report came back.
        return v.empty() ? "" : v[0].texts[0];
    }
    // A completed download gives at least three reports. Each report before the last has state 2,
    // the full byte total and nondecreasing progress, and runs on the test's own thread. The last
    // has state 1 with all bytes counted, and the library's last result is OK.
    void expectCompleted(std::int32_t bytes) {
        const auto p = progress();
        ASSERT_GE(p.size(), 3u);
        for (std::size_t i = 0; i + 1 < p.size(); ++i) {
            EXPECT_EQ(p[i].state, 2) << p[i].text;
            EXPECT_EQ(p[i].total, bytes);
            EXPECT_EQ(p[i].thread, std::this_thread::get_id());
            if (i > 0) {
                EXPECT_GE(p[i].current, p[i - 1].current);
            }
        }
        EXPECT_EQ(p.back().state, 1) << p.back().text;
        EXPECT_EQ(p.back().current, bytes);
        EXPECT_EQ(__WegrixLastResult(), WG_RESULT_OK);
    }

    TempDir dir_;
};

TEST_F(DownloadTest, ABinFileOverTheOpenLinkBringsTheNewVersion) {
    openSim();
    const auto file = dir_.write("fw.bin", firmwareWithVersion("1304", "2025-02-03", 3000));
    download(file, sim_->endpoint());
    expectCompleted(3000);
    // 3000 bytes in 512-byte blocks is five full blocks and one partial block, six in all.
    EXPECT_EQ(sim_->stateNumber("box.bootloader.blocks"), 6); // 512-byte blocks
    // The box restarts: it announces the new programme and streams again.
    EXPECT_TRUE(Reports::log().waitFor(ReportKind::Ignored, 1));
    EXPECT_TRUE(Reports::log().waitFor(ReportKind::Weight, 1));
    // The stream is quieted before the version request, so the request's reports are not lost
    // among weight reports.
    quietStream();
    EXPECT_EQ(boxVersion(), "1304");
}

TEST_F(DownloadTest, AHexFileWithoutAnOpenLinkUsesALinkOfItsOwn) {
    // A simulator to which this process has no open link, so the download has to open and close a
    // link of its own.
    sim_.emplace(std::vector<std::string>{"--tcp", "127.0.0.1:0", "--baud", "0"});
    const auto file =
        dir_.write("fw.hex", toHex(firmwareWithVersion("1400", "2025-06-30", 1000), 0x08000000));
    download(file, sim_->endpoint());
    expectCompleted(1000);
    EXPECT_FALSE(__Close()) << "the download's own link is not left open";
    ASSERT_TRUE(__Open(sim_->endpoint().c_str(), 115200));
    quietStream();
    EXPECT_EQ(boxVersion(), "1400");
}

TEST_F(DownloadTest, TheOpenLinkToAnotherPortStaysUsable) {
    openSim();
    SimProcess target({"--tcp", "127.0.0.1:0", "--baud", "0"});
    const auto file = dir_.write("fw.bin", firmwareWithVersion("1500", "2025-01-01", 600));
    download(file, target.endpoint());
    expectCompleted(600);
    // The target received 600 bytes as two blocks, and the simulator behind the open link received
    // none.
    EXPECT_EQ(target.stateNumber("box.bootloader.blocks"), 2);
    EXPECT_EQ(sim_->stateNumber("box.bootloader.blocks"), 0);
    // The open link still answers a command with the expected result.
    EXPECT_EQ(__IdentifyHard(), 0);
}

TEST_F(DownloadTest, ABadHexFileIsRefusedBeforeAnythingIsSent) {
    openSim();
    std::string hex = toHex(firmwareWithVersion("1600", "2025-01-01", 64), 0);
    hex[hex.find("\r\n", 20) - 1] ^= 1; // a wrong checksum digit on line 2
    const auto file = dir_.write("bad.hex", hex);
    // The request count before the download; the same count afterwards shows that nothing reached
    // the box.
    const auto asked = sim_->stateNumber("link.requests");
    download(file, sim_->endpoint());
    const auto p = progress();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].state, 0);
    EXPECT_NE(p[0].text.find("line 2: checksum error"), std::string::npos) << p[0].text;
    EXPECT_EQ(sim_->stateNumber("link.requests"), asked);
    // The box keeps the version it started with.
    EXPECT_EQ(boxVersion(), "1203");
}

TEST_F(DownloadTest, AMissingFileOrPortFailsWithAReason) {
    // Neither the file nor the port exists, and the reported reason is the unreadable file.
    download(dir_.path() / "none.bin", "127.0.0.1:1");
    auto p = progress();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].state, 0);
    EXPECT_NE(p[0].text.find("cannot read"), std::string::npos) << p[0].text;

    {
        std::lock_guard lock(progressMutex);
        progressLog.clear();
    }
    // A readable file with an unreachable port fails when opening the port, and also sets the
    // port-open result code.
    download(dir_.write("fw.bin", "0123456789"), "127.0.0.1:1");
    p = progress();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].state, 0);
    EXPECT_NE(p[0].text.find("cannot open the port"), std::string::npos) << p[0].text;
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_PORT_OPEN_FAILED);
}

TEST_F(DownloadTest, ACallFromTheProgressCallbackIsRefused) {
    openSim();
    std::optional<std::pair<bool, std::int32_t>> nested;
    {
        std::lock_guard lock(progressMutex);
        // Calls into the library from inside the first progress report; the call must be refused
        // as busy while the download itself still completes.
        insideProgress = [&] {
            const bool ok = __Weight(kPassword);
            nested = std::make_pair(ok, __WegrixLastResult());
        };
    }
    download(dir_.write("fw.bin", firmwareWithVersion("1700", "2025-01-01", 100)),
             sim_->endpoint());
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(*nested, std::make_pair(false, std::int32_t{WG_RESULT_BUSY}));
    expectCompleted(100);
}

// A progress callback that does not return (a window that opens a modal dialog
// in its message pump) must not stall the transfer: the box's bootloader gives
// up on a host that stays silent for 5 s. Here the first report waits until
// the box holds the whole image and has left its bootloader, which a transfer
// that waits for its callback never reaches.
TEST_F(DownloadTest, AProgressCallbackThatDoesNotReturnLeavesTheTransferRunning) {
    openSim();
    constexpr std::int32_t kBytes = 3000; // six blocks of the box's 512
    const auto boxHasTheImage = [this] {
        return sim_->stateNumber("box.bootloader.blocks") == 6 &&
               sim_->stateNumber("box.bootloader.active") == 0;
    };
    bool hadTheImage = false;
    {
        std::lock_guard lock(progressMutex);
        insideProgress = [&] {
            // Well past the box's idle time-out, should the transfer wait for us.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            // Polls every 10 ms until the simulator holds all six blocks and has left its
            // bootloader, or until 15 s have passed; the result is kept for the check after the
            // download.
            while (!(hadTheImage = boxHasTheImage()) && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
    }
    download(dir_.write("fw.bin", firmwareWithVersion("1800", "2025-04-05", kBytes)),
             sim_->endpoint());
    EXPECT_TRUE(hadTheImage) << "the transfer waited for the progress callback";
    expectCompleted(kBytes);
    ASSERT_EQ(progress().size(), 8u); // bootloader ready, six blocks, complete
    EXPECT_TRUE(Reports::log().waitFor(ReportKind::Weight, 1));
    quietStream();
    // The box runs the downloaded programme, so it now reports the new version.
    EXPECT_EQ(boxVersion(), "1800");
}

} // namespace
} // namespace wegrix::testing
