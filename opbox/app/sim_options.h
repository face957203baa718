// opbox-sim's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace opbox {

// The box's time: the PC's clock, or one that moves only by the control
// commands `advance` and `settle`.
enum class ClockKind { Wall, Manual };

struct SimOptions {
    std::string tcp;   // HOST:PORT, or empty
    std::string pty;   // symlink path, or empty
    std::string alias; // COMn, or empty
    std::optional<int> protocol;
    int baud = 115200;
    std::string stateFile;
    std::uint32_t seed = 1;
    std::optional<int> city;
    std::optional<std::int32_t> gravity;
    ClockKind clock = ClockKind::Wall;
};

// The options, or the exit code to end with (help printed, or a usage error
// already reported on stderr).
std::variant<SimOptions, int> parseSimOptions(int argc, char** argv);

} // namespace opbox
