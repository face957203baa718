// Programme download through libwegrix into a real opbox-sim whose line is
// paced both ways at 115200 and 9600 baud: image bytes a second against the
// line's limit (baud / 10 bits), and against what is left of it once every
// block carries its frame and its answer.
//
//   build/bin/download_bench [--kib-115200 64] [--kib-9600 8]
#include "protocol/commands.h"
#include "protocol/frame_codec.h"
#include "protocol/payload.h"
#include "temp_dir.h"
#include "tests/support/sim_process.h"
#include "wegrix.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    Clock::time_point firstBlock{}; // the bootloader is ready
    Clock::time_point lastBlock{};  // the last block is written
    int state = -1;
    int blocks = 0;
    std::string firstText;
    std::size_t blockBytes = 0; // as the bootloader named it ("... blocks of up to N bytes")
};
Run run;

void onProgress(int32_t, int32_t, int32_t state, const char* text) {
    const auto now = Clock::now();
    const std::string line = text ? text : "";
    if (line.rfind("bootloader ready", 0) == 0) {
        run.firstBlock = now;
        run.firstText = line;
        const auto at = line.find("of up to ");
        if (at != std::string::npos)
            run.blockBytes = std::stoul(line.substr(at + 9));
    } else if (line.rfind("block ", 0) == 0) {
        run.lastBlock = now;
        ++run.blocks;
    }
    run.state = state;
}

// Wire bytes of one block's exchange: its BootWrite frame and the answer.
std::size_t blockExchangeBytes(std::size_t block) {
    const std::vector<std::uint8_t> request(4 + block);
    const std::vector<std::uint8_t> answer(1);
    return wire::encodeFrame({1, static_cast<std::uint8_t>(wire::Command::BootWrite), request})
               .size() +
           wire::encodeFrame(
               {1, static_cast<std::uint8_t>(wire::Command::BootWrite) | 0x80, answer})
               .size();
}

void measure(int baud, std::size_t bytes, wegrix::testing::TempDir& dir) {
    std::string image(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i)
        image[i] = static_cast<char>(i * 131 + 17);
    const auto file = dir.write("fw" + std::to_string(baud) + ".bin", image);
    opbox::testing::SimProcess sim({"--tcp", "127.0.0.1:0", "--baud", std::to_string(baud)});

    run = {};
    const auto start = Clock::now();
    __DownloadProgramme(file.c_str(), sim.endpoint().c_str(), baud, onProgress);
    const auto end = Clock::now();

    const double lineLimit = baud / 10.0;
    const auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
    const double whole = static_cast<double>(bytes) / seconds(end - start);
    const double blocks = static_cast<double>(bytes) / seconds(run.lastBlock - run.firstBlock);
    // Each block of the image, with the block size the bootloader named.
    const std::size_t block = run.blockBytes;
    if (block == 0) {
        std::printf("%6d baud  the bootloader named no block size (%s), state %d\n", baud,
                    run.firstText.c_str(), run.state);
        return;
    }
    const double framed =
        lineLimit * static_cast<double>(block) / static_cast<double>(blockExchangeBytes(block));
    std::printf("%6d baud  %7zu image bytes  %s  state %d\n", baud, bytes, run.firstText.c_str(),
                run.state);
    std::printf("             line limit %.0f B/s, after frame overhead %.0f B/s\n", lineLimit,
                framed);
    std::printf("             whole call  %8.0f B/s  %5.1f %% of the line  %5.1f %% of framed\n",
                whole, 100 * whole / lineLimit, 100 * whole / framed);
    std::printf("             blocks only %8.0f B/s  %5.1f %% of the line  %5.1f %% of framed\n",
                blocks, 100 * blocks / lineLimit, 100 * blocks / framed);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Programme download throughput against the line's limit"};
    std::size_t kib115200 = 64;
    std::size_t kib9600 = 8;
    app.add_option("--kib-115200", kib115200, "image size at 115200 baud, KiB");
    app.add_option("--kib-9600", kib9600, "image size at 9600 baud, KiB");
    CLI11_PARSE(app, argc, argv);

    __Config(5, 2000, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    wegrix::testing::TempDir dir;
    measure(115200, kib115200 * 1024, dir);
    measure(9600, kib9600 * 1024, dir);
    return 0;
}
