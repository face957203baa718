// The rates of the weight stream (reports a second) the tool counts on.
#pragma once

namespace kq3 {

// What a box streams at when its link is opened, unless an earlier session
// set another rate.
inline constexpr int kStreamRateOnOpen = 10;
// What the tool restarts the stream at after a command that paused it,
// whatever rate was set before.
inline constexpr int kStreamRateAfterPause = 10;

} // namespace kq3
