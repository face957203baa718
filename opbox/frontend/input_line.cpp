/*
 * Paces the host's bytes as a UART would receive them. push() books each hand-over onto one
 * timetable held in lineFreeUs_, so a chunk starts down the line only when the chunk before it has
 * arrived. take() then releases as many bytes of the front chunk as that timetable allows by the
 * given time. nextArrivalUs() gives the caller the next moment worth waking for.
 */
#include "opbox/frontend/input_line.h"

#include <algorithm>
#include <cmath>

namespace opbox {

// Ten bit times a byte: at 115200 baud one byte takes about 86.8 us, and a non-positive baud turns
// pacing off.
InputLine::InputLine(int baud) : byteUs_(baud > 0 ? 10e6 / baud : 0.0) {}

void InputLine::push(std::span<const std::uint8_t> bytes, std::int64_t nowUs) {
    if (bytes.empty())
        return;
    // A chunk never starts before the one ahead of it has finished, nor before it was handed over.
    const double start = std::max(lineFreeUs_, static_cast<double>(nowUs));
    // A byte counts as arrived only once its whole ten bits are in, so the first byte lands one
    // byte time after the start.
    chunks_.push_back({{bytes.begin(), bytes.end()}, start + byteUs_});
    lineFreeUs_ = start + byteUs_ * static_cast<double>(bytes.size());
    pending_ += bytes.size();
}

std::vector<ArrivedBytes> InputLine::take(std::int64_t nowUs) {
    std::vector<ArrivedBytes> arrived;
    const double now = static_cast<double>(nowUs);
    while (!chunks_.empty()) {
        Chunk& c = chunks_.front();
        const std::size_t left = c.bytes.size() - c.taken;
        std::size_t n = left;
        if (byteUs_ > 0) {
            if (now < c.firstArrivalUs)
                break;
            // Bytes arrived so far are one plus the whole byte times since the first arrival. With
            // 100 us a byte, a first arrival at 1100 and now at 1350, that gives 3 bytes, arriving
            // at 1100, 1200 and 1300.
            n = std::min(left, static_cast<std::size_t>((now - c.firstArrivalUs) / byteUs_) + 1);
        }
        const auto from = c.bytes.begin() + static_cast<std::ptrdiff_t>(c.taken);
        arrived.push_back(
            {{from, from + static_cast<std::ptrdiff_t>(n)},
             static_cast<std::int64_t>(c.firstArrivalUs),
             static_cast<std::int64_t>(c.firstArrivalUs + byteUs_ * static_cast<double>(n - 1))});
        c.taken += n;
        c.firstArrivalUs += byteUs_ * static_cast<double>(n);
        pending_ -= n;
        // A chunk only partly in holds back every chunk behind it, which start later on the line.
        if (c.taken < c.bytes.size())
            break;
        chunks_.pop_front();
    }
    return arrived;
}

std::optional<std::int64_t> InputLine::nextArrivalUs() const {
    if (chunks_.empty())
        return std::nullopt;
    // Arrival times can fall between whole microseconds; rounding up keeps a wake at that time
    // from finding the byte not yet in.
    return static_cast<std::int64_t>(std::ceil(chunks_.front().firstArrivalUs));
}

void InputLine::clear() {
    chunks_.clear();
    pending_ = 0;
}

} // namespace opbox
