/*
 * Cuts incoming bytes into complete lines queued for next(), keeping no text of a line that
 * outgrows kMaxControlLine.
 */
#include "opbox/frontend/control_lines.h"

namespace opbox {

void ControlLineReader::append(std::string_view bytes) {
    for (const char c : bytes) {
        if (c == '\n') {
            // A CR is dropped only when it directly precedes the LF.
            if (!overlong_ && !partial_.empty() && partial_.back() == '\r')
                partial_.pop_back();
            lines_.push_back(overlong_ ? Line{{}, true} : Line{std::move(partial_), false});
            partial_.clear();
            overlong_ = false;
        } else if (!overlong_ && (partial_.size() < kMaxControlLine ||
                                  (c == '\r' && partial_.size() == kMaxControlLine))) {
            // At exactly the limit a CR is still taken, so a 4096-byte line ending in CR LF is not
            // counted as too long.
            partial_.push_back(c);
        } else {
            overlong_ = true;
            partial_.clear();
        }
    }
}

std::optional<ControlLineReader::Line> ControlLineReader::next() {
    if (lines_.empty())
        return std::nullopt;
    Line line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

} // namespace opbox
