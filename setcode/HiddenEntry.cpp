/*
 * Prints a prompt on standard error and reads one line from standard input while an RAII guard
 * turns terminal echo off and puts back the saved terminal settings once the read ends. The guard
 * does nothing when input is not a terminal or its settings cannot be fetched.
 */
#include "setcode/HiddenEntry.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

namespace kq3 {

namespace {

// Turns the terminal's echo off for as long as it lives.
class EchoOff {
public:
    EchoOff() {
        // Returning here leaves active_ false, so the destructor restores nothing.
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // ECHONL still echoes the newline, so the cursor moves past the prompt when Enter is
        // pressed.
        quiet.c_lflag |= ECHONL;
        active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

} // namespace

std::optional<std::string> readHiddenLine(const std::string& prompt) {
    std::cerr << prompt << std::flush;
    std::string line;
    bool read = false;
    {
        EchoOff echoOff;
        read = static_cast<bool>(std::getline(std::cin, line));
    }
    if (!isatty(STDIN_FILENO))
        std::cerr << '\n'; // the terminal's own line end is missing
    if (!read)
        return std::nullopt;
    if (line.ends_with('\r'))
        line.pop_back();
    return line;
}

} // namespace kq3
