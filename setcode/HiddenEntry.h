// Reads one line typed on the terminal without showing it. When standard
// input is not a terminal (a script), the line is read as it comes.
#pragma once

#include <optional>
#include <string>

namespace kq3 {

// Writes `prompt` to standard error and reads one line from standard input,
// without its line end; nullopt at the end of the input.
std::optional<std::string> readHiddenLine(const std::string& prompt);

} // namespace kq3
