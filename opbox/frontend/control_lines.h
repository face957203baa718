// The control channel's input cut into lines. A line longer than
// kMaxControlLine bytes is not kept: it comes out as one over-long line (to be
// refused) when its end arrives, so endless input costs bounded memory.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace opbox {

inline constexpr std::size_t kMaxControlLine = 4096;

class ControlLineReader {
public:
    struct Line {
        std::string text; // without CR LF; empty when too long
        bool tooLong = false;
        bool operator==(const Line&) const = default;
    };

    void append(std::string_view bytes);
    std::optional<Line> next();

private:
    std::string partial_;
    bool overlong_ = false;
    std::deque<Line> lines_;
};

} // namespace opbox
